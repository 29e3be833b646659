// Written questions marked on the sheet itself: score boxes printed, ticked
// on the scans, read as the questions' marks (two ticks left to a person,
// marks typed in kept), and the marked copies drawn back onto their scans.
#include "docs/PaperVersions.h"
#include "results/ItemAnalysis.h"
#include "sheets/AnnotatedCopy.h"
#include "sheets/AnswerSheetFiles.h"
#include "sheets/ResultsReview.h"
#include "sheets/Results_Form.h"
#include "sheets/ScanBatch.h"
#include "tests/sheets/SyntheticScans.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestBank.h"
#include "tests/support/ToolRun.h"
#include "tools/paper/PaperTool.h"
#include "widgets/FlatButton.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <poppler/qt6/poppler-qt6.h>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::sheets;

namespace {

// Two multiple-choice questions (right answers A and B), a fill-in-blank
// question of 2 marks and a written one of 4: the sheet prints them as
// questions 1 to 4, the written ones with score boxes in halves.
struct MarkedPaper {
    explicit MarkedPaper(test::BankKind kind, bool scoreBoxes = true)
        : bank(kind), store(db::Store::of(bank.connection())) {
        db::Paper paper;
        paper.identifier = QStringLiteral("P1");
        paper.creator = QStringLiteral("lecturer");
        paper.difficulty = QStringLiteral("Medium");
        for (const char* correct : {"A", "B"}) {
            db::Question q = db::Question::ofType(1);
            q.text = QStringLiteral("Which?");
            q.difficulty = 13;
            q.body = db::MultipleChoice{{"w", "x", "y", "z"}, QString::fromLatin1(correct)};
            paper.questions.append({1, int(store->addQuestion(q)), 2});
        }
        db::Question essay = db::Question::ofType(3);
        essay.text = QStringLiteral("Explain.");
        essay.difficulty = 13;
        essay.body = db::WrittenAnswer{QStringLiteral("Because.")};
        essayNumber = store->addQuestion(essay);
        paper.questions.append({3, int(essayNumber), 4});
        db::Question blank = db::Question::ofType(2);
        blank.text = QStringLiteral("Fill in ____.");
        blank.difficulty = 13;
        blank.body = db::FillInBlank{1, {QStringLiteral("this")}};
        blankNumber = store->addQuestion(blank);
        paper.questions.append({2, int(blankNumber), 2});
        EXPECT_TRUE(store->savePapers({paper}));

        SheetsRequest request;
        request.paper = QStringLiteral("P1");
        request.versions = 1;
        request.copies = 3;
        request.folder = out.path();
        request.idDigits = 4;
        request.scoreBoxes = scoreBoxes;
        request.halfMarks = true;
        const Outcome<WrittenSheets> written = writeAnswerSheets(bank.connection(), request);
        EXPECT_TRUE(written) << written.message().toStdString();
        set = written.value().set;
    }

    // A copy's page with the letters of `choices` (question 1 and 2) and
    // the score boxes (question printed, value) marked, and its ID.
    QString scan(int copy, const QStringList& choices, const QList<QPair<int, double>>& scores,
                 std::mt19937& random) {
        const db::SheetPage& page = set.pages[copy - 1];
        QHash<int, test::Pen> pens;
        const QString id = QStringLiteral("10%1").arg(copy, 2, 10, QLatin1Char('0'));
        for (int i = 0; i < page.boxes.size(); ++i) {
            const db::SheetBox& b = page.boxes[i];
            if (b.kind == db::SheetBoxKind::Choice &&
                choices.value(b.question - 1).contains(b.choice))
                pens.insert(i, test::Pen::Cross);
            if (b.kind == db::SheetBoxKind::Score && scores.contains({b.question, b.value}))
                pens.insert(i, test::Pen::Cross);
            if (b.kind == db::SheetBoxKind::Id && id[b.column - 1].digitValue() == b.digit)
                pens.insert(i, test::Pen::Fill);
        }
        test::ScanOptions options;
        options.degrees = copy % 2 ? 1 : -1.5;
        options.noise = 3;
        const cv::Mat picture =
            test::scanned(test::drawnPage(set, page, pens, 200, random), options, random);
        const QString path = QDir(out.path()).filePath(QStringLiteral("copy%1.png").arg(copy));
        QImage(picture.data, picture.cols, picture.rows, int(picture.step),
               QImage::Format_Grayscale8)
            .save(path);
        return path;
    }

