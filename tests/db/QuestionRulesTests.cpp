/*
 * Tests two areas: upgrading an older question bank, and the rules that decide whether a question
 * may be stored. A helper rebuilds a test bank with the previous release's tables and rows before
 * the upgrade is run, and a second helper lists a table's columns in stored order so that column
 * lists can be compared exactly. The rule tests are tables of cases fed to answerIndexes,
 * answerLetters, formatAnswerLetters and questionProblem, each case naming the first expected
 * problem message or none. The upgrade test sets the global db::Zenlo_DM to a stack-held data
 * module and clears it again before that module is destroyed.
 */
#include "db/DataModule.h"
#include "db/Query.h"
#include "db/Question.h"
#include "db/QuestionRules.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestBank.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The question tables as the previous release made them: four choices and
// five blanks. Kept here, so that the test goes on making an older bank
// whatever the bank maker makes now.
const char* const kPreviousQuestionTables[] = {
    "CREATE TABLE XuanZeTi (BH INTEGER PRIMARY KEY AUTOINCREMENT, TypeID INTEGER, TM TEXT "
    "COLLATE NOCASE, A TEXT COLLATE NOCASE, B TEXT COLLATE NOCASE, C TEXT COLLATE NOCASE, D TEXT "
    "COLLATE NOCASE, DA TEXT COLLATE NOCASE, CZ TEXT COLLATE NOCASE, NY INTEGER)",
    "CREATE TABLE TianKong (BH INTEGER PRIMARY KEY AUTOINCREMENT, TypeID INTEGER, TM TEXT COLLATE "
    "NOCASE, K1 TEXT COLLATE NOCASE, K2 TEXT COLLATE NOCASE, K3 TEXT COLLATE NOCASE, K4 TEXT "
    "COLLATE NOCASE, K5 TEXT COLLATE NOCASE, YTS INTEGER, NY INTEGER, CZ TEXT COLLATE NOCASE)",
};

// Replaces the test bank with one the previous release's bank maker made:
// its tables, its rows, a four-choice and a five-blank question.
void makePreviousBank(test::TestBank& bank) {
    // Works on the bank file directly, with no upgrade run. The current tables are dropped first,
    // so that the older definitions can be created under the same names.
    db::Connection c;
    c.open(bank.bankPath());
    c.execScript("DROP TABLE XuanZeTi");
    c.execScript("DROP TABLE TianKong");
    // The statements are plain ASCII char arrays, so Latin-1 conversion reads them unchanged.
    for (const char* statement : kPreviousQuestionTables)
        c.execScript(QString::fromLatin1(statement));
    // One row in each table is enough to show that the upgrade keeps existing data; the choice
    // answer is a single letter within the four choices.
    c.execScript("INSERT INTO XuanZeTi (TypeID, TM, A, B, C, D, DA, CZ, NY) VALUES "
                 "(1, 'Old four', 'a', 'b', 'c', 'd', 'C', '1  Basics', 12)");
    c.execScript("INSERT INTO TianKong (TypeID, TM, K1, K2, K3, K4, K5, YTS, NY, CZ) VALUES "
                 "(2, 'Old five', '1', '2', '3', '4', '5', 5, 13, '1  Basics')");
}

// Goes through a Query on the whole table and returns the names in stored order, so comparing the
// lists also checks the column positions.
QStringList columnsOf(db::Connection& c, const QString& table) {
    db::Query q(&c);
    q.openTable(table);
    return q.columnNames();
}

} // namespace

