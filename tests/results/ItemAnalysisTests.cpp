// The statistics of a marked paper, against figures worked out by hand.
#include "db/Store.h"
#include "results/ItemAnalysis.h"
#include "tests/support/TestBank.h"

#include <gtest/gtest.h>

using namespace tolvane;
using results::analyse;
using results::Item;

namespace {

db::QuestionResult choice(int typeId, qint64 number, const char* marked, const char* correct,
                          double mark) {
    return {0, typeId, number, marked, correct, mark, db::ResultState::Read};
}

db::CopyResult copy(int number, int version, QList<db::QuestionResult> questions) {
    db::CopyResult c;
    c.sheetSet = 1;
    c.copy = number;
    c.version = version;
    c.questions = std::move(questions);
    return c;
}

// Two multiple-choice questions (2 marks each, A and B right) and a written
// one (4 marks), five copies:
//
//   copy version  Q1     Q2     Q3  total
//     1     A     A  2   C  0   4     6
//     2     B     A  2   C  0   3     5
//     3     A     A  2   B  2   1     5
//     4     B     B  0   B  2   2     4
//     5     A     C  0   B  2   0     2
//
// The groups have ceil(0.27 x 5) = 2 copies: the top copies 1 and 2, the
// bottom 4 and 5 (copy 2 before copy 3 on the tie). Q2's right answer is
// taken by the bottom group only (its key is suspect) and nobody takes A.
QList<Item> items() {
    return {{1, 11, 2, 4, "A", "Q1"}, {1, 12, 2, 3, "B", "Q2"}, {3, 13, 4, 0, "", "Q3"}};
}

QList<db::CopyResult> copies() {
    const auto row = [](int n, int v, const char* q1, double m1, const char* q2, double m2,
                        double m3) {
        return copy(
            n, v,
            {choice(1, 11, q1, "A", m1), choice(1, 12, q2, "B", m2), choice(3, 13, "", "", m3)});
    };
    // Stored out of rank order: the ranking is by total, not by input.
    return {row(5, 0, "C", 0, "B", 2, 0), row(1, 0, "A", 2, "C", 0, 4),
            row(2, 1, "A", 2, "C", 0, 3), row(3, 0, "A", 2, "B", 2, 1),
            row(4, 1, "B", 0, "B", 2, 2)};
}

} // namespace

TEST(ItemAnalysis, FiguresOfASmallPaperAsWorkedOutByHand) {
    const results::PaperStatistics s = analyse(items(), copies());
    EXPECT_EQ(s.copies, 5);
    EXPECT_EQ(s.fullMark, 8);
    EXPECT_EQ(s.groupSize, 2);
    // Totals 6 5 5 4 2: mean 4.4, median 5, variance 9.2 / 5 = 1.84.
    EXPECT_DOUBLE_EQ(*s.mean, 4.4);
    EXPECT_DOUBLE_EQ(*s.median, 5);
    EXPECT_NEAR(*s.sd, std::sqrt(1.84), 1e-12);
    // Question variances .96 + .96 + 2: alpha = 3/2 (1 - 3.92 / 1.84); not
    // KR-20, Q3 has marks between 0 and full.
    EXPECT_NEAR(*s.alpha, 1.5 * (1 - 3.92 / 1.84), 1e-12);
    EXPECT_FALSE(s.kr20);
    EXPECT_NEAR(*s.sem, std::sqrt(1.84) * std::sqrt(1 - *s.alpha), 1e-12);
    ASSERT_EQ(s.versions.size(), 2);
    EXPECT_NEAR(s.versions[0].mean, 13.0 / 3, 1e-12);
    EXPECT_EQ(s.versions[1].copies, 2);
    EXPECT_DOUBLE_EQ(s.versions[1].mean, 4.5);
    EXPECT_TRUE(s.notes.isEmpty());

    const struct {
        double facility, sd, discrimination, efficiency, upperLower;
        QStringList flags;
    } expected[] = {
        // Q1: x 2 2 2 0 0, rest 4 3 3 4 2: cov .16, var .96 and .56; the
        // largest cov of those marks .56.
        {0.6,
         std::sqrt(0.96),
         100 * 0.16 / std::sqrt(0.96 * 0.56),
         100 * 0.16 / 0.56,
         1.0,
         {"dead"}},
        // Q2: x 0 0 2 2 2, rest 6 5 3 2 0: cov -1.84, rest var 4.56; the
        // largest cov 1.76 (a negative one may be beyond -100).
        {0.6,
         std::sqrt(0.96),
         100 * -1.84 / std::sqrt(0.96 * 4.56),
         100 * -1.84 / 1.76,
         -1.0,
         {"key?", "dead", "negative"}},
        // Q3: x 4 3 1 2 0, rest 2 2 4 2 2: cov -.4, var 2 and .64; top
        // (4+3)/8, bottom (2+0)/8.
        {0.5,
         std::sqrt(2.0),
         100 * -0.4 / std::sqrt(2 * 0.64),
         100 * -0.4 / 0.8,
         0.625,
         {"negative"}},
    };
    ASSERT_EQ(s.questions.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const results::QuestionStatistics& q = s.questions[i];
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(q.question, i + 1);
        EXPECT_EQ(q.n, 5);
        EXPECT_NEAR(*q.facility, expected[i].facility, 1e-12);
        EXPECT_NEAR(*q.sd, expected[i].sd, 1e-12);
        EXPECT_NEAR(*q.discrimination, expected[i].discrimination, 1e-9);
        EXPECT_NEAR(*q.efficiency, expected[i].efficiency, 1e-9);
        EXPECT_NEAR(*q.upperLower, expected[i].upperLower, 1e-12);
        EXPECT_EQ(q.flags, expected[i].flags);
    }
    // Q2's choices: overall, top, bottom.
    const QList<results::ChoiceShare>& q2 = s.questions[1].choices;
    ASSERT_EQ(q2.size(), 3);
    EXPECT_DOUBLE_EQ(q2[0].overall, 0);
    EXPECT_TRUE(q2[1].correct);
    EXPECT_DOUBLE_EQ(q2[1].overall, 0.6);
    EXPECT_DOUBLE_EQ(*q2[1].upper, 0);
    EXPECT_DOUBLE_EQ(*q2[1].lower, 1);
    EXPECT_DOUBLE_EQ(*q2[2].upper, 1);
    EXPECT_EQ(s.questions[0].choices.size(), 4);
    EXPECT_TRUE(s.questions[2].choices.isEmpty());

    const QString csv = results::statisticsCsv(s);
    EXPECT_TRUE(csv.startsWith("question,type,number,n,facility,discrimination,upper_lower"));
    EXPECT_TRUE(csv.contains("\n2,1,12,5,0.60,-88,-1.00,0.98,-105,key? dead negative,"));
    EXPECT_TRUE(csv.contains("\npaper,copies,5,"));
    EXPECT_TRUE(csv.contains("\npaper,alpha,-1.70,"));
}

