// A batch of scans read into a bank of each kind: every copy marked through
// its version and stored, a page scanned twice read once, a blank page
// listed, the same batch read again changing nothing, and a person's
// decision on a doubtful box marking its copy again.
#include "sheets/ScanBatch.h"

#include "docs/ChoiceShuffle.h"
#include "docs/PaperVersions.h"
#include "sheets/Results_Form.h"
#include "tests/sheets/SyntheticScans.h"
#include "tests/support/TestBank.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToolRun.h"
#include "tools/paper/PaperTool.h"
#include "widgets/FlatButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::sheets;

namespace {

// Six multiple-choice questions (two of them with two answers) and a
// written one.
const char* const kCorrect[] = {"A", "B", "C", "D", "AB", "CD"};

struct Fixture {
    explicit Fixture(test::BankKind kind) : bank(kind), store(db::Store::of(bank.connection())) {
        db::Paper paper;
        paper.identifier = QStringLiteral("P1");
        paper.creator = QStringLiteral("lecturer");
        paper.difficulty = QStringLiteral("Medium");
        for (const char* correct : kCorrect) {
            db::Question q = db::Question::ofType(1);
            q.text = QStringLiteral("Which?");
            q.difficulty = 13;
            q.body = db::MultipleChoice{{"w", "x", "y", "z"}, QString::fromLatin1(correct)};
            paper.questions.append({1, int(store->addQuestion(q)), 2});
        }
        db::Question written = db::Question::ofType(3);
        written.text = QStringLiteral("Explain.");
        written.difficulty = 13;
        written.body = db::WrittenAnswer{QStringLiteral("Because.")};
        paper.questions.append({3, int(store->addQuestion(written)), 10});
        EXPECT_TRUE(store->savePapers({paper}));
        std::mt19937_64 random(9);
        versions =
            docs::paperVersions(bank.connection(), QStringLiteral("P1"), 2, true, random).value();
        set = test::syntheticSet(4, 2, 6, 4, 4);
        set.paper = QStringLiteral("P1");
        set.number = store->saveSheetSet(set).value();
    }

    // The page of a copy with the saved paper's letters `answers` marked
    // (one text per question, in the saved order) and its ID.
    QImage page(int copy, const QStringList& answers, std::mt19937& random) {
        const db::SheetPage& page = set.pages[copy - 1];
        const db::PaperVersion& version = versions[page.version];
        QHash<int, test::Pen> pens;
        int printed = 0;
        for (const db::VersionQuestion& vq : version.questions) {
            if (vq.typeId != 1)
                continue;
            ++printed;
            const QList<int> order =
                vq.choiceOrder.isEmpty() ? docs::identityOrder(4) : vq.choiceOrder;
            for (const QChar letter : answers[vq.savedNumber - 1]) {
                const QChar shown = docs::choiceLetter(int(order.indexOf(letter.unicode() - u'A')));
                for (int i = 0; i < page.boxes.size(); ++i)
                    if (page.boxes[i].kind == db::SheetBoxKind::Choice &&
                        page.boxes[i].question == printed && page.boxes[i].choice == shown)
                        pens.insert(i, i % 2 ? test::Pen::Cross : test::Pen::Fill);
            }
        }
        const QString id = QStringLiteral("10%1").arg(copy, 2, 10, QLatin1Char('0'));
        for (int i = 0; i < page.boxes.size(); ++i)
            if (page.boxes[i].kind == db::SheetBoxKind::Id &&
                id[page.boxes[i].column - 1].digitValue() == page.boxes[i].digit)
                pens.insert(i, test::Pen::Fill);
        test::ScanOptions options;
        options.degrees = copy % 2 ? 1.5 : -2;
        options.upsideDown = copy == 2;
        options.noise = 4;
        const cv::Mat scan =
            test::scanned(test::drawnPage(set, page, pens, 200, random), options, random);
        return QImage(scan.data, scan.cols, scan.rows, int(scan.step), QImage::Format_Grayscale8)
            .copy();
    }

    test::TestBank bank;
    std::unique_ptr<db::Store> store;
    QList<db::PaperVersion> versions;
    db::SheetSet set;
};

void writePdf(const QString& path, const QList<QImage>& pages) {
    QPdfWriter pdf(path);
    pdf.setResolution(200);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&pdf);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            pdf.newPage();
        p.drawImage(QRect(0, 0, pdf.width(), pdf.height()), pages[i]);
    }
}