// The test expects building the data module to add the missing columns and indexes, and to leave
// the old rows intact.
TEST(BankUpgrade, AnOlderBankGetsTheColumnsOnOpeningAndKeepsItsQuestions) {
    test::TestBank bank(false);
    makePreviousBank(bank);
    {
        // The scope ends this connection before the data module opens the same file.
        db::Connection c;
        c.open(bank.bankPath());
        // Ten columns are the previous layout: BH, TypeID, TM, A to D, DA, CZ and NY. This
        // confirms that the old bank really lacks the new columns before it is opened.
        ASSERT_EQ(columnsOf(c, "XuanZeTi").size(), 10);
    }

    // No message may be shown on either opening, so the upgrade has to run without asking or
    // warning.
    test::MessageRecorder messages;
    for (int opening = 0; opening < 2; ++opening) {
        // Opening twice: the second finds every column there.
        db::TZenlo_DM dm;
        // Points the global at the stack module; it is reset to nullptr at the end of each pass,
        // before dm is destroyed.
        db::Zenlo_DM = &dm;
        EXPECT_EQ(messages.count(), 0);
        db::Connection& c = dm.TiKu_ADOC;
        // New columns come after the old ones, which keep their places: E to J give up to ten
        // choices, and K6 to K10 give up to ten blanks.
        EXPECT_EQ(columnsOf(c, "XuanZeTi"),
                  (QStringList{"BH", "TypeID", "TM", "A", "B", "C", "D", "DA", "CZ", "NY", "E", "F",
                               "G", "H", "I", "J"}));
        EXPECT_EQ(columnsOf(c, "TianKong"),
                  (QStringList{"BH", "TypeID", "TM", "K1", "K2", "K3", "K4", "K5", "YTS", "NY",
                               "CZ", "K6", "K7", "K8", "K9", "K10"}));
        // The difficulty indexes come with it, the matching questions'
        // with their table.
        EXPECT_EQ(bank.count("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name "
                             "LIKE '%_NY'"),
                  7);
        // Rows come back joined with "|". The empty fields between d and C are the new E and J
        // columns, which the old question leaves blank.
        EXPECT_EQ(bank.rows("SELECT TM, A, B, C, D, E, J, DA FROM XuanZeTi"),
                  QStringList{"Old four|a|b|c|d|||C"});
        // K6 is blank and the old YTS value of 5 is kept.
        EXPECT_EQ(bank.rows("SELECT TM, K5, K6, YTS FROM TianKong"), QStringList{"Old five|5||5"});
        db::Zenlo_DM = nullptr;
    }
    // A question of the new kind can be stored in the upgraded bank, and the
    // bank as made now has the same columns in the same places.
    db::Connection upgraded;
    upgraded.open(bank.bankPath());
    // Inserting a six-choice question with the two-letter answer "AF" succeeds only if E and F
    // exist in the upgraded table.
    upgraded.execScript("INSERT INTO XuanZeTi (TypeID, TM, A, B, C, D, E, F, DA, CZ, NY) VALUES "
                        "(1, 'Six', 'a', 'b', 'c', 'd', 'e', 'f', 'AF', '1  Basics', 12)");
    // A bank made by the current maker must match the upgraded one column for column, in the same
    // order.
    test::TestBank fresh(false);
    db::Connection made;
    made.open(fresh.bankPath());
    for (const char* table : {"XuanZeTi", "TianKong"})
        EXPECT_EQ(columnsOf(made, table), columnsOf(upgraded, table)) << table;
}

