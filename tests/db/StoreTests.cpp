// The store of each kind of bank: a question of every kind and a paper with
// its versions go in and come back as they were, in the same order on a
// server as in a file, and a row another user changed is not overwritten.
#include "db/Schema.h"
#include "db/Store.h"
#include "tests/support/TestBank.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tolvane;
using db::Question;

namespace {

// A question of each kind with every field filled in its own way.
QList<Question> questionsOfEveryKind() {
    QList<Question> all;
    Question choice = Question::ofType(1);
    choice.text = "Which are prime?";
    choice.as<db::MultipleChoice>()->choices = {"2", "4", "5", "9", "11"};
    choice.as<db::MultipleChoice>()->correctLetters = "ACE";
    all << choice;
    Question blanks = Question::ofType(2);
    blanks.text = "___ and ___";
    *blanks.as<db::FillInBlank>() = {7, {"a", "b", "", "d", "e", "f", "g"}};
    all << blanks;
    for (const int typeId : {3, 5}) {
        Question written = Question::ofType(typeId);
        written.text = "Explain \\( x + 1 \\)";
        written.as<db::WrittenAnswer>()->answer = "Because.";
        all << written;
    }
    Question documented = Question::ofType(4);
    documented.text = "Design it";
    *documented.as<db::DocumentedAnswer>() = {"See the document", "answer.doc", "question.doc"};
    all << documented;
    Question parts = Question::ofType(6);
    parts.text = "Operate";
    *parts.as<db::SubQuestions>() = {
        3, {{"one", "one.doc"}, {"two", ""}, {"", "three.doc"}}, "q.doc"};
    all << parts;
    for (int i = 0; i < all.size(); ++i) {
        all[i].chapter = "1.1  Nouns and Pronouns";
        all[i].difficulty = 12 + i % 3;
    }
    return all;
}

} // namespace

class StoreOnBothKinds : public test::OnBothKinds {};
TOLVANE_ON_BOTH_KINDS(StoreOnBothKinds);

TEST_P(StoreOnBothKinds, AQuestionOfEveryKindComesBackAsItWasWritten) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    EXPECT_EQ(store->isServer(), bank.isServer());
    for (Question q : questionsOfEveryKind()) {
        q.number = store->addQuestion(q);
        ASSERT_GT(q.number, 0) << q.typeId;
        const std::optional<Question> read = store->question(q.typeId, q.number);
        ASSERT_TRUE(read) << q.typeId;
        EXPECT_EQ(*read, q) << q.typeId;
        EXPECT_EQ(store->questions(q.typeId, {q.number, 999999}).keys(), QList<qint64>{q.number});
    }
    EXPECT_FALSE(store->question(1, 999999));
    // The documents a question quotes, question documents first.
    EXPECT_EQ(questionsOfEveryKind().last().quotedDocuments(),
              (QStringList{"q.doc", "one.doc", "three.doc"}));
}

TEST_P(StoreOnBothKinds, AnUpdateOrDeletionOfAQuestionChangedMeanwhileIsRefused) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    Question q = questionsOfEveryKind().first();
    q.number = store->addQuestion(q);

    Question mine = q;
    mine.as<db::MultipleChoice>()->correctLetters = "A";
    store->updateQuestion(mine, q);
    EXPECT_EQ(*store->question(1, q.number), mine);

    // Another lecturer's change since `mine` was read: neither an update
    // nor a deletion from the old reading goes through.
    bank.exec(QStringLiteral("UPDATE XuanZeTi SET TM='Theirs' WHERE BH=%1").arg(q.number));
    Question again = mine;
    again.text = "Mine again";
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { store->updateQuestion(again, mine); }, [&] { store->deleteQuestion(mine); }}) {
        try {
            action();
            ADD_FAILURE() << "a stale row was written";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.reason(), db::DbError::Reason::StaleRow);
        }
    }
    EXPECT_EQ(store->question(1, q.number)->text, "Theirs");
    const Question theirs = *store->question(1, q.number);
    store->deleteQuestion(theirs);
    EXPECT_FALSE(store->question(1, q.number));
}