TEST(ItemAnalysis, MarksOfNothingOrFullAreKr20AndAnEasyOrHardQuestionIsFlagged) {
    // Three copies of a right-or-wrong paper; Q2 nobody gets, Q1 everybody.
    const QList<Item> two = {{1, 1, 1, 2, "A", ""}, {1, 2, 1, 2, "B", ""}, {1, 3, 1, 2, "A", ""}};
    QList<db::CopyResult> three;
    for (int c = 1; c <= 3; ++c)
        three << copy(c, 0,
                      {choice(1, 1, "A", "A", 1), choice(1, 2, "A", "B", 0),
                       choice(1, 3, c == 1 ? "A" : "B", "A", c == 1 ? 1 : 0)});
    const results::PaperStatistics s = analyse(two, three);
    EXPECT_TRUE(s.kr20);
    ASSERT_TRUE(s.alpha);
    // Nobody takes Q1's B; Q2's wrong A is taken by everybody.
    EXPECT_EQ(s.questions[0].flags, (QStringList{"dead", "easy"}));
    EXPECT_EQ(s.questions[1].flags, (QStringList{"key?", "hard"}));
    // A question every copy got the same mark for has no discrimination,
    // and says why.
    EXPECT_FALSE(s.questions[0].discrimination);
    EXPECT_TRUE(s.questions[0].note.contains("same mark")) << s.questions[0].note.toStdString();
}

TEST(ItemAnalysis, UndefinedFiguresAreLeftOutAndSaidWhy) {
    const struct {
        const char* name;
        QList<db::CopyResult> copies;
        const char* note;
    } cases[] = {
        {"no copy", {}, "No copy of this paper is marked"},
        {"one copy", {copies()[1]}, "Only one copy is marked"},
        {"no spread",
         {copy(1, 0, {choice(1, 11, "A", "A", 2), choice(1, 12, "C", "B", 0)}),
          copy(2, 0, {choice(1, 11, "C", "A", 0), choice(1, 12, "B", "B", 2)})},
         "Every copy has the same total"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const results::PaperStatistics s = analyse(items(), c.copies);
        ASSERT_FALSE(s.notes.isEmpty());
        EXPECT_TRUE(s.notes.first().startsWith(c.note)) << s.notes.first().toStdString();
        EXPECT_FALSE(s.alpha);
        EXPECT_FALSE(s.sem);
        for (const results::QuestionStatistics& q : s.questions) {
            EXPECT_FALSE(q.discrimination);
            EXPECT_FALSE(q.efficiency);
            if (c.copies.size() < 2) {
                EXPECT_FALSE(q.upperLower);
            }
            EXPECT_FALSE(q.note.isEmpty());
            // Nothing divided by zero shows up as a number.
            for (const std::optional<double>& v : {q.facility, q.sd, q.upperLower}) {
                if (v) {
                    EXPECT_TRUE(std::isfinite(*v));
                }
            }
        }
        const QString csv = results::statisticsCsv(s);
        EXPECT_FALSE(csv.contains("nan", Qt::CaseInsensitive));
        EXPECT_FALSE(csv.contains("inf", Qt::CaseInsensitive));
    }
}