    QTemporaryDir out;
    test::TestBank bank;
    std::unique_ptr<db::Store> store;
    qint64 essayNumber = 0;
    qint64 blankNumber = 0;
    db::SheetSet set;
};

// "question type number mark state" of a copy's written questions.
QStringList writtenMarks(const db::CopyResult& copy) {
    QStringList out;
    for (const db::QuestionResult& q : copy.questions)
        if (q.typeId != 1)
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.question)
                       .arg(q.typeId)
                       .arg(q.mark)
                       .arg(int(q.state));
    return out;
}

class ScoreBoxesOnBothKinds : public test::OnBothKinds {};
TOLVANE_ON_BOTH_KINDS(ScoreBoxesOnBothKinds);

TEST_P(ScoreBoxesOnBothKinds, ATickedScoreIsTheWrittenMarkAndTwoTicksGoToAPerson) {
    MarkedPaper f(GetParam());
    ASSERT_GT(f.set.number, 0);
    // The paper's sections put fill-in-blank before type 3: printed 3 and 4.
    std::mt19937 random(11);
    const QStringList scans{
        f.scan(1, {"A", "C"}, {{3, 1.5}, {4, 3}}, random),
        // Nothing ticked for question 3; two boxes of question 4.
        f.scan(2, {"A", "B"}, {{4, 1}, {4, 4}}, random),
        f.scan(3, {"", ""}, {{3, 0}, {4, 0.5}}, random),
    };
    const Outcome<BatchReport> report = readBatch(*f.store, "P1", scans, {});
    ASSERT_TRUE(report) << report.message().toStdString();
    ASSERT_EQ(report.value().read, 3);
    EXPECT_EQ(report.value().uncertain, 2);

    QList<db::CopyResult> copies = f.store->copyResults("P1");
    ASSERT_EQ(copies.size(), 3);
    // Place in the saved paper: the fill-in-blank section is third.
    EXPECT_EQ(writtenMarks(copies[0]), (QStringList{"3 2 1.5 0", "4 3 3 0"}));
    EXPECT_EQ(copies[0].total(), 2 + 1.5 + 3);
    EXPECT_EQ(copies[0].state, db::ResultState::Read);
    EXPECT_TRUE(writtenMarks(copies[1]).isEmpty());
    EXPECT_EQ(copies[1].state, db::ResultState::Uncertain);
    EXPECT_EQ(writtenMarks(copies[2]), (QStringList{"3 2 0 0", "4 3 0.5 0"}));

    // The marks typed for copy 2's question 3 meanwhile...
    db::CopyResult typed = copies[1];
    typed.questions.append({3, 2, f.blankNumber, {}, {}, 2, db::ResultState::Reviewed});
    ASSERT_TRUE(f.store->saveCopyResults("P1", {typed}, true));

    // ... stay when a person decides the two ticks and the copy is marked
    // again.
    Outcome<ResultsReview> review = ResultsReview::open(*f.store, "P1");
    ASSERT_TRUE(review);
    const QList<PendingBox> pending = review.value().pending();
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending[0].label, "Question 4, score 1");
    EXPECT_EQ(pending[1].label, "Question 4, score 4");
    EXPECT_FALSE(pending[0].picture.isEmpty());
    ASSERT_TRUE(review.value().decide(pending[1], false));
    // One still undecided: question 4 not marked yet.
    EXPECT_EQ(writtenMarks(f.store->copyResults("P1")[1]), QStringList{"3 2 2 2"});
    ASSERT_TRUE(review.value().decide(pending[0], true));
    copies = f.store->copyResults("P1");
    EXPECT_EQ(writtenMarks(copies[1]), (QStringList{"3 2 2 2", "4 3 1 2"}));
    EXPECT_EQ(copies[1].total(), 4 + 2 + 1);
    EXPECT_EQ(copies[1].state, db::ResultState::Reviewed);

    // The statistics take them as any written marks.
    const Outcome<results::PaperStatistics> statistics = results::paperStatistics(*f.store, "P1");
    ASSERT_TRUE(statistics);
    ASSERT_EQ(statistics->questions.size(), 4);
    EXPECT_EQ(statistics->questions[3].n, 3);
    EXPECT_DOUBLE_EQ(*statistics->questions[3].facility, (3 + 1 + 0.5) / 3 / 4);
}

