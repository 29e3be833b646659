// The statistics window and the "Update Difficulty" window over real
// figures: what they show, the report they write, the changes they apply.
#include "db/Store.h"
#include "results/Difficulty_Form.h"
#include "results/Marks_Form.h"
#include "results/Stats_Form.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestBank.h"
#include "tests/support/ToolRun.h"
#include "widgets/FlatButton.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QScatterSeries>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Three questions on four copies, totals 5, 4, 2, 1: question 2's key is
// suspect (the top group takes C) and nobody takes its A or question 1's D;
// the rest of question 3's totals is the same on every copy, so it has no
// discrimination and no point in the scatter.
results::PaperStatistics statistics() {
    // Each item gives type, number, full mark, count of choices, key and text, so the full mark is
    // 1 + 1 + 4 = 6.
    const QList<results::Item> items = {{1, 11, 1, 4, "A", "What is one plus one?"},
                                        {1, 12, 1, 3, "B", "Which is prime?"},
                                        {3, 13, 4, 0, "", "Explain."}};
    QList<db::CopyResult> copies;
    // Copies 1 and 2 take A then C, copy 3 B then B, copy 4 C then B; with the written marks the
    // totals are 5, 4, 2 and 1.
    const char* letters[4][2] = {{"A", "C"}, {"A", "C"}, {"B", "B"}, {"C", "B"}};
    const double written[4] = {4, 3, 1, 0};
    for (int c = 0; c < 4; ++c) {
        db::CopyResult copy;
        copy.sheetSet = 1;
        copy.copy = c + 1;
        // A choice mark comes from comparing the letter with the key, so copy 3's "B" on question
        // 1 scores 0.0 and its "B" on question 2 scores 1.0.
        copy.questions = {{1, 1, 11, letters[c][0], "A", letters[c][0][0] == 'A' ? 1.0 : 0.0,
                           db::ResultState::Read},
                          {2, 1, 12, letters[c][1], "B", letters[c][1][0] == 'B' ? 1.0 : 0.0,
                           db::ResultState::Read},
                          {3, 3, 13, "", "", written[c], db::ResultState::Read}};
        copies << copy;
    }
    return results::analyse(items, copies);
}

} // namespace

TEST(StatsForm, ShowsTheFlaggedTableTheChartsAndWritesTheReport) {
    // The form is built from the computed statistics and the paper's name alone, with no store
    // behind it.
    results::TStatsForm form("P1", statistics());
    EXPECT_EQ(form.objectName(), "Stats_Form");
    // Column 8 holds the flags as one space-separated string.
    ASSERT_EQ(form.Stats_TW->rowCount(), 3);
    EXPECT_EQ(form.Stats_TW->item(1, 8)->text(), "key? dead negative");
    EXPECT_EQ(form.Stats_TW->item(0, 8)->text(), "dead");
    // The mean is (5 + 4 + 2 + 1) / 4 = 3, and the median is the middle of 4 and 2, also 3.
    EXPECT_TRUE(
        form.Summary_L->text().startsWith("Paper P1: 4 copies, mean 3.00 of 6, median 3.00"))
        << form.Summary_L->text().toStdString();

    // A point per question with a discrimination; its text on hover.
    auto* points = qobject_cast<QScatterSeries*>(form.Scatter_CV->chart()->series().value(0));
    ASSERT_TRUE(points);
    // Questions 1 and 2 get a point; question 3 has no discrimination and so no point.
    EXPECT_EQ(points->count(), 2);
    EXPECT_TRUE(form.pointText(1).contains("Which is prime?"));
    // Column 9 holds the note of question 3, which mentions the rest of the totals to say why its
    // discrimination is left out.
    EXPECT_TRUE(form.Stats_TW->item(2, 9)->text().contains("rest"));
    EXPECT_TRUE(form.pointText(1).contains("[key? dead negative]"));

    // Totals of 6 in ten bars, a full mark in the last.
    EXPECT_EQ(results::totalsHistogram({6, 5, 3, 0}, 6, 10),
              (QList<int>{1, 0, 0, 0, 0, 1, 0, 0, 1, 1}));

    // The selected question's choices, top and bottom group.
    form.Stats_TW->setCurrentCell(1, 0);
    // Setting row 1 as the current cell shows that row's question, so the choices shown follow the
    // table's selection.
    EXPECT_EQ(form.shownChoices(), 1);
    auto* bars = qobject_cast<QBarSeries*>(form.Choices_CV->chart()->series().value(0));
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), 2);
    // The top group is copies 1 and 2, and both took C, index 2 of A, B, C, so its share is 1.0.
    EXPECT_EQ(bars->barSets()[0]->at(2), 1.0); // the top group took C
    EXPECT_EQ(bars->barSets()[1]->at(1), 1.0); // the bottom group took B
    // Question 3 is written and has no choices, so the chart is left with no series at all.
    form.showChoices(2);
    EXPECT_TRUE(form.Choices_CV->chart()->series().isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath("report.pdf");
    ASSERT_TRUE(form.saveReport(path));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // A report much over 10000 bytes is expected because the charts are embedded as pictures.
    EXPECT_GT(pdf.size(), 10000);
    // The figures and the table as text, the charts as pictures.
    const QString text = test::runProgram("pdftotext", {path, "-"}).out;
    EXPECT_TRUE(text.contains("Paper P1: 4 copies")) << text.toStdString();
    EXPECT_TRUE(text.contains("key? dead negative")) << text.toStdString();
    // Writing the report leaves the chart on the question last shown.
    EXPECT_EQ(form.shownChoices(), 2);
    // A path inside a folder that does not exist makes saving fail, and the call reports it.
    EXPECT_FALSE(form.saveReport(dir.filePath("missing/report.pdf")));
}

