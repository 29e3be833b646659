// Each question's results across papers, and the difficulty they propose,
// on both kinds of bank.
#include "db/Store.h"
#include "results/Difficulty.h"
#include "results/ItemAnalysis.h"
#include "tests/support/TestBank.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace tolvane;

namespace {

// Each question gets the number i + 1 and type 1, except the last, which gets typeOfLast. The
// chosen letter is "A" when the mark is above 0, else "B", against the key "A". For example,
// {{a,2},{b,0}} with type 1 gives two type 1 rows choosing A and B.
db::CopyResult marked(int copy, const QList<std::pair<qint64, double>>& marks, int typeOfLast) {
    db::CopyResult c;
    c.sheetSet = 1;
    c.copy = copy;
    for (int i = 0; i < marks.size(); ++i)
        c.questions << db::QuestionResult{i + 1,
                                          i + 1 == marks.size() ? typeOfLast : 1,
                                          marks[i].first,
                                          marks[i].second > 0 ? "A" : "B",
                                          "A",
                                          marks[i].second,
                                          db::ResultState::Read};
    return c;
}

// Two multiple-choice questions a and b and a written one w, all Medium:
//   P1 (a 2, b 2, w 4): copies  a b w = 2 2 4 | 2 0 2 | 0 2 1 | 0 0 0
//   P2 (a 1, b 1):      copies  a b   = 1 1   | 1 0
// a: 6 copies, facility (4 + 2) / (8 + 2) = .6; P2 gives a no spread, so
//    its discrimination is P1's: cov 1.25 / sqrt(1 x 4.6875).
// b: 6 copies, facility 5 / 10 = .5.  w: 4 copies, facility 7 / 16.
struct MarkedBank {
    test::TestBank bank;
    std::unique_ptr<db::Store> store;
    qint64 a = 0, b = 0, w = 0;

    explicit MarkedBank(test::BankKind kind) : bank(kind), store(db::Store::of(bank.connection())) {
        db::Question choice = db::Question::ofType(1);
        choice.difficulty = 13;
        choice.text = "Which?";
        choice.as<db::MultipleChoice>()->choices = {"x", "y", "z"};
        choice.as<db::MultipleChoice>()->correctLetters = "A";
        // a and b are stored from the same content but get separate numbers.
        a = store->addQuestion(choice);
        b = store->addQuestion(choice);
        db::Question written = db::Question::ofType(3);
        written.difficulty = 13;
        written.text = "Explain.";
        w = store->addQuestion(written);
        db::Paper p1;
        p1.identifier = "P1";
        p1.questions = {{1, int(a), 2}, {1, int(b), 2}, {3, int(w), 4}};
        db::Paper p2;
        p2.identifier = "P2";
        p2.questions = {{1, int(a), 1}, {1, int(b), 1}};
        EXPECT_TRUE(store->savePapers({p1}));
        EXPECT_TRUE(store->savePapers({p2}));
        EXPECT_TRUE(store->saveCopyResults(
            "P1",
            {marked(1, {{a, 2}, {b, 2}, {w, 4}}, 3), marked(2, {{a, 2}, {b, 0}, {w, 2}}, 3),
             marked(3, {{a, 0}, {b, 2}, {w, 1}}, 3), marked(4, {{a, 0}, {b, 0}, {w, 0}}, 3)},
            false));
        // a scores 1 on both P2 copies, so P2 gives it no spread.
        EXPECT_TRUE(store->saveCopyResults(
            "P2", {marked(1, {{a, 1}, {b, 1}}, 1), marked(2, {{a, 1}, {b, 0}}, 1)}, false));
    }
};

} // namespace

class DifficultyOnBothKinds : public test::OnBothKinds {};
TOLVANE_ON_BOTH_KINDS(DifficultyOnBothKinds);