// The share of the pixels around a box (in points, on a page rendered at
// `dpi`) that are of `colour`'s hue: strongly red, green or orange.
enum class Hue { Green, Red, Orange };
double shareOf(const QImage& page, const QRectF& box, double dpi, Hue hue) {
    const double s = dpi / 72.0;
    const QRectF around = box.adjusted(-4, -4, 4, 4);
    const QRect r(QRectF(around.x() * s, around.y() * s, around.width() * s, around.height() * s)
                      .toAlignedRect());
    int n = 0, of = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            ++n;
            switch (hue) {
            case Hue::Green:
                of += c.green() > c.red() + 60 && c.green() > c.blue() + 40;
                break;
            case Hue::Red:
                of += c.red() > c.green() + 100 && c.red() > c.blue() + 100;
                break;
            case Hue::Orange:
                of += c.red() > 200 && c.green() > 90 && c.green() < 190 && c.blue() < 90;
                break;
            }
        }
    return n ? double(of) / n : 0;
}

QRectF boxOf(const db::SheetPage& page, db::SheetBoxKind kind, int question, QChar choice) {
    for (const db::SheetBox& b : page.boxes)
        if (b.kind == kind && b.question == question && (choice.isNull() || b.choice == choice))
            return b.rect;
    return {};
}