QStringList totals(const QList<db::CopyResult>& copies) {
    QStringList out;
    for (const db::CopyResult& c : copies)
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(c.copy)
                   .arg(c.student)
                   .arg(QChar(u'A' + c.version))
                   .arg(c.total())
                   .arg(int(c.state));
    return out;
}

class ScanBatchOnBothKinds : public test::OnBothKinds {};
TOLVANE_ON_BOTH_KINDS(ScanBatchOnBothKinds);

TEST_P(ScanBatchOnBothKinds, ABatchIsMarkedOnceAndReadingItAgainChangesNothing) {
    Fixture f(GetParam());
    std::mt19937 random(5);
    const QStringList right{"A", "B", "C", "D", "AB", "CD"};
    const QStringList wrong{"B", "", "AC", "C", "C", "AB"};
    const QStringList half{"A", "B", "C", "D", "A", "CD"};
    const QDir dir(f.bank.dir());
    const QImage copy1 = f.page(1, right, random);
    writePdf(dir.filePath("batch.pdf"), {copy1, f.page(2, wrong, random), f.page(3, half, random)});
    f.page(4, right, random).save(dir.filePath("copy4.png"));
    copy1.save(dir.filePath("again.jpg"), "JPEG", 85);
    QImage blank(1654, 2339, QImage::Format_Grayscale8);
    blank.fill(240);
    blank.save(dir.filePath("blank.png"));
    const QStringList scans{dir.filePath("batch.pdf"), dir.filePath("copy4.png"),
                            dir.filePath("again.jpg"), dir.filePath("blank.png")};

    BatchOptions options;
    options.names = {{"1004", "Dana"}};
    const Outcome<BatchReport> report = readBatch(*f.store, "P1", scans, options);
    ASSERT_TRUE(report) << report.problem().message.toStdString();
    EXPECT_EQ(report.value().pages, 6);
    EXPECT_EQ(report.value().read, 4);
    ASSERT_EQ(report.value().unread.size(), 1);
    EXPECT_EQ(unreadLine(report.value().unread.first()),
              dir.filePath("blank.png") + ", page 1: a blank page");
    ASSERT_EQ(report.value().duplicates.size(), 1);
    EXPECT_TRUE(report.value().duplicates.first().startsWith(dir.filePath("again.jpg")));
    EXPECT_EQ(report.value().uncertain, 0);
    // Copy, student, version, total, state (0 read).
    const QStringList expected{"1 1001 A 12 0", "2 1002 B 0 0", "3 1003 A 10 0", "4 1004 B 12 0"};
    EXPECT_EQ(totals(report.value().copies), expected);
    const QList<db::CopyResult> stored = f.store->copyResults("P1");
    EXPECT_EQ(totals(stored), expected);
    EXPECT_EQ(stored[3].name, "Dana");
    // Question 5 of copy 3 in the saved paper's letters.
    EXPECT_EQ(stored[2].questions[4].marked, "A");
    EXPECT_EQ(stored[2].questions[4].correct, "AB");

    // The same scans again: nothing read, nothing changed.
    const Outcome<BatchReport> again = readBatch(*f.store, "P1", scans, options);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value().read, 0);
    EXPECT_EQ(again.value().duplicates.size(), 5);
    EXPECT_EQ(totals(f.store->copyResults("P1")), expected);

    // The copies were marked by exact scoring, kept with the paper: another
    // rule is refused, naming both, before anything is read.
    EXPECT_EQ(report.value().scoring, Scoring::Exact);
    EXPECT_EQ(f.store->scoringOf("P1"), Scoring::Exact);
    options.scoring = Scoring::Partial;
    const Outcome<BatchReport> otherRule = readBatch(*f.store, "P1", scans, options);
    ASSERT_FALSE(otherRule);
    EXPECT_TRUE(otherRule.message().contains(
        "The copies of the paper \"P1\" are marked by exact scoring, not partial"))
        << otherRule.message().toStdString();
    EXPECT_EQ(totals(f.store->copyResults("P1")), expected);

    // Marked again by partial scoring when asked, every copy read so far
    // and no scan needed: copy 3's half answer to question 5 earns half.
    options.rescore = true;
    const Outcome<BatchReport> rescored = readBatch(*f.store, "P1", {}, options);
    ASSERT_TRUE(rescored) << rescored.message().toStdString();
    EXPECT_EQ(rescored.value().copies.size(), 4);
    const QStringList halfMarked{"1 1001 A 12 0", "2 1002 B 0 0", "3 1003 A 11 0", "4 1004 B 12 0"};
    EXPECT_EQ(totals(f.store->copyResults("P1")), halfMarked);
    EXPECT_EQ(f.store->scoringOf("P1"), Scoring::Partial);

    // A new scan of copy 3 replaces what was read of it only when asked,
    // marked by the stored rule when none is given; the pages are counted
    // as they are read.
    options.rescore = false;
    options.scoring.reset();
    options.replace = true;
    QList<QPair<int, int>> counted;
    options.progress = [&](int done, int total) { counted.append({done, total}); };
    const Outcome<BatchReport> replaced =
        readBatch(*f.store, "P1", {dir.filePath("batch.pdf")}, options);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced.value().read, 3);
    EXPECT_EQ(replaced.value().scoring, Scoring::Partial);
    EXPECT_EQ(totals(f.store->copyResults("P1")), halfMarked);
    ASSERT_FALSE(counted.isEmpty());
    EXPECT_EQ(counted.last(), qMakePair(3, 3));

    EXPECT_FALSE(readBatch(*f.store, "no such paper", scans, options));
}

