/*
 * Drives the automatic paper page of the main window from start to end: opening it counts the
 * question bank into labels and ticks every chapter node, the spin edits form a request per
 * question type and difficulty, Generate draws entries into GeneratedTest (and GeneratedTestB for
 * a paired paper), and Save writes them to the SJ and SJT tables. PageFixture seeds a test bank
 * with chapters and questions, sets the global user and progress form the window relies on, and
 * shows the window. Each test first clicks ZDSJ_FBtn to open the page, then works its controls and
 * checks message boxes and stored rows.
 */
#include "app/Main_Form.h"
#include "core/RateProcess_Form.h"
#include "core/Session.h"
#include "papers/PaperSave.h"
#include "tests/autogen/BankFill.h"
#include "tests/support/MessageRecorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace tolvane;
using autogen::TAutoGenPage;
using widgets::TFlatSpinEditInteger;

namespace {

// Members are built in declaration order, so the bank and the recorder exist before the main
// window is made in the constructor.
struct PageFixture {
    test::TestBank bank;
    test::MessageRecorder messages;
    std::unique_ptr<TRateProcess_F> progress = std::make_unique<TRateProcess_F>();
    std::unique_ptr<TMain_F> main;

    PageFixture() {
        // The window reads the current user and permission from these globals, and saved papers
        // carry the user name as their creator.
        CurrentUserName = "admin";
        CurrentPermission = 1;
        // The global progress form must point at a live form before any generation runs; the
        // fixture owns that form.
        RateProcess_F = progress.get();
        // Shortens the pause after progress finishes so that generating in tests takes
        // milliseconds, not seconds; the destructor puts it back to 1000.
        TRateProcess_F::setFinishPauseMsForTests(10);
        // Two chapters with three sections in all, so the tree has two top-level nodes and three
        // children.
        bank.exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('1', 'Basics'), ('1.1', 'Sounds'), "
                  "('1.2', 'Words'), ('2', 'Grammar'), ('2.1', 'Tenses')");
        const struct {
            const char* table;
            int typeId;
        } tables[] = {{"XuanZeTi", 1}, {"YuanLiLunShu", 5}, {"XiTongSheJi", 4}};
        // Each of the three tables gets one question per section with code 12. Multiple choice
        // gets two more below, giving the counts 3, 0, 1 and 4 that the opening test expects.
        for (const auto& t : tables)
            for (const char* section : {"1.1  Sounds", "1.2  Words", "2.1  Tenses"})
                test::addQuestion(bank, t.table, t.typeId, 0, section, 12);
        test::addQuestion(bank, "XuanZeTi", 1, 0, "1.1  Sounds", 14);
        test::addQuestion(bank, "XuanZeTi", 1, 0, "1.1  Sounds", 15);
        main = std::make_unique<TMain_F>();
        main->show();
    }
    ~PageFixture() {
        // The window is destroyed first, while the global still points at the progress form, then
        // the global is cleared so nothing later sees a freed form.
        main.reset();
        RateProcess_F = nullptr;
        TRateProcess_F::setFinishPauseMsForTests(1000);
    }
    TAutoGenPage& page() { return *main->AutoGenPage; }
    // A missing edit fails the test but still returns null, so callers crash on use rather than
    // passing silently.
    TFlatSpinEditInteger* edit(const QString& name) {
        auto* e = main->findChild<TFlatSpinEditInteger*>(name);
        EXPECT_TRUE(e) << name.toStdString();
        return e;
    }
    QString label(const QString& name) {
        auto* l = main->findChild<QLabel*>(name);
        EXPECT_TRUE(l) << name.toStdString();
        return l ? l->text() : QString();
    }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Flattens the two-level chapter tree, each top-level node followed by its direct children;
    // deeper levels are not collected.
    QList<QTreeWidgetItem*> nodes() {
        QList<QTreeWidgetItem*> all;
        for (int c = 0; c < main->ZDZJ_CT->topLevelItemCount(); ++c) {
            all << main->ZDZJ_CT->topLevelItem(c);
            for (int s = 0; s < all.back()->childCount(); ++s)
                all << main->ZDZJ_CT->topLevelItem(c)->child(s);
        }
        return all;
    }
    QStringList rows(const QString& sql) { return bank.rows(sql); }
};

} // namespace

