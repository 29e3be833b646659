/*
 * Builds a paper by hand. The lecturer checks a chapter or section in the tree, picks a question
 * type, browses matching questions in the grid and adds the selected one. Each addition appends to
 * three parallel string lists owned by the caller (type, number, difficulty) and raises that
 * type's read-only count edit. openPage has to run first: it clears those lists and edits and
 * reads the Type table into m_typeCodes, on which rowOfType depends. The grid's query ST_ADOQ
 * serves both that lookup and every browse. Save checks the marks, builds a PaperRecord, stores it
 * and calls onSaved.
 */
#include "papers/ManualGen_Page.h"

#include "core/Handler.h"
#include "core/Messages.h"
#include "core/Session.h"
#include "db/DataModule.h"
#include "db/QuestionTypes.h"
#include "db/Store.h"
#include "docs/QuestionPreview.h"
#include "papers/ManualPaper.h"
#include "papers/PaperSave.h"
#include "papers/UsageHistory.h"
#include "widgets/PageParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane::papers {

using widgets::boldLabel;
using widgets::pageButton;
using widgets::pageSpinEdit;
using widgets::TFlatButton;
using widgets::TFlatSpinEditInteger;

namespace {
constexpr int kTypes = int(db::kQuestionTypeCount);
// The Test Setup shows its rows in two blocks side by side, which keeps the
// page short.
constexpr int kSetupBlockRows = (kTypes + 1) / 2;
} // namespace