TEST_P(ScanBatchOnBothKinds, ADecisionOnADoubtfulBoxMarksItsCopyAgain) {
    Fixture f(GetParam());
    const Outcome<PaperKey> key = paperKey(*f.store, "P1");
    ASSERT_TRUE(key);
    // Copy 1 (version A) read with question 1's box A doubtful and no ID.
    db::ScannedPage page;
    page.sheetSet = f.set.number;
    page.page = 1;
    page.copy = 1;
    page.file = "scan.pdf";
    int doubtful = -1;
    for (int i = 0; i < f.set.pages[0].boxes.size(); ++i) {
        const db::SheetBox& box = f.set.pages[0].boxes[i];
        db::ScannedBox b;
        if (box.kind == db::SheetBoxKind::Choice && box.question == 1 && box.choice == u'A') {
            b.state = db::BoxState::Uncertain;
            b.picture = "png";
            doubtful = i;
        }
        page.boxes.append(b);
    }
    const QList<db::SheetSet> sets{f.set};
    const auto mark = [&]() {
        return markStoredCopies(*f.store, sets, {{f.set.number, 1}}, key.value(), Scoring::Exact,
                                {});
    };
    ASSERT_TRUE(f.store->saveReadings("P1", {{page}, {}, {}}, mark));
    EXPECT_EQ(totals(f.store->copyResults("P1")), QStringList{"1  A 0 1"});
    const QList<PendingBox> pending = pendingBoxes(*f.store, sets);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.first().label, "Question 1, A");
    EXPECT_EQ(pending.first().picture, "png");

    // Decided marked, and the ID typed in: the copy is reviewed and earns
    // question 1's mark. Both are kept.
    ASSERT_TRUE(f.store->saveReadings(
        "P1", {{}, {{f.set.number, 1, doubtful, true}}, {{f.set.number, 1, "2001"}}}, mark));
    EXPECT_EQ(totals(f.store->copyResults("P1")), QStringList{"1 2001 A 2 2"});
    EXPECT_TRUE(pendingBoxes(*f.store, sets).isEmpty());
    // A decision on a box that was never doubtful is refused, and writes
    // nothing.
    EXPECT_FALSE(f.store->saveReadings(
        "P1", {{}, {{f.set.number, 1, doubtful + 1, true}}, {{f.set.number, 1, "3001"}}}, mark));
    EXPECT_EQ(f.store->typedIds(f.set.number).value(1), "2001");

    // The readings go with their paper, and the rule it was marked by.
    ASSERT_TRUE(f.store->deletePaper("P1"));
    EXPECT_EQ(f.store->scoringOf("P1"), std::nullopt);
    EXPECT_TRUE(f.store->scannedPages(f.set.number).isEmpty());
    EXPECT_TRUE(f.store->typedIds(f.set.number).isEmpty());
}