TEST(AutoGenPage, OpeningCountsTheBankAndTicksEveryNode) {
    PageFixture f;
    TMain_F& m = *f.main;
    // A value set before opening shows below that the page keeps the request across visits.
    f.edit("XZTRY_FSE")->setValue(3);
    // A non-empty drawn paper must be cleared by opening the page.
    f.main->GeneratedTest = {{1, 1}};
    f.click(m.ZDSJ_FBtn);
    EXPECT_EQ(m.SJ_PC->currentWidget(), m.ZDSJ_TS);
    EXPECT_EQ(m.Label1->text(), "Test paper auto-Generation");
    EXPECT_TRUE(m.GeneratedTest.isEmpty());
    EXPECT_EQ(f.messages.count(), 0);

    const QStringList counts{"XZTRY_L",  "XZTZD_L",   "XZTN_L", "XZTG_L",  "YLLSTRY_L",
                             "YLLSTG_L", "XTSJTRY_L", "TKTG_L", "XTCZTN_L"};
    // Three entries are counted as first-column questions, one as third, and four in total for
    // multiple choice; the other two tables show three first-column questions each.
    const QStringList expected{"3", "0", "1", "4", "3", "3", "3", "0", "0"};
    for (int i = 0; i < counts.size(); ++i)
        EXPECT_EQ(f.label(counts[i]), expected[i]) << counts[i].toStdString();
    for (QTreeWidgetItem* node : f.nodes())
        EXPECT_EQ(m.ZDZJ_CT->GetNodeState(node), widgets::csChecked) << node->text(0).toStdString();

    // The captions and the controls the lecturer works with.
    EXPECT_EQ(f.page().Info_GB->title(), "Question Bank Info:");
    EXPECT_EQ(f.page().Setup_GB->title(), "Test Paper Setup:");
    EXPECT_EQ(f.page().ZDSC_FBtn->text(), "Generate Test");
    EXPECT_EQ(f.page().ZDYLSJ_FBtn->text(), "Preview Test");
    EXPECT_EQ(f.page().YLDA_FBtn->text(), "Answers");
    EXPECT_EQ(f.page().ZDBCSJ_FBtn->text(), "Save Test");
    EXPECT_EQ(f.edit("ZDZF_FSE")->value(), 100);
    // Only looks each edit up; the lookup itself fails the test when an edit is missing.
    for (const char* row : {"XZT", "TKT", "JDT", "YLLST", "XTSJT", "XTCZT"})
        for (const char* end : {"RY_FSE", "ZD_FSE", "N_FSE", "ZDFZ_FSE"})
            f.edit(QString(row) + end);

    // A section unticked, the page left and opened again: ticked again, and
    // the request kept.
    QTreeWidgetItem* section = m.ZDZJ_CT->topLevelItem(0)->child(1);
    // Unticks the second section of the first chapter, "1.2  Words", so only the other two
    // sections are checked.
    m.ZDZJ_CT->ToggleNode(section);
    EXPECT_EQ(f.page().checkedSections(), QStringList({"1.1  Sounds", "2.1  Tenses"}));
    // Leaving through XYSJ_FBtn and opening again ticks every node anew, while the spin edits keep
    // their values.
    f.click(m.XYSJ_FBtn);
    f.click(m.ZDSJ_FBtn);
    EXPECT_EQ(m.ZDZJ_CT->GetNodeState(section), widgets::csChecked);
    EXPECT_EQ(f.page().checkedSections(),
              QStringList({"1.1  Sounds", "1.2  Words", "2.1  Tenses"}));
    EXPECT_EQ(f.edit("XZTRY_FSE")->value(), 3);
}