TEST(DifficultyForm, ListsTheChangesAndAppliesThemTogether) {
    test::TestBank bank;
    test::MessageRecorder messages;
    const auto store = db::Store::of(bank.connection());
    db::Question choice = db::Question::ofType(1);
    // Difficulty 13 is shown below as "Medium", and the change to 12 as "Easy".
    choice.difficulty = 13;
    choice.text = "Pick";
    choice.as<db::MultipleChoice>()->choices = {"x", "y"};
    choice.as<db::MultipleChoice>()->correctLetters = "A";
    const qint64 a = store->addQuestion(choice);
    db::Paper paper;
    paper.identifier = "P";
    paper.questions = {{1, int(a), 1}};
    ASSERT_TRUE(store->savePapers({paper}));
    QList<db::CopyResult> copies;
    for (int c = 1; c <= 3; ++c) {
        db::CopyResult copy;
        copy.sheetSet = 1;
        copy.copy = c;
        copy.questions = {{1, 1, a, "A", "A", 1, db::ResultState::Read}};
        copies << copy;
    }
    // Each of the three copies got the question right, so its facility is 1.00.
    ASSERT_TRUE(store->saveCopyResults("P", copies, false));

    results::TDifficultyForm form(*store, results::DifficultyRules{});
    EXPECT_EQ(form.objectName(), "Difficulty_Form");
    // The form lists nothing until the minimum of copies is lowered to the three stored, and Apply
    // stays disabled while the list is empty.
    EXPECT_EQ(form.Changes_TW->rowCount(), 0);
    EXPECT_FALSE(form.Apply_FBtn->isEnabled());
    form.MinCopies_SE->setValue(3);
    ASSERT_EQ(form.Changes_TW->rowCount(), 1);
    EXPECT_EQ(form.Changes_TW->item(0, 2)->text(), "Medium");
    EXPECT_EQ(form.Changes_TW->item(0, 3)->text(), "Easy");
    EXPECT_EQ(form.Changes_TW->item(0, 4)->text(), "1.00");
    // Applying stores every listed change, reports their count, and then rebuilds the list, which
    // comes back empty.
    form.Apply_FBtn->click();
    EXPECT_EQ(messages.texts(), QStringList{"Changed 1 difficulty."});
    EXPECT_EQ(store->question(1, a)->difficulty, 12);
    EXPECT_EQ(form.Changes_TW->rowCount(), 0);
}

TEST(MarksForm, TypedMarksAreRefusedInPlaceOrStoredWithTheirCopies) {
    test::TestBank bank;
    const auto store = db::Store::of(bank.connection());
    db::Question choice = db::Question::ofType(1);
    choice.as<db::MultipleChoice>()->choices = {"x", "y"};
    choice.as<db::MultipleChoice>()->correctLetters = "A";
    const qint64 a = store->addQuestion(choice);
    const qint64 w = store->addQuestion(db::Question::ofType(3));
    db::Paper paper;
    paper.identifier = "P";
    // The paper has a multiple-choice question 1 and a written question 2 worth 4, but the copies
    // carry only question 1's scanned result.
    paper.questions = {{1, int(a), 1}, {3, int(w), 4}};
    ASSERT_TRUE(store->savePapers({paper}));
    QList<db::CopyResult> copies;
    for (int c = 1; c <= 2; ++c) {
        db::CopyResult copy;
        copy.sheetSet = 1;
        copy.copy = c;
        copy.student = QStringLiteral("S%1").arg(c);
        copy.questions = {{1, 1, a, "A", "A", 1, db::ResultState::Read}};
        copies << copy;
    }
    ASSERT_TRUE(store->saveCopyResults("P", copies, false));

    results::TMarksForm form(*store, "P");
    EXPECT_EQ(form.objectName(), "Marks_Form");
    // Multiple-choice marks come from the scans, so only the written question gets a column.
    ASSERT_EQ(form.Marks_TW->columnCount(), 1); // the written question only
    ASSERT_EQ(form.Marks_TW->rowCount(), 2);
    QTableWidgetItem* cell = form.Marks_TW->item(1, 0);
    // Marks above 4, below 0 or not a number are cleared from the cell, and its tooltip says why;
    // none of them counts as a change.
    for (const char* refused : {"5", "-1", "x"}) {
        cell->setText(refused);
        EXPECT_EQ(cell->text(), "") << refused;
        EXPECT_FALSE(cell->toolTip().isEmpty()) << refused;
    }
    EXPECT_FALSE(form.isChanged());
    // A decimal comma is taken and shown back with a point.
    cell->setText("2,5");
    EXPECT_EQ(cell->text(), "2.5");
    EXPECT_TRUE(form.isChanged());
    ASSERT_TRUE(form.save());
    const QList<db::CopyResult> stored = store->copyResults("P");
    ASSERT_EQ(stored[1].questions.size(), 2);
    EXPECT_EQ(stored[1].questions[1].mark, 2.5);
    EXPECT_EQ(stored[1].questions[1].question, 2);
    // Copy 1's blank cell adds no result, so its copy keeps just the scanned question.
    EXPECT_EQ(stored[0].questions.size(), 1);
}