// A person's decision marks the copy again by the rule the paper's copies
// were read by, not by exact scoring; scans read before the rule was kept
// count as exact, copies marked by hand only as none.
TEST_P(ScanBatchOnBothKinds, AReviewMarksByThePapersRule) {
    Fixture f(GetParam());
    EXPECT_EQ(f.store->scoringOf("P1"), std::nullopt);
    db::CopyResult handMarked;
    handMarked.sheetSet = f.set.number;
    handMarked.copy = 2;
    ASSERT_TRUE(f.store->saveCopyResults("P1", {handMarked}, false));
    EXPECT_EQ(f.store->scoringOf("P1"), std::nullopt);
    db::ScannedPage readBefore;
    readBefore.sheetSet = f.set.number;
    readBefore.page = 2;
    readBefore.copy = 2;
    ASSERT_TRUE(f.store->saveReadings("P1", {{readBefore}, {}, {}}, {}));
    EXPECT_EQ(f.store->scoringOf("P1"), Scoring::Exact);

    // Copy 1 (version A, the saved letters): question 5 (right "AB") with
    // A marked and B doubtful.
    db::ScannedPage page;
    page.sheetSet = f.set.number;
    page.page = 1;
    page.copy = 1;
    page.file = "scan.pdf";
    for (const db::SheetBox& box : f.set.pages[0].boxes) {
        db::ScannedBox b;
        if (box.kind == db::SheetBoxKind::Choice && box.question == 5)
            b.state = box.choice == u'A'   ? db::BoxState::Marked
                      : box.choice == u'B' ? db::BoxState::Uncertain
                                           : db::BoxState::Empty;
        page.boxes.append(b);
    }
    db::ReadingChange change{{page}, {}, {}, Scoring::Partial};
    const QList<db::SheetSet> sets{f.set};
    ASSERT_TRUE(f.store->saveReadings("P1", change, [&] {
        return markStoredCopies(*f.store, sets, {{f.set.number, 1}},
                                paperKey(*f.store, "P1").value(), Scoring::Partial, {});
    }));
    ASSERT_EQ(f.store->scoringOf("P1"), Scoring::Partial);

    Outcome<ResultsReview> review = ResultsReview::open(*f.store, "P1");
    ASSERT_TRUE(review);
    ASSERT_EQ(review.value().pending().size(), 1);
    ASSERT_TRUE(review.value().decide(review.value().pending().first(), false));
    const QList<db::CopyResult> copies = f.store->copyResults("P1");
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0].questions[4].marked, "A");
    EXPECT_DOUBLE_EQ(copies[0].questions[4].mark, 1) << "half of 2, as partial scoring gives";
}

} // namespace

