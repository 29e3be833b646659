/*
 * Tests generateTest, which fills a GeneratedTestList from per-row counts and marks by drawing
 * from a bank, along with shuffleCandidates, countQuestions and ClockRandom. The Draw fixture
 * connects a test bank, a MessageRecorder, a scripted random source and a recording progress sink
 * to generateTest. Each test can then check the entries drawn, the progress texts and events, and
 * the messages shown. Drawing first covers the named sections, with each section giving one
 * question across all types. It then fills the remaining places in table order, and any places
 * left unfilled go to the end of the list.
 */
#include "autogen/Drawing.h"
#include "autogen/DrawingMessages.h"
#include "tests/autogen/BankFill.h"
#include "tests/support/MessageRecorder.h"

#include <gtest/gtest.h>

#include <deque>

using namespace tolvane;
using namespace tolvane::autogen;

namespace tolvane {
// Lets gtest print an entry as (TypeID,BH) when a list comparison fails.
void PrintTo(const GeneratedEntry& e, std::ostream* os) {
    *os << "(" << e.TypeID << "," << e.BH << ")";
}
} // namespace tolvane

namespace {

// Draws as scripted; once the script is used up, each position is swapped
// with itself, so the candidates stay in ascending order.
struct ScriptedRandom : RandomSource {
    std::deque<int> script;
    int reseeds = 0;
    int calls = 0;
    QList<int> sizes; // the n of every draw
    void reseed() override {
        ++reseeds;
        // Resetting calls makes the shuffle after each reseed start again at draw 0, so a second
        // generation sees the same unscripted order.
        calls = 0;
    }
    int below(int n) override {
        sizes << n;
        const int i = calls++;
        if (script.empty())
            return i % n;
        const int j = script.front();
        script.pop_front();
        return j;
    }
};

struct RecordingProgress : DrawProgress {
    QStringList texts;  // operation texts in order
    QStringList events; // start, finish, abort
    // Stays -1 until setSteps is called, so a run that never sets steps differs from one that sets
    // zero.
    int steps = -1;
    int advances = 0;
    void start() override { events << "start"; }
    void setOperation(const QString& text) override { texts << text; }
    void setSteps(int n) override { steps = n; }
    void advance(int n) override { advances += n; }
    void finish() override { events << "finish"; }
    void abort() override { events << "abort"; }
};

// Chapters must match sections exactly, so these texts, two spaces included, are used both to add
// questions and to name sections.
const QString kA = "1.1  Sounds";
const QString kB = "1.2  Words";
const QString kC = "1.3  Phrases";

struct Draw {
    explicit Draw(test::BankKind kind = test::BankKind::File) : bank(kind) {}
    test::TestBank bank;
    test::MessageRecorder messages;
    ScriptedRandom random;
    RecordingProgress progress;
    // Non-empty at first, so tests can see that generateTest replaces the list and empties it on
    // refusal.
    GeneratedTestList test{GeneratedEntry{9, 9}}; // a paper left from before
    db::Query range{&bank.connection()};
    db::Query draw{&bank.connection()};

    // Number 0 numbers each table's questions 1, 2, … in the order added; ny 12 is easy, 13
    // medium, 14 hard and 15 none of the three, as the statistics test shows.
    void add(const QString& table, int typeId, int number, const QString& chapter, int ny = 12) {
        test::addQuestion(bank, table, typeId, number, chapter, ny);
    }
    bool run(const GenerationRequest& request, const QStringList& sections) {
        return generateTest(request, sections, bank.connection(), random, progress, test);
    }
};

GenerationRequest ask(int totalMark) {
    GenerationRequest r;
    r.totalMark = totalMark;
    return r;
}

const QString kGenerated = "Test paper successfully generated!";
const QString kMarksText =
    "Sum of individual marks not equal to Total mark, Please re-enter individual marks!";

} // namespace

class DrawingOnBank : public test::OnBothKinds {};
TOLVANE_ON_BOTH_KINDS(DrawingOnBank);

