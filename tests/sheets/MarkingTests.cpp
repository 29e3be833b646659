#include "sheets/Marking.h"

#include "tests/sheets/SyntheticScans.h"

#include <gtest/gtest.h>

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
