/*
 * Builds the auto-generation page and wires its controls to the drawing and saving code. The
 * constructor lays out the section tree, the statistics grid and the setup grid, keeping their
 * widgets in InfoLabels and SetupEdits by row and column. request(), drawOptions() and
 * checkedSections() read those widgets back whenever a paper is drawn, saved or hinted at.
 * openPage() is meant to run when the page is shown: it counts the bank into m_counts, which
 * showStatistics() reuses, and it empties the two drawn-paper lists that the generate button fills
 * and the save button reads.
 */
#include "autogen/AutoGen_Page.h"

#include "autogen/DrawingMessages.h"
#include "autogen/DrawnPaper.h"
#include "core/Handler.h"
#include "core/Messages.h"
#include "core/Progress.h"
#include "core/Session.h"
#include "db/DataModule.h"
#include "papers/PaperSave.h"
#include "papers/UsageHistory.h"
#include "widgets/PageParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tolvane::autogen {

using widgets::boldLabel;
using widgets::pageButton;
using widgets::pageSpinEdit;
using widgets::TFlatButton;
using widgets::TFlatSpinEditInteger;

namespace {

// A row of the two groups, in the order of db::kQuestionTypes: the name part
// of its controls and its caption in "Test Paper Setup:". Its caption in
// "Question Bank Info:" is the type's label.
struct PageRow {
    // This is the prefix of the row's object names: "XZT" plus "RY_FSE" gives XZTRY_FSE.
    const char* name;
    const char* setupCaption;
};
// The table is indexed by row number, so its entries must stay in the order of db::kQuestionTypes.
const std::array<PageRow, db::kQuestionTypeCount> kPageRows{{
    {"XZT", "Multi-choice:"},
    {"TKT", "Fill-in-Blank:"},
    {"JDT", "Type 3:"},
    {"YLLST", "Type 4:"},
    {"XTSJT", "Type 5:"},
    {"XTCZT", "Type 6:"},
    {"PDT", "Matching:"},
}};
constexpr int kRows = int(db::kQuestionTypeCount);

QString infoCaption(int row) {
    return QString::fromLatin1(db::kQuestionTypes[size_t(row)].label) + QLatin1Char(':');
}
// The name endings of a row's spin edits and statistics labels.
const std::array<const char*, 4> kSetupSuffixes{"RY_FSE", "ZD_FSE", "N_FSE", "ZDFZ_FSE"};
// Column c of a statistics row takes kInfoSuffixes[c] and kInfoColumnCaptions[c], matching
// TAutoGenPage::InfoColumn.
const std::array<const char*, 4> kInfoSuffixes{"RY_L", "ZD_L", "N_L", "G_L"};
const std::array<const char*, 4> kInfoColumnCaptions{"Easy:", "Medium:", "Hard:", "Total:"};

} // namespace

QString TAutoGenPage::rowName(int row) {
    return QString::fromLatin1(kPageRows[size_t(row)].name);
}