// Index i of the three lists describes the same question, so they have to be changed together.
TManualGenPage::TManualGenPage(QStringList& chosenTypes, QStringList& chosenNumbers,
                               QStringList& chosenDifficulties, QWidget* parent)
    : QWidget(parent), m_chosenTypes(chosenTypes), m_chosenNumbers(chosenNumbers),
      m_chosenDifficulties(chosenDifficulties) {
    setObjectName(QStringLiteral("SDSJ_TS"));

    JS_L = new QLabel(this);
    JS_L->setObjectName(QStringLiteral("JS_L"));
    SDZJ_CT = new widgets::TCheckTree(this);
    SDZJ_CT->setObjectName(QStringLiteral("SDZJ_CT"));
    SDZJ_CT->setMinimumWidth(200);

    QuestionType_GB = new QGroupBox(QStringLiteral("Question Type:"), this);
    QuestionType_GB->setObjectName(QStringLiteral("QuestionType_GB"));
    auto* typeRow = new QHBoxLayout(QuestionType_GB);
    // Buttons are made in kQuestionTypes order, so a button's index is also its Test Setup row and
    // the index selectedButton returns.
    for (int i = 0; i < kTypes; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(db::kQuestionTypes[size_t(i)].manualCaption),
                                   QuestionType_GB);
        b->setObjectName(QString::fromLatin1(kManualNameParts[size_t(i)]) +
                         QStringLiteral("_FRBtn"));
        TypeButtons[i] = b;
        typeRow->addWidget(b);
    }
    typeRow->addStretch();
    // A button starts checked, so the type has a defined answer before any click.
    TypeButtons[0]->setChecked(true);

    ST_DBG = new widgets::TDBGrid(this);
    ST_DBG->setObjectName(QStringLiteral("ST_DBG"));
    LastUsed_L = new QLabel(this);
    LastUsed_L->setObjectName(QStringLiteral("LastUsed_L"));

    TestSetup_GB = new QGroupBox(QStringLiteral("Test Setup:"), this);
    TestSetup_GB->setObjectName(QStringLiteral("TestSetup_GB"));
    auto* setup = new QGridLayout(TestSetup_GB);
    setup->setHorizontalSpacing(10);
    setup->setVerticalSpacing(4);
    // Each block takes four grid columns: label, Number, Mark and a gap. Row 0 holds the two
    // header pairs.
    for (int block = 0; block < 2; ++block) {
        const int col = block * 4;
        setup->addWidget(boldLabel(QStringLiteral("Number"), TestSetup_GB), 0, col + 1);
        setup->addWidget(boldLabel(QStringLiteral("Mark"), TestSetup_GB), 0, col + 2);
    }
    for (int r = 0; r < kTypes; ++r) {
        const QString part = QString::fromLatin1(kManualNameParts[size_t(r)]);
        CountEdits[r] = pageSpinEdit(part + QStringLiteral("SL_FSE"), 0, TestSetup_GB);
        // Counts are read-only because only Add to Test raises them.
        CountEdits[r]->setReadOnly(true);
        MarkEdits[r] = pageSpinEdit(part + QStringLiteral("FZ_FSE"), 0, TestSetup_GB);
        // Example with five types: kSetupBlockRows is 3, so r=2 goes to row 3, column 0, and r=3
        // to row 1, column 4. The +1 skips the header row.
        const int row = r % kSetupBlockRows + 1;
        const int col = (r / kSetupBlockRows) * 4;
        setup->addWidget(
            new QLabel(QString::fromLatin1(db::kQuestionTypes[size_t(r)].manualRowLabel),
                       TestSetup_GB),
            row, col);
        setup->addWidget(CountEdits[r], row, col + 1);
        setup->addWidget(MarkEdits[r], row, col + 2);
    }
    // Column 3 is the gap between the two blocks.
    setup->setColumnMinimumWidth(3, 16);
    ZF_FSE = pageSpinEdit(QStringLiteral("ZF_FSE"), 100, TestSetup_GB);
    // The total sits on the row below the longer block.
    setup->addWidget(boldLabel(QStringLiteral("Total:"), TestSetup_GB), kSetupBlockRows + 1, 0);
    setup->addWidget(ZF_FSE, kSetupBlockRows + 1, 1);
    setup->setColumnStretch(7, 1);

    JRSJ_FBtn = pageButton("JRSJ_FBtn", "Add to Test", this);
    BCSJ_P = new QFrame(this);
    BCSJ_P->setObjectName(QStringLiteral("BCSJ_P"));
    auto* saveLayout = new QHBoxLayout(BCSJ_P);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    BCSJ_FBtn = pageButton("BCSJ_FBtn", "Save Test", BCSJ_P);
    saveLayout->addWidget(BCSJ_FBtn);
    // Saving stays off until a question has been added.
    BCSJ_P->setEnabled(false);
    Preview_Button = new QPushButton(QStringLiteral("Preview"), this);
    Preview_Button->setObjectName(QStringLiteral("Preview_Button"));
    Preview_Label = new QLabel(this);
    Preview_Label->setObjectName(QStringLiteral("Preview_Label"));
    Preview_Label->setFrameShape(QFrame::StyledPanel);
    // The preview label is hidden at first.
    Preview_Label->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(JRSJ_FBtn);
    buttons->addWidget(BCSJ_P);
    buttons->addWidget(Preview_Button);
    buttons->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(QuestionType_GB);
    right->addWidget(ST_DBG, 1);
    right->addWidget(LastUsed_L);
    right->addWidget(Preview_Label);
    right->addWidget(TestSetup_GB);
    right->addLayout(buttons);
    auto* body = new QHBoxLayout;
    body->addWidget(SDZJ_CT, 1);
    body->addLayout(right, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(JS_L);
    layout->addLayout(body, 1);

    for (QRadioButton* b : TypeButtons)
        connectHandler(b, &QRadioButton::clicked, this, [this] { XZT_FRBtnClick(); });
    connectHandler(SDZJ_CT, &widgets::TCheckTree::OnStateChange, this,
                   [this](widgets::TCheckTree*, QTreeWidgetItem* node,
                          widgets::TCheckCheckState state) { SDZJ_CTStateChange(node, state); });
    connectHandler(SDZJ_CT, &widgets::TCheckTree::OnMouseUp, this, [this] { SDZJ_CTMouseUp(); });
    connectHandler(Preview_Button, &QPushButton::clicked, this, [this] { Preview_ButtonClick(); });
    connectHandler(JRSJ_FBtn, &TFlatButton::clicked, this, [this] { JRSJ_FBtnClick(); });
    connectHandler(BCSJ_FBtn, &TFlatButton::clicked, this, [this] { BCSJ_FBtnClick(); });
}

