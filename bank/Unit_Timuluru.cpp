/*
 * Enters new questions into the bank, one tab per question type, each with its own Add button.
 * Every Add handler fills an EntryPage with the controls that must not be empty, any extra rules,
 * the documents to complete and the type lookup, and hands it to addQuestion, the one path from
 * typed text to a stored row. addQuestion reads the page through pageTexts, checks it in a fixed
 * order, looks the type and difficulty up through ADOQuery1 and ADOQuery2, writes the question
 * inside a save transaction, then renumbers and clears the page. The chapter and difficulty lists
 * are filled once, on the first shown event. Two tabs swap codes: the one captioned "Type 4" holds
 * type 5 and the one captioned "Type 5" holds type 4.
 */
#include "bank/Unit_Timuluru.h"

#include "bank/ChoiceControls.h"
#include "bank/FormParts.h"
#include "bank/MatchingControls.h"
#include "bank/NotationTools.h"
#include "bank/VariablesPanel.h"
#include "db/Calculation.h"

#include "bank/QuestionEntry.h"
#include "bank/QuestionTexts.h"
#include "core/Handler.h"
#include "core/Messages.h"
#include "db/DataModule.h"
#include "db/Documents.h"
#include "db/Query.h"
#include "db/QuestionRules.h"
#include "db/Saving.h"
#include "db/Schema.h"
#include "db/Store.h"
#include <QHash>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tolvane::bank {

namespace {

// Messages shown when a required control is empty; EntryPage::Required pairs each control with one
// of these.
const char kQuestionBlank[] = "Question cannot be blank";
const char kAnswerBlank[] = "Answer cannot be blank";
const char kDifficultyBlank[] = "Difficulty cannot be blank";
const char kChapterBlank[] = "\"Chapter belongs\" cannot be blank";
// Reported only after every quoted document has been found, so a missing file is always reported
// before a duplicate.
const char kExisted[] = "Question already existed!";
const char kQuestionFileMissing[] = "File quoted by question not exist!";
// The default difficulty statement of an EntryPage: it binds the difficulty's name to :NY and
// returns its number in BH.
const char kDifficultyLookup[] = "Select BH From NYD Where NYD=:NY";

} // namespace

