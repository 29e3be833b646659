// Written questions marked on the sheet itself: score boxes printed, ticked
// on the scans, read as the questions' marks (two ticks left to a person,
// marks typed in kept), and the marked copies drawn back onto their scans.
#include "docs/PaperVersions.h"
#include "sheets/AnswerSheetFiles.h"
#include "sheets/ResultsReview.h"
#include "sheets/ScanBatch.h"
#include "tests/sheets/SyntheticScans.h"
#include "tests/support/TestBank.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::sheets;

namespace {

// Two multiple-choice questions (right answers A and B), a fill-in-blank
// question of 2 marks and a written one of 4: the sheet prints them as
// questions 1 to 4, the written ones with score boxes in halves.
struct MarkedPaper {
    explicit MarkedPaper(test::BankKind kind)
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
        request.scoreBoxes = true;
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
}

} // namespace