TManualGenPage::~TManualGenPage() = default;

// Creates the query on first use. The reference stays valid for as long as the slot holds that
// query.
db::Query& TManualGenPage::query(std::unique_ptr<db::Query>& slot) {
    if (!slot)
        slot = std::make_unique<db::Query>(&db::bank());
    return *slot;
}

// Falls back to 0 when no button is checked.
int TManualGenPage::selectedButton() const {
    for (int i = 0; i < kTypes; ++i)
        if (TypeButtons[i]->isChecked())
            return i;
    return 0;
}

// A zero code means no Type row matched that row's name, so it never matches. With codes {3,0,7},
// type 7 gives row 2 and type 0 gives -1.
int TManualGenPage::rowOfType(int typeId) const {
    for (int r = 0; r < kTypes; ++r)
        if (m_typeCodes[r] != 0 && m_typeCodes[r] == typeId)
            return r;
    return -1;
}

// Resets everything a previous paper left: the chosen lists, every check in the tree, the counts,
// the marks, the total of 100 and the save button.
void TManualGenPage::openPage() {
    m_chosenTypes.clear();
    SDZJ_CT->SetAllStates(widgets::csUnchecked);
    m_chosenNumbers.clear();
    m_chosenDifficulties.clear();
    for (TFlatSpinEditInteger* e : CountEdits)
        e->setValue(0);
    for (TFlatSpinEditInteger* e : MarkEdits)
        e->setValue(0);
    ZF_FSE->setValue(100);
    BCSJ_P->setEnabled(false);

    db::Query& q = query(ST_ADOQ);
    // The signals are connected only when the query is first bound, so reopening the page does not
    // stack duplicate connections that would run showLastUse several times.
    if (ST_DBG->query() != &q) {
        ST_DBG->setQuery(&q);
        connectHandler(&q, &db::Query::currentRowChanged, this, [this] { showLastUse(); });
        connectHandler(&q, &db::Query::resetDone, this, [this] { showLastUse(); });
    }
    q.close();
    q.setSql(QStringLiteral("SELECT * FROM Type"));
    q.open();
    // Cleared before reading, so a type missing from the Type table stays at zero.
    m_typeCodes.fill(0);
    for (; !q.eof(); q.next()) {
        const QString name = q.fieldText(QStringLiteral("TypeName"));
        // A type's code is found by an exact match of TypeName with that type's typeName.
        for (int i = 0; i < kTypes; ++i)
            if (name == QLatin1String(db::kQuestionTypes[size_t(i)].typeName))
                m_typeCodes[i] = static_cast<int>(q.fieldInt(QStringLiteral("TypeID")));
    }
    q.close();
    // The records are loaded before the grid is reset, so the added columns have data to show when
    // it reopens.
    showQuestionRecords();
    resetGrid();
}

// Keeps a snapshot of the question records taken when the page opens. Each added cell looks its
// record up by (type from column 1, number from column 0). A row with no record passes null to
// questionRecordTexts.
void TManualGenPage::showQuestionRecords() {
    m_records = db::questionRecords(*db::Store::of(db::bank()));
    ST_DBG->setAddedColumns(db::questionRecordTitles(), [this](int row, int added) {
        // The browse shows the number, then the type.
        const db::Query* rows = ST_DBG->query();
        if (!rows || row < 0 || row >= rows->recordCount())
            return QVariant();
        const auto record =
            m_records.constFind({rows->value(row, 1).toInt(), rows->value(row, 0).toLongLong()});
        return QVariant(db::questionRecordTexts(record == m_records.constEnd() ? nullptr : &*record)
                            .value(added));
    });
}