TAutoGenPage::TAutoGenPage(GeneratedTestList& generatedTest, GeneratedTestList& generatedTestB,
                           QWidget* parent)
    : QWidget(parent), m_generatedTest(generatedTest), m_generatedTestB(generatedTestB),
      m_random(std::make_unique<ClockRandom>()) {
    setObjectName(QStringLiteral("ZDSJ_TS"));

    ZDZJ_CT = new widgets::TCheckTree(this);
    ZDZJ_CT->setObjectName(QStringLiteral("ZDZJ_CT"));
    ZDZJ_CT->setMinimumWidth(220);

    // The bank statistics.
    Info_GB = new QGroupBox(QStringLiteral("Question Bank Info:"), this);
    Info_GB->setObjectName(QStringLiteral("Info_GB"));
    auto* info = new QGridLayout(Info_GB);
    info->setHorizontalSpacing(10);
    info->addWidget(boldLabel(QStringLiteral("Type"), Info_GB), 0, 0);
    info->addWidget(boldLabel(QStringLiteral("Number of question in database"), Info_GB), 0, 1, 1,
                    8);
    // Each row fills columns 0 to 8: the type caption first, then for column c a right-aligned
    // caption at 1 + 2c and its value at 2 + 2c. For example, the hard count sits at columns 5 and
    // 6. The header above spans columns 1 to 8, and column 9 takes the spare width.
    for (int r = 0; r < kRows; ++r) {
        info->addWidget(new QLabel(infoCaption(r), Info_GB), r + 1, 0);
        for (int c = 0; c < 4; ++c) {
            auto* caption = new QLabel(QString::fromLatin1(kInfoColumnCaptions[c]), Info_GB);
            caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            auto* value = new QLabel(QStringLiteral("0"), Info_GB);
            value->setObjectName(rowName(r) + QString::fromLatin1(kInfoSuffixes[c]));
            // This reserves room for five digits before any count is shown.
            value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
            InfoLabels[r][c] = value;
            info->addWidget(caption, r + 1, 1 + 2 * c);
            info->addWidget(value, r + 1, 2 + 2 * c);
        }
    }
    info->setColumnStretch(9, 1);

    // The total mark.
    ZDZF_FSE = pageSpinEdit(QStringLiteral("ZDZF_FSE"), 100, this);
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(boldLabel(QStringLiteral("Total mark:"), this));
    totalRow->addWidget(ZDZF_FSE);
    totalRow->addStretch();

    // The request.
    Setup_GB = new QGroupBox(QStringLiteral("Test Paper Setup:"), this);
    Setup_GB->setObjectName(QStringLiteral("Setup_GB"));
    auto* setup = new QGridLayout(Setup_GB);
    setup->setHorizontalSpacing(10);
    const std::array<const char*, 4> heads{"Easy", "Medium", "Hard", "Mark"};
    for (int c = 0; c < 4; ++c) {
        auto* head = boldLabel(QString::fromLatin1(heads[c]), Setup_GB);
        head->setAlignment(Qt::AlignCenter);
        setup->addWidget(head, 0, c + 1);
    }
    // SetupEdits[r][c] follows SetupColumn: columns 0 to 2 hold the easy, medium and hard counts
    // and column 3 holds the mark, which request() relies on.
    for (int r = 0; r < kRows; ++r) {
        setup->addWidget(
            new QLabel(QString::fromLatin1(kPageRows[size_t(r)].setupCaption), Setup_GB), r + 1, 0);
        for (int c = 0; c < 4; ++c) {
            SetupEdits[r][c] =
                pageSpinEdit(rowName(r) + QString::fromLatin1(kSetupSuffixes[c]), 0, Setup_GB);
            setup->addWidget(SetupEdits[r][c], r + 1, c + 1);
        }
    }
    setup->setColumnStretch(5, 1);

    // Papers that do not repeat themselves.
    RecentPapers_FSE = pageSpinEdit(QStringLiteral("RecentPapers_FSE"), 0, this);
    PaperB_CheckBox = new QCheckBox(QStringLiteral("Also draw paper B"), this);
    PaperB_CheckBox->setObjectName(QStringLiteral("PaperB_CheckBox"));
    // The overlap starts at 30 % and stays disabled until paper B is ticked; the toggled signal
    // keeps it in step with the check box.
    Overlap_FSE = pageSpinEdit(QStringLiteral("Overlap_FSE"), 30, this);
    Overlap_FSE->setEnabled(false);
    connect(PaperB_CheckBox, &QCheckBox::toggled, Overlap_FSE, &QWidget::setEnabled);
    SkipFlagged_CB = new QCheckBox(
        QStringLiteral("Leave out questions flagged negative or key? by their latest results"),
        this);
    SkipFlagged_CB->setObjectName(QStringLiteral("SkipFlagged_CB"));
    auto* history = new QGridLayout;
    history->setHorizontalSpacing(10);
    history->addWidget(
        new QLabel(QStringLiteral("Leave out questions used in the last N papers:"), this), 0, 0);
    history->addWidget(RecentPapers_FSE, 0, 1);
    history->addWidget(PaperB_CheckBox, 1, 0);
    history->addWidget(
        new QLabel(QStringLiteral("Paper B shares at most N % of paper A's questions"), this), 2,
        0);
    history->addWidget(Overlap_FSE, 2, 1);
    history->addWidget(SkipFlagged_CB, 3, 0);
    history->setColumnStretch(2, 1);

    ZDSC_FBtn = pageButton("ZDSC_FBtn", "Generate Test", this);
    ZDYLSJ_FBtn = pageButton("ZDYLSJ_FBtn", "Preview Test", this);
    ZDYLSJB_FBtn = pageButton("ZDYLSJB_FBtn", "Preview Paper B", this);
    YLDA_FBtn = pageButton("YLDA_FBtn", "Answers", this);
    ZDBCSJ_FBtn = pageButton("ZDBCSJ_FBtn", "Save Test", this);
    auto* buttons = new QHBoxLayout;
    for (TFlatButton* b : {ZDSC_FBtn, ZDYLSJ_FBtn, ZDYLSJB_FBtn, YLDA_FBtn, ZDBCSJ_FBtn})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(Info_GB);
    right->addLayout(totalRow);
    right->addWidget(Setup_GB);
    right->addLayout(history);
    right->addStretch();
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ZDZJ_CT, 2);
    layout->addLayout(right, 3);

    // A change of RecentPapers_FSE only recounts recent use; the totals stay those counted by
    // openPage().
    connectHandler(ZDSC_FBtn, &TFlatButton::clicked, this, [this] { ZDSC_FBtnClick(); });
    connectHandler(ZDBCSJ_FBtn, &TFlatButton::clicked, this, [this] { ZDBCSJ_FBtnClick(); });
    connectHandler(RecentPapers_FSE, &TFlatSpinEditInteger::changed, this,
                   [this] { showStatistics(); });
    // Each mark edit passes itself to the handler, so the tooltip lands on the edit the mouse is
    // over.
    for (int r = 0; r < kRows; ++r) {
        TFlatSpinEditInteger* mark = SetupEdits[r][Mark];
        connectHandler(mark, &TFlatSpinEditInteger::mouseMoved, this,
                       [this, mark] { XZTZDFZ_FSEMouseMove(mark); });
    }
}

