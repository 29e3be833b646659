/*
 * Builds the saved-papers page: a grid of the papers in SJ, a grid of the selected paper's
 * questions from SJT, and two rows of buttons. The two queries are created on the first listing
 * and then kept, each bound to its grid. The selected paper's identifier is a reference to the
 * caller's string. Listing the papers, a mouse-up on the papers grid and deletion each update it
 * from the grid's selected row, and a change of paper relists the questions. Only mouse-up, Delete
 * and Compare are handled here; success of a deletion is reported through paperDeleted.
 */
#include "papers/AvailablePapers_Page.h"

#include "core/Handler.h"
#include "core/Messages.h"
#include "db/DataModule.h"
#include "db/Store.h"
#include "papers/UsageHistory.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tolvane::papers {

using widgets::TFlatButton;

namespace {

// Gives every button of the page the same minimum size, so captions of different lengths line up
// in a row.
TFlatButton* pageButton(const char* name, const char* caption, QWidget* parent) {
    auto* b = new TFlatButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(32);
    b->setMinimumWidth(110);
    return b;
}

// Stretching the last section lets the grid's final column take the width the sized columns leave.
widgets::TDBGrid* grid(const char* name, QWidget* parent) {
    auto* g = new widgets::TDBGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

} // namespace

// The page keeps a reference to `currentTestId`, so that string has to outlive the page.
TAvailablePapersPage::TAvailablePapersPage(QString& currentTestId, QWidget* parent)
    : QWidget(parent), m_currentTestId(currentTestId) {
    setObjectName(QStringLiteral("XYSJ_TS"));

    SJ_DBG = grid("SJ_DBG", this);
    // A second paper joins the selection with Ctrl, for "Compare"; the
    // paper last clicked is still the one selected for the other buttons.
    SJ_DBG->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SJT_L = new QLabel(QStringLiteral("Questions in Test"), this);
    SJT_L->setObjectName(QStringLiteral("SJT_L"));
    QFont bold = SJT_L->font();
    bold.setBold(true);
    SJT_L->setFont(bold);
    SJT_DBG = grid("SJT_DBG", this);

    YLSJ_FBtn = pageButton("YLSJ_FBtn", "Preview Test", this);
    SCSJ_FBtn = pageButton("SCSJ_FBtn", "Delete Test", this);
    BCDA_FBtn = pageButton("BCDA_FBtn", "Save Answers", this);
    Compare_FBtn = pageButton("Compare_FBtn", "Compare", this);
    Compare_FBtn->setToolTip(QStringLiteral("Select two papers (click one, then Ctrl+click the "
                                            "other) to see the questions they share."));
    Versions_L = new QLabel(QStringLiteral("Versions:"), this);
    Versions_L->setObjectName(QStringLiteral("Versions_L"));
    Versions_FSE = new widgets::TFlatSpinEditInteger(this);
    Versions_FSE->setObjectName(QStringLiteral("Versions_FSE"));
    // One version, the saved order, until the lecturer asks for more.
    Versions_FSE->setValue(1);
    Versions_FSE->setMinimumWidth(56);
    Versions_FSE->setToolTip(QStringLiteral("Versions A to Z of the paper: the same questions in "
                                            "other orders, with their choices shuffled. "
                                            "Version A is the saved order."));
    ShuffleChoices_CB = new QCheckBox(QStringLiteral("Shuffle choices"), this);
    ShuffleChoices_CB->setObjectName(QStringLiteral("ShuffleChoices_CB"));
    ShuffleChoices_CB->setChecked(true);
    SaveFiles_FBtn = pageButton("SaveFiles_FBtn", "Save Files...", this);
    Sheets_FBtn = pageButton("Sheets_FBtn", "Answer Sheets...", this);
    Sheets_FBtn->setToolTip(QStringLiteral("Answer sheets of the paper's versions, one per copy or "
                                           "per student of a class list, as PDF."));
    ReadScans_FBtn = pageButton("ReadScans_FBtn", "Read Scans...", this);
    ReadScans_FBtn->setToolTip(QStringLiteral("Reads scans of the paper's answer sheets and marks "
                                              "the copies."));
    Results_FBtn = pageButton("Results_FBtn", "Results...", this);
    Results_FBtn->setToolTip(QStringLiteral("The copies read from scans, and the boxes left to "
                                            "decide."));
    Stats_FBtn = pageButton("Stats_FBtn", "Statistics...", this);
    Difficulty_FBtn = pageButton("Difficulty_FBtn", "Update Difficulty...", this);
    WrittenMarks_FBtn = pageButton("WrittenMarks_FBtn", "Written Marks...", this);
    auto* buttons = new QHBoxLayout;
    // First row: the paper buttons, then the version controls, pushed left by the stretch.
    for (TFlatButton* b : {YLSJ_FBtn, SCSJ_FBtn, BCDA_FBtn, Compare_FBtn, SaveFiles_FBtn})
        buttons->addWidget(b);
    buttons->addSpacing(12);
    buttons->addWidget(Versions_L);
    buttons->addWidget(Versions_FSE);
    buttons->addWidget(ShuffleChoices_CB);
    buttons->addStretch();
    // The answer sheets and what their marked copies tell, in a row of
    // their own, so that every caption shows whole at any scale.
    auto* marking = new QHBoxLayout;
    for (TFlatButton* b : {Sheets_FBtn, ReadScans_FBtn, Results_FBtn, Stats_FBtn, Difficulty_FBtn,
                           WrittenMarks_FBtn})
        marking->addWidget(b);
    marking->addStretch();

    auto* layout = new QVBoxLayout(this);
    // The stretch factors share spare height between the two grids in the ratio 3 to 4.
    layout->addWidget(SJ_DBG, 3);
    layout->addSpacing(4);
    layout->addWidget(SJT_L);
    layout->addWidget(SJT_DBG, 4);
    layout->addLayout(buttons);
    layout->addLayout(marking);

    // Each handler goes through connectHandler with the page as context.
    connectHandler(SJ_DBG, &widgets::TDBGrid::mouseUp, this, [this] { SJ_DBGMouseUp(); });
    connectHandler(SCSJ_FBtn, &TFlatButton::clicked, this, [this] { SCSJ_FBtnClick(); });
    connectHandler(Compare_FBtn, &TFlatButton::clicked, this, [this] { Compare_FBtnClick(); });
}

TAvailablePapersPage::~TAvailablePapersPage() {
    // The grids go with the page's children, after the queries: unbind first.
    SJ_DBG->setQuery(nullptr);
    SJT_DBG->setQuery(nullptr);
}

// Each query is made once on db::bank() and bound to its grid on creation, so later listings
// reopen the same object and the grid never needs rebinding.
void TAvailablePapersPage::ensureQueries() {
    if (!m_papers) {
        m_papers = std::make_unique<db::Query>(&db::bank());
        SJ_DBG->setQuery(m_papers.get());
    }
    if (!m_questions) {
        m_questions = std::make_unique<db::Query>(&db::bank());
        SJT_DBG->setQuery(m_questions.get());
    }
}

// Zero before any paper has been listed, when the question query is missing or closed.
int TAvailablePapersPage::listedQuestionCount() const {
    return hasQuestionList() ? m_questions->recordCount() : 0;
}

void TAvailablePapersPage::listPapers() {
    ensureQueries();
    // The query is closed before its statement is replaced, so the new statement starts a fresh
    // result set.
    m_papers->close();
    // In the order the papers were saved; the grid's headers are the
    // aliases as spelled.
    m_papers->setSql(db::Sql{
        QStringLiteral("SELECT SJDH AS Test_ID,CJLS AS Test_Creator,ND AS Difficulty FROM SJ"),
        QStringLiteral("SELECT SJDH AS \"Test_ID\",CJLS AS \"Test_Creator\",ND AS \"Difficulty\" "
                       "FROM SJ ORDER BY rowid")});
    m_papers->open();
    SJ_DBG->resizeColumnsToContents();
    // With no rows the identifier reads as null and the last one stays.
    if (!SJ_DBG->selectedIsNull(0))
        m_currentTestId = SJ_DBG->selectedText(0);
    // Questions are listed only once some paper identifier is known, from this listing or an
    // earlier one.
    if (!m_currentTestId.isEmpty())
        listQuestions();
}

// Joins SJT with Type, so the grid shows each question's type name rather than its TypeID, and
// binds :SJDH to the current identifier.
void TAvailablePapersPage::listQuestions() {
    ensureQueries();
    m_questions->close();
    // The paper's questions in the order they were stored.
    m_questions->setSql(db::Sql{
        QStringList{QStringLiteral("SELECT SJDH AS Test_ID,Type.TypeName AS Question_Type,"),
                    QStringLiteral("BH AS Question_ID,FZ AS Question_Mark FROM SJT,Type "),
                    QStringLiteral("WHERE SJDH=:SJDH AND SJT.TypeID=Type.TypeID")}
            .join('\n'),
        QStringLiteral("SELECT SJDH AS \"Test_ID\",Type.TypeName AS \"Question_Type\",BH AS "
                       "\"Question_ID\",FZ AS \"Question_Mark\" FROM SJT,Type WHERE SJDH=:SJDH "
                       "AND SJT.TypeID=Type.TypeID ORDER BY SJT.rowid")});
    m_questions->bindText(QStringLiteral("SJDH"), m_currentTestId);
    m_questions->open();
    SJT_DBG->resizeColumnsToContents();
}

// Example: the shown paper is "P1". A click on "P2" sets the identifier and relists, but a second
// click on "P1" changes nothing and skips the query.
void TAvailablePapersPage::SJ_DBGMouseUp() {
    const QString before = m_currentTestId;
    if (!SJ_DBG->selectedIsNull(0))
        m_currentTestId = SJ_DBG->selectedText(0);
    // Clicking the paper already shown reloads nothing.
    if (!m_currentTestId.isEmpty() && m_currentTestId != before)
        listQuestions();
}

// The confirmation comes first, so Cancel leaves the identifier and the grids untouched.
void TAvailablePapersPage::SCSJ_FBtnClick() {
    if (showMessage(QStringLiteral("Warning: Deletion is non-restorable, confirm deletion?"),
                    QStringLiteral("Confirm deletion"), MsgIcon::Warning,
                    QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The selected row, which keyboard moves may have changed since the
    // last click.
    if (!SJ_DBG->selectedIsNull(0))
        m_currentTestId = SJ_DBG->selectedText(0);
    // With no row and no earlier identifier there is nothing to delete.
    if (m_currentTestId.isEmpty())
        return;

    // A failed Done carries its own message, which is shown under a failure caption.
    if (const Done deleted = db::Store::of(db::bank())->deletePaper(m_currentTestId); !deleted) {
        showMessage(deleted.message(), QStringLiteral("Deletion failed"), MsgIcon::Error);
        return;
    }
    showMessage(QStringLiteral("Test deleted successfully!"), QStringLiteral("Deletion successful"),
                MsgIcon::Information);
    // The page does not relist its grids itself; whoever listens to paperDeleted has to.
    emit paperDeleted();
}

// Rows are gathered only while the papers query is open, so before the first listing the count is
// zero and the hint is shown.
void TAvailablePapersPage::Compare_FBtnClick() {
    QList<int> rows;
    if (m_papers && m_papers->isOpen())
        for (const QModelIndex& index : SJ_DBG->selectionModel()->selectedRows())
            rows << index.row();
    // Any count other than two, such as one row or three, gets the same hint.
    if (rows.size() != 2) {
        showMessage(QStringLiteral("Please select two papers to compare: click one, then hold "
                                   "Ctrl and click the other."),
                    QStringLiteral("Compare papers"), MsgIcon::Information);
        return;
    }
    // Sorting puts the upper row first whatever the click order. Ctrl-clicking row 5 and then row
    // 2 compares row 2's paper with row 5's.
    std::sort(rows.begin(), rows.end());
    // Column 0 is the Test_ID alias of the papers statement.
    const QString first = db::Query::displayText(m_papers->value(rows[0], 0));
    const QString second = db::Query::displayText(m_papers->value(rows[1], 0));
    showMessage(comparisonText(comparePapers(db::bank(), first, second)),
                QStringLiteral("Compare papers"), MsgIcon::Information);
}

} // namespace tolvane::papers