TEST_P(StoreOnBothKinds, QuestionsOfADifficultyAndTheirCountsAndRange) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    EXPECT_FALSE(store->numberRange(3));
    QList<qint64> hard;
    // Stored out of any alphabetical order, so that an order by text or none
    // would show.
    for (const char* text : {"m", "c", "x", "a", "q"}) {
        Question q = Question::ofType(3);
        q.text = text;
        q.difficulty = 14;
        hard << store->addQuestion(q);
    }
    Question easy = Question::ofType(3);
    easy.text = "easy";
    store->addQuestion(easy);
    EXPECT_EQ(store->countOfDifficulty(3, 14), 5);
    EXPECT_EQ(store->countOfDifficulty(3, 13), 0);
    QList<qint64> read;
    for (const Question& q : store->questionsOfDifficulty(3, 14))
        read << q.number;
    EXPECT_EQ(read, hard) << "in stored order";
    const auto range = store->numberRange(3);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, hard.first());
    EXPECT_EQ(range->second, hard.last() + 1);
}

TEST_P(StoreOnBothKinds, APaperWithItsVersionsIsSavedReadAndDeletedWhole) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    db::Paper paper;
    paper.identifier = "2026-12-01 10:00:00";
    paper.creator = "lecturer";
    paper.difficulty = "Medium";
    // Stored out of section order: each section keeps its stored order, the
    // matching questions' last.
    paper.questions = {{7, 3, 6}, {3, 9, 10}, {1, 4, 2}, {3, 2, 10}, {1, 1, 2}, {6, 5, 20}};
    const Outcome<QStringList> saved = store->savePapers({paper});
    ASSERT_TRUE(saved) << saved.message().toStdString();
    EXPECT_EQ(saved.value(), QStringList{paper.identifier});
    // Without a time, a taken identifier is refused and nothing is written.
    EXPECT_FALSE(store->savePapers({paper}));

    db::PaperVersion b;
    b.index = 1;
    b.shuffledChoices = true;
    b.questions = {{1, 1, 2, 2, {1, 0, 3, 2}}, {1, 4, 2, 1, {}}, {7, 3, 6, 1, {2, 0, 3, 1}}};
    store->keepVersions(paper.identifier, {b});

    const std::optional<db::Paper> read = store->paper(paper.identifier);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->creator, "lecturer");
    EXPECT_EQ(read->questions, paper.questions);
    EXPECT_EQ(read->totalMark(), 50);
    ASSERT_EQ(read->versions.size(), 1);
    EXPECT_EQ(read->versions[0].letter(), QChar('B'));
    EXPECT_EQ(read->versions[0].questions[0].choiceOrder, (QList<int>{1, 0, 3, 2}));
    EXPECT_EQ(read->versions[0].questions[0].savedNumber, 2);
    // A matching question's order of answers is kept as a choice order is.
    EXPECT_EQ(read->versions[0].questions[2].choiceOrder, (QList<int>{2, 0, 3, 1}));

    QList<int> sections;
    for (const db::VersionQuestion& q : store->paperInSections(paper.identifier))
        sections << int(q.number);
    EXPECT_EQ(sections, (QList<int>{4, 1, 9, 2, 5, 3}));
    EXPECT_EQ(store->papers().size(), 1);

    ASSERT_TRUE(store->deletePaper(paper.identifier));
    EXPECT_FALSE(store->paper(paper.identifier));
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM SJT"), 0);
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM SJBB"), 0);
}