void TManualGenPage::Preview_ButtonClick() {
    // Column 0 is the question's number. The type comes from the radio button checked now, not
    // from the grid.
    if (ST_DBG->selectedIsNull(0)) {
        showMessage(QStringLiteral("Select a question to preview first."),
                    QStringLiteral("Preview"), MsgIcon::Information);
        return;
    }
    const std::optional<db::Question> question =
        db::Store::of(db::bank())
            ->question(db::kQuestionTypes[size_t(selectedButton())].typeId,
                       ST_DBG->selectedField(0).toInt());
    // A question deleted meanwhile has nothing to preview.
    const QStringList texts = question ? docs::printedTexts(*question) : QStringList();
    docs::showQuestionPreview(Preview_Label, texts, db::documents().folder());
}

// Fired by the query's row change and reset. It clears the label when the row lacks a number or a
// type; otherwise it passes type (column 1) and number (column 0).
void TManualGenPage::showLastUse() {
    if (ST_DBG->selectedIsNull(0) || ST_DBG->selectedIsNull(1)) {
        LastUsed_L->clear();
        return;
    }
    LastUsed_L->setText(papers::questionUseText(questionUse(
        db::bank(), ST_DBG->selectedField(1).toInt(), ST_DBG->selectedField(0).toInt())));
}

// Widths are given in characters and set again after every reopen of the query.
void TManualGenPage::sizeColumns() {
    // The question takes the room the others leave; its whole text shows as
    // the cell's tooltip.
    ST_DBG->setColumnWidthChars(0, 5);
    ST_DBG->setColumnWidthChars(1, 5);
    ST_DBG->setColumnWidthChars(3, 22);
    ST_DBG->setColumnWidthChars(4, 9);
    ST_DBG->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
}

// Opens the empty browse statement, so the grid keeps its columns but shows no rows.
void TManualGenPage::resetGrid() {
    db::Query& q = query(ST_ADOQ);
    q.close();
    q.setSql(emptyBrowseStatement());
    q.open();
    sizeColumns();
}

void TManualGenPage::BrowseSection(const QString& table, const QString& text) {
    db::Query& q = query(ST_ADOQ);
    q.close();
    q.setSql(browseSectionStatement(table));
    q.bindText(QStringLiteral("char"), text);
    q.open();
    sizeColumns();
}

void TManualGenPage::BrowseChapter(const QString& table, const QString& text) {
    db::Query& q = query(ST_ADOQ);
    q.close();
    q.setSql(browseChapterStatement(table));
    // :num is the filter's length plus one: a filter "3" binds num=2 and char="3".
    q.bindInt(QStringLiteral("num"), text.size() + 1);
    q.bindText(QStringLiteral("char"), text);
    q.open();
    sizeColumns();
}

// A child node is a section and a top-level node a chapter. The table comes from the checked type
// button.
void TManualGenPage::BrowseSelectedChapter() {
    QTreeWidgetItem* node = SDZJ_CT->Selected();
    if (!node)
        return;
    const QString table = QString::fromLatin1(db::kQuestionTypes[size_t(selectedButton())].table);
    if (node->parent())
        BrowseSection(table, sectionFilter(node->text(0)));
    else
        BrowseChapter(table, chapterFilter(node->text(0)));
}

void TManualGenPage::SDZJ_CTStateChange(QTreeWidgetItem* node, widgets::TCheckCheckState state) {
    // The cascade reports every descendant and ancestor too; only the node
    // the lecturer toggled counts.
    if (node != SDZJ_CT->Selected())
        return;
    // Only a change to checked or unchecked acts; any other state leaves the grid alone.
    if (state == widgets::csChecked)
        BrowseSelectedChapter();
    else if (state == widgets::csUnchecked)
        resetGrid();
}

// Shared by a tree click and a type change: when the selected node is checked, it browses again,
// now in the table of the type checked now.
void TManualGenPage::browseIfChecked() {
    QTreeWidgetItem* node = SDZJ_CT->Selected();
    if (node && SDZJ_CT->GetNodeState(node) == widgets::csChecked)
        BrowseSelectedChapter();
}

void TManualGenPage::SDZJ_CTMouseUp() {
    browseIfChecked();
}

void TManualGenPage::XZT_FRBtnClick() {
    browseIfChecked();
}