TEST_P(DifficultyOnBothKinds, ResultsAcrossPapersProposeDifficultiesAppliedTogether) {
    MarkedBank f(GetParam());
    const auto records = results::questionRecords(*f.store);
    // One record per question across both papers, looked up by (type, number).
    ASSERT_EQ(records.size(), 3);
    const results::QuestionRecord& a = records[{1, f.a}];
    EXPECT_EQ(a.papers, 2);
    EXPECT_EQ(a.copies, 6);
    EXPECT_NEAR(*a.facility, 0.6, 1e-12);
    // Discrimination is reported multiplied by 100.
    EXPECT_NEAR(*a.discrimination, 100 * 1.25 / std::sqrt(4.6875), 1e-9);
    EXPECT_NEAR(*records[qMakePair(1, f.b)].facility, 0.5, 1e-12);
    EXPECT_NEAR(*records[qMakePair(3, f.w)].facility, 7.0 / 16, 1e-12);

    // Easy from .55, Hard below .45; w is judged only from 4 copies.
    const struct {
        int minCopies;
        QList<QPair<qint64, int>> changes;
    } cases[] = {
        {7, {}},
        {5, {{f.a, 12}}},
        {4, {{f.a, 12}, {f.w, 14}}},
    };
    // With 7 copies required, no question qualifies. With 5, a (.6 ≥ .55) becomes 12, b (.5)
    // stays, and w is left out with only 4 copies. With 4, w (7/16 ≈ .44 < .45) becomes 14.
    for (const auto& c : cases) {
        const results::DifficultyRules rules{0.55, 0.45, c.minCopies};
        QList<QPair<qint64, int>> proposed;
        for (const results::DifficultyChange& change :
             results::proposeDifficulties(*f.store, rules)) {
            // Every question starts at 13, so every change is from 13.
            EXPECT_EQ(change.from, 13);
            proposed << QPair<qint64, int>{change.record.number, change.to};
        }
        EXPECT_EQ(proposed, c.changes) << c.minCopies;
    }
    const results::DifficultyRules rules{0.55, 0.45, 4};
    const QList<results::DifficultyChange> changes = results::proposeDifficulties(*f.store, rules);

    // A refused row writes none of them.
    f.bank.exec(f.bank.isServer()
                    ? "CREATE OR REPLACE FUNCTION test_refuse_update() RETURNS trigger LANGUAGE "
                      "plpgsql AS $f$ BEGIN RAISE EXCEPTION 'disk is full'; END $f$"
                    : "SELECT 1");
    f.bank.exec(f.bank.isServer() ? "CREATE TRIGGER refuse_update BEFORE UPDATE ON JianDaTi FOR "
                                    "EACH ROW EXECUTE FUNCTION test_refuse_update()"
                                  : "CREATE TRIGGER refuse_update BEFORE UPDATE ON JianDaTi BEGIN "
                                    "SELECT RAISE(ABORT, 'disk is full'); END");
    EXPECT_FALSE(results::applyDifficulties(*f.store, changes));
    // Only JianDaTi refuses, yet a's change in another table is not written either, so the changes
    // are applied all or nothing.
    EXPECT_EQ(f.store->question(1, f.a)->difficulty, 13);
    f.bank.exec(f.bank.isServer() ? "DROP TRIGGER refuse_update ON JianDaTi"
                                  : "DROP TRIGGER refuse_update");

    ASSERT_TRUE(results::applyDifficulties(*f.store, changes));
    EXPECT_EQ(f.store->question(1, f.a)->difficulty, 12);
    EXPECT_EQ(f.store->question(1, f.b)->difficulty, 13);
    EXPECT_EQ(f.store->question(3, f.w)->difficulty, 14);
    // Once applied, the difficulties match what the rules propose, so nothing more is proposed.
    EXPECT_TRUE(results::proposeDifficulties(*f.store, rules).isEmpty());
}

TEST_P(DifficultyOnBothKinds, APapersStatisticsComeFromItsStoredCopiesInThePapersOrder) {
    MarkedBank f(GetParam());
    const Outcome<results::PaperStatistics> s = results::paperStatistics(*f.store, "P1");
    ASSERT_TRUE(s) << s.message().toStdString();
    EXPECT_EQ(s->copies, 4);
    // 2 + 2 + 4 gives P1's full mark of 8.
    EXPECT_EQ(s->fullMark, 8);
    ASSERT_EQ(s->questions.size(), 3);
    EXPECT_EQ(s->questions[0].item.number, f.a);
    EXPECT_EQ(s->questions[0].item.text, "Which?");
    EXPECT_EQ(s->questions[0].choices.size(), 3);
    EXPECT_NEAR(*s->questions[2].facility, 7.0 / 16, 1e-12);
    // A paper with no stored copies gives a failed Outcome.
    EXPECT_FALSE(results::paperStatistics(*f.store, "P9"));

    // A question deleted from the bank since keeps the key it was marked
    // by; the others keep theirs.
    f.store->deleteQuestion(*f.store->question(1, f.b));
    const Outcome<results::PaperStatistics> later = results::paperStatistics(*f.store, "P1");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->questions[0].item.correct, "A");
    EXPECT_EQ(later->questions[1].item.number, f.b);
    EXPECT_EQ(later->questions[1].item.correct, "A");
    // w is a written question, so it has no key.
    EXPECT_TRUE(later->questions[2].item.correct.isEmpty());
}

TEST(DifficultyRules, ReadFromTheSettingsWithEachBadValueNamed) {
    QTemporaryDir dir;
    const QString path = dir.filePath("set.ini");
    // Rewrites the same file on every call, then reads the rules back from it.
    const auto rulesOf = [&](const char* text) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        file.close();
        return results::difficultyRules(path);
    };
    // A file without a difficulty section gives the defaults .80, .30 and 30.
    const Outcome<results::DifficultyRules> defaults = rulesOf("[other]\nx=1\n");
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->easyFrom, 0.80);
    EXPECT_EQ(defaults->hardBelow, 0.30);
    EXPECT_EQ(defaults->minCopies, 30);
    const Outcome<results::DifficultyRules> set =
        rulesOf("[Difficulty]\neasy = 0.75\nhard=0.25\nmin-copies = 12\n");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->easyFrom, 0.75);
    EXPECT_EQ(set->hardBelow, 0.25);
    EXPECT_EQ(set->minCopies, 12);
    // Refused values: a non-number, a value above 1, easy set below hard, and zero copies. Each
    // message starts with the file name and section.
    for (const char* bad :
         {"[difficulty]\neasy = high\n", "[difficulty]\nhard = 1.5\n",
          "[difficulty]\neasy = 0.2\nhard = 0.4\n", "[difficulty]\nmin-copies = 0\n"}) {
        const Outcome<results::DifficultyRules> refused = rulesOf(bad);
        ASSERT_FALSE(refused) << bad;
        EXPECT_TRUE(refused.message().startsWith("set.ini [difficulty] "))
            << refused.message().toStdString();
    }
}