// The hint is the total mark less count times mark for each row: 10 x 12 = 120 gives 100 - 120 =
// -20. A count that is not a whole number, or is empty, adds nothing.
TEST(AutoGenPage, TheMarkHintShowsTheMarksLeft) {
    PageFixture f;
    f.click(f.main->ZDSJ_FBtn);
    const struct {
        const char* count;
        const char* mark;
        const char* hint;
    } cases[] = {
        {"0", "0", "Total 100 Mark, 100 Mark left."},
        {"10", "12", "Total 100 Mark, -20 Mark left."},
        {"1.5", "12", "Total 100 Mark, 100 Mark left."},
        {"", "12", "Total 100 Mark, 100 Mark left."},
    };
    for (const auto& c : cases) {
        f.edit("XZTRY_FSE")->setText(c.count);
        f.edit("XZTZDFZ_FSE")->setText(c.mark);
        // The hint is set on whichever mark edit the mouse moves over.
        TFlatSpinEditInteger* over = f.edit("XTCZTZDFZ_FSE");
        // A synthetic move event at a point inside the edit is enough to refresh its tooltip.
        QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), over->mapToGlobal(QPointF(4, 4)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(over, &move);
        EXPECT_EQ(over->toolTip(), c.hint) << c.count;
    }
}

TEST(AutoGenPage, GenerateAndSaveStoreThePaperWithTheMarksOfItsRows) {
    PageFixture f;
    TMain_F& m = *f.main;
    TAutoGenPage& p = f.page();
    f.click(m.ZDSJ_FBtn);
    // Saving before anything is drawn is refused with an error box and stores nothing.
    f.click(p.ZDBCSJ_FBtn);
    ASSERT_EQ(f.messages.count(), 1);
    EXPECT_EQ(f.messages.last().text, "Test not generated yet, please generate test first!");
    EXPECT_EQ(f.messages.last().caption, "No test generated");
    EXPECT_EQ(f.messages.last().icon, MsgIcon::Error);
    f.messages.clear();

    // Type 4 is the row of YuanLiLunShu (type code 5), Type 5 the row of
    // XiTongSheJi (type code 4).
    f.edit("XZTRY_FSE")->setValue(2);
    f.edit("XZTZDFZ_FSE")->setValue(10);
    f.edit("YLLSTRY_FSE")->setValue(1);
    f.edit("YLLSTZDFZ_FSE")->setValue(30);
    f.edit("XTSJTRY_FSE")->setValue(1);
    f.edit("XTSJTZDFZ_FSE")->setValue(50);
    // Two multiple-choice entries, one of row 4 and one of row 5, are requested, so four entries
    // are expected.
    f.click(p.ZDSC_FBtn);
    EXPECT_EQ(f.messages.texts(), QStringList{"Test paper successfully generated!"});
    EXPECT_FALSE(f.progress->isVisible());
    // Entries come out in row order, not type-code order, so row 4 (type code 5) comes before row
    // 5 (type code 4).
    ASSERT_EQ(m.GeneratedTest.size(), 4);
    QStringList drawn;
    for (const GeneratedEntry& e : m.GeneratedTest)
        drawn << QString("%1|%2").arg(e.TypeID).arg(e.BH);
    EXPECT_EQ(m.GeneratedTest[0].TypeID, 1);
    EXPECT_EQ(m.GeneratedTest[1].TypeID, 1);
    EXPECT_EQ(m.GeneratedTest[2].TypeID, 5);
    EXPECT_EQ(m.GeneratedTest[3].TypeID, 4);

    f.messages.clear();
    const QDateTime before = QDateTime::currentDateTime();
    f.click(p.ZDBCSJ_FBtn);
    ASSERT_EQ(f.messages.count(), 1);
    EXPECT_EQ(f.messages.last().text, "Test successfully saved!");
    EXPECT_EQ(f.messages.last().caption, "Save");
    EXPECT_EQ(f.messages.last().icon, MsgIcon::Information);
    const QStringList papers = f.rows("SELECT * FROM SJ");
    ASSERT_EQ(papers.size(), 1);
    // The paper identifier is the first column and depends on the time, so it is compared against
    // the time before and after the click in case a second boundary falls between.
    const QString id = papers[0].section('|', 0, 0);
    EXPECT_TRUE(id == papers::paperIdentifier(before) ||
                id == papers::paperIdentifier(QDateTime::currentDateTime()))
        << id.toStdString();
    // Weight 2 x 10 + 30 + 50 = 100.
    EXPECT_EQ(papers[0], id + "|admin|Easy");
    const QStringList marks{"10", "10", "30", "50"};
    QStringList expected;
    for (int i = 0; i < 4; ++i)
        expected << id + "|" + drawn[i] + "|" + marks[i];
    EXPECT_EQ(f.rows("SELECT * FROM SJT ORDER BY rowid"), expected);

    // Saving again, a second later, stores a second paper; the drawn paper
    // stays until the page is opened again.
    QThread::msleep(1100);
    f.click(p.ZDBCSJ_FBtn);
    EXPECT_EQ(f.rows("SELECT SJDH FROM SJ").size(), 2);
    // Each save stores the same four entries again under the new identifier.
    EXPECT_EQ(f.rows("SELECT SJDH FROM SJT").size(), 8);
    // Reopening the page clears the drawn paper, so the next save is refused again.
    f.click(m.ZDSJ_FBtn);
    f.messages.clear();
    f.click(p.ZDBCSJ_FBtn);
    EXPECT_EQ(f.messages.texts(),
              QStringList{"Test not generated yet, please generate test first!"});
}