TEST_P(StoreOnBothKinds, AnImportsQuestionsKeepTheirOwnNumbersAndTheBankNumbersTheRestAfterThem) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    EXPECT_EQ(store->highestNumberGiven(3), 0);
    EXPECT_TRUE(store->questionTexts(3).isEmpty());

    // Two with their own numbers, above any the bank gave, then two the bank
    // numbers: each of a table's rows is written in the one transaction.
    QList<Question> imported;
    for (const qint64 number : {40, 70, 0, 0}) {
        Question q = Question::ofType(3);
        q.number = number;
        q.text = QStringLiteral("Question %1").arg(imported.size());
        q.as<db::WrittenAnswer>()->answer = "Because.";
        imported << q;
    }
    imported << questionsOfEveryKind();
    int told = 0;
    {
        db::Transaction transaction(bank.connection());
        store->addQuestions(imported, [&] { ++told; });
        transaction.commit();
    }
    EXPECT_EQ(told, imported.size());
    QList<qint64> numbers;
    for (const Question& q : store->questionsOfType(3))
        numbers << q.number;
    EXPECT_EQ(numbers, (QList<qint64>{40, 70, 71, 72, 73}));
    EXPECT_EQ(*store->question(3, 70), imported[1]);
    for (const Question& q : questionsOfEveryKind()) {
        const QList<Question> stored = store->questionsOfType(q.typeId);
        ASSERT_FALSE(stored.isEmpty()) << q.typeId;
        Question expected = q;
        expected.number = stored.last().number;
        EXPECT_EQ(stored.last(), expected) << q.typeId;
    }
    EXPECT_EQ(store->questionTexts(3), (QSet<QString>{"Question 0", "Question 1", "Question 2",
                                                      "Question 3", "Explain \\( x + 1 \\)"}));

    // A number once given is never given again, nor taken by an import:
    // the highest stays when its question is deleted.
    store->deleteQuestion(*store->question(3, 73));
    EXPECT_EQ(store->highestNumberGiven(3), 73);
    Question later = Question::ofType(3);
    later.text = "Later";
    EXPECT_EQ(store->addQuestion(later), 74);
}

TEST_P(StoreOnBothKinds, ChaptersAddedComeBackInTheOrderTheyWereAdded) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    const QList<db::ChapterRow> before = store->chapters();
    const QList<db::ChapterRow> added = {{"9", "Ninth"}, {"9.2", "Second"}, {"9.1", "First"}};
    store->addChapters(added);
    const QList<db::ChapterRow> after = store->chapters();
    ASSERT_EQ(after.size(), before.size() + added.size());
    for (int i = 0; i < added.size(); ++i) {
        EXPECT_EQ(after[before.size() + i].code, added[i].code);
        EXPECT_EQ(after[before.size() + i].name, added[i].name);
    }
}

TEST_P(StoreOnBothKinds, ARowWithEmptyColumnsLeftNullIsUpdatedAndDeletedAsRead) {
    // As the demo course and earlier copies write them: the choices and
    // blanks a question does not use are null, not empty text.
    test::TestBank bank(GetParam());
    bank.exec("INSERT INTO XuanZeTi (BH, TypeID, TM, A, B, DA, CZ, NY) VALUES "
              "(1, 1, 'Which?', 'x', 'y', 'A', NULL, 12)");
    bank.exec("INSERT INTO TianKong (BH, TypeID, TM, K1, YTS, NY, CZ) VALUES "
              "(1, 2, 'One ___', 'a', 1, 13, '')");
    const auto store = db::Store::of(bank.connection());
    for (const int typeId : {1, 2}) {
        const Question asRead = *store->question(typeId, 1);
        Question changed = asRead;
        changed.text += " Changed";
        store->updateQuestion(changed, asRead);
        EXPECT_EQ(store->question(typeId, 1)->text, changed.text) << typeId;
    }
    store->deleteQuestion(*store->question(1, 1));
    EXPECT_FALSE(store->question(1, 1));
}

// What the drawing reads of a question: its difficulty and chapter, a
// chapter without a value being none, and the numbers of a difficulty in
// stored order.
TEST_P(StoreOnBothKinds, TheDrawingsLeanReadsAgreeWithTheQuestions) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    QList<qint64> medium;
    for (const char* text : {"z", "b", "k"}) {
        Question q = Question::ofType(2);
        q.text = text;
        q.chapter = QStringLiteral("1.1  %1").arg(text);
        q.difficulty = 13;
        medium << store->addQuestion(q);
    }
    bank.exec(QStringLiteral("UPDATE TianKong SET CZ=NULL WHERE BH=%1").arg(medium[1]));
    EXPECT_EQ(store->numbersOfDifficulty(2, 13), medium);
    EXPECT_TRUE(store->numbersOfDifficulty(2, 12).isEmpty());

    const auto first = store->filingOf(2, medium[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->difficulty, 13);
    EXPECT_EQ(first->chapter, std::optional<QString>("1.1  z"));
    const auto unfiled = store->filingOf(2, medium[1]);
    ASSERT_TRUE(unfiled);
    EXPECT_FALSE(unfiled->chapter) << "a null chapter matches no section";
    EXPECT_FALSE(store->filingOf(2, 999999));
    // Another type after the first keeps the lookups apart.
    EXPECT_FALSE(store->filingOf(1, medium[0]));

    const auto filings = store->filingsOf(2, {medium[2], 999999, medium[0]});
    EXPECT_EQ(filings.size(), 2);
    EXPECT_EQ(filings.value(medium[2]).chapter, std::optional<QString>("1.1  k"));
}

