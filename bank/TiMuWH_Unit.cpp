/*
 * Runs a dialog for maintaining a question bank: a tab widget holds seven question pages and a
 * chapter page, each with a grid above its editors and a row of buttons below. A single query,
 * ADOQuery1, feeds every grid. Changing tab reopens that query for the page, each new current row
 * is loaded into the page's editors, and each reset of the result set puts the page's column
 * titles back. ADOQuery2 is used for lookups and is passed to the load and update helpers. Each
 * page's widgets are gathered in m_pages, so that editorsOf and showEditors move texts between the
 * editors and a QuestionEditors value the same way on every page. The first real show runs
 * FormShow once, and the m_shown flag it sets also keeps tab changes from opening a query before
 * then.
 */
#include "bank/TiMuWH_Unit.h"

#include "bank/ChoiceControls.h"
#include "bank/Export_Form.h"
#include "bank/FormParts.h"
#include "bank/Import_Form.h"
#include "bank/MatchingControls.h"
#include "bank/NotationTools.h"
#include "bank/VariablesPanel.h"
#include "core/Handler.h"
#include "core/MessageText.h"
#include "core/Messages.h"
#include "db/Query.h"
#include "db/QuestionRecords.h"
#include "db/QuestionRules.h"
#include "db/Schema.h"
#include "db/Store.h"
#include "papers/UsageHistory.h"
#include "widgets/DataGrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tolvane::bank {

namespace {

// Reads the text of whichever of three editor kinds the widget is: a line edit, a memo read
// through memoText, or a combo's current text. Any other widget yields an empty string.
QString editorText(const QWidget* editor) {
    if (auto* edit = qobject_cast<const QLineEdit*>(editor))
        return edit->text();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(editor))
        return memoText(memo);
    if (auto* box = qobject_cast<const QComboBox*>(editor))
        return box->currentText();
    return QString();
}

// Writes text into the same three editor kinds and leaves any other widget untouched.
void setEditorText(QWidget* editor, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
        // Puts the cursor at position 0 so that a long text shows its beginning, not its end.
        edit->setCursorPosition(0);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        memo->setPlainText(text);
    } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // Clears the selection first, so a text that is not in the list does not leave an earlier
        // item selected.
        box->setCurrentIndex(-1);
        box->setEditText(text);
    }
}

// Creates a grid owned by the page. Its minimum height follows the font: at a 16-pixel line height
// it is at least 192 pixels tall.
widgets::TDBGrid* makeGrid(QWidget* parent, const char* name) {
    auto* grid = new widgets::TDBGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    // Room for a dozen rows, at any text size.
    grid->setMinimumHeight(grid->fontMetrics().height() * 12);
    return grid;
}

QRadioButton* makeRadio(QWidget* parent, const QString& name, const QString& caption) {
    auto* radio = new QRadioButton(caption, parent);
    radio->setObjectName(name);
    return radio;
}

// An edit with its "Open" button beside it.
QWidget* withOpenButton(QWidget* parent, QLineEdit* edit, QPushButton* open) {
    // Wraps the edit and its button in one widget, so the pair fills a single editor cell of the
    // page.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    edit->setParent(box);
    open->setParent(box);
    // Stretch 1 gives all spare width to the edit; the button keeps its own size.
    row->addWidget(edit, 1);
    row->addWidget(open);
    return box;
}