// Each copy drawn onto its scan: right answers ringed green, wrong ones
// crossed red, right ones missed outlined orange, the marks beside their
// rows and the total at the top; a scan that moved is named and the other
// copies are still drawn.
TEST(AnnotatedCopies, EachBoxsVerdictIsDrawnOnTheScan) {
    MarkedPaper f(test::BankKind::File);
    std::mt19937 random(3);
    const QStringList scans{
        f.scan(1, {"A", "C"}, {{3, 1.5}, {4, 3}}, random),
        f.scan(2, {"A", "B"}, {{3, 2}, {4, 4}}, random),
        f.scan(3, {"B", ""}, {{3, 0}}, random),
    };
    ASSERT_TRUE(readBatch(*f.store, "P1", scans, {}));
    QTemporaryDir out;
    AnnotateRequest request;
    request.paper = "P1";
    request.folder = out.path();
    const Outcome<AnnotateReport> report = annotateCopies(*f.store, request);
    ASSERT_TRUE(report) << report.message().toStdString();
    EXPECT_TRUE(report.value().problems.isEmpty())
        << report.value().problems.join("\n").toStdString();
    const QDir dir(out.path());
    EXPECT_EQ(report.value().written,
              (QStringList{dir.filePath("P1-copy-1.pdf"), dir.filePath("P1-copy-2.pdf"),
                           dir.filePath("P1-copy-3.pdf")}));

    const std::unique_ptr<Poppler::Document> pdf =
        Poppler::Document::load(dir.filePath("P1-copy-1.pdf"));
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->numPages(), 1);
    const double dpi = 150;
    const std::unique_ptr<Poppler::Page> page = pdf->page(0);
    const QImage picture = page->renderToImage(dpi, dpi);
    ASSERT_FALSE(picture.isNull());
    const db::SheetPage& printed = f.set.pages[0];
    const auto choice = [&](int q, char letter) {
        return boxOf(printed, db::SheetBoxKind::Choice, q, QChar(letter));
    };
    // Question 1: A marked and right. Question 2: C marked, B was right.
    EXPECT_GT(shareOf(picture, choice(1, 'A'), dpi, Hue::Green), 0.05);
    EXPECT_GT(shareOf(picture, choice(2, 'C'), dpi, Hue::Red), 0.05);
    EXPECT_GT(shareOf(picture, choice(2, 'B'), dpi, Hue::Orange), 0.05);
    // Boxes neither marked nor right are left as scanned.
    for (const Hue hue : {Hue::Green, Hue::Red, Hue::Orange})
        EXPECT_LT(shareOf(picture, choice(1, 'D'), dpi, hue), 0.01) << int(hue);
    // The marks beside the rows and the total, as text.
    const QString text = page->text(QRectF());
    EXPECT_TRUE(text.contains("Total 6.5 of 10")) << text.toStdString();
    EXPECT_TRUE(text.contains("1.5/2")) << text.toStdString();
    EXPECT_TRUE(text.contains("3/4")) << text.toStdString();

    // A scan moved away: that copy's message names it; the others are drawn.
    ASSERT_TRUE(QFile::rename(scans[1], scans[1] + ".moved"));
    const Outcome<AnnotateReport> moved = annotateCopies(*f.store, request);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved.value().written.size(), 2);
    ASSERT_EQ(moved.value().problems.size(), 1);
    EXPECT_TRUE(moved.value().problems.first().contains(scans[1]))
        << moved.value().problems.first().toStdString();
    // A scan replaced by another page: named too.
    ASSERT_TRUE(QFile::copy(scans[0], scans[1]));
    const Outcome<AnnotateReport> changed = annotateCopies(*f.store, request);
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed.value().problems.size(), 1);
    EXPECT_TRUE(changed.value().problems.first().contains("the file changed"))
        << changed.value().problems.first().toStdString();

    // From a terminal: each path written, a line per copy left out, exit 1
    // then; 2 for a command line it cannot use.
    const auto annotate = [&](const QStringList& arguments) {
        return test::runInProcess([&](QTextStream& out, QTextStream& err) {
            return tools::runPaper(QStringList{"annotate", "--dir", f.bank.dir()} + arguments, out,
                                   err);
        });
    };
    const test::ToolRun all = annotate({"P1", "-o", out.path()});
    EXPECT_EQ(all.status, 1) << all.output().toStdString();
    EXPECT_EQ(all.out, dir.filePath("P1-copy-1.pdf") + "\n" + dir.filePath("P1-copy-3.pdf") + "\n");
    EXPECT_TRUE(all.err.contains(scans[1])) << all.err.toStdString();
    const test::ToolRun one = annotate({"P1", "--copy", "3", "-o", out.path()});
    EXPECT_EQ(one.status, 0) << one.output().toStdString();
    EXPECT_EQ(one.out, dir.filePath("P1-copy-3.pdf") + "\n");
    EXPECT_EQ(annotate({"P1", "--copy", "9", "-o", out.path()}).status, 1);
    for (const QStringList& bad :
         {QStringList{"P1"}, QStringList{"P1", "--copy", "x", "-o", "."}, QStringList{"-o", "."}}) {
        const test::ToolRun refused = annotate(bad);
        EXPECT_EQ(refused.status, 2) << bad.join(' ').toStdString();
    }

    // By student, or by copy; nothing when one asked for is not there.
    request.students = {"1003"};
    const Outcome<AnnotateReport> byStudent = annotateCopies(*f.store, request);
    ASSERT_TRUE(byStudent);
    EXPECT_EQ(byStudent.value().written, QStringList{dir.filePath("P1-1003.pdf")});
    request.students.clear();
    request.copies = {9};
    const Outcome<AnnotateReport> none = annotateCopies(*f.store, request);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.message(), "Paper \"P1\" has no copy 9 read from scans.");
}