// What the saved papers tell of their questions: the last papers' questions
// oldest first, and the papers that hold one question, the newest first.
TEST_P(StoreOnBothKinds, TheLastPapersAndThePapersHoldingAQuestion) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    // Identifiers against their saving order, so that an order by text
    // would show.
    const QList<db::Paper> papers{{"Z", "admin", "Easy", {{1, 5, 2}, {3, 1, 4}}},
                                  {"A", "admin", "Easy", {{3, 1, 4}, {1, 2, 2}}},
                                  {"M", "admin", "Easy", {{1, 9, 1}}}};
    for (const db::Paper& p : papers)
        ASSERT_TRUE(store->savePapers({p}));
    EXPECT_EQ(store->paperQuestions("A"), papers[1].questions);
    EXPECT_TRUE(store->paperQuestions("none").isEmpty());

    const QList<QList<db::PaperQuestion>> lastTwo = store->questionsOfLastPapers(2);
    EXPECT_EQ(lastTwo, (QList<QList<db::PaperQuestion>>{papers[1].questions, papers[2].questions}));
    EXPECT_EQ(store->questionsOfLastPapers(10).size(), 3);
    EXPECT_TRUE(store->questionsOfLastPapers(0).isEmpty());

    EXPECT_EQ(store->papersHolding(3, 1), QStringList({"A", "Z"}));
    EXPECT_EQ(store->papersHolding(1, 1), QStringList());
}

// A stored row may leave a field without a value, which a question read
// from it tells from an empty one; a question made in the program holds a
// value in every field.
TEST_P(StoreOnBothKinds, AReadQuestionKnowsWhichFieldsHoldNoValue) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    Question q = Question::ofType(2);
    q.text = "___ ___ ___";
    *q.as<db::FillInBlank>() = {3, {"one", "", "three"}};
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(db::holdsValue(q, db::QuestionField::Blank, k));
    q.number = store->addQuestion(q);
    bank.exec(QStringLiteral("UPDATE TianKong SET K2=NULL, TM=NULL WHERE BH=%1").arg(q.number));
    const std::optional<Question> read = store->question(2, q.number);
    ASSERT_TRUE(read);
    EXPECT_TRUE(db::holdsValue(*read, db::QuestionField::Blank, 1));
    EXPECT_FALSE(db::holdsValue(*read, db::QuestionField::Blank, 2));
    EXPECT_TRUE(db::holdsValue(*read, db::QuestionField::BlankCount));
    EXPECT_FALSE(db::holdsValue(*read, db::QuestionField::Text));
    EXPECT_EQ(db::storedFieldName(db::QuestionField::Text), "TM");
}

TEST_P(StoreOnBothKinds, AStoredTextIsFoundOnlyWhenEqualCharacterForCharacter) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    bank.exec(QString("INSERT INTO JianDaTi (TM) VALUES ('First'), (NULL), ('Two' || %1(10) || "
                      "'lines')")
                  .arg(bank.isServer() ? "chr" : "char"));
    const struct {
        const char* text;
        bool found;
    } cases[] = {
        {"First", true},   {"Two\nlines", true}, {"", true}, // a null reads as empty text
        {"first", false},  {"First ", false},    {"Two\r\nlines", false},
        {" First", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store->holdsQuestionText(3, c.text), c.found) << c.text;
    EXPECT_FALSE(store->holdsQuestionText(5, "First")) << "only the type's own table";
}