TAutoGenPage::~TAutoGenPage() = default;

// The query is created on the first save and kept in the slot, so later saves reuse the same
// object bound to db::bank().
db::Query& TAutoGenPage::query(std::unique_ptr<db::Query>& slot) {
    if (!slot)
        slot = std::make_unique<db::Query>(&db::bank());
    return *slot;
}

void TAutoGenPage::setRandomSource(std::unique_ptr<RandomSource> random) {
    m_random = std::move(random);
}

// The values are read fresh from the spin edits on each call and nothing is cached, so a call
// after an edit sees the new value.
GenerationRequest TAutoGenPage::request() const {
    GenerationRequest request;
    for (int r = 0; r < kRows; ++r) {
        for (int d = 0; d < 3; ++d)
            request.rows[r].counts[d] = SetupEdits[r][d]->value();
        request.rows[r].mark = SetupEdits[r][Mark]->value();
    }
    request.totalMark = ZDZF_FSE->value();
    return request;
}

DrawOptions TAutoGenPage::drawOptions() const {
    DrawOptions options;
    options.recentPapers = RecentPapers_FSE->value();
    options.paperB = PaperB_CheckBox->isChecked();
    options.overlapPercent = Overlap_FSE->value();
    options.skipFlagged = SkipFlagged_CB->isChecked();
    return options;
}

// Only second-level nodes count as sections. Top-level chapter nodes are never returned, even when
// fully ticked, and deeper nodes are not visited.
QStringList TAutoGenPage::checkedSections() const {
    QStringList sections;
    for (int c = 0; c < ZDZJ_CT->topLevelItemCount(); ++c) {
        QTreeWidgetItem* chapter = ZDZJ_CT->topLevelItem(c);
        for (int s = 0; s < chapter->childCount(); ++s) {
            QTreeWidgetItem* section = chapter->child(s);
            if (ZDZJ_CT->GetNodeState(section) == widgets::csChecked)
                sections << section->text(0);
        }
    }
    return sections;
}