void TManualGenPage::JRSJ_FBtnClick() {
    // Columns of the grid: ID, Type, Question, From_Chapter, Difficulty.
    if (ST_DBG->selectedIsNull(0)) {
        showMessage(QStringLiteral("No question, Cannot add!"), QStringLiteral("Error"),
                    MsgIcon::Error);
        return;
    }
    const int typeId = ST_DBG->selectedField(1).toInt();
    const int number = ST_DBG->selectedField(0).toInt();
    // Duplicates compare as integers across the parallel lists. Type 2 with number 15 is refused
    // if any earlier index holds "2" and "15".
    for (int i = 0; i < m_chosenTypes.size(); ++i)
        if (m_chosenTypes[i].toInt() == typeId && m_chosenNumbers[i].toInt() == number) {
            showMessage(QStringLiteral("Question already existed!"), QStringLiteral("Error"),
                        MsgIcon::Error);
            return;
        }
    // The question is counted in the row of its own type: the grid may still
    // show another type's questions than the button now selected.
    const int row = rowOfType(typeId);
    if (row < 0) {
        showMessage(QStringLiteral("The question bank has no question type %1, so this question "
                                   "cannot be given a mark.")
                        .arg(typeId),
                    QStringLiteral("Error"), MsgIcon::Error);
        return;
    }
    m_chosenTypes << QString::number(typeId);
    m_chosenNumbers << QString::number(number);
    // The difficulty is kept as the text of grid column 4.
    m_chosenDifficulties << ST_DBG->selectedText(4);
    CountEdits[row]->setValue(CountEdits[row]->value() + 1);
    showMessage(QStringLiteral("Question added successfully!"),
                QStringLiteral("Addition successful"), MsgIcon::Information);
    // Moving to the next row lets repeated clicks add consecutive questions. On the last row the
    // selection stays.
    const int current = ST_DBG->selectedRow();
    const int rows = ST_DBG->query() ? ST_DBG->query()->recordCount() : 0;
    if (current + 1 < rows)
        ST_DBG->setSelectedRow(current + 1);
    BCSJ_P->setEnabled(true);
}

// The result is inverted: true means a problem was found and shown, and the caller must stop.
bool TManualGenPage::CheckManualMarks() {
    ManualMarks marks;
    for (int r = 0; r < kTypes; ++r) {
        marks.counts[r] = CountEdits[r]->value();
        marks.marks[r] = MarkEdits[r]->value();
    }
    marks.total = ZF_FSE->value();
    const MarkProblem problem = checkManualMarks(marks);
    if (problem.isEmpty())
        return false;
    showMessage(problem.text, problem.caption, MsgIcon::Error);
    return true;
}

// Marks are read at save time, so a mark changed after adding applies to every question of that
// type. A type without a row gets 0.
void TManualGenPage::BCSJ_FBtnClick() {
    if (CheckManualMarks())
        return;
    // Each question takes the mark of its type's row as it stands now.
    QList<int> marks;
    for (const QString& type : m_chosenTypes) {
        const int row = rowOfType(type.toInt());
        marks << (row < 0 ? 0 : MarkEdits[row]->value());
    }
    // The paper's weight is computed from the kept difficulty texts paired with those marks.
    PaperRecord paper = newPaper(CurrentUserName, manualWeight(m_chosenDifficulties, marks));
    for (int i = 0; i < m_chosenTypes.size(); ++i)
        paper.questions.append({m_chosenTypes[i].toInt(), m_chosenNumbers[i].toInt(), marks[i]});
    // When savePaper returns false the handler stops here, with no success message and no call to
    // onSaved.
    if (!savePaper(query(BCSJ_ADOQ), paper,
                   QStringLiteral("Unknown error in saving Test, database submission failed!")))
        return;
    showMessage(QStringLiteral("Test saved successfully!"), QStringLiteral("Save"),
                MsgIcon::Information);
    if (onSaved)
        onSaved();
    // The chosen lists and counts stay as they are after saving; the next openPage clears them.
    SDZJ_CT->SetAllStates(widgets::csUnchecked);
}

} // namespace tolvane::papers