// On sheets without score boxes, the written marks typed in are listed at
// the foot of the copy, named as its paper numbers them.
TEST(AnnotatedCopies, WrittenMarksWithoutScoreBoxesAreListed) {
    MarkedPaper f(test::BankKind::File, false);
    std::mt19937 random(6);
    ASSERT_TRUE(readBatch(*f.store, "P1", {f.scan(1, {"A", "B"}, {}, random)}, {}));
    db::CopyResult typed = f.store->copyResults("P1").value(0);
    typed.questions.append({3, 2, f.blankNumber, {}, {}, 1.5, db::ResultState::Reviewed});
    ASSERT_TRUE(f.store->saveCopyResults("P1", {typed}, true));
    QTemporaryDir out;
    AnnotateRequest request;
    request.paper = "P1";
    request.folder = out.path();
    const Outcome<AnnotateReport> report = annotateCopies(*f.store, request);
    ASSERT_TRUE(report) << report.message().toStdString();
    ASSERT_EQ(report.value().written.size(), 1);
    const std::unique_ptr<Poppler::Document> pdf =
        Poppler::Document::load(report.value().written.first());
    ASSERT_TRUE(pdf);
    const QString text = pdf->page(0)->text(QRectF()).simplified();
    EXPECT_TRUE(text.contains("Total 5.5 of 10")) << text.toStdString();
    EXPECT_TRUE(text.contains("Written answers: Fill-in-Blank 1: 1.5/2, Type 3 1: not marked"))
        << text.toStdString();
}

// The results window writes the copies chosen onto their scans, and opens
// the paper's statistics and written marks.
TEST(ResultsWindow, WritesAnnotatedCopiesAndOpensStatisticsAndMarks) {
    MarkedPaper f(test::BankKind::File);
    test::MessageRecorder messages;
    std::mt19937 random(4);
    ASSERT_TRUE(readBatch(*f.store, "P1",
                          {f.scan(1, {"A", "B"}, {{3, 2}, {4, 4}}, random),
                           f.scan(2, {"B", "B"}, {{3, 1}, {4, 2}}, random)},
                          {}));
    TResults_F window(ResultsReview::open(*f.store, "P1").value(), {});
    EXPECT_EQ(window.Annotate_FBtn->text(), "Annotated Copies...");
    EXPECT_EQ(window.ResultsStats_FBtn->text(), "Statistics...");
    EXPECT_EQ(window.ResultsMarks_FBtn->text(), "Written Marks...");

    QTemporaryDir out;
    window.askFolder = [&] { return out.path(); };
    window.Results_DBG->selectRow(1);
    window.Annotate_FBtn->click();
    const QString second = QDir(out.path()).filePath("P1-copy-2.pdf");
    EXPECT_EQ(messages.texts(), QStringList{"1 annotated copy written:\n" + second});
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_FALSE(QFile::exists(QDir(out.path()).filePath("P1-copy-1.pdf")));
    // None chosen: all of them.
    window.Results_DBG->clearSelection();
    window.Annotate_FBtn->click();
    EXPECT_TRUE(messages.last().text.startsWith("2 annotated copies written:"));
    // Cancelled: nothing asked, nothing said.
    window.askFolder = [] { return QString(); };
    window.Annotate_FBtn->click();
    EXPECT_EQ(messages.count(), 2);

    QStringList opened;
    const auto closeWhenOpen = [&] {
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened << modal->objectName() + ": " + modal->windowTitle();
                modal->close();
            }
        });
    };
    closeWhenOpen();
    window.ResultsStats_FBtn->click();
    closeWhenOpen();
    window.ResultsMarks_FBtn->click();
    EXPECT_EQ(opened,
              (QStringList{"Stats_Form: Statistics of P1", "Marks_Form: Written marks of P1"}));
}

} // namespace