// Passing needs count times mark to equal the total; 65536 × 65536 is 2^32, which reads as 0 in 32
// bits and would match total 0. That count is also over the 10000-question limit, yet only the
// marks message appears, so the mark check comes first.
TEST_P(DrawingOnBank, MarkCheckComparesTheTotalWithCountTimesMark) {
    struct Case {
        const char* name;
        int easy, mark, total;
        bool passes;
    } cases[] = {
        {"five easy at 20 make 100", 5, 20, 100, true},
        {"five easy at 20 are not 99", 5, 20, 99, false},
        {"nothing asked with total 0", 0, 0, 0, true},
        // 65536 x 65536 wraps to 0 in 32 bits.
        {"a huge count does not wrap", 65536, 65536, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Draw d(GetParam());
        for (int i = 0; i < 5; ++i)
            d.add("XuanZeTi", 1, 0, kA);
        GenerationRequest r = ask(c.total);
        r.rows[0].counts[Easy] = c.easy;
        r.rows[0].mark = c.mark;
        EXPECT_EQ(d.run(r, {kA}), c.passes);
        if (c.passes) {
            EXPECT_EQ(d.test.size(), c.easy);
            EXPECT_EQ(d.messages.texts(), QStringList{kGenerated});
            EXPECT_EQ(d.messages.last().caption, "Successful");
            EXPECT_EQ(d.messages.last().icon, MsgIcon::Information);
            EXPECT_EQ(d.progress.events, QStringList({"start", "finish"}));
        } else {
            EXPECT_TRUE(d.test.isEmpty());
            ASSERT_EQ(d.messages.count(), 1);
            EXPECT_EQ(d.messages.last().text, kMarksText);
            EXPECT_EQ(d.messages.last().caption, "Total mark inconsistency");
            EXPECT_EQ(d.messages.last().icon, MsgIcon::Error);
            EXPECT_EQ(d.progress.events, QStringList({"start", "abort"}));
            // The mark check fails after start but before any type is drawn, so only the
            // initializing text is shown.
            EXPECT_EQ(d.progress.texts, QStringList{"Initializing parameters..."});
        }
    }
}

// Negative values are refused before progress starts; the oversized paper is refused only after
// start, ending in abort.
TEST_P(DrawingOnBank, BadRequestsAreRefusedBeforeAnythingIsDrawn) {
    struct Case {
        const char* name;
        int row, column, value; // column 3 is the mark; row -1 the total
        const char* text;
    } cases[] = {
        {"negative count", 3, Medium, -2,
         "The number of medium Type 4 questions cannot be negative."},
        {"negative mark", 1, 3, -5, "The mark of a Fill-in-Blank question cannot be negative."},
        {"negative total", -1, 0, -1, "The total mark cannot be negative."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Draw d(GetParam());
        GenerationRequest r = ask(0);
        // Row -1 means the total, column 3 the mark, and any other column a difficulty count.
        if (c.row < 0)
            r.totalMark = c.value;
        else if (c.column == 3)
            r.rows[c.row].mark = c.value;
        else
            r.rows[c.row].counts[c.column] = c.value;
        EXPECT_FALSE(d.run(r, {}));
        EXPECT_TRUE(d.test.isEmpty());
        EXPECT_EQ(d.messages.texts(), QStringList{c.text});
        EXPECT_TRUE(d.progress.events.isEmpty());
    }
    // A paper of more questions than any paper holds would only exhaust
    // memory.
    Draw d(GetParam());
    GenerationRequest r = ask(0);
    // Count times mark is 0, equal to total 0, so only the 10000-question limit refuses this
    // request.
    r.rows[0].counts[Easy] = 2000000000;
    EXPECT_FALSE(d.run(r, {}));
    EXPECT_TRUE(d.test.isEmpty());
    ASSERT_EQ(d.messages.count(), 1);
    EXPECT_TRUE(d.messages.last().text.startsWith("A paper can hold at most 10000 questions"));
    EXPECT_EQ(d.progress.events, QStringList({"start", "abort"}));
}

TEST_P(DrawingOnBank, EachSectionGivesOneQuestionToThePaperAcrossTypes) {
    Draw d(GetParam());
    // Each table numbers its questions 1 to 6, so A holds 1 and 2, B 3 and 4, and C 5 and 6.
    for (const QString& s : {kA, kA, kB, kB, kC, kC}) {
        d.add("XuanZeTi", 1, 0, s);
        d.add("TianKong", 2, 0, s);
    }
    GenerationRequest r = ask(100);
    r.rows[0].counts[Easy] = 2;
    r.rows[0].mark = 25;
    r.rows[1].counts[Easy] = 2;
    r.rows[1].mark = 25;
    ASSERT_TRUE(d.run(r, {kA, kB, kC}));
    // Two multiple-choice questions from A and B, one fill-in-blank from C,
    // the last the first easy fill-in-blank question of the table.
    EXPECT_EQ(d.test, GeneratedTestList({{1, 1}, {1, 3}, {2, 5}, {2, 1}}));
    // Only fill-in-blank shows a redeeming text, since multiple-choice filled both its places by
    // covering.
    EXPECT_EQ(d.progress.texts,
              QStringList({"Initializing parameters...",
                           "Drawing Multiple-choice questions covering unrepeated chapters...",
                           "Drawing Fill-in-Blank questions covering unrepeated chapters...",
                           "Not enough questions for unrepeated chapters, redeeming Fill-in-Blank "
                           "questions..."}));
    EXPECT_EQ(d.progress.steps, 4);
    EXPECT_EQ(d.progress.advances, 4);
    EXPECT_EQ(d.random.reseeds, 2);
    EXPECT_EQ(d.messages.texts(), QStringList{kGenerated});

    // A second generation has every section to draw from again.
    ASSERT_TRUE(d.run(r, {kA, kB, kC}));
    EXPECT_EQ(d.test, GeneratedTestList({{1, 1}, {1, 3}, {2, 5}, {2, 1}}));
}

TEST(Drawing, ShuffleSwapsEveryPositionWithAnyPositionOfTheList) {
    ScriptedRandom random;
    random.script = {3, 3, 0, 1};
    std::vector<int> list{10, 11, 12, 13};
    // Each position is swapped with below(4), the full size and not a shrinking tail, as the
    // recorded sizes show.
    shuffleCandidates(list, random);
    // [13,11,12,10] -> [13,10,12,11] -> [12,10,13,11] -> [12,11,13,10]
    EXPECT_EQ(list, std::vector<int>({12, 11, 13, 10}));
    EXPECT_EQ(random.sizes, QList<int>({4, 4, 4, 4}));
}

TEST_P(DrawingOnBank, CandidatesAreEveryNumberOfTheRangeInShuffledOrder) {
    Draw d(GetParam());
    // Numbers 3, 4, 6, 7 and 8 were deleted.
    d.add("XuanZeTi", 1, 1, kA);
    d.add("XuanZeTi", 1, 2, kB);
    d.add("XuanZeTi", 1, 5, kC);
    d.add("XuanZeTi", 1, 9, "1.4  Idioms");
    // Reverses the nine numbers: the first four swaps mirror, the rest stay.
    d.random.script = {8, 7, 6, 5, 4, 5, 6, 7, 8};
    GenerationRequest r = ask(100);
    r.rows[0].counts[Easy] = 4;
    r.rows[0].mark = 25;
    ASSERT_TRUE(d.run(r, {kA, kB, kC, "1.4  Idioms"}));
    // The candidates are the numbers 1 to 9, deleted ones included, so one shuffle makes nine
    // draws of size 9. Reversed, they are tried from 9 down, and 8, 7, 6, 4 and 3 are passed over,
    // which leaves 9, 5, 2, 1.
    EXPECT_EQ(d.random.sizes, QList<int>(9, 9));
    EXPECT_EQ(d.test, GeneratedTestList({{1, 9}, {1, 5}, {1, 2}, {1, 1}}));
}

TEST_P(DrawingOnBank, WithoutSectionsEveryTypeIsRedeemedInTableOrderEasyFirst) {
    Draw d(GetParam());
    d.add("XuanZeTi", 1, 1, kA, 14);
    d.add("XuanZeTi", 1, 2, kA, 12);
    d.add("XuanZeTi", 1, 3, kA, 13);
    d.add("XuanZeTi", 1, 4, kA, 12);
    const struct {
        const char* table;
        int typeId;
    } others[] = {{"TianKong", 2},    {"JianDaTi", 3}, {"YuanLiLunShu", 5},
                  {"XiTongSheJi", 4}, {"XiTongCZ", 6}, {"PeiDuiTi", 7}};
    for (const auto& o : others)
        d.add(o.table, o.typeId, 7, kA);
    GenerationRequest r = ask(90);
    r.rows[0].counts = {1, 1, 1};
    r.rows[0].mark = 10;
    for (int row = 1; row < 7; ++row) {
        r.rows[row].counts[Easy] = 1;
        r.rows[row].mark = 10;
    }
    ASSERT_TRUE(d.run(r, {}));
    // Easy takes 2, the first easy one in table order, then medium takes 3 and hard takes 1. Row 3
    // draws type id 5 and row 4 type id 4, so the entries follow row order.
    EXPECT_EQ(d.test,
              GeneratedTestList(
                  {{1, 2}, {1, 3}, {1, 1}, {2, 7}, {3, 7}, {5, 7}, {4, 7}, {6, 7}, {7, 7}}));
    QStringList texts{"Initializing parameters..."};
    for (const char* type :
         {"Multiple-choice", "Fill-in-Blank", "Type 3", "Type 4", "Type 5", "Type 6", "Matching"})
        texts << QString("Drawing %1 questions covering unrepeated chapters...").arg(type)
              << QString("Not enough questions for unrepeated chapters, redeeming %1 questions...")
                     .arg(type);
    // With no sections, every type shows its covering text and then its redeeming text.
    EXPECT_EQ(d.progress.texts, texts);
}

TEST_P(DrawingOnBank, SectionsMatchTheChapterTextExactly) {
    Draw d(GetParam());
    // Begins with kA's text but is not equal to it, and neither is the lower-case chapter below,
    // so neither covers A.
    d.add("XuanZeTi", 1, 1, "1.10  Sounds");
    d.add("XuanZeTi", 1, 2, "1.1  sounds");
    d.add("XuanZeTi", 1, 3, kA);
    d.add("XuanZeTi", 1, 4, QString(), 12); // no chapter at all
    d.add("XuanZeTi", 1, 5, kB, 15);        // no difficulty of the three
    GenerationRequest r = ask(20);
    r.rows[0].counts[Easy] = 2;
    r.rows[0].mark = 10;
    // Number 5 would cover B but is not easy, so B stays uncovered.
    ASSERT_TRUE(d.run(r, {kA, kB}));
    // Only 3 covers its section; the rest is redeemed in table order.
    EXPECT_EQ(d.test, GeneratedTestList({{1, 3}, {1, 1}}));
}

TEST_P(DrawingOnBank, AQuestionIsNeverTakenTwice) {
    Draw d(GetParam());
    d.add("XuanZeTi", 1, 1, kA);
    d.add("XuanZeTi", 1, 2, kA);
    d.add("XuanZeTi", 1, 3, kB);
    GenerationRequest r = ask(30);
    r.rows[0].counts[Easy] = 3;
    r.rows[0].mark = 10;
    // 1 covers A. Number 3 lies in B, which was not asked for, so 2 and 3 are redeemed in table
    // order and 1 is not taken again.
    ASSERT_TRUE(d.run(r, {kA}));
    EXPECT_EQ(d.test, GeneratedTestList({{1, 1}, {1, 2}, {1, 3}}));
}

TEST_P(DrawingOnBank, AShortBankLeavesEmptyPlacesAtTheEndAndSaysSo) {
    Draw d(GetParam());
    for (int i = 0; i < 3; ++i)
        d.add("XuanZeTi", 1, 0, kA);
    d.add("TianKong", 2, 0, kB);
    // Medium, so the hard fill-in-blank place has no candidate.
    d.add("TianKong", 2, 0, kB, 13);
    GenerationRequest r = ask(70);
    r.rows[0].counts[Easy] = 5;
    r.rows[0].mark = 10;
    r.rows[1].counts = {1, 0, 1};
    r.rows[1].mark = 10;
    ASSERT_TRUE(d.run(r, {kA, kB}));
    // Unfilled places are default entries at the end, not at their own positions before {2,1};
    // steps count the seven places asked for, and advances the four filled.
    EXPECT_EQ(d.test, GeneratedTestList({{1, 1}, {1, 2}, {1, 3}, {2, 1}, {}, {}, {}}));
    EXPECT_EQ(d.progress.steps, 7);
    EXPECT_EQ(d.progress.advances, 4);
    ASSERT_EQ(d.messages.count(), 2);
    EXPECT_EQ(d.messages.messages()[0].text, kGenerated);
    EXPECT_EQ(d.messages.last().text,
              "The question bank could not fill 3 of the places asked for, so the paper is "
              "shorter than requested. Missing: 2 easy Multiple-choice, 1 hard Fill-in-Blank.");
    EXPECT_EQ(d.messages.last().icon, MsgIcon::None);
}

TEST_P(DrawingOnBank, AnEmptyTableEndsTheGenerationWithAMessageNamingTheType) {
    Draw d(GetParam());
    d.add("XuanZeTi", 1, 0, kA);
    GenerationRequest r = ask(100);
    r.rows[0].counts[Easy] = 1;
    r.rows[0].mark = 50;
    r.rows[3].counts[Hard] = 1; // Type 4, which has no question
    r.rows[3].mark = 50;
    // Unlike a short bank, a type whose table is empty fails the whole generation, though the
    // multiple-choice place could be filled.
    EXPECT_FALSE(d.run(r, {kA}));
    EXPECT_TRUE(d.test.isEmpty());
    ASSERT_EQ(d.messages.count(), 1);
    EXPECT_TRUE(d.messages.last().text.startsWith("The question bank holds no Type 4 questions"));
    EXPECT_EQ(d.messages.last().icon, MsgIcon::Error);
    EXPECT_EQ(d.progress.events, QStringList({"start", "abort"}));
}

TEST_P(DrawingOnBank, StatisticsCountEachTypeAndDifficulty) {
    Draw d(GetParam());
    d.add("XuanZeTi", 1, 0, kA, 12);
    d.add("XuanZeTi", 1, 0, kA, 12);
    d.add("XuanZeTi", 1, 0, kA, 14);
    d.add("XuanZeTi", 1, 0, kA, 15);
    d.add("YuanLiLunShu", 5, 0, kA, 13);
    // Indexed by request row, then easy, medium, hard; difficulty 15 falls in none, so type 1
    // gives {2,0,1}.
    const BankStatistics counts = countQuestions(d.bank.connection());
    EXPECT_EQ(counts[0], (std::array<int, 3>{2, 0, 1}));
    EXPECT_EQ(counts[3], (std::array<int, 3>{0, 1, 0}));
    EXPECT_EQ(counts[4], (std::array<int, 3>{0, 0, 0}));
}

TEST(Drawing, TwoGenerationsInTheSameSecondDrawIndependently) {
    ClockRandom first, second;
    first.reseed();
    second.reseed();
    QList<int> a, b;
    for (int i = 0; i < 8; ++i) {
        a << first.below(1000000000);
        b << second.below(1000000000);
    }
    // Both reseeds come back to back, so their sequences differ only if the seed differs between
    // them.
    EXPECT_NE(a, b);
}