// The queries are made first because FormShow and the Add handlers use them; buildPages must run
// before the connections below, since it creates the LR_Button controls they connect.
TTIMuLuRu::TTIMuLuRu(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TIMuLuRu"));
    setWindowTitle(QStringLiteral("Add Question"));

    // Without a bank the queries report their own error when used.
    ADOQuery1 = new db::Query(bankConnection(), this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery2 = new db::Query(bankConnection(), this);
    ADOQuery2->setObjectName(QStringLiteral("ADOQuery2"));

    Label1 = makeHeading(this, QStringLiteral("Add Question"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The tabs are added in a fixed order, which typeOfPage and variablesPanelOf rely on through
    // the page object names.
    buildPages();
    PageControl1->setCurrentIndex(0);

    Button1 = makeButton(this, "Button1", QStringLiteral("Close"));
    Button1->setMinimumWidth(100);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);

    // Each Add button runs its own handler, which builds that page's EntryPage.
    connectHandler(LR_Button1, &QPushButton::clicked, this, [this](bool) { LR_Button1Click(); });
    connectHandler(LR_Button2, &QPushButton::clicked, this, [this](bool) { LR_Button2Click(); });
    connectHandler(LR_Button3, &QPushButton::clicked, this, [this](bool) { LR_Button3Click(); });
    connectHandler(LR_Button4, &QPushButton::clicked, this, [this](bool) { LR_Button4Click(); });
    connectHandler(LR_Button5, &QPushButton::clicked, this, [this](bool) { LR_Button5Click(); });
    connectHandler(LR_Button6, &QPushButton::clicked, this, [this](bool) { LR_Button6Click(); });
    connectHandler(LR_Button7, &QPushButton::clicked, this, [this](bool) { LR_Button7Click(); });
    connectHandler(Button1, &QPushButton::clicked, this, [this](bool) { Button1Click(); });

    resize(760, 640);
}

TTIMuLuRu::~TTIMuLuRu() = default;

// Maps a tab to the type code of its questions by the tab's object name; any other name gives 0,
// which matches no page.
int TTIMuLuRu::typeOfPage(const QWidget* page) {
    // The pages in their order, "Type 4" before "Type 5" as the types list them.
    static const QHash<QString, int> types{
        {QStringLiteral("TabSheet1"), 1}, {QStringLiteral("TabSheet2"), 2},
        {QStringLiteral("TabSheet3"), 3}, {QStringLiteral("TabSheet4"), 5},
        {QStringLiteral("TabSheet5"), 4}, {QStringLiteral("TabSheet6"), 6},
        {QStringLiteral("TabSheet7"), 7}};
    // QHash::value returns 0 for a name not in the table.
    return types.value(page->objectName());
}

// Builds the question from the page's texts and attaches the variables addQuestion last read from
// the page's panel, so every check sees the same variables.
db::Question TTIMuLuRu::typedQuestion(int typeId, const QuestionTexts& texts, int count,
                                      int difficulty) const {
    db::Question question = questionOfTexts(typeId, texts, count, difficulty);
    question.variables = m_typedVariables;
    return question;
}

// Finds the tab whose type is typeId and returns its "Variables" panel, or nullptr when no tab has
// that type or the tab has no panel of that name.
VariablesPanel* TTIMuLuRu::variablesPanelOf(int typeId) const {
    for (int i = 0; i < PageControl1->count(); ++i)
        if (typeOfPage(PageControl1->widget(i)) == typeId)
            return PageControl1->widget(i)->findChild<VariablesPanel*>(
                QStringLiteral("Variables_Panel"));
    return nullptr;
}

// Creates every tab, its controls and its layout; the controls are also stored in the members that
// pageTexts and the Add handlers read.
void TTIMuLuRu::buildPages() {
    // The object name is set before anything else on the page, because the variables panel lambda
    // finds the page's type from it.
    const auto addPage = [this](const char* name, const QString& caption) {
        auto* page = new QWidget(PageControl1);
        page->setObjectName(QString::fromLatin1(name));
        PageControl1->addTab(page, caption);
        return page;
    };
    // Every page's "Variables" panel; "Try" draws the page's texts as typed.
    const auto variablesPanel = [this](QWidget* p) {
        // The type is fixed when the panel is made, so "Try" always reads the texts of this page.
        const int typeId = typeOfPage(p);
        new VariablesPanel(p, [this, typeId] {
            // "Try" builds the question with the largest count, so every sub-answer or blank is
            // drawn, and difficulty 0, since none has been looked up yet.
            return questionOfTexts(typeId, pageTexts(typeId),
                                   typeId == 6 ? db::kMaxSubAnswers : db::kMaxBlanks, 0);
        });
    };
    const QString difficulty = QStringLiteral("Difficulty");
    const QString chapter = QStringLiteral("Chapter belongs");
    const QString question = QStringLiteral("Question");
    const QString answer = QStringLiteral("Answer");

    // "Multi-Choice"
    {
        QWidget* p = addPage("TabSheet1", QStringLiteral("Multi-Choice"));
        TH_Edit1 = makeEdit(p, "TH_Edit1");
        TM_memo5 = makeMemo(p, "TM_memo5");
        XXS_ComboBox = makeCombo(p, "XXS_ComboBox");
        // Addresses of the ten choice members, so one loop both fills each member and the array
        // handed to ChoiceControls.
        QLineEdit** choiceEdits[] = {&DAA_Edit, &DAB_Edit, &DAC_Edit, &DAD_Edit, &DAE_Edit,
                                     &DAF_Edit, &DAG_Edit, &DAH_Edit, &DAI_Edit, &DAJ_Edit};
        // Choice i is named by its letter, e.g. i = 0 gives "DAA_Edit" and i = 9 gives "DAJ_Edit".
        std::array<QLineEdit*, ChoiceControls::kChoices> edits{};
        for (int i = 0; i < ChoiceControls::kChoices; ++i)
            edits[size_t(i)] = *choiceEdits[i] =
                makeEdit(p, QStringLiteral("DA%1_Edit").arg(db::choiceLetter(i)));
        DA_ComboBox1 = makeCombo(p, "DA_ComboBox1");
        NY_ComboBox1 = makeCombo(p, "NY_ComboBox1");
        ZJ_ComboBox1 = makeCombo(p, "ZJ_ComboBox1");
        LR_Button1 = makeButton(p, "LR_Button1", QStringLiteral("Add"));
        // ChoiceControls works with the choice count box, the answer box and the ten choice edits;
        // it names its tick boxes from the pattern, one per letter.
        Choices = new ChoiceControls(p, XXS_ComboBox, DA_ComboBox1, edits,
                                     QStringLiteral("DA%1_CheckBox"));
        PageGrid g(p);
        g.numberBox(TH_Edit1);
        g.wide(question, TM_memo5, 1);
        g.wide(QStringLiteral("No. of choices"), XXS_ComboBox);
        Choices->addRows(g);
        g.pair(answer, DA_ComboBox1, difficulty, NY_ComboBox1);
        g.wide(chapter, ZJ_ComboBox1);
        g.addButton(LR_Button1);
        new NotationTools(p);
        variablesPanel(p);
    }
    // "Fill-in-Blank"
    {
        QWidget* p = addPage("TabSheet2", QStringLiteral("Fill-in-Blank"));
        TH_Edit2 = makeEdit(p, "TH_Edit2");
        TM_Edit2 = makeEdit(p, "TM_Edit2");
        // The blank count box offers the values given by oneToTen; the ten blank edits below match
        // it.
        Kong_ComboBox = makeCombo(p, "Kong_ComboBox", oneToTen());
        QLineEdit** blanks[] = {&Kong_Edit1, &Kong_Edit2, &Kong_Edit3, &Kong_Edit4, &Kong_Edit5,
                                &Kong_Edit6, &Kong_Edit7, &Kong_Edit8, &Kong_Edit9, &Kong_Edit10};
        // Blanks are numbered from 1 in their names and captions, so k = 0 makes "Kong_Edit1".
        for (int k = 0; k < db::kMaxBlanks; ++k)
            *blanks[k] = makeEdit(p, QStringLiteral("Kong_Edit%1").arg(k + 1));
        NY_ComboBox2 = makeCombo(p, "NY_ComboBox2");
        ZJ_ComboBox2 = makeCombo(p, "ZJ_ComboBox2");
        LR_Button2 = makeButton(p, "LR_Button2", QStringLiteral("Add"));
        PageGrid g(p);
        g.numberBox(TH_Edit2);
        g.wide(question, TM_Edit2);
        g.pair(QStringLiteral("No. of blank"), Kong_ComboBox, difficulty, NY_ComboBox2);
        for (int k = 0; k < db::kMaxBlanks; ++k)
            g.wide(QStringLiteral("Blank %1").arg(k + 1), *blanks[k]);
        g.wide(chapter, ZJ_ComboBox2);
        g.addButton(LR_Button2);
        new NotationTools(p);
        variablesPanel(p);
        // The fill-in-blank page has no memo: keep its rows together at the top.
        g.stretch();
    }
    // "Type 3", "Type 4": a question and its answer.
    const auto answerPage = [&](const char* pageName, const QString& caption, QLineEdit*& number,
                                const char* numberName, QPlainTextEdit*& tm, const char* tmName,
                                QPlainTextEdit*& da, const char* daName, QComboBox*& ny,
                                const char* nyName, QComboBox*& zj, const char* zjName,
                                QPushButton*& add, const char* addName) {
        // Builds one question-and-answer tab and writes its controls back through the reference
        // parameters, so the members are set just as on the other pages.
        QWidget* p = addPage(pageName, caption);
        number = makeEdit(p, numberName);
        tm = makeMemo(p, tmName);
        da = makeMemo(p, daName);
        ny = makeCombo(p, nyName);
        zj = makeCombo(p, zjName);
        add = makeButton(p, addName, QStringLiteral("Add"));
        PageGrid g(p);
        g.numberBox(number);
        g.wide(question, tm, 3);
        g.wide(answer, da, 2);
        g.pair(difficulty, ny, chapter, zj);
        g.addButton(add);
        new NotationTools(p);
        variablesPanel(p);
    };
    // TabSheet3 holds type 3, while TabSheet4, captioned "Type 4", is type 5 in typeOfPage.
    answerPage("TabSheet3", QStringLiteral("Type 3"), TH_Edit3, "TH_Edit3", TM_Memo1, "TM_Memo1",
               DA_Memo1, "DA_Memo1", NY_ComboBox3, "NY_ComboBox3", ZJ_ComboBox3, "ZJ_ComboBox3",
               LR_Button3, "LR_Button3");
    answerPage("TabSheet4", QStringLiteral("Type 4"), TH_Edit4, "TH_Edit4", TM_Memo2, "TM_Memo2",
               DA_Memo2, "DA_Memo2", NY_ComboBox4, "NY_ComboBox4", ZJ_ComboBox4, "ZJ_ComboBox4",
               LR_Button4, "LR_Button4");
    // "Type 5": a question and its answer, each of which may quote a document.
    {
        QWidget* p = addPage("TabSheet5", QStringLiteral("Type 5"));
        TH_Edit5 = makeEdit(p, "TH_Edit5");
        TM_Memo3 = makeMemo(p, "TM_Memo3");
        DA_Memo3 = makeMemo(p, "DA_Memo3");
        TMYY_Edit1 = makeEdit(p, "TMYY_Edit1");
        DAYY_Edit1 = makeEdit(p, "DAYY_Edit1");
        NY_ComboBox5 = makeCombo(p, "NY_ComboBox5");
        ZJ_ComboBox5 = makeCombo(p, "ZJ_ComboBox5");
        LR_Button5 = makeButton(p, "LR_Button5", QStringLiteral("Add"));
        PageGrid g(p);
        g.numberBox(TH_Edit5);
        g.wide(question, TM_Memo3, 3);
        g.wide(QStringLiteral("FileName quoted by question"), TMYY_Edit1);
        g.wide(answer, DA_Memo3, 2);
        g.wide(QStringLiteral("FileName quoted by Answer"), DAYY_Edit1);
        g.pair(difficulty, NY_ComboBox5, chapter, ZJ_ComboBox5);
        g.addButton(LR_Button5);
        new NotationTools(p);
        variablesPanel(p);
    }
    // "Type 6": a question with up to five sub-questions.
    {
        QWidget* p = addPage("TabSheet6", QStringLiteral("Type 6"));
        TH_Edit6 = makeEdit(p, "TH_Edit6");
        TM_Memo4 = makeMemo(p, "TM_Memo4");
        TMYY_Edit2 = makeEdit(p, "TMYY_Edit2");
        // The sub-question count box offers the values given by oneToFive, matching the five
        // answer and document rows.
        WTS_ComboBox = makeCombo(p, "WTS_ComboBox", oneToFive());
        NY_ComboBox6 = makeCombo(p, "NY_ComboBox6");
        ZJ_ComboBox6 = makeCombo(p, "ZJ_ComboBox6");
        QLineEdit** answers[] = {&DA1_Edit, &DA2_Edit, &DA3_Edit, &DA4_Edit, &DA5_Edit};
        QLineEdit** files[] = {&DAYY1_Edit, &DAYY2_Edit, &DAYY3_Edit, &DAYY4_Edit, &DAYY5_Edit};
        // Sub-answer k and the document it quotes share a number, e.g. k = 0 makes "DA1_Edit" and
        // "DAYY1_Edit".
        for (int k = 0; k < 5; ++k) {
            *answers[k] = makeEdit(p, QStringLiteral("DA%1_Edit").arg(k + 1));
            *files[k] = makeEdit(p, QStringLiteral("DAYY%1_Edit").arg(k + 1));
        }
        LR_Button6 = makeButton(p, "LR_Button6", QStringLiteral("Add"));
        PageGrid g(p);
        g.numberBox(TH_Edit6);
        g.wide(question, TM_Memo4, 1);
        g.wide(QStringLiteral("FileName quoted by Question"), TMYY_Edit2);
        g.pair(QStringLiteral("No. of question"), WTS_ComboBox, difficulty, NY_ComboBox6);
        for (int k = 0; k < 5; ++k)
            g.pair(QStringLiteral("Q.%1 Answer").arg(k + 1), *answers[k],
                   QStringLiteral("Quoted File"), *files[k]);
        g.wide(chapter, ZJ_ComboBox6);
        g.addButton(LR_Button6);
        new NotationTools(p);
        variablesPanel(p);
    }
    // "Matching": items, each with the answer it matches, and extra answers.
    {
        QWidget* p = addPage("TabSheet7", QStringLiteral("Matching"));
        TH_Edit7 = makeEdit(p, "TH_Edit7");
        TM_Memo6 = makeMemo(p, "TM_Memo6");
        // The matching controls take up a whole row of the grid, with no caption of their own.
        Matching = new MatchingControls(p);
        NY_ComboBox7 = makeCombo(p, "NY_ComboBox7");
        ZJ_ComboBox7 = makeCombo(p, "ZJ_ComboBox7");
        LR_Button7 = makeButton(p, "LR_Button7", QStringLiteral("Add"));
        PageGrid g(p);
        g.numberBox(TH_Edit7);
        g.wide(question, TM_Memo6, 1);
        g.wide(QString(), Matching, 2);
        g.pair(difficulty, NY_ComboBox7, chapter, ZJ_ComboBox7);
        g.addButton(LR_Button7);
        new NotationTools(p);
        variablesPanel(p);
    }
}

// Forwards to the free function of the same name, which reads a memo's text.
QString TTIMuLuRu::memoText(const QPlainTextEdit* memo) {
    return bank::memoText(memo);
}

void TTIMuLuRu::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The lists are filled once, when the window first appears, not each
    // time it comes back from being minimised.
    if (event->spontaneous() || m_listsFilled)
        return;
    // Set before FormShow runs, so a second non-spontaneous show never fills the lists again;
    // appendItems adds to what a box already holds.
    m_listsFilled = true;
    runHandler([this] { FormShow(); });
}

void TTIMuLuRu::keyPressEvent(QKeyEvent* event) {
    // Escape would throw away whatever has been typed; only "Close" and the
    // close box end the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Fills the chapter lists of all seven tabs from ZhangJie and the difficulty lists from NYD, each
// read once and copied into every box.
void TTIMuLuRu::FormShow() {
    ADOQuery1->clearParams();
    ADOQuery1->setSql(db::Sql::storedOrder(QStringLiteral("select ZJ,ZJName from ZhangJie")));
    ADOQuery1->open();
    QStringList chapters;
    // Each item combines the chapter's code and name as chapterItemText formats them.
    for (; !ADOQuery1->eof(); ADOQuery1->next())
        chapters << db::chapterItemText(ADOQuery1->fieldText(QStringLiteral("ZJ")),
                                        ADOQuery1->fieldText(QStringLiteral("ZJName")));
    ADOQuery1->close();
    for (QComboBox* box : {ZJ_ComboBox1, ZJ_ComboBox2, ZJ_ComboBox3, ZJ_ComboBox4, ZJ_ComboBox5,
                           ZJ_ComboBox6, ZJ_ComboBox7})
        appendItems(box, chapters);

    // ADOQuery1 is closed before this second query runs on ADOQuery2.
    ADOQuery2->clearParams();
    ADOQuery2->setSql(db::Sql::storedOrder(QStringLiteral("Select NYD from NYD")));
    ADOQuery2->open();
    QStringList levels;
    for (; !ADOQuery2->eof(); ADOQuery2->next())
        levels << ADOQuery2->fieldText(QStringLiteral("NYD"));
    ADOQuery2->close();
    for (QComboBox* box : {NY_ComboBox1, NY_ComboBox2, NY_ComboBox3, NY_ComboBox4, NY_ComboBox5,
                           NY_ComboBox6, NY_ComboBox7})
        appendItems(box, levels);
}

// One page of the window as its "Add" needs it: what is required, what is
// checked and the statements that look its type and difficulty up. The six
// pages differ only in these tables; their controls are read in pageTexts().
struct TTIMuLuRu::EntryPage {
    // A control that must hold text and the message shown when it holds none.
    struct Required {
        QWidget* control;
        const char* message;
    };

    // The required controls are tested in the order given, and the first empty one stops the
    // addition.
    EntryPage(int typeId, QComboBox* difficulty, QLineEdit* numberBox,
              std::vector<Required> required)
        : typeId(typeId), difficulty(difficulty), numberBox(numberBox),
          required(std::move(required)) {}

    // The type of the page's questions, which also names its table.
    int typeId;
    // The box whose current text lookupDifficulty turns into the stored difficulty number.
    QComboBox* difficulty;
    // Receives the number of the question just added.
    QLineEdit* numberBox;
    std::vector<Required> required;
    // The count box of the answer completeness check; none on pages without
    // a count.
    QComboBox* countBox = nullptr;
    // The documents a question may quote: the question's and the answers'.
    // With a count box, only answers 1 to n are completed; the others are
    // kept as typed.
    QLineEdit* questionDoc = nullptr;
    std::vector<QLineEdit*> answerDocs;
    // Builds the message for answer document k when it is missing, e.g. k = 0 is the first answer.
    QString (*answerDocMissing)(int k) = nullptr; // k from 0
    // A statement that must return the page's type code in TypeID.
    const char* typeLookup = nullptr;
    // The type's name as it appears in the messages of lookupType.
    const char* typeName = nullptr;
    // Must return the difficulty number in BH for the name bound to :NY.
    const char* difficultySql = kDifficultyLookup;
    // The controls emptied after a successful addition; the difficulty, chapter and count boxes
    // are left as they are for the next question.
    std::vector<QWidget*> cleared;
    // The rules of the question's fields beyond the required controls,
    // tested after the first `rulesAfter` of them.
    std::function<std::optional<QString>()> rules;
    size_t rulesAfter = 0;
};

namespace {

// The text a control holds, as the lecturer typed it.
QString controlText(const QWidget* control) {
    // Memos are read through memoText, line edits by their text and combo boxes by their current
    // text.
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(control))
        return memoText(memo);
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (const auto* box = qobject_cast<const QComboBox*>(control))
        return box->currentText();
    // Only a memo, line edit or combo box holds text; any other control is a mistake in the page
    // tables.
    throw std::logic_error("question entry: a control that holds no text");
}

// Reads the controls in the order given, so index k of the list always matches control k.
template <typename Control> QStringList textsOf(std::initializer_list<Control*> controls) {
    QStringList texts;
    for (const Control* control : controls)
        texts << controlText(control);
    return texts;
}

// Controls of other kinds are left untouched.
void clearControl(QWidget* control) {
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        memo->clear();
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->clear();
    else if (auto* matching = qobject_cast<MatchingControls*>(control))
        matching->clearTexts();
}

// The Type 5 page has a single answer document, so k is not used.
QString answerFileMissing(int) {
    return QStringLiteral("File quoted by answer not exist!");
}

// Numbers the sub-question from 1, e.g. k = 2 gives "answer 3".
QString numberedAnswerFileMissing(int k) {
    return QStringLiteral("File quoted by answer %1 not exist!").arg(k + 1);
}

} // namespace

// The one place where a page's controls become a QuestionTexts; the Add handlers, the rules and
// the "Try" of each variables panel all read through it.
QuestionTexts TTIMuLuRu::pageTexts(int typeId) const {
    QuestionTexts t;
    // Keyed by type code, not by tab: codes 4 and 5 read the tabs captioned "Type 5" and "Type 4".
    switch (typeId) {
    case 1:
        t.text = controlText(TM_memo5);
        t.choices = textsOf({DAA_Edit, DAB_Edit, DAC_Edit, DAD_Edit, DAE_Edit, DAF_Edit, DAG_Edit,
                             DAH_Edit, DAI_Edit, DAJ_Edit});
        t.answer = controlText(DA_ComboBox1);
        t.count = controlText(XXS_ComboBox);
        t.chapter = controlText(ZJ_ComboBox1);
        break;
    case 2:
        t.text = controlText(TM_Edit2);
        t.blanks = textsOf({Kong_Edit1, Kong_Edit2, Kong_Edit3, Kong_Edit4, Kong_Edit5, Kong_Edit6,
                            Kong_Edit7, Kong_Edit8, Kong_Edit9, Kong_Edit10});
        t.count = controlText(Kong_ComboBox);
        t.chapter = controlText(ZJ_ComboBox2);
        break;
    case 3:
        t.text = controlText(TM_Memo1);
        t.answer = controlText(DA_Memo1);
        t.chapter = controlText(ZJ_ComboBox3);
        break;
    case 5: // the page captioned "Type 4"
        t.text = controlText(TM_Memo2);
        t.answer = controlText(DA_Memo2);
        t.chapter = controlText(ZJ_ComboBox4);
        break;
    case 4: // the page captioned "Type 5"
        t.text = controlText(TM_Memo3);
        t.answer = controlText(DA_Memo3);
        t.questionDocument = controlText(TMYY_Edit1);
        t.answerDocument = controlText(DAYY_Edit1);
        t.chapter = controlText(ZJ_ComboBox5);
        break;
    case 7:
        t.text = controlText(TM_Memo6);
        t.items = Matching->items();
        t.itemAnswers = Matching->itemAnswers();
        t.extraAnswers = Matching->extraAnswers();
        t.chapter = controlText(ZJ_ComboBox7);
        break;
    // Type 6, and any code with no tab of its own, reads the sub-question page.
    default:
        t.text = controlText(TM_Memo4);
        t.subAnswers = textsOf({DA1_Edit, DA2_Edit, DA3_Edit, DA4_Edit, DA5_Edit});
        t.subDocuments = textsOf({DAYY1_Edit, DAYY2_Edit, DAYY3_Edit, DAYY4_Edit, DAYY5_Edit});
        t.questionDocument = controlText(TMYY_Edit2);
        t.count = controlText(WTS_ComboBox);
        t.chapter = controlText(ZJ_ComboBox6);
        break;
    }
    return t;
}

// Each Add opens a fresh store on ADOQuery1's connection.
std::unique_ptr<db::Store> TTIMuLuRu::store() const {
    if (!ADOQuery1->connection())
        throw db::DbError(QStringLiteral("No question bank is open."));
    return db::Store::of(*ADOQuery1->connection());
}

// Shows one message per missing document and returns true when any is missing.
bool TTIMuLuRu::reportMissingDocuments(const QList<QuotedDocument>& documents) {
    const QStringList messages = missingDocumentMessages(documents);
    for (const QString& message : messages)
        plainMessage(message);
    return !messages.isEmpty();
}

// Checks that the bank names this page's type with the page's own code; the result is used only
// for that check.
qint64 TTIMuLuRu::lookupType(const EntryPage& page) {
    ADOQuery1->clearParams();
    ADOQuery1->setSql(QString::fromLatin1(page.typeLookup));
    ADOQuery1->open();
    if (ADOQuery1->eof())
        throw db::DbError(QStringLiteral("The question bank has no question type named '%1'.")
                              .arg(QString::fromLatin1(page.typeName)));
    // For example, a page of type 5 whose name the bank files under code 4 is refused.
    const qint64 typeId = ADOQuery1->fieldInt(QStringLiteral("TypeID"));
    // The rest of the program finds a question through the table of its
    // type code: one filed here under another code would be lost to it.
    if (typeId != page.typeId)
        throw db::DbError(QStringLiteral("The question bank files the type named '%1' under the "
                                         "code %2, not under %3, the code of this page's "
                                         "questions.")
                              .arg(QString::fromLatin1(page.typeName))
                              .arg(typeId)
                              .arg(page.typeId));
    return typeId;
}

// Turns a difficulty's name into its number; an empty result means the name is not in the bank.
qint64 TTIMuLuRu::lookupDifficulty(const char* sql, const QString& difficulty) {
    ADOQuery2->clearParams();
    ADOQuery2->setSql(QString::fromLatin1(sql));
    // Binding keeps the typed name out of the statement text.
    ADOQuery2->bindText(QStringLiteral("NY"), difficulty);
    ADOQuery2->open();
    if (ADOQuery2->eof())
        throw db::DbError(
            QStringLiteral("The question bank has no difficulty named '%1'.").arg(difficulty));
    return ADOQuery2->fieldInt(QStringLiteral("BH"));
}

// Adds the page's question, stopping at the first problem with a message: variables, then required
// controls and rules, the count check, missing documents, a duplicate, the lookups and the
// calculation check.
void TTIMuLuRu::addQuestion(const EntryPage& page) {
    // The variables typed in the page's panel, which every check of the
    // question's texts reads them with.
    m_typedVariables.clear();
    // m_typedVariables was cleared just before, so a page without a panel adds its question with
    // no variables.
    if (VariablesPanel* panel = variablesPanelOf(page.typeId)) {
        const auto variables = panel->variables();
        if (!variables) {
            plainMessage(variables.message());
            return;
        }
        m_typedVariables = *variables;
    }
    // The texts are read once here; the rules read the page again for their own checks.
    QuestionTexts texts = pageTexts(page.typeId);
    // The loop runs one step past the last required control, so a rulesAfter equal to its size
    // tests the rules after all of them. With three required controls and rulesAfter = 1, the
    // first control is tested, then the rules, then the other two.
    for (size_t i = 0; i <= page.required.size(); ++i) {
        if (page.rules && i == page.rulesAfter) {
            if (const auto problem = page.rules()) {
                plainMessage(*problem);
                return;
            }
        }
        // This last step exists only to give the rules a turn after every control.
        if (i == page.required.size())
            break;
        if (controlText(page.required[i].control).isEmpty()) {
            plainMessage(QString::fromLatin1(page.required[i].message));
            return;
        }
    }

    // Pages without a count box complete and check every answer document.
    int count = int(page.answerDocs.size());
    // Only pages with a count box check the question against its count here; the others rely on
    // their rules or on none.
    if (page.countBox) {
        // An empty count box is no integer either.
        count = toInteger(page.countBox->currentText());
        // Difficulty 0 is used because the difficulty has not been looked up yet.
        if (const auto problem = db::questionProblem(typedQuestion(page.typeId, texts, count, 0))) {
            plainMessage(*problem);
            return;
        }
    }
    // The duplicate test runs on the question text as typed, before any document name is
    // completed.
    const std::unique_ptr<db::Store> bank = store();
    const bool duplicate = bank->holdsQuestionText(page.typeId, texts.text);

    // Every missing document gets its message, and any of them stops the
    // addition before a duplicate is reported. A name typed for a
    // sub-question beyond the count is looked for and kept as typed.
    if (page.questionDoc) {
        // Each document is kept both as typed and as completed, so that its message can refer to
        // either.
        const QString typedQuestionDoc = texts.questionDocument;
        texts.questionDocument = completeDocName(typedQuestionDoc);
        QList<QuotedDocument> documents{
            {typedQuestionDoc, texts.questionDocument, QString::fromLatin1(kQuestionFileMissing)}};
        // Type 6 completes its sub-question documents; the Type 5 page completes its single answer
        // document.
        QStringList answerDocs =
            page.typeId == 6 ? texts.subDocuments : QStringList{texts.answerDocument};
        // On Type 5 the count is 1, so its one answer document is always completed; on Type 6,
        // with a count of 2, only documents 1 and 2 are.
        for (int k = 0; k < int(answerDocs.size()); ++k) {
            const QString typed = answerDocs[k];
            if (k < count)
                answerDocs[k] = completeDocName(typed);
            documents.append({typed, answerDocs[k], page.answerDocMissing(k)});
        }
        // The completed names go back into the texts, so the stored question quotes the documents
        // by those names.
        if (page.typeId == 6)
            texts.subDocuments = answerDocs;
        else
            texts.answerDocument = answerDocs.value(0);
        if (reportMissingDocuments(documents))
            return;
    }
    // The duplicate message waits until every document has been reported.
    if (duplicate) {
        plainMessage(QString::fromLatin1(kExisted));
        return;
    }
    // Done after the duplicate test, so a refused question costs no lookup; either lookup throws
    // when the bank lacks the name.
    lookupType(page);
    const qint64 ny = lookupDifficulty(page.difficultySql, page.difficulty->currentText());
    // The question is rebuilt with the real difficulty number, and this copy is the one checked
    // and stored.
    const db::Question question = typedQuestion(page.typeId, texts, count, int(ny));
    // An empty string means the question's calculations raise no problem.
    if (const QString problem = db::calculationProblem(question); !problem.isEmpty()) {
        plainMessage(problem);
        return;
    }

    // A lecturer removed by the administrator meanwhile adds nothing; the
    // pictures added for the question are written with its row.
    db::Connection& connection = bank->connection();
    // The question's printed texts and quoted documents are handed on together with the write, so
    // the documents the question needs are handled with its row.
    db::writeWithDocuments(connection, db::documents(),
                           question.printedTexts() + question.quotedDocuments(), [&] {
                               // commit is reached only when enterQuestion returns without
                               // throwing.
                               db::SaveTransaction saving(connection);
                               bank->enterQuestion(question);
                               saving.commit();
                           });

    // The box numbers the question just added: the questions there were
    // before it, plus one. Counted after the insert, the new one is already
    // among them.
    page.numberBox->setText(QString::number(bank->questionCount(page.typeId)));
    // Only the controls of page.cleared are emptied, so the next question keeps the same
    // difficulty, chapter and count.
    for (QWidget* control : page.cleared)
        clearControl(control);
}

void TTIMuLuRu::LR_Button1Click() {
    // The multi-choice page has no count box and no documents, so addQuestion's count and document
    // steps do nothing for it.
    EntryPage page{1,
                   NY_ComboBox1,
                   TH_Edit1,
                   {{TM_memo5, kQuestionBlank},
                    {NY_ComboBox1, kDifficultyBlank},
                    {ZJ_ComboBox1, kChapterBlank}}};
    // Must find the TypeID of the type named "Multi-choice", which lookupType requires to be 1.
    page.typeLookup = "Select TypeID from Type where TypeName='Multi-choice'";
    page.typeName = "Multi-choice";
    page.difficultySql = "Select BH from NYD Where NYD=:NY";
    // The choice count and answer boxes keep their selections; only the question and the ten
    // choices are emptied.
    page.cleared = {TM_memo5, DAA_Edit, DAB_Edit, DAC_Edit, DAD_Edit, DAE_Edit,
                    DAF_Edit, DAG_Edit, DAH_Edit, DAI_Edit, DAJ_Edit};
    // After the question: the counted choices, one after the other, then the
    // answer among them.
    page.rules = [this]() -> std::optional<QString> {
        // A negative count means the choice count box holds no allowed value.
        const int n = Choices->count();
        // For example, an unreadable count gives the range message rather than a check of the
        // choices.
        if (n < 0)
            return QStringLiteral("\"No. of choices\" must be %1 to %2")
                .arg(db::kMinChoices)
                .arg(db::kMaxChoices);
        db::QuestionCheck check;
        check.choiceCount = n;
        // The check is told the choice count, since the count passed to typedQuestion is 0.
        return db::questionProblem(typedQuestion(1, pageTexts(1), 0, 0), check);
    };
    // 1 runs these rules right after the question text is found and before the difficulty and
    // chapter are tested.
    page.rulesAfter = 1;
    addQuestion(page);
}

void TTIMuLuRu::LR_Button2Click() {
    EntryPage page{2,
                   NY_ComboBox2,
                   TH_Edit2,
                   {{TM_Edit2, kQuestionBlank},
                    {NY_ComboBox2, kDifficultyBlank},
                    {ZJ_ComboBox2, kChapterBlank},
                    {Kong_ComboBox, "\"No. of blank\" cannot be blank"}}};
    // The blank count box is both required and the count box, so its count check always has a
    // value to read.
    page.countBox = Kong_ComboBox;
    page.typeLookup = "Select TypeID From Type Where TypeName='Fill-in-Blank'";
    page.typeName = "Fill-in-Blank";
    // The blank count box keeps its value; the question and the ten blanks are emptied.
    page.cleared = {TM_Edit2,   Kong_Edit1, Kong_Edit2, Kong_Edit3, Kong_Edit4, Kong_Edit5,
                    Kong_Edit6, Kong_Edit7, Kong_Edit8, Kong_Edit9, Kong_Edit10};
    addQuestion(page);
}

// Builds the EntryPage of a question-and-answer page; the Type 3, Type 4 and Type 5 tabs share it,
// and the Type 5 tab adds its documents afterwards.
TTIMuLuRu::EntryPage TTIMuLuRu::answerPage(int typeId, QPlainTextEdit* question,
                                           QPlainTextEdit* answer, QComboBox* difficulty,
                                           QComboBox* chapter, QLineEdit* numberBox,
                                           const char* typeLookup, const char* typeName) {
    // The order of the required controls is the order in which blanks are reported: question,
    // answer, difficulty, chapter.
    EntryPage page{typeId,
                   difficulty,
                   numberBox,
                   {{question, kQuestionBlank},
                    {answer, kAnswerBlank},
                    {difficulty, kDifficultyBlank},
                    {chapter, kChapterBlank}}};
    page.typeLookup = typeLookup;
    page.typeName = typeName;
    // Only the question and the answer are emptied after an addition.
    page.cleared = {question, answer};
    return page;
}

void TTIMuLuRu::LR_Button3Click() {
    // The Type 3 tab's code and its type name agree: both are 3.
    addQuestion(answerPage(3, TM_Memo1, DA_Memo1, NY_ComboBox3, ZJ_ComboBox3, TH_Edit3,
                           "Select TypeID From Type Where TypeName='Type 3'", "Type 3"));
}

// The page captioned "Type 4" files its questions under the type named
// "Type 5": the rest of the program reads type 5 from YuanLiLunShu.
void TTIMuLuRu::LR_Button4Click() {
    addQuestion(answerPage(5, TM_Memo2, DA_Memo2, NY_ComboBox4, ZJ_ComboBox4, TH_Edit4,
                           "Select TypeID From Type Where TypeName='Type 5'", "Type 5"));
}

// The page captioned "Type 5" files its questions under the type named
// "Type 4", read back from XiTongSheJi; the question and the answer may each
// quote a document.
void TTIMuLuRu::LR_Button5Click() {
    // Code 4 and the lookup of "Type 4" must agree, as lookupType checks.
    EntryPage page = answerPage(4, TM_Memo3, DA_Memo3, NY_ComboBox5, ZJ_ComboBox5, TH_Edit5,
                                "Select TypeID From Type Where TypeName='Type 4'", "Type 4");
    // With a question document set, addQuestion completes and checks the question's and the
    // answer's files.
    page.questionDoc = TMYY_Edit1;
    page.answerDocs = {DAYY_Edit1};
    page.answerDocMissing = answerFileMissing;
    // The two document names are emptied along with the question and the answer.
    page.cleared.insert(page.cleared.end(), {TMYY_Edit1, DAYY_Edit1});
    addQuestion(page);
}

void TTIMuLuRu::LR_Button6Click() {
    // The sub-question count box is not required; an empty one fails the count check that follows
    // the required controls.
    EntryPage page{6,
                   NY_ComboBox6,
                   TH_Edit6,
                   {{TM_Memo4, kQuestionBlank},
                    {NY_ComboBox6, kDifficultyBlank},
                    {ZJ_ComboBox6, kChapterBlank}}};
    // Only the first n sub-answer documents are completed, n being the count this box holds.
    page.countBox = WTS_ComboBox;
    page.questionDoc = TMYY_Edit2;
    // Index k of this list matches sub-answer k + 1 and its message from
    // numberedAnswerFileMissing.
    page.answerDocs = {DAYY1_Edit, DAYY2_Edit, DAYY3_Edit, DAYY4_Edit, DAYY5_Edit};
    page.answerDocMissing = numberedAnswerFileMissing;
    page.typeLookup = "Select TypeID From Type Where TypeName='Type 6'";
    page.typeName = "Type 6";
    // The sub-question count box is kept; every answer, every document name and the question are
    // emptied.
    page.cleared = {TM_Memo4,   DA1_Edit,   DA2_Edit,   DA3_Edit,   DA4_Edit,   DA5_Edit,
                    DAYY1_Edit, DAYY2_Edit, DAYY3_Edit, DAYY4_Edit, DAYY5_Edit, TMYY_Edit2};
    addQuestion(page);
}

// The matching page has no count box and no documents; its rules are its only check of the items.
void TTIMuLuRu::LR_Button7Click() {
    EntryPage page{7,
                   NY_ComboBox7,
                   TH_Edit7,
                   {{TM_Memo6, kQuestionBlank},
                    {NY_ComboBox7, kDifficultyBlank},
                    {ZJ_ComboBox7, kChapterBlank}}};
    page.typeLookup = "Select TypeID From Type Where TypeName='Matching'";
    page.typeName = "Matching";
    // Matching is emptied through its clearTexts, as clearControl handles it apart from the edits.
    page.cleared = {TM_Memo6, Matching};
    // After the required boxes: the items, each with its answer, and the
    // extra answers, by the one check every matching question meets.
    page.rules = [this]() -> std::optional<QString> {
        return db::questionProblem(typedQuestion(7, pageTexts(7), 0, 0));
    };
    // Equal to the number of required controls, so the rules run only after the question,
    // difficulty and chapter have all been found.
    page.rulesAfter = page.required.size();
    addQuestion(page);
}

// The only way out besides the close box, since Escape is ignored.
void TTIMuLuRu::Button1Click() {
    close();
}

} // namespace tolvane::bank