TEST_P(StoreOnBothKinds, AnEnteredQuestionIsCountedAndReadsBackAsEntered) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    QList<qint64> counts;
    for (Question q : questionsOfEveryKind()) {
        SCOPED_TRACE(q.typeId);
        q.text += " (entered)";
        store->enterQuestion(q);
        EXPECT_EQ(store->questionCount(q.typeId), 1);
        const QList<Question> stored = store->questionsOfType(q.typeId);
        ASSERT_EQ(stored.size(), 1);
        q.number = stored.first().number;
        EXPECT_EQ(stored.first(), q);
    }
    // Choices a question does not use hold no value; its blanks beyond the
    // count hold empty text.
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM XuanZeTi WHERE E='11' AND F IS NULL AND J IS NULL"),
              1);
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM TianKong WHERE K8='' AND K10=''"), 1);
}

// A row written with no value in some columns (by question entry, the
// exchange or an older copy) is still the row as read: it can be changed and
// deleted, and a choice the change leaves unused holds no value.
TEST_P(StoreOnBothKinds, ARowWithColumnsWithoutValueIsUpdatedAndDeleted) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    bank.exec("INSERT INTO XuanZeTi (TypeID,TM,A,B,C,DA,CZ,NY,E) VALUES "
              "(1,'Pick one.','a','b','c','B',NULL,NULL,'e')");
    bank.exec("INSERT INTO XiTongCZ (TypeID,TM,NY,CZ,W1DA) VALUES (6,'Operate.',12,'1  A','x')");
    const Question read = store->questionsOfType(1).first();
    Question changed = read;
    changed.as<db::MultipleChoice>()->choices = {"a", "b", "c"};
    changed.chapter = "1  A";
    store->updateQuestion(changed, read);
    EXPECT_EQ(*store->question(1, read.number), changed);
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM XuanZeTi WHERE E IS NULL AND D=''"), 1);

    const Question parts = store->questionsOfType(6).first();
    store->deleteQuestion(parts);
    EXPECT_EQ(store->questionCount(6), 0);
}

namespace {

// A marked copy as one line, to compare what was stored with what is read.
QString copyText(const db::CopyResult& c) {
    QStringList questions;
    for (const db::QuestionResult& q : c.questions)
        questions << QStringLiteral("%1:%2/%3:%4:%5:%6:%7")
                         .arg(q.question)
                         .arg(q.typeId)
                         .arg(q.number)
                         .arg(q.marked, q.correct)
                         .arg(q.mark)
                         .arg(int(q.state));
    return QStringLiteral("%1.%2 v%3 %4 %5 s%6 [%7]")
        .arg(c.sheetSet)
        .arg(c.copy)
        .arg(c.version)
        .arg(c.student, c.name)
        .arg(int(c.state))
        .arg(questions.join(' '));
}

QStringList copyTexts(const QList<db::CopyResult>& copies) {
    QStringList texts;
    for (const db::CopyResult& c : copies)
        texts << copyText(c);
    return texts;
}

db::CopyResult markedCopy(qint64 set, int copy, double writtenMark) {
    db::CopyResult c;
    c.sheetSet = set;
    c.copy = copy;
    c.version = copy % 2;
    c.student = QStringLiteral("S%1").arg(copy);
    c.name = QStringLiteral("Student Ä%1").arg(copy);
    c.questions = {{1, 1, 4, "AC", "AC", 2, db::ResultState::Reviewed},
                   {2, 1, 1, "", "B", 0, db::ResultState::Uncertain},
                   {3, 3, 9, "", "", writtenMark, db::ResultState::Read}};
    c.state = db::ResultState::Uncertain;
    return c;
}

} // namespace

