#include "sheets/Marking.h"
#include "sheets/SheetLayout.h"

#include "tests/sheets/SyntheticScans.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace tolvane;
using namespace tolvane::sheets;

namespace {

TEST(Marking, AQuestionEarnsItsMarkByTheRuleAsked) {
    struct Case {
        const char* marked;
        const char* correct;
        Scoring scoring;
        double mark;
    };
    const Case cases[] = {
        {"B", "B", Scoring::Exact, 4},     {"", "B", Scoring::Exact, 0},
        {"AB", "B", Scoring::Exact, 0},    {"CA", "AC", Scoring::Exact, 4},
        {"A", "AC", Scoring::Exact, 0},    {"A", "AC", Scoring::Partial, 2},
        {"AB", "AC", Scoring::Partial, 0}, {"ABD", "AC", Scoring::Partial, 0},
        {"AC", "AC", Scoring::Partial, 4}, {"ABC", "ACD", Scoring::Partial, 4.0 / 3},
        {"AB", "B", Scoring::Partial, 0},  {"B", "", Scoring::Exact, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(questionMark(c.marked, c.correct, 4, c.scoring), c.mark)
            << c.marked << " / " << c.correct << " " << int(c.scoring);
}

db::Question choiceQuestion(qint64 number, const QString& correct) {
    db::Question q = db::Question::ofType(1);
    q.number = number;
    q.body = db::MultipleChoice{{"w", "x", "y", "z"}, correct};
    return q;
}

// Boxes of the copy's one page: `marked` holds (question, letter) pairs as
// printed, `id` the ID filled into the grid.
CopyBoxes boxesOf(const db::SheetSet& set, int copy, const QList<QPair<int, QChar>>& marked,
                  const QString& id, const QList<QPair<int, QChar>>& doubtful = {}) {
    CopyBoxes boxes;
    for (const db::SheetPage& page : set.pages) {
        if (page.copy != copy)
            continue;
        QList<MarkedBox>& states = boxes[page.page];
        for (const db::SheetBox& box : page.boxes) {
            MarkedBox state;
            if (box.kind == db::SheetBoxKind::Choice &&
                marked.contains(qMakePair(box.question, box.choice)))
                state.state = BoxState::Marked;
            if (box.kind == db::SheetBoxKind::Choice &&
                doubtful.contains(qMakePair(box.question, box.choice)))
                state.state = BoxState::Uncertain;
            if (box.kind == db::SheetBoxKind::Id && box.column <= id.size() &&
                id[box.column - 1].digitValue() == box.digit)
                state.state = BoxState::Marked;
            states.append(state);
        }
    }
    return boxes;
}

// A version that prints the saved paper's questions in another order and
// their choices shuffled is marked back in the saved paper's terms.
TEST(Marking, AShuffledVersionIsMarkedInTheSavedPapersQuestionsAndLetters) {
    const db::SheetSet set = test::syntheticSet(2, 2, 2, 4, 4);
    PaperKey key;
    key.choiceQuestions = {{11, choiceQuestion(11, "B")}, {12, choiceQuestion(12, "AD")}};
    db::PaperVersion a;
    a.questions = {{1, 11, 3, 1, {}}, {1, 12, 5, 2, {}}, {3, 7, 10, 1, {}}};
    db::PaperVersion b;
    b.index = 1;
    // B prints question 12 first, its choices in the order D C B A, then
    // question 11 with its choices as stored order C A B D.
    b.questions = {{3, 7, 10, 1, {}}, {1, 12, 5, 2, {3, 2, 1, 0}}, {1, 11, 3, 1, {2, 0, 1, 3}}};
    key.versions = {{0, a}, {1, b}};

    const QHash<QString, QString> names{{"0042", "Ada"}};
    // Copy 2 is version B: printed 1 = saved 2 (D, A printed as A, D), printed
    // 2 = saved 1 (B printed as C).
    const auto copy2 = markCopy(set, 2, boxesOf(set, 2, {{1, 'A'}, {1, 'D'}, {2, 'C'}}, "0042"),
                                key, Scoring::Exact, names, {});
    ASSERT_TRUE(copy2) << copy2.problem().message.toStdString();
    EXPECT_EQ(copy2.value().version, 1);
    EXPECT_EQ(copy2.value().student, "0042");
    EXPECT_EQ(copy2.value().name, "Ada");
    ASSERT_EQ(copy2.value().questions.size(), 2);
    const db::QuestionResult& first = copy2.value().questions[0];
    EXPECT_EQ(first.question, 1);
    EXPECT_EQ(first.number, 11);
    EXPECT_EQ(first.marked, "B");
    EXPECT_EQ(first.correct, "B");
    EXPECT_EQ(first.mark, 3);
    const db::QuestionResult& second = copy2.value().questions[1];
    EXPECT_EQ(second.number, 12);
    EXPECT_EQ(second.marked, "AD");
    EXPECT_EQ(second.mark, 5);
    EXPECT_EQ(copy2.value().total(), 8);
    EXPECT_EQ(copy2.value().state, db::ResultState::Read);

    // Copy 1 (version A): a doubtful box leaves the copy to review, and an
    // ID that cannot be read is taken from what a person typed.
    const auto copy1 = markCopy(set, 1, boxesOf(set, 1, {{1, 'B'}}, "", {{2, 'A'}}), key,
                                Scoring::Partial, names, {});
    ASSERT_TRUE(copy1);
    EXPECT_EQ(copy1.value().student, "");
    EXPECT_EQ(copy1.value().state, db::ResultState::Uncertain);
    EXPECT_EQ(copy1.value().questions[1].state, db::ResultState::Uncertain);
    const auto typed = markCopy(set, 1, boxesOf(set, 1, {{1, 'B'}}, ""), key, Scoring::Exact, names,
                                QStringLiteral("0042"));
    EXPECT_EQ(typed.value().student, "0042");
    EXPECT_EQ(typed.value().state, db::ResultState::Reviewed);

    key.versions.remove(1);
    EXPECT_FALSE(markCopy(set, 2, {}, key, Scoring::Exact, names, {}));
}

TEST(Marking, AnIdIsReadOnlyWhenEachOfItsColumnsHoldsOneDigit) {
    const db::SheetSet set = test::syntheticSet(1, 1, 1, 4, 6);
    EXPECT_EQ(markedId(set, 1, boxesOf(set, 1, {}, "0815")), QStringLiteral("0815"));
    EXPECT_EQ(markedId(set, 1, boxesOf(set, 1, {}, "")), std::nullopt);
    // Two digits in column 2.
    CopyBoxes twice = boxesOf(set, 1, {}, "0815");
    const db::SheetPage& page = set.pages.first();
    for (int i = 0; i < page.boxes.size(); ++i)
        if (page.boxes[i].kind == db::SheetBoxKind::Id && page.boxes[i].column == 2 &&
            page.boxes[i].digit == 3)
            twice[1][i].state = BoxState::Marked;
    EXPECT_EQ(markedId(set, 1, twice), std::nullopt);
}

} // namespace

namespace {

// The boxes of a copy: `marked` holds (question, item, letter) as printed,
// item 0 for a question of one row.
CopyBoxes markedRows(const db::SheetSet& set, int copy,
                     const QList<std::tuple<int, int, QChar>>& marked) {
    CopyBoxes boxes;
    for (const db::SheetPage& page : set.pages) {
        if (page.copy != copy)
            continue;
        QList<MarkedBox>& states = boxes[page.page];
        for (const db::SheetBox& box : page.boxes) {
            MarkedBox state;
            if (box.kind == db::SheetBoxKind::Choice &&
                marked.contains(std::make_tuple(box.question, box.item, box.choice)))
                state.state = BoxState::Marked;
            states.append(state);
        }
    }
    return boxes;
}

} // namespace

// A matching question's items are rows of the sheet, each marked as a
// one-answer question; a question whose right response is no choice is
// right when its row is left empty.
TEST(Marking, MatchingItemsShareTheirQuestionsMarkAndNoChoiceIsRightWhenNoneIsMarked) {
    db::Question matching = db::Question::ofType(7);
    matching.number = 21;
    *matching.as<db::Matching>() = {{{"France", "Paris"}, {"Italy", "Rome"}, {"Spain", "Madrid"}},
                                    {"Berlin"}};
    PaperKey key;
    key.choiceQuestions = {{12, choiceQuestion(12, db::noChoiceAnswer())}};
    key.matchingQuestions = {{21, matching}};
    db::PaperVersion a;
    a.questions = {{1, 12, 2, 1, {}}, {7, 21, 6, 1, {}}};
    db::PaperVersion b = a;
    b.index = 1;
    // B prints the column Rome, Berlin, Paris, Madrid; A alphabetically:
    // Berlin, Madrid, Paris, Rome.
    b.questions[1].choiceOrder = {1, 3, 0, 2};
    key.versions = {{0, a}, {1, b}};
    QList<VersionSheet> sheets{{0, {4, 4}}, {1, {4, 4}}};
    for (VersionSheet& sheet : sheets)
        sheet.matchItems = {0, 3};
    const Outcome<db::SheetSet> laid =
        layoutSheets("P", "a4", 4, sheets, {SheetCopy{0}, SheetCopy{1}}, 7);
    ASSERT_TRUE(laid) << laid.problem().message.toStdString();
    const db::SheetSet& set = laid.value();
    // A row of four boxes per item, after the one-row question.
    QList<QPair<int, int>> rows;
    for (const db::SheetBox& box : set.pages.first().boxes)
        if (box.kind == db::SheetBoxKind::Choice && box.choice == 'A')
            rows << qMakePair(box.question, box.item);
    EXPECT_EQ(rows, (QList<QPair<int, int>>{{1, 0}, {2, 1}, {2, 2}, {2, 3}}));

    // Copy 2 (B): item 1 right (Paris is C), item 2 wrong (B is Berlin),
    // item 3 left empty; nothing marked for the no-choice question.
    const auto copy2 = markCopy(set, 2, markedRows(set, 2, {{2, 1, 'C'}, {2, 2, 'B'}}), key,
                                Scoring::Exact, {}, {});
    ASSERT_TRUE(copy2);
    ASSERT_EQ(copy2.value().questions.size(), 2);
    EXPECT_EQ(copy2.value().questions[0].mark, 2);
    const db::QuestionResult& m = copy2.value().questions[1];
    EXPECT_EQ(m.typeId, 7);
    EXPECT_EQ(m.marked, "CA-"); // in A's letters: Paris, Berlin, none
    EXPECT_EQ(m.correct, "CDB");
    EXPECT_DOUBLE_EQ(m.mark, 2);
    EXPECT_DOUBLE_EQ(copy2.value().total(), 4);

    // Copy 1 (A): every item right, two letters in one row count as none; a
    // box marked for the no-choice question loses its mark.
    const auto copy1 =
        markCopy(set, 1, markedRows(set, 1, {{1, 0, 'A'}, {2, 1, 'C'}, {2, 2, 'D'}, {2, 3, 'B'}}),
                 key, Scoring::Exact, {}, {});
    EXPECT_EQ(copy1.value().questions[0].mark, 0);
    EXPECT_DOUBLE_EQ(copy1.value().questions[1].mark, 6);
    const auto twice =
        markCopy(set, 1, markedRows(set, 1, {{2, 1, 'C'}, {2, 1, 'A'}, {2, 2, 'D'}, {2, 3, 'B'}}),
                 key, Scoring::Exact, {}, {});
    EXPECT_EQ(twice.value().questions[1].marked, "-DB");
    EXPECT_DOUBLE_EQ(twice.value().questions[1].mark, 4);
}

// Items that share an answer are each right with the same letter.
TEST(Marking, MatchingItemsSharingAnAnswerAreEachRightWithItsLetter) {
    db::Question matching = db::Question::ofType(7);
    matching.number = 21;
    *matching.as<db::Matching>() = {
        {{"apple", "fruit"}, {"carrot", "vegetable"}, {"pear", "fruit"}}, {"mineral", "stone"}};
    PaperKey key;
    key.choiceQuestions = {{12, choiceQuestion(12, "A")}};
    key.matchingQuestions = {{21, matching}};
    db::PaperVersion a;
    a.questions = {{1, 12, 2, 1, {}}, {7, 21, 6, 1, {}}};
    key.versions = {{0, a}};
    QList<VersionSheet> sheets{{0, {4, 4}}};
    sheets[0].matchItems = {0, 3};
    const Outcome<db::SheetSet> laid = layoutSheets("P", "a4", 4, sheets, {SheetCopy{0}}, 7);
    ASSERT_TRUE(laid) << laid.problem().message.toStdString();
    // A prints fruit, mineral, stone, vegetable: apple A, carrot D, pear A.
    const auto right = markCopy(
        laid.value(), 1, markedRows(laid.value(), 1, {{2, 1, 'A'}, {2, 2, 'D'}, {2, 3, 'A'}}), key,
        Scoring::Exact, {}, {});
    ASSERT_TRUE(right);
    const db::QuestionResult& m = right.value().questions[1];
    EXPECT_EQ(m.correct, "ADA");
    EXPECT_EQ(m.marked, "ADA");
    EXPECT_DOUBLE_EQ(m.mark, 6);
}

// Score rows are numbered on from the multiple-choice and matching rows: a
// written question's ticked mark is read from its own row, not from a
// matching question's.
TEST(Marking, ScoreRowsFollowTheMatchingRows) {
    db::Question matching = db::Question::ofType(7);
    matching.number = 21;
    *matching.as<db::Matching>() = {{{"a", "1"}, {"b", "2"}}, {}};
    PaperKey key;
    key.choiceQuestions = {{12, choiceQuestion(12, "B")}};
    key.matchingQuestions = {{21, matching}};
    db::PaperVersion a;
    a.questions = {{1, 12, 2, 1, {}}, {3, 30, 5, 1, {}}, {7, 21, 4, 1, {}}};
    key.versions = {{0, a}};
    VersionSheet sheet{0, {4, 2}, {5}};
    sheet.matchItems = {0, 2};
    const Outcome<db::SheetSet> laid = layoutSheets("P", "a4", 4, {sheet}, {SheetCopy{0}}, 9);
    ASSERT_TRUE(laid) << laid.problem().message.toStdString();
    const db::SheetSet& set = laid.value();
    CopyBoxes boxes = markedRows(set, 1, {{1, 0, 'B'}, {2, 1, 'A'}, {2, 2, 'B'}});
    int scoreRow = 0;
    for (const db::SheetPage& page : set.pages)
        for (int i = 0; i < page.boxes.size(); ++i)
            if (page.boxes[i].kind == db::SheetBoxKind::Score) {
                scoreRow = page.boxes[i].question;
                if (page.boxes[i].value == 3)
                    boxes[page.page][i].state = BoxState::Marked;
            }
    EXPECT_EQ(scoreRow, 3);
    const auto copy = markCopy(set, 1, boxes, key, Scoring::Exact, {}, {});
    ASSERT_TRUE(copy);
    QStringList marks;
    for (const db::QuestionResult& q : copy.value().questions)
        marks << QStringLiteral("%1:%2").arg(q.typeId).arg(q.mark);
    // In the saved paper's order: the choice, the written one, the matching.
    EXPECT_EQ(marks, (QStringList{"1:2", "3:3", "7:4"}));
}