// The bank file is made read-only and its DB folder readable and enterable only, so no upgrade can
// write. Opening, upgrading and reading must still work.
TEST(BankUpgrade, AReadOnlyOlderBankStillOpensAndReads) {
    test::TestBank bank(false);
    makePreviousBank(bank);
    QFile::setPermissions(bank.bankPath(), QFile::ReadOwner);
    QFile::setPermissions(bank.dir() + "DB", QFile::ReadOwner | QFile::ExeOwner);
    db::Connection c;
    c.open(bank.bankPath());
    // Called directly on a connection that cannot write; the test expects it to return and leave
    // the data readable.
    db::upgradeBank(c);
    db::Query q(&c);
    q.setSql("SELECT * FROM XuanZeTi");
    q.open();
    // Reads the old row: with E to J absent only four choices appear, and the stored answer prints
    // as "C".
    const db::ChoiceQuestion read = db::readChoiceQuestion(q);
    EXPECT_EQ(read.choices, (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(read.printedAnswer(), "C");
    // Write permission is given back to the folder and the file once the reads are done.
    QFile::setPermissions(bank.dir() + "DB",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(bank.bankPath(), QFile::ReadOwner | QFile::WriteOwner);
}

// Valid letters must round-trip through answerIndexes and answerLetters and print comma-separated.
// Invalid cases: a letter beyond the count, letters out of order, separators or spaces, a repeat,
// lower case, an empty string, and K or Z even when the count is ten.
TEST(AnswerLetters, OneOrSeveralInOrderWithinTheCount) {
    const struct {
        const char* letters;
        int count;
        bool valid;
        const char* printed;
    } cases[] = {
        {"A", 4, true, "A"},
        {"AC", 4, true, "A, C"},
        {"ABCDEFGHIJ", 10, true, "A, B, C, D, E, F, G, H, I, J"},
        {"E", 4, false, ""},
        {"CA", 4, false, ""},
        {"A,C", 4, false, ""},
        {"AA", 4, false, ""},
        {"a", 4, false, ""},
        {"", 4, false, ""},
        {"Z", 10, false, ""},
        {"K", 10, false, ""},
        {"A C", 4, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        const auto indexes = db::answerIndexes(c.letters, c.count);
        EXPECT_EQ(indexes.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(db::answerLetters(*indexes), c.letters);
            EXPECT_EQ(db::formatAnswerLetters(c.letters), c.printed);
        }
    }
    // answerLetters sorts and removes repeats: indexes {3, 0, 3} become 0 and 3, which give "AD".
    EXPECT_EQ(db::answerLetters({3, 0, 3}), "AD") << "sorted, once each";
}

// The one check, by the rules entry applies, on the fields of each type.
TEST(QuestionCheck, TheFirstRuleBrokenIsNamed) {
    using Fields = QMap<QString, QVariant>;
    // Keys each text by choiceLetter(i), so index 0 goes under A, and adds the answer under DA.
    const auto choices = [](const QStringList& texts, const QString& answer) {
        Fields f;
        for (int i = 0; i < texts.size(); ++i)
            f.insert(db::choiceLetter(i), texts[i]);
        f.insert("DA", answer);
        return f;
    };
    const struct {
        const char* what;
        int type;
        Fields fields;
        int choiceCount;
        // A choiceCount of -1 leaves the count to be taken from the texts. As the cases show, a
        // single text still requires a choice B.
        const char* message; // nullptr: may be stored
    } cases[] = {
        {"four, one answer", 1, choices({"a", "b", "c", "d"}, "B"), 4, nullptr},
        {"two", 1, choices({"a", "b"}, "A"), 2, nullptr},
        {"seven, two answers", 1, choices({"a", "b", "c", "d", "e", "f", "g"}, "CG"), 7, nullptr},
        {"a counted choice empty", 1, choices({"a", "b", "", "d"}, "A"), 4,
         "Choice C cannot be blank"},
        {"a filled choice left out", 1, choices({"a", "b", "c", "d", "e"}, "A"), 4,
         "Choice E is filled, but the question has 4 choices (A to D)"},
        {"an answer beyond the count", 1, choices({"a", "b", "c"}, "D"), 3,
         "The answer \"D\" must be one or more of the letters A to C, in alphabetical order with "
         "nothing between them"},
        {"letters out of order", 1, choices({"a", "b", "c"}, "CA"), 3,
         "The answer \"CA\" must be one or more of the letters A to C, in alphabetical order "
         "with nothing between them"},
        {"no answer", 1, choices({"a", "b"}, ""), 2, "Answer cannot be blank"},
        {"count 1", 1, choices({"a"}, "A"), 1, "\"No. of choices\" must be 2 to 10"},
        {"count 11", 1, choices({"a"}, "A"), 11, "\"No. of choices\" must be 2 to 10"},
        {"counted from the texts, a gap", 1, choices({"a", "", "c"}, "A"), -1,
         "Choice B cannot be blank"},
        {"counted from the texts, one only", 1, choices({"a"}, "A"), -1,
         "Choice B cannot be blank"},
        {"ten blanks", 2,
         Fields{{"YTS", 10},
                {"K1", "1"},
                {"K10", "10"},
                {"K2", "2"},
                {"K3", "3"},
                {"K4", "4"},
                {"K5", "5"},
                {"K6", "6"},
                {"K7", "7"},
                {"K8", "8"},
                {"K9", "9"}},
         -1, nullptr},
        {"blank 6 missing", 2,
         Fields{{"YTS", "6"}, {"K1", "1"}, {"K2", "2"}, {"K3", "3"}, {"K4", "4"}, {"K5", "5"}}, -1,
         "Answer missing for Blank"},
        {"eleven blanks", 2, Fields{{"YTS", 11}}, -1,
         "A fill-in-blank question holds at most 10 blanks; \"No. of blank\" is 11"},
        {"six sub-questions", 6, Fields{{"WTS", 6}, {"W1DA", "x"}}, -1,
         "A Type 6 question holds at most 5 sub-questions; \"No. of question\" is 6"},
        // Text is text: tab, newline and a Windows line end, U+FEFF a
        // character; every other control character named where it stands.
        {"tab, line ends and U+FEFF", 1,
         choices({"a\tb", "line\r\nnext\nlast", QString::fromUtf8("zero\uFEFFwidth")}, "A"), 3,
         nullptr},
        {"ESC in a choice", 1, choices({"a", "first\nsec\x1bond"}, "A"), 2,
         "Choice B holds a control character (U+001B) at line 2, column 4; only tab and newline "
         "may stand in a text"},
        {"a lone carriage return in a blank", 2, Fields{{"YTS", 1}, {"K1", "x\ry"}}, -1,
         "Blank 1 holds a control character (U+000D) at line 1, column 2; only tab and newline "
         "may stand in a text"},
        {"NUL in the text before its answer", 5,
         Fields{{"TM", QString("ab") + QChar(0)}, {"DA", QString(QChar(0x85))}}, -1,
         "The question text holds a control character (U+0000) at line 1, column 3; only tab and "
         "newline may stand in a text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh check for each case, so that no setting carries over between cases.
        db::QuestionCheck check;
        check.choiceCount = c.choiceCount;
        const auto problem = db::questionProblem(c.type, c.fields, check);
        if (c.message) {
            ASSERT_TRUE(problem.has_value());
            EXPECT_EQ(*problem, c.message);
        } else {
            EXPECT_FALSE(problem.has_value()) << problem.value_or("").toStdString();
        }
    }
}

TEST(QuestionCheck, QuotedDocumentsMustBeInTheFolderWhenOneIsGiven) {
    test::TestBank bank(false);
    bank.addDoc("there.doc");
    db::Documents documents(bank.dir() + "Doc/");
    db::QuestionCheck check;
    check.documents = &documents;
    // With counted answers not required, these type 4 and type 6 cases are decided by the
    // quoted-file rule.
    check.requireCountedAnswers = false;
    using Fields = QMap<QString, QVariant>;
    // An empty DABG quotes no file, so only there.doc, which exists, has to be found.
    EXPECT_FALSE(db::questionProblem(4, Fields{{"TMBG", "there.doc"}, {"DABG", ""}}, check));
    EXPECT_EQ(db::questionProblem(4, Fields{{"TMBG", "there.doc"}, {"DABG", "gone.doc"}}, check),
              QString("File quoted by answer not exist!"));
    // The message names the sub-question number, here 2 from W2DABG.
    EXPECT_EQ(db::questionProblem(6, Fields{{"WTS", 2}, {"W2DABG", "gone.doc"}}, check),
              QString("File quoted by answer 2 not exist!"));
    EXPECT_EQ(db::questionProblem(6, Fields{{"WTS", 1}, {"TMBG", "../there.doc"}}, check),
              QString("File quoted by question not exist!"))
        << "a name with a folder part is never found";
    // With no document folder given, a missing quoted file is not a problem.
    check.documents = nullptr;
    EXPECT_FALSE(db::questionProblem(6, Fields{{"WTS", 1}, {"TMBG", "gone.doc"}}, check));
}

TEST(QuestionCheck, AMatchingQuestionHasTwoToTenItemsEachAnsweredAndNoExtraAnswerLikeAnother) {
    // Builds a type 7 question with the given item/answer pairs and extra answers through
    // as<db::Matching>().
    const auto matching = [](QList<db::MatchPair> pairs, QStringList extras = {}) {
        db::Question q = db::Question::ofType(7);
        q.text = "Match the capitals";
        *q.as<db::Matching>() = {pairs, extras};
        return q;
    };
    QList<db::MatchPair> ten, eleven;
    // k from 1 to 10 fills ten and k = 11 goes to eleven; joining the lists then gives eleven
    // items.
    for (int k = 1; k <= 11; ++k)
        (k <= 10 ? ten : eleven) << db::MatchPair{QString("item %1").arg(k), QString("a%1").arg(k)};
    eleven = ten + eleven;
    QStringList elevenExtras;
    for (int k = 1; k <= 11; ++k)
        elevenExtras << QString("extra %1").arg(k);
    const struct {
        const char* what;
        db::Question question;
        const char* message; // nullptr: may be stored
    } cases[] = {
        {"two items and an extra answer",
         matching({{"France", "Paris"}, {"Italy", "Rome"}}, {"Madrid"}), nullptr},
        {"ten items and ten extra answers", matching(ten, elevenExtras.mid(0, 10)), nullptr},
        {"one item", matching({{"France", "Paris"}}, {"Madrid"}),
         "A matching question needs at least 2 items, each with its answer"},
        {"eleven items", matching(eleven),
         "A matching question holds at most 10 items; this one has 11"},
        {"eleven extra answers", matching(ten, elevenExtras),
         "A matching question holds at most 10 extra answers; this one has 11"},
        {"an empty item", matching({{"France", "Paris"}, {"", "Rome"}, {"Spain", "Madrid"}}),
         "Item 2 cannot be blank"},
        {"an item without its answer", matching({{"France", "Paris"}, {"Italy", ""}}),
         "The answer of item 2 cannot be blank"},
        {"a gap among the extra answers",
         matching({{"France", "Paris"}, {"Italy", "Rome"}}, {"Madrid", "", "Berlin"}),
         "Extra answer 2 cannot be blank"},
        {"items sharing an answer",
         matching({{"apple", "fruit"}, {"carrot", "vegetable"}, {"pear", " Fruit"}}), nullptr},
        {"every item one answer, and an extra one",
         matching({{"France", "Paris"}, {"Italia", " paris"}}, {"Rome"}), nullptr},
        {"every item one answer, and no other",
         matching({{"France", "Paris"}, {"Italia", " paris"}}),
         "Every item of this matching question matches the same answer and there is no other; a "
         "student would have nothing to choose from"},
        {"an extra answer like an item's",
         matching({{"France", "Paris"}, {"Italy", "Rome"}}, {"Madrid", "ROME"}),
         "The answer of item 2 and extra answer 2 are alike (\"ROME\"); every answer a student "
         "chooses from must differ"},
        {"a control character in an item", matching({{"Fra\x07nce", "Paris"}, {"Italy", "Rome"}}),
         "Item 1 holds a control character (U+0007) at line 1, column 4; only tab and newline may "
         "stand in a text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Uses the overload without a QuestionCheck, so the default check applies.
        const auto problem = db::questionProblem(c.question);
        if (c.message) {
            ASSERT_TRUE(problem.has_value());
            EXPECT_EQ(*problem, c.message);
        } else {
            EXPECT_FALSE(problem.has_value()) << problem.value_or("").toStdString();
        }
    }
}

TEST(QuestionCheck, NoRightChoiceIsStoredOnlyWhenAskedForAndPrintsAsNone) {
    db::Question q = db::Question::ofType(1);
    q.text = "Which of 4, 6 and 8 are prime?";
    *q.as<db::MultipleChoice>() = {{"4", "6", "8"}, db::noChoiceAnswer()};
    EXPECT_TRUE(q.as<db::MultipleChoice>()->noChoiceIsRight());
    const auto refused = db::questionProblem(q);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, "The answer \"-\" says that no choice is right; it is stored only for a "
                        "question asked for as one");
    db::QuestionCheck asked;
    // The same question passes once allowNoChoice is set.
    asked.allowNoChoice = true;
    EXPECT_FALSE(db::questionProblem(q, asked).has_value());
    // Its answer prints as "none", and the stored row is no broken one.
    EXPECT_EQ(db::formatAnswerLetters(db::noChoiceAnswer()), "none");
    // An empty string from storedChoiceProblem means the row as stored has no problem.
    EXPECT_EQ(db::storedChoiceProblem(*q.as<db::MultipleChoice>()), "");
}