TEST_P(StoreOnBothKinds, MarkedCopiesAreKeptUnlessReplacedAndGoWithTheirPaper) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    db::Paper paper;
    paper.identifier = "2026-12-02 09:00:00";
    paper.questions = {{1, 4, 2}, {1, 1, 2}, {3, 9, 10}};
    ASSERT_TRUE(store->savePapers({paper}));
    db::Paper other = paper;
    other.identifier = "2026-12-02 09:30:00";
    ASSERT_TRUE(store->savePapers({other}));

    // Stored out of order, read back by set and copy, each copy's questions
    // by their place; halves of a mark kept.
    const QList<db::CopyResult> first = {markedCopy(2, 1, 7.5), markedCopy(1, 2, 3),
                                         markedCopy(1, 1, 0.5)};
    QList<db::CopyResult> given = first;
    std::reverse(given[0].questions.begin(), given[0].questions.end());
    const Outcome<QList<int>> saved = store->saveCopyResults(paper.identifier, given, false);
    ASSERT_TRUE(saved) << saved.message().toStdString();
    EXPECT_TRUE(saved->isEmpty());
    EXPECT_EQ(copyTexts(store->copyResults(paper.identifier)),
              copyTexts({first[2], first[1], first[0]}));
    ASSERT_TRUE(store->saveCopyResults(other.identifier, {markedCopy(1, 1, 9)}, false));

    // A copy read again is kept as stored unless replace; a new one is added.
    const QList<db::CopyResult> again = {markedCopy(1, 2, 10), markedCopy(1, 3, 1)};
    const Outcome<QList<int>> kept = store->saveCopyResults(paper.identifier, again, false);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.value(), QList<int>{2});
    EXPECT_EQ(copyTexts(store->copyResults(paper.identifier)),
              copyTexts({first[2], first[1], again[1], first[0]}));
    ASSERT_TRUE(store->saveCopyResults(paper.identifier, {again[0]}, true));
    EXPECT_EQ(copyTexts(store->copyResults(paper.identifier)),
              copyTexts({first[2], again[0], again[1], first[0]}));

    // A refused row takes the whole batch back.
    bank.refuseRows("SJJGT", "NEW.FH = 5");
    const Outcome<QList<int>> refused =
        store->saveCopyResults(paper.identifier, {markedCopy(1, 4, 1), markedCopy(1, 5, 1)}, true);
    EXPECT_FALSE(refused);
    bank.allowRows("SJJGT");
    EXPECT_EQ(store->copyResults(paper.identifier).size(), 4);

    ASSERT_TRUE(store->deletePaper(paper.identifier));
    EXPECT_TRUE(store->copyResults(paper.identifier).isEmpty());
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM SJJGT"), 3);
    // The sums kept per question go too: the other paper's three stay.
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM SJTJ"), 3);
    EXPECT_EQ(copyTexts(store->copyResults(other.identifier)), copyTexts({markedCopy(1, 1, 9)}));
}

TEST_P(StoreOnBothKinds, ABankMadeBeforeResultsHasNoneAndGetsTheirTablesWhenOneIsStored) {
    test::TestBank bank(GetParam());
    bank.exec("DROP TABLE SJJG");
    bank.exec("DROP TABLE SJJGT");
    bank.exec("DROP TABLE SJTJ");
    const auto store = db::Store::of(bank.connection());
    EXPECT_TRUE(store->copyResults("P1").isEmpty());
    ASSERT_TRUE(store->saveCopyResults("P1", {markedCopy(0, 1, 2)}, false));
    EXPECT_EQ(copyTexts(store->copyResults("P1")), copyTexts({markedCopy(0, 1, 2)}));
    // The paper's deletion takes them whether or not the paper was saved.
    EXPECT_TRUE(store->deletePaper("P1"));
    EXPECT_TRUE(store->copyResults("P1").isEmpty());
}

// ---- A question's variables and numbered blanks

namespace {

// A fill-in-blank with numbers of its own: a range, a log-uniform range and
// a list, and two blanks answered by numbers.
Question calculatedBlank() {
    Question q = Question::ofType(2);
    q.text = "A body of {m} kg falls {h} m. Its energy is ___ J, at g = {g}: ___";
    db::FillInBlank& blank = *q.as<db::FillInBlank>();
    blank.blankCount = 2;
    blank.blanks = {"{=m*g*h#3s}", "{=sqrt(2*g*h)}"};
    blank.numbers.insert(1, {0.05, db::BlankNumber::Tolerance::Relative, "J"});
    blank.numbers.insert(2, {0.1, db::BlankNumber::Tolerance::Geometric, "m/s"});
    q.variables = {{"m", 0.1, 2.5, 1, db::Variable::Spread::Uniform, {}},
                   {"h", 1e-3, 1e4, 3, db::Variable::Spread::LogUniform, {}},
                   {"g", 0, 0, 0, db::Variable::Spread::Uniform, {9.81, 9.80665, 1.0 / 3}}};
    return q;
}

} // namespace