// The page's grid above, its editors below in a scrolling pane, so that every
// editor stays reachable however large the text is drawn.
QSplitter* splitPage(QWidget* page, widgets::TDBGrid* grid, QWidget* editors, QLayout* buttons) {
    // The returned splitter lets a caller change how the height is shared, as buildChapterPage
    // does.
    auto* splitter = new QSplitter(Qt::Vertical, page);
    // Neither pane can be dragged down to nothing, so the grid and the editors both stay visible.
    splitter->setChildrenCollapsible(false);
    auto* scroll = new QScrollArea(splitter);
    // The editors widget takes the scroll area's width, so a scroll bar appears only when the
    // editors are taller than the pane.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(editors);
    // makeGrid parented the grid to the page; here it moves into the splitter's top pane.
    grid->setParent(splitter);
    splitter->addWidget(grid);
    splitter->addWidget(scroll);
    // With equal stretch factors, extra height is split evenly between the grid and the editors.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // The page's own layout gives the splitter all spare height and keeps the button row at the
    // bottom.
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    return splitter;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Question Bank Management"));

    // ADOQuery1 holds the result set that every grid shows; openPage, searchPage and the chapter
    // helpers reopen it or move it.
    ADOQuery1 = new db::Query(bankConnection(), this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    // A table of many years' questions opens at once: the grid reads its
    // rows as it scrolls to them.
    ADOQuery1->setFetchBlock(256);
    // ADOQuery2 serves the lookups in FormShow and is passed to loadQuestion and updateQuestion.
    ADOQuery2 = new db::Query(bankConnection(), this);
    ADOQuery2->setObjectName(QStringLiteral("ADOQuery2"));

    Label1 = makeHeading(this, QStringLiteral("Question Bank Management"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The question pages are added first, so their tab indexes match the indexes of m_pages and
    // the chapter page comes after them.
    buildQuestionPages();
    buildChapterPage();
    // One result set feeds every grid; each grid shows it while its page is
    // in view.
    for (widgets::TDBGrid* grid : {XZ_DBGrid, TK_DBGrid, JD_DBGrid, YLLS_DBGrid, XTSJ_DBGrid,
                                   XTCZ_DBGrid, PD_DBGrid, ZJ_DBGrid})
        grid->setQuery(ADOQuery1);
    // This is set before connectHandlers runs, so no page is opened here; FormShow opens whichever
    // tab is current.
    PageControl1->setCurrentIndex(2);

    Import_BitBtn = makeButton(this, "Import_BitBtn", QStringLiteral("Import..."));
    Export_BitBtn = makeButton(this, "Export_BitBtn", QStringLiteral("Export..."));
    auto* heading = new QHBoxLayout;
    heading->addWidget(Label1, 1);
    heading->addWidget(Import_BitBtn);
    heading->addWidget(Export_BitBtn);
    // Shows the use text of the question in the current row, or nothing.
    LastUsed_L = new QLabel(this);
    LastUsed_L->setObjectName(QStringLiteral("LastUsed_L"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(LastUsed_L);

    // Every widget pointer the handler tables read must already exist, so this comes after all the
    // pages are built.
    connectHandlers();
    resize(980, 720);
}

TForm1::~TForm1() {
    // The grids must not follow the query while the window is taken apart.
    for (widgets::TDBGrid* grid : {XZ_DBGrid, TK_DBGrid, JD_DBGrid, YLLS_DBGrid, XTSJ_DBGrid,
                                   XTCZ_DBGrid, PD_DBGrid, ZJ_DBGrid})
        grid->setQuery(nullptr);
    // This ensures that a signal the query sends while it is destroyed with its parent reaches no
    // handler of this half-destroyed form.
    disconnect(ADOQuery1, nullptr, this, nullptr);
}

void TForm1::buildQuestionPages() {
    const QString question = QStringLiteral("Question");
    const QString answer = QStringLiteral("Answer");
    const QString type = QStringLiteral("Type");
    const QString difficulty = QStringLiteral("Difficulty");
    const QString chapter = QStringLiteral("Chapter belongs");
    const QString number = QStringLiteral("Question No.");

    // One row per question page, in tab order: the tab's object name and caption, the grid's name,
    // and the names of the buttons.
    struct Names {
        const char* tab;
        QString caption;
        const char* grid;
        const char* prefix; // of the buttons and the update mode pair
        const char* search; // one page spells its search button differently
    };
    const Names names[kQuestionPages] = {
        {"TabSheet1", QStringLiteral("Multi-Choice"), "XZ_DBGrid", "XZ", "XZcxun_BitBtn"},
        {"TabSheet2", QStringLiteral("Fill-in-Blank"), "TK_DBGrid", "TK", "TKcxun_BitBtn"},
        {"TabSheet3", QStringLiteral("Type 3"), "JD_DBGrid", "JD", "JDcxun_BitBtn"},
        {"TabSheet4", QStringLiteral("Type 4"), "YLLS_DBGrid", "YLLS", "YLLScxun_BitBtn"},
        {"TabSheet5", QStringLiteral("Type 5"), "XTSJ_DBGrid", "XTSJ", "XYSJcxun_BitBtn"},
        {"TabSheet6", QStringLiteral("Type 6"), "XTCZ_DBGrid", "XTCZ", "XTCZcxun_BitBtn"},
        {"TabSheet8", QStringLiteral("Matching"), "PD_DBGrid", "PD", "PDcxun_BitBtn"},
    };
    // Pointers to the members, so the loop can fill each named member by page index. Every table
    // below lists its entries in the same page order as names.
    QWidget** tabs[] = {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet4,
                        &TabSheet5, &TabSheet6, &TabSheet8};
    widgets::TDBGrid** grids[] = {&XZ_DBGrid,   &TK_DBGrid,   &JD_DBGrid, &YLLS_DBGrid,
                                  &XTSJ_DBGrid, &XTCZ_DBGrid, &PD_DBGrid};
    // Each row holds the buttons in the order of buttonNames and captions below: Update, Submit,
    // Undo, Search, Delete, Close.
    QPushButton** buttons[][6] = {
        {&XZgx_BitBtn, &XZtj_BitBtn, &XZcx_BitBtn, &XZcxun_BitBtn, &XZsc_BitBtn, &XZgb_BitBtn},
        {&TKgx_BitBtn, &TKtj_BitBtn, &TKcx_BitBtn, &TKcxun_BitBtn, &TKsc_BitBtn, &TKgb_BitBtn},
        {&JDgx_BitBtn, &JDtj_BitBtn, &JDcx_BitBtn, &JDcxun_BitBtn, &JDsc_BitBtn, &JDgb_BitBtn},
        {&YLLSgx_BitBtn, &YLLStj_BitBtn, &YLLScx_BitBtn, &YLLScxun_BitBtn, &YLLSsc_BitBtn,
         &YLLSgb_BitBtn},
        {&XTSJgx_BitBtn, &XTSJtj_BitBtn, &XTSJcx_BitBtn, &XYSJcxun_BitBtn, &XTSJsc_BitBtn,
         &XTSJgb_BitBtn},
        {&XTCZgx_BitBtn, &XTCZtj_BitBtn, &XTCZcx_BitBtn, &XTCZcxun_BitBtn, &XTCZsc_BitBtn,
         &XTCZgb_BitBtn},
        {&PDgx_BitBtn, &PDtj_BitBtn, &PDcx_BitBtn, &PDcxun_BitBtn, &PDsc_BitBtn, &PDgb_BitBtn}};
    QRadioButton** radios[][2] = {
        {&XZ_RadioButton1, &XZ_RadioButton2},     {&TK_RadioButton1, &TK_RadioButton2},
        {&JD_RadioButton1, &JD_RadioButton2},     {&YLLS_RadioButton1, &YLLS_RadioButton2},
        {&XTSJ_RadioButton1, &XTSJ_RadioButton2}, {&XTCZ_RadioButton1, &XTCZ_RadioButton2},
        {&PD_RadioButton1, &PD_RadioButton2}};
    QLineEdit** numbers[] = {&TH_Edit1, &TH_Edit2, &TH_Edit3, &TH_Edit4,
                             &TH_Edit5, &TH_Edit6, &TH_Edit7};
    QComboBox** types[] = {&TX_ComboBox1, &TX_ComboBox2, &TX_ComboBox3, &TX_ComboBox4,
                           &TX_ComboBox5, &TX_ComboBox6, &TX_ComboBox7};
    QComboBox** levels[] = {&NY_ComboBox1, &NY_ComboBox2, &NY_ComboBox3, &NY_ComboBox4,
                            &NY_ComboBox5, &NY_ComboBox6, &NY_ComboBox7};
    QComboBox** chapters[] = {&ZJ_ComboBox1, &ZJ_ComboBox2, &ZJ_ComboBox3, &ZJ_ComboBox4,
                              &ZJ_ComboBox5, &ZJ_ComboBox6, &ZJ_ComboBox7};

    for (int p = 0; p < kQuestionPages; ++p) {
        const Names& n = names[p];
        const QString prefix = QString::fromLatin1(n.prefix);
        QWidget* page = new QWidget(PageControl1);
        page->setObjectName(QString::fromLatin1(n.tab));
        *tabs[p] = page;
        PageControl1->addTab(page, n.caption);

        *grids[p] = makeGrid(page, n.grid);
        // Created without a parent; splitPage puts it in the scroll area, which then owns it.
        auto* editors = new QWidget;
        editors->setObjectName(prefix + QStringLiteral("_Editors"));

        // For p = 0 the prefix "XZ" gives "XZgx_BitBtn", "XZtj_BitBtn", "XZcx_BitBtn", then the
        // search name from the table, then "XZsc_BitBtn" and "XZgb_BitBtn".
        const QString buttonNames[] = {prefix + "gx_BitBtn", prefix + "tj_BitBtn",
                                       prefix + "cx_BitBtn", QString::fromLatin1(n.search),
                                       prefix + "sc_BitBtn", prefix + "gb_BitBtn"};
        const QString captions[] = {"Update", "Submit", "Undo", "Search", "Delete", "Close"};
        auto* row = new QHBoxLayout;
        // Each page's two radio buttons share their own parent widget, so Qt makes them exclusive
        // only within that pair.
        auto* mode = new QWidget(page);
        auto* modeRow = new QHBoxLayout(mode);
        modeRow->setContentsMargins(0, 0, 0, 0);
        *radios[p][0] = makeRadio(mode, prefix + "_RadioButton1", QStringLiteral("Update Now"));
        *radios[p][1] = makeRadio(mode, prefix + "_RadioButton2", QStringLiteral("Batch Update"));
        // Every Update is written at once: there is no batch mode to choose.
        (*radios[p][1])->setEnabled(false);
        modeRow->addWidget(*radios[p][0]);
        modeRow->addWidget(*radios[p][1]);
        row->addWidget(mode);
        row->addStretch(1);
        for (int b = 0; b < 6; ++b) {
            *buttons[p][b] = makeButton(page, buttonNames[b].toLatin1().constData(), captions[b]);
            row->addWidget(*buttons[p][b]);
        }
        // The button row is laid out below the splitter that holds the grid and the scrolling
        // editors.
        splitPage(page, *grids[p], editors, row);

        // The number is set from the loaded row and is never typed. For p = 0 the edit is named
        // "TH_Edit1", and the number suffixes run from 1 to 7.
        QLineEdit* th = *numbers[p] = makeEdit(editors, QStringLiteral("TH_Edit%1").arg(p + 1));
        th->setReadOnly(true);
        th->setFocusPolicy(Qt::NoFocus);
        QComboBox* tx = *types[p] =
            makeCombo(editors, QStringLiteral("TX_ComboBox%1").arg(p + 1).toLatin1().constData());
        QComboBox* ny = *levels[p] =
            makeCombo(editors, QStringLiteral("NY_ComboBox%1").arg(p + 1).toLatin1().constData());
        QComboBox* zj = *chapters[p] =
            makeCombo(editors, QStringLiteral("ZJ_ComboBox%1").arg(p + 1).toLatin1().constData());

        // editorsOf, showEditors, FormShow and showQuestionRecords reach the page's widgets
        // through this record. Of the fields a page leaves unset, answer, count, the two
        // documents, matching and variables are checked before they are used.
        QuestionPageControls& c = m_pages[p];
        c.grid = *grids[p];
        c.chapter = zj;
        c.number = th;
        c.type = tx;
        c.difficulty = ny;

        // The rows are added in the order of the calls below, so that order is the order on
        // screen.
        PageGrid g(editors);
        g.pair(number, th, type, tx);
        // Chooses the layout by page index: 0 for choices, 1 for blanks, 2 to 4 for question and
        // answer memos, kMatchingPage for matching, and default for every index the cases do not
        // name.
        switch (p) {
        case 0: {
            TM_memo5 = makeMemo(editors, "TM_memo5");
            XXS_ComboBox = makeCombo(editors, "XXS_ComboBox");
            QLineEdit** choiceEdits[] = {&XXA_Edit, &XXB_Edit, &XXC_Edit, &XXD_Edit, &XXE_Edit,
                                         &XXF_Edit, &XXG_Edit, &XXH_Edit, &XXI_Edit, &XXJ_Edit};
            std::array<QLineEdit*, ChoiceControls::kChoices> edits{};
            for (int i = 0; i < ChoiceControls::kChoices; ++i) {
                // The object names come from db::choiceLetter; the member each edit lands in is
                // fixed by the order of choiceEdits.
                edits[size_t(i)] = *choiceEdits[i] =
                    makeEdit(editors, QStringLiteral("XX%1_Edit").arg(db::choiceLetter(i)));
                c.choices << edits[size_t(i)];
            }
            DA_ComboBox = makeCombo(editors, "DA_ComboBox");
            // ChoiceControls takes the count combo, the answer combo and the ten edits, and builds
            // its check boxes from the name pattern whose %1 is filled in later.
            Choices = new ChoiceControls(editors, XXS_ComboBox, DA_ComboBox, edits,
                                         QStringLiteral("XX%1_CheckBox"));
            c.text = TM_memo5;
            c.answer = DA_ComboBox;
            c.count = XXS_ComboBox;
            g.wide(question, TM_memo5, 1);
            g.wide(QStringLiteral("No. of choices"), XXS_ComboBox);
            Choices->addRows(g);
            g.pair(answer, DA_ComboBox, difficulty, ny);
            g.wide(chapter, zj);
            break;
        }
        case 1: {
            TM_Edit2 = makeEdit(editors, "TM_Edit2");
            // The blank count is chosen from oneToTen(), and K_Edit1 to K_Edit10 hold the blanks.
            K_ComboBox = makeCombo(editors, "K_ComboBox", oneToTen());
            QLineEdit** blanks[] = {&K_Edit1, &K_Edit2, &K_Edit3, &K_Edit4, &K_Edit5,
                                    &K_Edit6, &K_Edit7, &K_Edit8, &K_Edit9, &K_Edit10};
            for (int k = 0; k < db::kMaxBlanks; ++k) {
                *blanks[k] = makeEdit(editors, QStringLiteral("K_Edit%1").arg(k + 1));
                c.blanks << *blanks[k];
            }
            c.text = TM_Edit2;
            c.count = K_ComboBox;
            g.wide(question, TM_Edit2);
            g.pair(QStringLiteral("No. of blank"), K_ComboBox, difficulty, ny);
            // Blanks are placed two per row: k = 0 gives "Blank 1" and "Blank 2", and k = 8 gives
            // "Blank 9" and "Blank 10".
            for (int k = 0; k < db::kMaxBlanks; k += 2)
                g.pair(QStringLiteral("Blank %1").arg(k + 1), *blanks[k],
                       QStringLiteral("Blank %1").arg(k + 2), *blanks[k + 1]);
            g.wide(chapter, zj);
            g.stretch();
            break;
        }
        case 2:
        case 3:
        case 4: {
            // Maps pages 2, 3 and 4 to the suffixes 1, 2 and 3. For example, p = 3 creates
            // "TM_Memo2" and "DA_Memo2".
            const int m = p - 1;
            QPlainTextEdit* tm =
                makeMemo(editors, QStringLiteral("TM_Memo%1").arg(m).toLatin1().constData());
            QPlainTextEdit* da =
                makeMemo(editors, QStringLiteral("DA_Memo%1").arg(m).toLatin1().constData());
            (p == 2 ? TM_Memo1 : p == 3 ? TM_Memo2 : TM_Memo3) = tm;
            (p == 2 ? DA_Memo1 : p == 3 ? DA_Memo2 : DA_Memo3) = da;
            c.text = tm;
            c.answer = da;
            g.wide(question, tm, 3);
            g.wide(answer, da, 2);
            // Only page 4 also names a question file and an answer file, each with its own Open
            // button.
            if (p == 4) {
                TMWJ_Edit = makeEdit(editors, "TMWJ_Edit");
                DAWJ_Edit = makeEdit(editors, "DAWJ_Edit");
                DKTM_BitBtn1 = makeButton(editors, "DKTM_BitBtn1", QStringLiteral("Open"));
                DKDA_BitBtn1 = makeButton(editors, "DKDA_BitBtn1", QStringLiteral("Open"));
                c.questionDocument = TMWJ_Edit;
                c.answerDocument = DAWJ_Edit;
                g.pair(QStringLiteral("Question File"),
                       withOpenButton(editors, TMWJ_Edit, DKTM_BitBtn1),
                       QStringLiteral("Answer File"),
                       withOpenButton(editors, DAWJ_Edit, DKDA_BitBtn1));
            }
            g.pair(difficulty, ny, chapter, zj);
            break;
        }
        case kMatchingPage: {
            TM_Memo6 = makeMemo(editors, "TM_Memo6");
            Matching = new MatchingControls(editors);
            c.text = TM_Memo6;
            c.matching = Matching;
            g.wide(question, TM_Memo6, 1);
            // The matching controls take a row of their own with no caption.
            g.wide(QString(), Matching, 2);
            g.pair(difficulty, ny, chapter, zj);
            break;
        }
        default: {
            TM_Memo4 = makeMemo(editors, "TM_Memo4");
            WTS_ComboBox = makeCombo(editors, "WTS_ComboBox");
            TMWJ1_Edit = makeEdit(editors, "TMWJ1_Edit");
            BitBtn7 = makeButton(editors, "BitBtn7", QStringLiteral("Open"));
            c.text = TM_Memo4;
            c.count = WTS_ComboBox;
            c.questionDocument = TMWJ1_Edit;
            g.wide(question, TM_Memo4, 1);
            g.pair(QStringLiteral("Question File"), withOpenButton(editors, TMWJ1_Edit, BitBtn7),
                   QStringLiteral("No. of Question"), WTS_ComboBox);
            QLineEdit** answers[] = {&W1DA_Edit, &W2DA_Edit, &W3DA_Edit, &W4DA_Edit, &W5DA_Edit};
            QLineEdit** files[] = {&DAWJ1_Edit, &DAWJ2_Edit, &DAWJ3_Edit, &DAWJ4_Edit, &DAWJ5_Edit};
            QPushButton** opens[] = {&BitBtn5, &BitBtn6, &BitBtn8, &BitBtn9, &BitBtn10};
            const char* openNames[] = {"BitBtn5", "BitBtn6", "BitBtn8", "BitBtn9", "BitBtn10"};
            // Five sub-answers, each with a file edit and an Open button. BitBtn7 is missing from
            // openNames because it already opens the question file above.
            for (int k = 0; k < 5; ++k) {
                *answers[k] = makeEdit(editors, QStringLiteral("W%1DA_Edit").arg(k + 1));
                *files[k] = makeEdit(editors, QStringLiteral("DAWJ%1_Edit").arg(k + 1));
                *opens[k] = makeButton(editors, openNames[k], QStringLiteral("Open"));
                c.subAnswers << *answers[k];
                c.subDocuments << *files[k];
                g.pair(QStringLiteral("Q.%1 Answer").arg(k + 1), *answers[k],
                       QStringLiteral("Answer %1 File").arg(k + 1),
                       withOpenButton(editors, *files[k], *opens[k]));
            }
            g.pair(difficulty, ny, chapter, zj);
            break;
        }
        }
        // No pointer to the notation tools is kept.
        new NotationTools(editors);
        // "Try" draws the page's texts as the editors hold them, every
        // counted blank and sub-answer included.
        c.variables = VariablesPanels[size_t(p)] = new VariablesPanel(editors, [this, p] {
            // The type id and the editor texts are read at each call, so "Try" always uses what
            // the editors hold at that moment. Type id 6 counts up to db::kMaxSubAnswers, and
            // every other type counts up to db::kMaxBlanks.
            const int typeId = questionPage(p).typeId;
            const int count = typeId == 6 ? db::kMaxSubAnswers : db::kMaxBlanks;
            return questionOfTexts(typeId, editorsOf(p), count, 0);
        });
    }
}

void TForm1::buildChapterPage() {
    TabSheet7 = new QWidget(PageControl1);
    TabSheet7->setObjectName(QStringLiteral("TabSheet7"));
    PageControl1->addTab(TabSheet7, QStringLiteral("Chapter Maintenance"));
    ZJ_DBGrid = makeGrid(TabSheet7, "ZJ_DBGrid");

    // Parentless until splitPage puts it in the scroll area.
    auto* editors = new QWidget;
    XH_Edit = makeEdit(editors, "XH_Edit");
    // The number is the database's: shown, never typed.
    XH_Edit->setReadOnly(true);
    XH_Edit->setFocusPolicy(Qt::NoFocus);
    // The chapter code and name typed here are what Add, Modify and Search send.
    ZJXH_Edit = makeEdit(editors, "ZJXH_Edit");
    ZJM_Edit = makeEdit(editors, "ZJM_Edit");
    PageGrid g(editors);
    g.pair(QStringLiteral("ID"), XH_Edit, QStringLiteral("Chapter ID"), ZJXH_Edit);
    g.wide(QStringLiteral("Chapter Name"), ZJM_Edit);
    g.stretch();

    ZJTJ_BitBtn = makeButton(TabSheet7, "ZJTJ_BitBtn", QStringLiteral("Add"));
    ZJXG_BitBtn = makeButton(TabSheet7, "ZJXG_BitBtn", QStringLiteral("Modify"));
    ZJSC_BitBtn = makeButton(TabSheet7, "ZJSC_BitBtn", QStringLiteral("Delete"));
    ZJCX_BitBtn = makeButton(TabSheet7, "ZJCX_BitBtn", QStringLiteral("Search"));
    BitBtn2 = makeButton(TabSheet7, "BitBtn2", QStringLiteral("Close"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : {ZJTJ_BitBtn, ZJXG_BitBtn, ZJSC_BitBtn, ZJCX_BitBtn, BitBtn2})
        row->addWidget(b);
    QSplitter* splitter = splitPage(TabSheet7, ZJ_DBGrid, editors, row);
    // A 4 : 1 split gives the grid most of the height, because this page has only three edits.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    // Three edits: shown whole, never behind a scroll bar.
    splitter->widget(1)->setMinimumHeight(editors->sizeHint().height());
}

void TForm1::connectHandlers() {
    // Until the first show, a tab change opens nothing; FormShow then opens the current page
    // itself.
    connectHandler(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (m_shown)
            PageControl1Change();
    });
    const std::pair<widgets::TDBGrid*, void (TForm1::*)()> grids[] = {
        {XZ_DBGrid, &TForm1::XZ_DBGridMouseUp},     {TK_DBGrid, &TForm1::TK_DBGridMouseUp},
        {JD_DBGrid, &TForm1::JD_DBGridMouseUp},     {YLLS_DBGrid, &TForm1::YLLS_DBGridMouseUp},
        {XTSJ_DBGrid, &TForm1::XTSJ_DBGridMouseUp}, {XTCZ_DBGrid, &TForm1::XTCZ_DBGridMouseUp},
        {PD_DBGrid, &TForm1::PD_DBGridMouseUp},     {ZJ_DBGrid, &TForm1::ZJ_DBGridMouseUp}};
    // Each grid's mouse release goes to its own handler; the member pointer is captured by value
    // for each lambda.
    for (const auto& [grid, handler] : grids)
        connectHandler(grid, &widgets::TDBGrid::mouseUp, this,
                       [this, h = handler] { (this->*h)(); });

    const std::pair<QPushButton*, void (TForm1::*)()> buttons[] = {
        {XZgx_BitBtn, &TForm1::XZgx_BitBtnClick},
        {TKgx_BitBtn, &TForm1::TKgx_BitBtnClick},
        {JDgx_BitBtn, &TForm1::JDgx_BitBtnClick},
        {YLLSgx_BitBtn, &TForm1::YLLSgx_BitBtnClick},
        {XTSJgx_BitBtn, &TForm1::XTSJgx_BitBtnClick},
        {XTCZgx_BitBtn, &TForm1::XTCZgx_BitBtnClick},
        {PDgx_BitBtn, &TForm1::PDgx_BitBtnClick},
        {XZcxun_BitBtn, &TForm1::XZcxun_BitBtnClick},
        {TKcxun_BitBtn, &TForm1::TKcxun_BitBtnClick},
        {JDcxun_BitBtn, &TForm1::JDcxun_BitBtnClick},
        {YLLScxun_BitBtn, &TForm1::YLLScxun_BitBtnClick},
        {XYSJcxun_BitBtn, &TForm1::XYSJcxun_BitBtnClick},
        {XTCZcxun_BitBtn, &TForm1::XTCZcxun_BitBtnClick},
        {PDcxun_BitBtn, &TForm1::PDcxun_BitBtnClick},
        {XZsc_BitBtn, &TForm1::XZsc_BitBtnClick},
        {TKsc_BitBtn, &TForm1::TKsc_BitBtnClick},
        {JDsc_BitBtn, &TForm1::JDsc_BitBtnClick},
        {YLLSsc_BitBtn, &TForm1::YLLSsc_BitBtnClick},
        {XTSJsc_BitBtn, &TForm1::XTSJsc_BitBtnClick},
        {XTCZsc_BitBtn, &TForm1::XTCZsc_BitBtnClick},
        {PDsc_BitBtn, &TForm1::PDsc_BitBtnClick},
        {XZgb_BitBtn, &TForm1::XZgb_BitBtnClick},
        {TKgb_BitBtn, &TForm1::TKgb_BitBtnClick},
        {JDgb_BitBtn, &TForm1::JDgb_BitBtnClick},
        {YLLSgb_BitBtn, &TForm1::YLLSgb_BitBtnClick},
        {XTSJgb_BitBtn, &TForm1::XTSJgb_BitBtnClick},
        {XTCZgb_BitBtn, &TForm1::XTCZgb_BitBtnClick},
        {PDgb_BitBtn, &TForm1::PDgb_BitBtnClick},
        {ZJTJ_BitBtn, &TForm1::ZJTJ_BitBtnClick},
        {ZJSC_BitBtn, &TForm1::ZJSC_BitBtnClick},
        {ZJXG_BitBtn, &TForm1::ZJXG_BitBtnClick},
        {ZJCX_BitBtn, &TForm1::ZJCX_BitBtnClick},
        {BitBtn2, &TForm1::BitBtn2Click},
        {DKTM_BitBtn1, &TForm1::DKTM_BitBtn1Click},
        {DKDA_BitBtn1, &TForm1::DKDA_BitBtn1Click},
        {BitBtn7, &TForm1::BitBtn7Click},
        {BitBtn5, &TForm1::BitBtn5Click},
        {BitBtn6, &TForm1::BitBtn6Click},
        {BitBtn8, &TForm1::BitBtn8Click},
        {BitBtn9, &TForm1::BitBtn9Click},
        {BitBtn10, &TForm1::BitBtn10Click},
    };
    // Each button's click calls its member handler; the handler pointer is copied into each
    // lambda.
    for (const auto& [button, handler] : buttons)
        connectHandler(button, &QPushButton::clicked, this, [this, h = handler] { (this->*h)(); });

    // A row made current in any way (the keyboard, a write, a deletion) is
    // loaded, and a reopened result gets the page's titles back. Connected
    // after the grids, which are reset first.
    connectHandler(Import_BitBtn, &QPushButton::clicked, this, [this] { Import_BitBtnClick(); });
    connectHandler(Export_BitBtn, &QPushButton::clicked, this, [this] { Export_BitBtnClick(); });
    connectHandler(ADOQuery1, &db::Query::currentRowChanged, this, [this] { loadCurrentRow(); });
    connect(ADOQuery1, &db::Query::resetDone, this, [this] { applyColumns(); });
}

void TForm1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows that come from the window system, and any show after the first, skip the setup.
    if (event->spontaneous() || m_shown)
        return;
    // The flag is set before FormShow runs, so a second show never repeats it, and tab changes
    // from here on reopen the query.
    m_shown = true;
    runHandler([this] { FormShow(); });
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Escape would throw away what the editors hold; "Close" ends the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Every key other than Escape keeps QDialog's handling.
    QDialog::keyPressEvent(event);
}

int TForm1::pageIndex() const {
    return PageControl1->currentIndex();
}

widgets::TDBGrid* TForm1::gridOf(int page) const {
    // The chapter page has its own grid; every other index is looked up in m_pages.
    return page == kChapterPage ? ZJ_DBGrid : m_pages.at(page).grid;
}

void TForm1::FormShow() {
    // The added columns must exist before the first page opens, so the records are read first.
    showQuestionRecords();
    // Opens the current tab's table and loads its current row into the editors.
    PageControl1Change();

    QStringList typeNames, levels, chapters;
    // ADOQuery2 is closed and its parameters cleared before it is reused for the three lookups
    // below.
    ADOQuery2->close();
    ADOQuery2->clearParams();
    ADOQuery2->setSql(db::Sql::storedOrder(QStringLiteral("Select TypeName From Type")));
    for (ADOQuery2->open(); !ADOQuery2->eof(); ADOQuery2->next())
        typeNames << ADOQuery2->fieldText(QStringLiteral("TypeName"));
    ADOQuery2->setSql(db::Sql::storedOrder(QStringLiteral("Select NYD From NYD")));
    for (ADOQuery2->open(); !ADOQuery2->eof(); ADOQuery2->next())
        levels << ADOQuery2->fieldText(QStringLiteral("NYD"));
    ADOQuery2->setSql(db::Sql::storedOrder(QStringLiteral("Select ZJ,ZJName From ZhangJie")));
    for (ADOQuery2->open(); !ADOQuery2->eof(); ADOQuery2->next())
        chapters << db::chapterItemText(ADOQuery2->fieldText(QStringLiteral("ZJ")),
                                        ADOQuery2->fieldText(QStringLiteral("ZJName")));
    ADOQuery2->close();
    // The same three lists go into the type, difficulty and chapter combos of every question page.
    for (const QuestionPageControls& c : m_pages) {
        appendItems(c.type, typeNames);
        appendItems(c.difficulty, levels);
        appendItems(c.chapter, chapters);
    }

    // "Update Now" is checked on every page, since the batch choice is disabled.
    for (QRadioButton* now : {XZ_RadioButton1, TK_RadioButton1, JD_RadioButton1, YLLS_RadioButton1,
                              XTSJ_RadioButton1, XTCZ_RadioButton1, PD_RadioButton1})
        now->setChecked(true);
    // Submit and Undo start disabled on every question page.
    for (QPushButton* off : {XZtj_BitBtn, XZcx_BitBtn, TKtj_BitBtn, TKcx_BitBtn, JDtj_BitBtn,
                             JDcx_BitBtn, YLLStj_BitBtn, YLLScx_BitBtn, XTSJtj_BitBtn,
                             XTSJcx_BitBtn, XTCZtj_BitBtn, XTCZcx_BitBtn, PDtj_BitBtn, PDcx_BitBtn})
        off->setEnabled(false);
}

void TForm1::showQuestionRecords() {
    // Read once as the window opens: marking happens elsewhere. Set before
    // a page opens, whose columns then take their widths.
    m_records = db::questionRecords(*db::Store::of(*bankConnection()));
    // On each question page the grid gets extra columns whose cells come from the callback below.
    for (int page = 0; page < kQuestionPages; ++page) {
        widgets::TDBGrid* grid = m_pages.at(page).grid;
        const int typeId = questionPage(page).typeId;
        // The callback receives a grid row and an added-column index, and gives an empty value for
        // a row outside the grid's current result.
        grid->setAddedColumns(db::questionRecordTitles(), [this, grid, typeId](int row, int added) {
            // Column 0 is the question's number on every page.
            const db::Query* rows = grid->query();
            if (!rows || row < 0 || row >= rows->recordCount())
                return QVariant();
            // The lookup key is the page's type id plus the row's question number, for example a
            // page's type id with number 42. When the key is absent, questionRecordTexts receives
            // a null pointer.
            const auto record = m_records.constFind({typeId, rows->value(row, 0).toLongLong()});
            return QVariant(
                db::questionRecordTexts(record == m_records.constEnd() ? nullptr : &*record)
                    .value(added));
        });
    }
}

void TForm1::PageControl1Change() {
    // Reopens ADOQuery1 for the tab now in view, then fills the editors from its current row.
    openPage(*ADOQuery1, pageIndex());
    loadCurrentRow();
}

void TForm1::applyColumns() {
    // Runs when the result set is reset; a closed query has no columns to title.
    if (!ADOQuery1->isOpen())
        return;
    const int page = pageIndex();
    widgets::TDBGrid* grid = gridOf(page);
    if (page == kChapterPage) {
        for (const auto& [column, title] : chapterTitles())
            grid->setColumnTitle(column, title);
        // On the chapter page, column 2 is 30 characters wide.
        grid->setColumnWidthChars(2, 30);
        return;
    }
    // The titles and widths come from the page's questionPage entry.
    const QuestionPage& info = questionPage(page);
    for (const auto& [column, title] : info.titles)
        grid->setColumnTitle(column, title);
    for (const auto& [column, chars] : info.widths)
        grid->setColumnWidthChars(column, chars);
    // Pages that give their texts no width still show a readable part of the
    // question and the answer.
    if (info.widths.empty())
        for (const int column : {2, 3})
            grid->setColumnWidthChars(column, 30);
}

void TForm1::loadCurrentRow() {
    // With no row to show, the use label is cleared and the editors keep what they held.
    if (!ADOQuery1->isOpen() || ADOQuery1->eof()) {
        LastUsed_L->clear();
        return;
    }
    const int page = pageIndex();
    if (page == kChapterPage) {
        LastUsed_L->clear();
        // The chapter page fills its three edits from the row: the ID, the chapter code and the
        // name.
        const ChapterEditors row = loadChapter(*ADOQuery1);
        XH_Edit->setText(row.id);
        ZJXH_Edit->setText(row.code);
        ZJM_Edit->setText(row.name);
        return;
    }
    // loadQuestion reads the current row of ADOQuery1 and may use ADOQuery2 for lookups.
    const QuestionEditors editors = loadQuestion(*ADOQuery1, *ADOQuery2, page);
    showEditors(page, editors);
    // A separate query on the bank connection looks up the use history, so ADOQuery1's current row
    // is left as it is.
    db::Query uses(bankConnection());
    LastUsed_L->setText(papers::questionUseText(
        papers::questionUse(uses, questionPage(page).typeId, editors.number.toInt())));
}

// Copies every editor of the page into one QuestionEditors value. Lists for widgets a page lacks
// come out empty.
QuestionEditors TForm1::editorsOf(int page) const {
    const QuestionPageControls& c = m_pages.at(page);
    const auto texts = [](const QList<QLineEdit*>& edits) {
        QStringList all;
        for (const QLineEdit* edit : edits)
            all << edit->text();
        return all;
    };
    QuestionEditors e;
    e.number = c.number->text();
    e.typeName = c.type->currentText();
    e.difficultyName = c.difficulty->currentText();
    e.chapter = c.chapter->currentText();
    e.text = editorText(c.text);
    if (c.answer)
        e.answer = editorText(c.answer);
    if (c.count)
        e.count = c.count->currentText();
    e.choices = texts(c.choices);
    e.blanks = texts(c.blanks);
    e.subAnswers = texts(c.subAnswers);
    e.subDocuments = texts(c.subDocuments);
    if (c.questionDocument)
        e.questionDocument = c.questionDocument->text();
    if (c.answerDocument)
        e.answerDocument = c.answerDocument->text();
    if (c.matching) {
        e.items = c.matching->items();
        e.itemAnswers = c.matching->itemAnswers();
        e.extraAnswers = c.matching->extraAnswers();
    }
    // Variables the panel cannot read are refused by the Update before
    // anything else.
    if (c.variables)
        if (const auto variables = c.variables->variables())
            e.variables = *variables;
    return e;
}

void TForm1::showEditors(int page, const QuestionEditors& e) {
    const QuestionPageControls& c = m_pages.at(page);
    // texts.value(i) gives an empty string past the list's end, so unused editors are cleared. For
    // example, three blank texts on a page with ten blank edits leave edits 4 to 10 empty.
    const auto show = [](const QList<QLineEdit*>& edits, const QStringList& texts) {
        for (int i = 0; i < edits.size(); ++i)
            setEditorText(edits[i], texts.value(i));
    };
    setEditorText(c.number, e.number);
    setEditorText(c.type, e.typeName);
    setEditorText(c.difficulty, e.difficultyName);
    setEditorText(c.chapter, e.chapter);
    setEditorText(c.text, e.text);
    if (c.answer)
        setEditorText(c.answer, e.answer);
    show(c.choices, e.choices);
    show(c.blanks, e.blanks);
    show(c.subAnswers, e.subAnswers);
    show(c.subDocuments, e.subDocuments);
    if (c.questionDocument)
        setEditorText(c.questionDocument, e.questionDocument);
    if (c.answerDocument)
        setEditorText(c.answerDocument, e.answerDocument);
    if (c.matching)
        c.matching->showTexts(e.items, e.itemAnswers, e.extraAnswers);
    if (c.variables)
        c.variables->setVariables(e.variables.value_or(QList<db::Variable>()));
    // The number of choices also shows the counted ones and ticks the
    // answer's.
    if (page == 0)
        Choices->showQuestion(e.count.toInt());
    else if (c.count)
        setEditorText(c.count, e.count);
}

void TForm1::updateClick(int page) {
    // The variables are checked first: if the panel cannot read them, its message is shown and
    // nothing is written.
    if (VariablesPanel* panel = m_pages.at(page).variables)
        if (const auto variables = panel->variables(); !variables) {
            plainMessage(sentence(variables.message()));
            return;
        }
    // The editors are read at the moment of the click and passed to updateQuestion with both
    // queries.
    const UpdateResult result = updateQuestion(*ADOQuery1, *ADOQuery2, page, editorsOf(page));
    // A refused stale row: the editors show the row as it is stored now,
    // before the message says why.
    if (result.stale)
        loadCurrentRow();
    // The result's message is shown whether the update was written or refused.
    plainMessage(result.message);
}

void TForm1::searchClick(int page) {
    // The search is narrowed to the chapter chosen in the page's combo, and the first row found is
    // loaded afterwards.
    searchPage(*ADOQuery1, page, m_pages.at(page).chapter->currentText());
    loadCurrentRow();
}

void TForm1::deleteClick() {
    // Only a Yes goes on to the deletion; No or closing the box leaves the row.
    if (showMessage(QStringLiteral("Confirm deletion of this record?"), QStringLiteral("Delete"),
                    MsgIcon::Information, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // deleteRow acts on the current tab. A returned message means the row had changed, so the row
    // as stored is shown first and the message after it.
    if (const auto stale = deleteRow(*ADOQuery1, pageIndex())) {
        loadCurrentRow();
        plainMessage(*stale);
    }
}

void TForm1::openDocument(const QLineEdit* nameEdit) {
    // Opens the file named in the edit, and shows a message only when one is returned.
    if (const auto message = openQuotedDocument(nameEdit->text()))
        plainMessage(*message);
}

// Loading a row on a mouse release over a grid; an empty grid has none.
void TForm1::XZ_DBGridMouseUp() {
    loadCurrentRow();
}
void TForm1::TK_DBGridMouseUp() {
    loadCurrentRow();
}
void TForm1::JD_DBGridMouseUp() {
    loadCurrentRow();
}
void TForm1::YLLS_DBGridMouseUp() {
    loadCurrentRow();
}
void TForm1::XTSJ_DBGridMouseUp() {
    loadCurrentRow();
}
void TForm1::XTCZ_DBGridMouseUp() {
    loadCurrentRow();
}
void TForm1::PD_DBGridMouseUp() {
    loadCurrentRow();
}
void TForm1::ZJ_DBGridMouseUp() {
    loadCurrentRow();
}

// Each Update button passes its page's tab index, in the order of the names table in
// buildQuestionPages.
void TForm1::XZgx_BitBtnClick() {
    updateClick(0);
}
void TForm1::TKgx_BitBtnClick() {
    updateClick(1);
}
void TForm1::JDgx_BitBtnClick() {
    updateClick(2);
}
void TForm1::YLLSgx_BitBtnClick() {
    updateClick(3);
}
void TForm1::XTSJgx_BitBtnClick() {
    updateClick(4);
}
void TForm1::XTCZgx_BitBtnClick() {
    updateClick(5);
}

void TForm1::PDgx_BitBtnClick() {
    updateClick(kMatchingPage);
}

// Each Search button passes its page's index; the search uses that page's chapter combo.
void TForm1::XZcxun_BitBtnClick() {
    searchClick(0);
}
void TForm1::TKcxun_BitBtnClick() {
    searchClick(1);
}
void TForm1::JDcxun_BitBtnClick() {
    searchClick(2);
}
void TForm1::YLLScxun_BitBtnClick() {
    searchClick(3);
}
void TForm1::XYSJcxun_BitBtnClick() {
    searchClick(4);
}
void TForm1::XTCZcxun_BitBtnClick() {
    searchClick(5);
}

void TForm1::PDcxun_BitBtnClick() {
    searchClick(kMatchingPage);
}

// Every Delete button, the chapter page's included, goes through deleteClick, which acts on
// whichever tab is current.
void TForm1::XZsc_BitBtnClick() {
    deleteClick();
}
void TForm1::TKsc_BitBtnClick() {
    deleteClick();
}
void TForm1::JDsc_BitBtnClick() {
    deleteClick();
}
void TForm1::YLLSsc_BitBtnClick() {
    deleteClick();
}
void TForm1::XTSJsc_BitBtnClick() {
    deleteClick();
}
void TForm1::XTCZsc_BitBtnClick() {
    deleteClick();
}
void TForm1::PDsc_BitBtnClick() {
    deleteClick();
}
void TForm1::ZJSC_BitBtnClick() {
    deleteClick();
}

// Every Close button ends the window in the same way.
void TForm1::XZgb_BitBtnClick() {
    close();
}
void TForm1::TKgb_BitBtnClick() {
    close();
}
void TForm1::JDgb_BitBtnClick() {
    close();
}
void TForm1::YLLSgb_BitBtnClick() {
    close();
}
void TForm1::XTSJgb_BitBtnClick() {
    close();
}
void TForm1::XTCZgb_BitBtnClick() {
    close();
}
void TForm1::PDgb_BitBtnClick() {
    close();
}
void TForm1::BitBtn2Click() {
    close();
}

void TForm1::ZJTJ_BitBtnClick() {
    // chapterBlank checks the code and the name for an Add; when it returns a message, that is
    // shown and nothing is added.
    if (const auto blank = chapterBlank(ChapterAction::Add, ZJXH_Edit->text(), ZJM_Edit->text())) {
        plainMessage(*blank);
        return;
    }
    addChapter(*ADOQuery1, ZJXH_Edit->text(), ZJM_Edit->text());
}

// The same blank check as Add, then a modify. A returned message means the stored row had changed,
// so it is reloaded before the message is shown.
void TForm1::ZJXG_BitBtnClick() {
    if (const auto blank =
            chapterBlank(ChapterAction::Modify, ZJXH_Edit->text(), ZJM_Edit->text())) {
        plainMessage(*blank);
        return;
    }
    if (const auto stale = modifyChapter(*ADOQuery1, ZJXH_Edit->text(), ZJM_Edit->text())) {
        loadCurrentRow();
        plainMessage(*stale);
    }
}

void TForm1::ZJCX_BitBtnClick() {
    // Searches by the chapter code typed in the edit, then loads the row found.
    searchChapters(*ADOQuery1, ZJXH_Edit->text());
    loadCurrentRow();
}

// Each Open button opens the file named in the edit beside it.
void TForm1::DKTM_BitBtn1Click() {
    openDocument(TMWJ_Edit);
}
void TForm1::DKDA_BitBtn1Click() {
    openDocument(DAWJ_Edit);
}
void TForm1::BitBtn7Click() {
    openDocument(TMWJ1_Edit);
}
void TForm1::BitBtn5Click() {
    openDocument(DAWJ1_Edit);
}
void TForm1::BitBtn6Click() {
    openDocument(DAWJ2_Edit);
}
void TForm1::BitBtn8Click() {
    openDocument(DAWJ3_Edit);
}
void TForm1::BitBtn9Click() {
    openDocument(DAWJ4_Edit);
}
void TForm1::BitBtn10Click() {
    openDocument(DAWJ5_Edit);
}

void TForm1::Import_BitBtnClick() {
    // The import dialog is modal; the form changes nothing unless the import completes.
    TImport_Form form(this);
    form.exec();
    if (!form.importDone())
        return;
    for (const QuestionPageControls& c : m_pages)
        appendItems(c.chapter, form.report().newChapters);
    // Reopens the current page so the imported rows appear in its grid.
    PageControl1Change();
}

void TForm1::Export_BitBtnClick() {
    // The export runs as a modal dialog; nothing on this form is reloaded after it.
    TExport_Form form(this);
    form.exec();
}

} // namespace tolvane::bank