TEST(AutoGenPage, APairIsDrawnToOneRequestAndSavedTogether) {
    PageFixture f;
    TMain_F& m = *f.main;
    TAutoGenPage& p = f.page();
    f.click(m.ZDSJ_FBtn);
    // By default no recent papers are held back and paper B may share 30 per cent of paper A.
    EXPECT_EQ(f.edit("RecentPapers_FSE")->value(), 0);
    EXPECT_EQ(f.edit("Overlap_FSE")->value(), 30);
    auto* pairBox = m.findChild<QCheckBox*>("PaperB_CheckBox");
    ASSERT_TRUE(pairBox);
    EXPECT_EQ(pairBox->text(), "Also draw paper B");
    EXPECT_FALSE(pairBox->isChecked());

    // The bank holds three easy multiple-choice questions in three sections
    // (and two of other difficulties): one for A, one for B, one left.
    f.edit("XZTRY_FSE")->setValue(1);
    f.edit("XZTZDFZ_FSE")->setValue(100);
    pairBox->setChecked(true);
    // Zero overlap forces B onto a different question from A, which the three easy questions
    // allow.
    f.edit("Overlap_FSE")->setValue(0);
    f.click(p.ZDSC_FBtn);
    ASSERT_EQ(m.GeneratedTest.size(), 1);
    ASSERT_EQ(m.GeneratedTestB.size(), 1);
    EXPECT_TRUE(m.GeneratedTestB[0].isFilled());
    // The two papers hold different questions, as the overlap limit of zero requires.
    EXPECT_FALSE(m.GeneratedTest[0] == m.GeneratedTestB[0]);
    EXPECT_EQ(f.messages.texts(),
              QStringList({"Test paper successfully generated!",
                           "Paper B shares 0 of the 1 question of paper A (at most 0 allowed)."}))
        << f.messages.texts().join(" | ").toStdString();

    // A refused question row of B leaves neither paper.
    f.bank.exec("CREATE TRIGGER refuse BEFORE INSERT ON SJT WHEN NEW.SJDH LIKE '% (B)' "
                "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    f.messages.clear();
    f.click(p.ZDBCSJ_FBtn);
    EXPECT_EQ(f.messages.texts(),
              QStringList{"Unknow error in saving test, database submission failed!"});
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJ"), 0);
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJT"), 0);

    f.bank.exec("DROP TRIGGER refuse");
    f.messages.clear();
    f.click(p.ZDBCSJ_FBtn);
    EXPECT_EQ(f.messages.texts(), QStringList{"Test successfully saved!"});
    const QStringList papers = f.rows("SELECT SJDH, ND FROM SJ ORDER BY rowid");
    ASSERT_EQ(papers.size(), 2);
    const QString a = papers[0].section('|', 0, 0);
    // Paper B is stored under A's identifier with " (B)" added, and with its own difficulty.
    EXPECT_EQ(papers[1], a + " (B)|Easy");
    EXPECT_EQ(f.rows("SELECT SJDH, TypeID, BH, FZ FROM SJT ORDER BY rowid"),
              QStringList({QString("%1|1|%2|100").arg(a).arg(m.GeneratedTest[0].BH),
                           QString("%1 (B)|1|%2|100").arg(a).arg(m.GeneratedTestB[0].BH)}));

    // Both questions are now recent: with the last paper left out, A takes
    // the one question left and B reuses the least recently used.
    QThread::msleep(1100);
    f.click(m.ZDSJ_FBtn);
    // Reopening the page clears paper B as well as paper A.
    EXPECT_TRUE(m.GeneratedTestB.isEmpty());
    EXPECT_EQ(f.label("XZTRY_L"), "3");
    // Holding back the last two papers makes the questions of A and B recent, so the labels add
    // how many are left fresh: 3 easy less the 2 used leaves 1, and 4 in total less 2 leaves 2.
    f.edit("RecentPapers_FSE")->setValue(2);
    // The statistics tell how many questions are fresh.
    EXPECT_EQ(f.label("XZTRY_L"), "3 (1 fresh)");
    EXPECT_EQ(f.label("XZTN_L"), "1 (1 fresh)");
    EXPECT_EQ(f.label("XZTG_L"), "4 (2 fresh)");
    EXPECT_EQ(f.label("YLLSTRY_L"), "3 (3 fresh)");
    f.messages.clear();
    f.click(p.ZDSC_FBtn);
    ASSERT_EQ(m.GeneratedTest.size(), 1);
    // Paper A took the one fresh question, which no saved paper holds yet.
    EXPECT_EQ(f.bank.count(QString("SELECT COUNT(*) FROM SJT WHERE TypeID=1 AND BH=%1")
                               .arg(m.GeneratedTest[0].BH)),
              0);
    // The second message warns that B had to reuse a recent question, since no fresh one was left
    // for it.
    ASSERT_EQ(f.messages.count(), 2);
    EXPECT_TRUE(f.messages.last().text.contains(
        "Paper B: 1 place of the paper had to take a question used in the last 2 papers"))
        << f.messages.last().text.toStdString();
}

// The bank holds 3 easy and 1 hard multiple-choice question; 3 of each are
// asked for at 10 marks. The request weighs 30 + 90 = 120 ("Medium"); the
// paper saved holds 3 easy and 1 hard question, 30 + 30 = 60: "Easy".
TEST(AutoGenPage, AShortBanksPaperIsSavedWithTheDifficultyOfWhatItHolds) {
    PageFixture f;
    TMain_F& m = *f.main;
    TAutoGenPage& p = f.page();
    f.click(m.ZDSJ_FBtn);
    f.edit("XZTRY_FSE")->setValue(3);
    f.edit("XZTN_FSE")->setValue(3);
    f.edit("XZTZDFZ_FSE")->setValue(10);
    // The total mark is set to the six requested places at 10 marks each, so only the short bank
    // decides what is drawn.
    f.edit("ZDZF_FSE")->setValue(60);
    f.click(p.ZDSC_FBtn);
    // All six requested places are kept as entries, but only four could be filled from a bank with
    // 3 easy and 1 hard question.
    ASSERT_EQ(m.GeneratedTest.size(), 6);
    int filled = 0;
    for (const GeneratedEntry& e : m.GeneratedTest)
        filled += e.isFilled() ? 1 : 0;
    ASSERT_EQ(filled, 4);

    f.messages.clear();
    f.click(p.ZDBCSJ_FBtn);
    EXPECT_EQ(f.messages.texts(), QStringList{"Test successfully saved!"});
    const QStringList papers = f.rows("SELECT CJLS, ND FROM SJ");
    EXPECT_EQ(papers, QStringList{"admin|Easy"});
    // Only the filled entries are stored as question rows.
    EXPECT_EQ(f.rows("SELECT COUNT(*) FROM SJT"), QStringList{"4"});
}

// Matching questions have their row in both groups: counted, requested,
// drawn and saved with the row's mark like every other type.
TEST(AutoGenPage, TheMatchingRowCountsRequestsAndSavesMatchingQuestions) {
    PageFixture f;
    TMain_F& m = *f.main;
    TAutoGenPage& p = f.page();
    // Two matching questions of code 12 and one of 14 give the counts 2, 0, 1 and 3 checked below.
    for (const char* section : {"1.1  Sounds", "1.2  Words"})
        test::addQuestion(f.bank, "PeiDuiTi", 7, 0, section, 12);
    test::addQuestion(f.bank, "PeiDuiTi", 7, 0, "2.1  Tenses", 14);
    f.click(m.ZDSJ_FBtn);

    // Collects the label texts inside a group box, so the captions can be checked without knowing
    // the label names.
    const auto captions = [](QWidget* group) {
        QStringList texts;
        for (QLabel* l : group->findChildren<QLabel*>())
            texts << l->text();
        return texts;
    };
    EXPECT_TRUE(captions(p.Info_GB).contains("Matching:"));
    EXPECT_TRUE(captions(p.Setup_GB).contains("Matching:"));
    const QStringList labels{"PDTRY_L", "PDTZD_L", "PDTN_L", "PDTG_L"};
    const QStringList counts{"2", "0", "1", "3"};
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_EQ(f.label(labels[i]), counts[i]) << labels[i].toStdString();

    f.edit("PDTRY_FSE")->setValue(2);
    f.edit("PDTN_FSE")->setValue(1);
    f.edit("PDTZDFZ_FSE")->setValue(20);
    f.edit("XZTRY_FSE")->setValue(1);
    f.edit("XZTZDFZ_FSE")->setValue(40);
    // The matching row is index 6 of the request; its counts follow the three difficulty edits in
    // order.
    EXPECT_EQ(p.request().rows[6].counts, (std::array<int, 3>{2, 0, 1}));
    f.click(p.ZDSC_FBtn);
    EXPECT_EQ(f.messages.texts(), QStringList{"Test paper successfully generated!"});
    QStringList types;
    for (const GeneratedEntry& e : m.GeneratedTest)
        types << QString::number(e.TypeID);
    // The multiple-choice entry comes first, then the three matching ones, in row order.
    EXPECT_EQ(types, QStringList({"1", "7", "7", "7"}));

    f.messages.clear();
    f.click(p.ZDBCSJ_FBtn);
    EXPECT_EQ(f.messages.texts(), QStringList{"Test successfully saved!"});
    // Each entry is saved with its own row's mark: 40 for the multiple-choice question, 20 for
    // each matching question.
    EXPECT_EQ(f.rows("SELECT TypeID, FZ FROM SJT ORDER BY rowid"),
              QStringList({"1|40", "7|20", "7|20", "7|20"}));
}