TEST_P(StoreOnBothKinds, AQuestionsVariablesAndNumberedBlanksGoInAndComeBackWithIt) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    Question q = calculatedBlank();
    Question choice = Question::ofType(1);
    choice.text = "{a} + {b} = ?";
    *choice.as<db::MultipleChoice>() = {{"{=a+b}", "{=a-b}", "{=a*b}"}, "A"};
    choice.variables = {{"b", 1, 9, 0, db::Variable::Spread::Uniform, {}},
                        {"a", 10, 20, 2, db::Variable::Spread::Uniform, {}}};

    // Every way a question is written: added, entered, imported with and
    // without a number of its own.
    q.number = store->addQuestion(q);
    store->enterQuestion(choice);
    choice.number = store->numberRange(1)->second;
    Question imported = q;
    imported.number = 0;
    Question importedNumbered = q;
    importedNumbered.number = q.number + 100;
    store->addQuestions({imported, importedNumbered});
    for (const Question& t : store->questionsOfType(2))
        if (t.number != q.number && t.number != importedNumbered.number)
            imported.number = t.number;

    // Every way a question is read gives them back, in their order, with
    // the exact doubles.
    EXPECT_EQ(*store->question(2, q.number), q);
    EXPECT_EQ(*store->question(1, choice.number), choice);
    EXPECT_EQ(store->questions(2, {q.number, importedNumbered.number}).value(q.number), q);
    EXPECT_EQ(store->questions(2, {importedNumbered.number}).value(importedNumbered.number),
              importedNumbered);
    ASSERT_GT(imported.number, 0);
    EXPECT_EQ(*store->question(2, imported.number), imported);
    EXPECT_EQ(store->questionsOfDifficulty(2, 12).size(), 3);
    for (const Question& read : store->questionsOfDifficulty(2, 12))
        EXPECT_EQ(read.variables, q.variables);

    // An update replaces them; a question without any keeps none.
    Question changed = q;
    changed.variables.removeFirst();
    changed.as<db::FillInBlank>()->numbers.remove(1);
    store->updateQuestion(changed, q);
    EXPECT_EQ(*store->question(2, q.number), changed);
    Question plain = changed;
    plain.variables.clear();
    plain.as<db::FillInBlank>()->numbers.clear();
    store->updateQuestion(plain, changed);
    EXPECT_EQ(*store->question(2, q.number), plain);

    // A deletion takes them with the question.
    const qint64 before = bank.count("SELECT COUNT(*) FROM BL");
    store->deleteQuestion(*store->question(2, imported.number));
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM BL"), before - 3);
    EXPECT_EQ(
        bank.count(QStringLiteral("SELECT COUNT(*) FROM TKSZ WHERE BH=%1").arg(imported.number)),
        0);
}

TEST_P(StoreOnBothKinds, VariablesChangedByAnotherUserMeanwhileAreNotOverwritten) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    Question q = calculatedBlank();
    q.number = store->addQuestion(q);
    // Only a variable changed: the question's row is as it was read.
    bank.exec("UPDATE BL SET ZD='99' WHERE MC='m'");
    Question mine = q;
    mine.text = "Mine";
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { store->updateQuestion(mine, q); }, [&] { store->deleteQuestion(q); }}) {
        try {
            action();
            ADD_FAILURE() << "a stale question was written";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.reason(), db::DbError::Reason::StaleRow);
        }
    }
    const Question theirs = *store->question(2, q.number);
    EXPECT_EQ(theirs.text, q.text);
    EXPECT_EQ(theirs.variables.first().maximum, 99);
}