namespace {

// From a terminal: a line per page not read and a summary, exit 1 while a
// page is unread, 2 for a command line it cannot use, and the CSV files
// with exactly their headers.
TEST(MarkCommand, ReadsMarksAndWritesItsFiles) {
    Fixture f(test::BankKind::File);
    std::mt19937 random(8);
    const QDir dir(f.bank.dir());
    f.page(1, {"A", "B", "C", "D", "AB", "CD"}, random).save(dir.filePath("one.png"));
    QImage blank(1654, 2339, QImage::Format_Grayscale8);
    blank.fill(240);
    blank.save(dir.filePath("blank.png"));
    test::writeFile(dir.filePath("class.csv"), "id,name\n1001,Ada\n1002,Ben\n");
    const auto mark = [&](const QStringList& arguments) {
        return test::runInProcess([&](QTextStream& out, QTextStream& err) {
            return tools::runPaper(QStringList{"mark", "--dir", f.bank.dir()} + arguments, out,
                                   err);
        });
    };
    const test::ToolRun run =
        mark({"P1", dir.filePath("one.png"), dir.filePath("blank.png"), "--students",
              dir.filePath("class.csv"), "--responses", dir.filePath("responses.csv"), "--marks",
              dir.filePath("marks.csv")});
    EXPECT_EQ(run.status, 1) << run.output().toStdString();
    EXPECT_EQ(run.out, dir.filePath("blank.png") +
                           ", page 1: a blank page\n"
                           "Read 1 of 2 pages: 1 copy marked by exact scoring, " +
                           QString::number(f.set.pages[0].boxes.size()) + " boxes, 0 uncertain.\n");
    const QStringList responses =
        QString::fromUtf8(test::readFile(dir.filePath("responses.csv"))).split('\n');
    EXPECT_EQ(responses[0], "student,copy,version,question,type,number,marked,correct,mark,state");
    EXPECT_EQ(responses[5], "1001,1,A,5,1,5,AB,AB,2,read");
    const QStringList marks =
        QString::fromUtf8(test::readFile(dir.filePath("marks.csv"))).split('\n');
    EXPECT_EQ(marks[0], "student,name,version,total,q1,q2,q3,q4,q5,q6");
    EXPECT_EQ(marks[1], "1001,Ada,A,12,2,2,2,2,2,2");

    // The page alone again: read before, so nothing left undone.
    EXPECT_EQ(mark({"P1", dir.filePath("one.png")}).status, 0);

    // The copy was marked by exact scoring: another rule is a command line
    // this paper cannot take, unless every copy is marked again by it.
    const test::ToolRun otherRule = mark({"P1", dir.filePath("one.png"), "--scoring", "partial"});
    EXPECT_EQ(otherRule.status, 2);
    EXPECT_TRUE(otherRule.err.contains("marked by exact scoring, not partial"))
        << otherRule.err.toStdString();
    const test::ToolRun rescored = mark({"P1", "--scoring", "partial", "--rescore"});
    EXPECT_EQ(rescored.status, 0) << rescored.output().toStdString();
    EXPECT_EQ(rescored.out, "Read 0 of 0 pages: 1 copy marked by partial scoring, 0 boxes, "
                            "0 uncertain.\n");

    test::writeFile(dir.filePath("twice.csv"), "1001,Ada\n1001,Ann\n");
    struct Bad {
        QStringList arguments;
        const char* says;
    };
    const Bad bad[] = {
        {{"P1"}, "at least one scan"},
        {{"P1", "x.png", "--scoring", "half"}, "exact or partial"},
        {{"P1", "x.png", "--students", dir.filePath("twice.csv")},
         "twice.csv, line 2: the ID \"1001\" is given twice (first on line 1)."},
        {{"P1", "--rescore"}, "--rescore needs the rule"},
        {{"P1", "x.png", "--bogus"}, "--bogus"},
    };
    for (const Bad& b : bad) {
        const test::ToolRun refused = mark(b.arguments);
        EXPECT_EQ(refused.status, 2) << b.says;
        EXPECT_TRUE(refused.err.contains(QLatin1String(b.says))) << refused.err.toStdString();
    }
}

// The results window: the copies in their grid, the doubtful boxes one
// after another, each decision stored as it is made.
TEST(ResultsWindow, DecisionsAreStoredOneAfterAnother) {
    Fixture f(test::BankKind::File);
    db::ScannedPage page;
    page.sheetSet = f.set.number;
    page.page = 1;
    page.copy = 1;
    page.file = "scan.pdf";
    for (const db::SheetBox& box : f.set.pages[0].boxes) {
        db::ScannedBox b;
        if (box.kind == db::SheetBoxKind::Choice && box.question <= 2 && box.choice == u'A')
            b.state = db::BoxState::Uncertain;
        page.boxes.append(b);
    }
    Outcome<ResultsReview> review = ResultsReview::open(*f.store, "P1");
    ASSERT_TRUE(review);
    const QList<db::SheetSet> sets{f.set};
    ASSERT_TRUE(f.store->saveReadings("P1", {{page}, {}, {}}, [&] {
        return markStoredCopies(*f.store, sets, {{f.set.number, 1}},
                                paperKey(*f.store, "P1").value(), Scoring::Exact, {});
    }));
    TResults_F window(review.value(), {"blank.png, page 1: a blank page"});
    EXPECT_EQ(window.objectName(), "Results_Form");
    ASSERT_EQ(window.Results_DBG->rowCount(), 1);
    EXPECT_EQ(window.Results_DBG->item(0, 4)->text(), "uncertain");
    EXPECT_TRUE(window.Box_L->text().contains("Question 1, A"));
    window.Marked_FBtn->click();
    EXPECT_TRUE(window.Box_L->text().contains("Question 2, A"));
    window.Empty_FBtn->click();
    EXPECT_FALSE(window.Marked_FBtn->isEnabled());
    // No ID was read: typed in, the copy is reviewed.
    window.Results_DBG->setCurrentCell(0, 0);
    window.StudentId_E->setText("4711");
    window.SetId_FBtn->click();
    EXPECT_EQ(window.Results_DBG->item(0, 0)->text(), "4711");
    EXPECT_EQ(window.Results_DBG->item(0, 3)->text(), "2");
    EXPECT_EQ(window.Results_DBG->item(0, 4)->text(), "reviewed");
    // Kept in the bank for the next time the window opens.
    EXPECT_TRUE(ResultsReview::open(*f.store, "P1").value().pending().isEmpty());
}

} // namespace