// Everything is ticked before counting, so a draw made right after opening uses every section.
// Clearing both lists makes the save button refuse until a new draw is made.
void TAutoGenPage::openPage() {
    ZDZJ_CT->SetAllStates(widgets::csChecked);
    m_counts = countQuestions(db::bank());
    showStatistics();
    m_generatedTest.clear();
    m_generatedTestB.clear();
}

// The progress window lives only for this call. The request, options and sections are all read at
// the moment of the click, and the results go into the lists handed to the constructor.
void TAutoGenPage::ZDSC_FBtnClick() {
    WindowProgress progress;
    generateTest(request(), checkedSections(), db::bank(), *m_random, progress, m_generatedTest,
                 drawOptions(), m_generatedTestB);
}

void TAutoGenPage::ZDBCSJ_FBtnClick() {
    if (m_generatedTest.isEmpty()) {
        showMessage(QStringLiteral("Test not generated yet, please generate test first!"),
                    QStringLiteral("No test generated"), MsgIcon::Error);
        return;
    }
    // The marks are read now: they may have changed since the drawing.
    const GenerationRequest request = this->request();
    // A mark made negative after the draw is refused here, before any record is built.
    if (const QString negative = request.negativeValue(); !negative.isEmpty()) {
        showMessage(negative, QStringLiteral("Invalid request"), MsgIcon::Error);
        return;
    }
    // The difficulty is that of the questions saved, not of the request the
    // bank may have fallen short of.
    const PapersToSave toSave =
        papersOfDraw(query(BCSJ_ADOQ), CurrentUserName, m_generatedTest, m_generatedTestB, request);
    // papersOfDraw reports a problem as a text with its caption; any non-empty problem stops the
    // save before anything is written.
    if (!toSave.problem.isEmpty()) {
        showMessage(toSave.problem, toSave.caption, MsgIcon::Error);
        return;
    }
    const QList<papers::PaperRecord>& pair = toSave.papers;
    // When saving fails, no success box is shown; the text passed in is the message for a failed
    // submission.
    if (!papers::savePapers(query(BCSJ_ADOQ), pair,
                            QStringLiteral("Unknow error in saving test, database submission "
                                           "failed!")))
        return;
    showMessage(QStringLiteral("Test successfully saved!"), QStringLiteral("Save"),
                MsgIcon::Information);
}

// The totals in m_counts come from openPage(), and only the recent-use counts are queried again
// (all zeros when the spin edit is 0 or less). For example, 40 easy questions of which 12 were
// used recently show "40 (28 fresh)". The total column sums the three difficulties of both counts.
void TAutoGenPage::showStatistics() {
    const int papers = RecentPapers_FSE->value();
    const BankStatistics recent = countRecentQuestions(db::bank(), papers);
    const auto text = [papers](int count, int used) {
        if (papers <= 0)
            return QString::number(count);
        return QStringLiteral("%1 (%2 fresh)").arg(count).arg(count - used);
    };
    for (int r = 0; r < kRows; ++r) {
        int total = 0;
        int used = 0;
        for (int d = 0; d < 3; ++d) {
            InfoLabels[r][d]->setText(text(m_counts[r][d], recent[r][d]));
            total += m_counts[r][d];
            used += recent[r][d];
        }
        InfoLabels[r][AllTotal]->setText(text(total, used));
    }
}

// The hint reflects the marks at the moment of hovering: a total of 100 with 80 allocated gives
// "Total 100 Mark, 20 Mark left.". A sender that is not an integer spin edit is ignored.
void TAutoGenPage::XZTZDFZ_FSEMouseMove(QObject* sender) {
    if (auto* edit = qobject_cast<TFlatSpinEditInteger*>(sender))
        edit->setToolTip(markHint(request()));
}

} // namespace tolvane::autogen