TEST(StoreOfAnOlderBank, GetsTheTablesOfVariablesWhenOpenedAndReadsWithoutThemMeanwhile) {
    test::TestBank bank;
    bank.exec("DROP TABLE BL");
    bank.exec("DROP TABLE TKSZ");
    Question q = calculatedBlank();
    {
        // A bank that could not be upgraded reads its questions as they are
        // and refuses to write numbers it cannot keep, writing nothing.
        const auto store = db::Store::of(bank.connection());
        Question plain = Question::ofType(3);
        plain.text = "Plain";
        plain.number = store->addQuestion(plain);
        EXPECT_EQ(*store->question(3, plain.number), plain);
        EXPECT_THROW(store->addQuestion(q), db::DbError);
        EXPECT_EQ(bank.count("SELECT COUNT(*) FROM TianKong"), 0);
    }
    db::ensureAddedTables(bank.connection());
    const auto store = db::Store::of(bank.connection());
    q.number = store->addQuestion(q);
    EXPECT_EQ(*store->question(2, q.number), q);
}

namespace {

Question matchingQuestion() {
    Question q = Question::ofType(7);
    q.text = "Match each country with its capital";
    *q.as<db::Matching>() = {{{"France", "Paris"}, {"Italy", "Rome"}, {"Spain", "Madrid"}},
                             {"Berlin", "Vienna"}};
    q.chapter = "1.1  Nouns and Pronouns";
    q.difficulty = 13;
    return q;
}

} // namespace

TEST_P(StoreOnBothKinds, AMatchingQuestionIsWrittenReadChangedAndCountedAsTheOthers) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    Question q = matchingQuestion();
    q.number = store->addQuestion(q);
    ASSERT_GT(q.number, 0);
    EXPECT_EQ(*store->question(7, q.number), q);
    EXPECT_EQ(store->question(7, q.number)->printedTexts(),
              (QStringList{q.text, "France", "Italy", "Spain", "Paris", "Rome", "Madrid", "Berlin",
                           "Vienna"}));

    Question changed = q;
    changed.as<db::Matching>()->pairs.removeLast();
    changed.as<db::Matching>()->extraAnswers = {"Madrid"};
    store->updateQuestion(changed, q);
    EXPECT_EQ(*store->question(7, q.number), changed);
    EXPECT_EQ(bank.text(QStringLiteral("SELECT Z1 FROM PeiDuiTi WHERE BH=%1").arg(q.number)),
              "Madrid");

    // Entered as the windows enter questions, it is counted and drawn.
    store->enterQuestion(matchingQuestion());
    EXPECT_EQ(store->questionCount(7), 2);
    EXPECT_EQ(store->countOfDifficulty(7, 13), 2);
    EXPECT_EQ(store->questionsOfDifficulty(7, 13).size(), 2);
    EXPECT_TRUE(store->holdsQuestionText(7, "Match each country with its capital"));
}

TEST_P(StoreOnBothKinds, ABankMadeBeforeMatchingReadsNoneAndGetsItsTableAndTypeWhenUpgraded) {
    test::TestBank bank(GetParam());
    bank.exec("DROP TABLE PeiDuiTi");
    bank.exec("DELETE FROM Type WHERE TypeID=7");
    {
        const auto store = db::Store::of(bank.connection());
        EXPECT_EQ(store->countOfDifficulty(7, 12), 0);
        EXPECT_EQ(store->questionCount(7), 0);
        EXPECT_TRUE(store->questionsOfType(7).isEmpty());
        EXPECT_FALSE(store->numberRange(7));
        EXPECT_FALSE(store->question(7, 1));
    }
    db::ensureAddedTables(bank.connection());
    db::ensureAddedTables(bank.connection()); // a second time changes nothing
    EXPECT_EQ(bank.rows("SELECT TypeName FROM Type WHERE TypeID=7"), QStringList{"Matching"});
    const auto store = db::Store::of(bank.connection());
    Question q = matchingQuestion();
    q.number = store->addQuestion(q);
    EXPECT_EQ(*store->question(7, q.number), q);
    // A row given no number is numbered by the bank, as in the other tables.
    bank.exec("INSERT INTO PeiDuiTi (BH, TypeID, TM) VALUES (NULL, 7, 'numbered')");
    EXPECT_EQ(bank.count("SELECT BH FROM PeiDuiTi WHERE TM='numbered'"), q.number + 1);
}
