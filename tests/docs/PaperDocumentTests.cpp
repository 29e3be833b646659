// The three paper documents written into the recording word processor, from
// a real bank, and read back paragraph by paragraph.
#include "docs/NotatedDocument.h"
#include "docs/PaperDocuments.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/RecordingWord.h"
#include "tests/support/TestBank.h"
#include "tests/support/TestFiles.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::docs;

namespace {

// Records the calls a renderer makes on its progress gauge. position adds up every advance since
// the last start, and steps holds the last total set, so tests can compare where the gauge ended
// with what was planned.
struct RecordingProgress : Progress {
    QStringList events; // start, "op <text>", "steps <n>", finish, abort
    int position = 0;
    int steps = 0;
    void start() override {
        events << "start";
        position = 0;
    }
    void setOperation(const QString& text) override { events << "op " + text; }
    void setSteps(int n) override {
        steps = n;
        events << QString("steps %1").arg(n);
    }
    void advance(int n) override { position += n; }
    void finish() override { events << "finish"; }
    void abort() override { events << "abort"; }
};

// Only bold and size are set; every other WordFont member keeps its default, so comparisons with
// recorded paragraph fonts depend on those two alone.
WordFont font(bool bold, double size) {
    WordFont f;
    f.bold = bold;
    f.size = size;
    return f;
}

// The course line exactly as the renderer writes it, trailing space included, since paragraphs are
// compared whole.
const QString kCourse = "Course________  Name___________ Score_____ ";

// Each Fixture has its own bank, message recorder, recording word processor and store over the
// bank's connection. answers starts with a stale line, so a test can tell whether a render
// replaced the list or left it alone.
struct Fixture {
    test::TestBank bank;
    test::MessageRecorder messages;
    RecordingWordApplication word;
    RecordingProgress progress;
    std::unique_ptr<db::Store> store = db::Store::of(bank.connection());
    AnswerLines answers{AnswerLine::answer("left from before")};

    // The bank's document folder, where quoted files and pictures are looked up.
    QString docDir() const { return bank.dir() + "Doc/"; }
    // The text the recording document stores where a file from the document folder was inserted.
    QString marker(const QString& name) const {
        return RecordingWordDocument::fileMarker(docDir() + name);
    }

    // Inserts a row: `values` are the columns after BH, in SQL.
    void question(const QString& table, int bh, const QString& columns, const QString& values) {
        bank.exec(QString("INSERT INTO %1 (BH, %2) VALUES (%3, %4)")
                      .arg(table, columns)
                      .arg(bh)
                      .arg(values));
    }
    // The choices carry the question number, so question 7 prints a7 to d7 and two questions never
    // share a choice text. DA is the answer letter, B unless given.
    void choice(int bh, const QString& tm, const QString& da = "B") {
        question(
            "XuanZeTi", bh, "TypeID, TM, A, B, C, D, DA, CZ, NY",
            QString("1, '%1', 'a%2', 'b%2', 'c%2', 'd%2', '%3', '1', 12").arg(tm).arg(bh).arg(da));
    }
    // k holds five SQL literals for K1 to K5. arg(tm, k) fills %1 and %2 before arg(yts) fills %3,
    // so the count of blanks lands in YTS.
    void blanks(int bh, const QString& tm, int yts, const QString& k) {
        question("TianKong", bh, "TypeID, TM, K1, K2, K3, K4, K5, YTS, NY, CZ",
                 QString("2, '%1', %2, %3, 12, '1'").arg(tm, k).arg(yts));
    }
    // arg(typeId) fills %1 first, then arg(tm, da) fills %2 and %3.
    void plain(const QString& table, int typeId, int bh, const QString& tm, const QString& da) {
        question(table, bh, "TypeID, TM, DA, NY, CZ",
                 QString("%1, '%2', '%3', 12, '1'").arg(typeId).arg(tm, da));
    }
    // The SJ header row is inserted only if the paper id is new, so several paperRow calls for one
    // paper add several SJT rows under one paper. fz is that row's mark.
    void paperRow(const QString& id, int typeId, int bh, int fz) {
        bank.exec(QString("INSERT INTO SJ (SJDH, CJLS, ND) SELECT '%1', 'admin', 'Easy' WHERE NOT "
                          "EXISTS (SELECT 1 FROM SJ WHERE SJDH='%1')")
                      .arg(id));
        bank.exec(QString("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('%1', %2, %3, %4)")
                      .arg(id)
                      .arg(typeId)
                      .arg(bh)
                      .arg(fz));
    }

    // listed is the number of questions the caller says the paper holds.
    Rendered renderPaper(const QString& id, int listed) {
        return renderSavedPaper(word, progress, *store, id, listed, docDir(), answers);
    }
};

// Compares the document with the text the renderer must have appended,
// paragraph by paragraph ("\r" ends one).
void expectText(const RecordingWordDocument& doc, const QString& expected) {
    const QStringList want = expected.split('\r');
    const QList<WordParagraph>& got = doc.paragraphs();
    for (int i = 0; i < qMax(want.size(), got.size()); ++i) {
        SCOPED_TRACE(i);
        const QString w = i < want.size() ? want[i] : "<none>";
        const QString g = i < got.size() ? got[i].text : "<none>";
        EXPECT_EQ(g.toStdString(), w.toStdString());
    }
}

// The text of a test paper after its title lines.
QString testHead() {
    // Title, course line, then a paragraph holding one space.
    return "English Final Test\r" + kCourse + "\r \r";
}

// name carries its own opening parenthesis, because some names have a space before it and some do
// not. heading(1, "Multiple-choice (", 2, 2) gives "1. Multiple-choice (2 Questions, Each 2 Mark,
// Total 4 Marks)".
QString heading(int ordinal, const QString& name, int count, int mark) {
    return QString("%1. %2%3 Questions, Each %4 Mark, Total %5 Marks)")
        .arg(ordinal)
        .arg(name)
        .arg(count)
        .arg(mark)
        .arg(count * mark);
}

} // namespace

// One question of every table, with quoted documents for types 4 and 6, stored in shuffled order.
TEST(SavedPaperDocument, APaperOfAllSixTypesLineByLine) {
    Fixture f;
    // These files exist in the document folder; quoted names that are not added must be reported
    // as missing.
    f.bank.addDoc("q5.doc");
    f.bank.addDoc("a5.doc");
    f.bank.addDoc("q6.doc");
    f.bank.addDoc("w1.doc");
    f.choice(7, "Pick one", "C");
    f.choice(3, "Pick another", "A");
    f.blanks(4, "Fill ___ and ___", 2, "'x', 'y', NULL, NULL, NULL");
    f.plain("JianDaTi", 3, 5, "Explain", "Because");
    f.plain("YuanLiLunShu", 5, 6, "Discuss", "At length");
    f.question("XiTongSheJi", 8, "TypeID, TM, DA, NY, CZ, DABG, TMBG",
               "4, 'Design', 'A design', 12, '1', 'a5.doc', 'Q5.DOC'");
    // WTS is 2, so only the first two sub-answers print. The second's document is only spaces and
    // counts as none, and the third is never reached.
    f.question("XiTongCZ", 9,
               "TypeID, TM, NY, CZ, W1DA, W1DABG, W2DA, W2DABG, W3DA, W3DABG, W4DA, W4DABG, W5DA, "
               "W5DABG, WTS, TMBG",
               "6, 'Operate', 12, '1', 'first', 'w1.doc', 'second', '  ', 'third', 'x.doc', '', "
               "'', '', '', 2, 'q6.doc'");
    // Stored out of section order: the sections still come in theirs.
    f.paperRow("P1", 6, 9, 10);
    f.paperRow("P1", 4, 8, 8);
    f.paperRow("P1", 1, 7, 2);
    f.paperRow("P1", 5, 6, 6);
    f.paperRow("P1", 3, 5, 5);
    f.paperRow("P1", 1, 3, 2);
    f.paperRow("P1", 2, 4, 3);

    // Seven questions listed, matching the seven SJT rows.
    ASSERT_TRUE(f.renderPaper("P1", 7));
    ASSERT_EQ(f.word.documentCount(), 1);
    const RecordingWordDocument& doc = f.word.lastDocument();
    const QString mc = heading(1, "Multiple-choice (", 2, 2);
    const QString fb = heading(2, "Fill-in-Blank (", 1, 3);
    const QString t3 = heading(3, "Type 3 (", 1, 5);
    const QString t4 = heading(4, "Type 4 Question(", 1, 6);
    const QString t5 = heading(5, "Type 5 Question(", 1, 8);
    const QString t6 = heading(6, "Type 6 Question(", 1, 10);
    // Multiple-choice questions are numbered flush left with indented choices; other types are
    // indented and followed by blank paragraphs left for writing, a different number per type.
    // Every section after the first starts with an empty paragraph, and a question file is
    // inserted after a paragraph of one space.
    expectText(doc, testHead() +                                                        //
                        mc + "\r\r" +                                                   //
                        "1. Pick one\r   A. a7\r   B. b7\r   C. c7\r   D. d7\r\r" +     //
                        "2. Pick another\r   A. a3\r   B. b3\r   C. c3\r   D. d3\r\r" + //
                        "\r" + fb + "\r\r" + "   1. Fill ___ and ___\r\r" +             //
                        "\r" + t3 + "\r\r" + "   1. Explain\r\r" + "\r\r\r\r\r" +       //
                        "\r" + t4 + "\r\r" + "   1. Discuss\r\r" + "\r\r\r\r\r\r\r" +   //
                        "\r" + t5 + "\r\r" + "   1. Design\r\r" + " \r" + f.marker("q5.doc") +
                        "\r\r\r\r\r" + //
                        "\r" + t6 + "\r\r" + "   1. Operate\r\r" + " \r" + f.marker("q6.doc") +
                        "\r\r\r\r\r\r\r\r\r\r");
    // Title and course line bold 22, the line after them 14, the rest 12.
    const QList<WordParagraph>& p = doc.paragraphs();
    for (int i = 0; i < p.size(); ++i) {
        SCOPED_TRACE(i);
        // The paragraph index picks the font: the first two are bold 22, the third is plain 14,
        // and the rest are plain 12.
        EXPECT_EQ(p[i].font, i < 2 ? font(true, 22) : i == 2 ? font(false, 14) : font(false, 12));
    }
    // The font is set just three times; later paragraphs inherit the last setting.
    EXPECT_EQ(doc.fontCalls(), (QList<WordFont>{font(true, 22), font(false, 14), font(false, 12)}));
    EXPECT_EQ(doc.caption(), "Tolvane Test");
    // "Q5.DOC" is the file q5.doc: names are found whatever their letter case.
    EXPECT_EQ(doc.insertedFiles(), (QStringList{f.docDir() + "q5.doc", f.docDir() + "q6.doc"}));
    EXPECT_EQ(f.word.checkSpellingAsYouType(), false);
    EXPECT_EQ(f.word.checkGrammarAsYouType(), false);
    EXPECT_TRUE(f.word.isVisible());
    EXPECT_FALSE(f.word.isConnected());
    // Visible is the last thing asked before letting go.
    EXPECT_EQ(f.word.log().mid(f.word.log().size() - 2), (QStringList{"visible 1", "disconnect"}));

    using L = AnswerLine;
    // The answer list follows the printed order. Blanks are joined as "x, y. ", a type 5 answer is
    // followed by its answer document, and a type 6 question gives a parts marker, then each part
    // with its own document if it has one.
    EXPECT_EQ(f.answers,
              (AnswerLines{L::heading(mc), L::answer("C"), L::answer("A"), L::heading(fb),
                           L::answer("x, y. "), L::heading(t3), L::answer("Because"),
                           L::heading(t4), L::answer("At length"), L::heading(t5),
                           L::answer("A design"), L::document("a5.doc"), L::heading(t6), L::parts(),
                           L::part("first"), L::document("w1.doc"), L::part("second")}));

    // Every section type's operation is announced, matching questions included, even though the
    // paper has none. The gauge ends exactly at the planned 32 steps.
    EXPECT_EQ(f.progress.events,
              (QStringList{"start", "op Connecting to Microsoft Office Word......", "steps 32",
                           "op Creating Microsoft Office Word file......",
                           "op Outputing Multiple-choice questions...",
                           "op Outputing Fill-in-Blank questions...",
                           "op Outputing Type 3 questions...", "op Outputing Type 4 questions...",
                           "op Outputing Type 5 questions...", "op Outputing Type 6 questions...",
                           "op Outputing Matching questions...", "finish"}));
    EXPECT_EQ(f.progress.position, 32);
    EXPECT_EQ(f.messages.count(), 0);
}

// A heading's ordinal is its type's place, not its position on the paper: with no fill-in-blank
// section, type 3 is still numbered 3. Only a paper that opens with multiple choice has no empty
// paragraph before its first heading.
TEST(SavedPaperDocument, OrdinalsCountEverySectionAndTheFirstLineIsAlwaysWritten) {
    const struct {
        const char* name;
        QList<int> types; // one question of each, mark 1
        QString expected; // the text after the title lines
    } cases[] = {
        {"no fill-in-blank",
         {1, 3},
         heading(1, "Multiple-choice (", 1, 1) + "\r\r" +
             "1. Q\r   A. a1\r   B. b1\r   C. c1\r   D. d1\r\r" + "\r" +
             heading(3, "Type 3 (", 1, 1) + "\r\r   1. Q\r\r\r\r\r\r\r"},
        {"no multiple choice", {2}, "\r" + heading(2, "Fill-in-Blank (", 1, 1) + "\r\r   1. Q\r\r"},
        {"no question at all", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.choice(1, "Q");
        f.blanks(1, "Q", 0, "NULL, NULL, NULL, NULL, NULL");
        f.plain("JianDaTi", 3, 1, "Q", "D");
        f.bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('P', 'admin', 'Easy')");
        for (int type : c.types)
            f.paperRow("P", type, 1, 1);
        // listed equals the number of SJT rows.
        ASSERT_TRUE(f.renderPaper("P", c.types.size()));
        expectText(f.word.lastDocument(), testHead() + c.expected);
        // " \r" and the body font come first whatever the paper holds.
        EXPECT_EQ(f.word.lastDocument().paragraphs()[3].font, font(false, 12));
        if (c.types.isEmpty()) {
            EXPECT_TRUE(f.answers.isEmpty());
        }
    }
}

// Three rows carry marks 2, 5 and 9; the heading uses the first row's 2 for every question, giving
// 3 × 2 = 6.
TEST(SavedPaperDocument, TheFirstRowsMarkStandsForTheSection) {
    Fixture f;
    f.choice(1, "Q1");
    f.choice(2, "Q2");
    f.choice(3, "Q3");
    f.paperRow("P", 1, 1, 2);
    f.paperRow("P", 1, 2, 5);
    f.paperRow("P", 1, 3, 9);
    ASSERT_TRUE(f.renderPaper("P", 3));
    EXPECT_EQ(f.answers.first(),
              AnswerLine::heading("1. Multiple-choice (3 Questions, Each 2 Mark, Total 6 Marks)"));
}

// Blanks are joined with ", " up to the stated count, and ". " closes the list only when the count
// is reached. With 'one', NULL, 'three' and a count of 3, the join stops at the NULL and gives
// "one, ". A count of 0 gives "", and one empty blank gives ". ". Counts past 10 print all ten
// blanks and then a note with the stored count.
TEST(SavedPaperDocument, BlanksAreJoinedUpToTheFirstNull) {
    const struct {
        int yts;
        const char* k;
        const char* joined;
    } cases[] = {
        {3, "'one', 'two', 'three', NULL, NULL", "one, two, three. "},
        {3, "'one', NULL, 'three', NULL, NULL", "one, "},
        {0, "'one', NULL, NULL, NULL, NULL", ""},
        {1, "'', NULL, NULL, NULL, NULL", ". "},
        {5, "'a', 'b', 'c', 'd', 'e'", "a, b, c, d, e. "},
        {7, "'a', 'b', 'c', 'd', 'e'", "a, b, c, d, e, f, g. "},
        {10, "'a', 'b', 'c', 'd', 'e'", "a, b, c, d, e, f, g, h, i, j. "},
        // A count no question can have, stored by an older copy: the blanks
        // there are, and the count as stored.
        {12, "'a', 'b', 'c', 'd', 'e'",
         "a, b, c, d, e, f, g, h, i, j, [stored number of blanks: 12; a question holds at most "
         "10]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        Fixture f;
        f.blanks(1, "Q", c.yts, c.k);
        // Fills K6 to K10 in every row, so counts between 6 and 10 have blanks to print.
        f.bank.exec("UPDATE TianKong SET K6='f', K7='g', K8='h', K9='i', K10='j'");
        f.paperRow("P", 2, 1, 1);
        ASSERT_TRUE(f.renderPaper("P", 1));
        ASSERT_EQ(f.answers.size(), 2);
        EXPECT_EQ(f.answers[1], AnswerLine::answer(c.joined));
    }
}

// A WTS of 0 and no question file: the answers hold the parts marker alone, and the ten empty
// paragraphs after the question still follow.
TEST(SavedPaperDocument, ATypeSixQuestionWithoutSubQuestionsAddsOnlyTheStar) {
    Fixture f;
    f.question("XiTongCZ", 1, "TypeID, TM, NY, CZ, WTS, TMBG", "6, 'Q', 12, '1', 0, ''");
    f.paperRow("P", 6, 1, 4);
    ASSERT_TRUE(f.renderPaper("P", 1));
    EXPECT_EQ(f.answers.mid(1), AnswerLines{AnswerLine::parts()});
    // No question file: the empty paragraphs still follow.
    expectText(f.word.lastDocument(), testHead() + "\r" + heading(6, "Type 6 Question(", 1, 4) +
                                          "\r\r   1. Q\r\r" + QString("\r").repeated(10));
}

// The count of 6 an older maintenance window could store: the five
// sub-answers there are, then the count as stored, where every preview used
// to fail on a field that does not exist.
TEST(SavedPaperDocument, ATypeSixCountBeyondFiveSaysWhatIsStored) {
    // Six sub-questions stored but only five fields: the five print, then a bracketed note instead
    // of a read from a field that does not exist.
    Fixture f;
    f.question("XiTongCZ", 1, "TypeID, TM, NY, CZ, WTS, TMBG, W1DA, W2DA, W3DA, W4DA, W5DA",
               "6, 'Q', 12, '1', 6, '', '1', '2', '3', '4', '5'");
    f.paperRow("P", 6, 1, 4);
    ASSERT_TRUE(f.renderPaper("P", 1));
    EXPECT_EQ(f.answers.mid(1),
              (AnswerLines{AnswerLine::parts(), AnswerLine::part("1"), AnswerLine::part("2"),
                           AnswerLine::part("3"), AnswerLine::part("4"), AnswerLine::part("5"),
                           AnswerLine::part("[stored number of sub-questions: 6; a question "
                                            "holds at most 5]")}));
}

// Number 40 is listed but not in the table. It still takes its place as question 1, with the same
// missing-question text in the paper and in the answers.
TEST(SavedPaperDocument, AQuestionGoneFromItsTableSaysSoInTestAndAnswers) {
    Fixture f;
    f.plain("JianDaTi", 3, 1, "Present", "Yes");
    f.paperRow("P", 3, 40, 2);
    f.paperRow("P", 3, 1, 2);
    ASSERT_TRUE(f.renderPaper("P", 2));
    const QString missing =
        "[Missing question: Type 3 question number 40 is no longer in the question bank]";
    // The first argument is the section's zero-based place, so 2 names Type 3.
    EXPECT_EQ(missingQuestionText(2, 40), missing);
    expectText(f.word.lastDocument(), testHead() + "\r" + heading(3, "Type 3 (", 2, 2) +
                                          "\r\r   1. " + missing + "\r\r\r\r\r\r\r" +
                                          "   2. Present\r\r\r\r\r\r\r");
    EXPECT_EQ(f.answers.mid(1),
              (AnswerLines{AnswerLine::answer(missing), AnswerLine::answer("Yes")}));
}

// A second preview replaces the answers instead of appending, and it writes a second document with
// the same text.
TEST(SavedPaperDocument, PreviewingTwiceKeepsTheAnswersOfOnePreview) {
    Fixture f;
    f.choice(1, "Q");
    f.paperRow("P", 1, 1, 1);
    ASSERT_TRUE(f.renderPaper("P", 1));
    const AnswerLines once = f.answers;
    ASSERT_TRUE(f.renderPaper("P", 1));
    EXPECT_EQ(f.answers, once);
    EXPECT_EQ(f.word.documentCount(), 2);
    EXPECT_EQ(f.word.document(0).text(), f.word.document(1).text());
}

// A failed connect returns the failure to the caller and writes nothing: no message box, no abort
// of the gauge, no document, and the stale answer line is left in place.
TEST(SavedPaperDocument, NoOfficeMeansOneMessageAndNothingElse) {
    Fixture f;
    f.paperRow("P", 1, 1, 1);
    f.word.setConnectFailure("no office here");
    const Rendered rendered = f.renderPaper("P", 1);
    ASSERT_FALSE(rendered);
    EXPECT_EQ(rendered.message(), "Cannot connect, Word not installed");
    EXPECT_EQ(rendered.problem().kind, Problem::Kind::Unreachable);
    // Told by the window that asked, never by the renderer.
    EXPECT_EQ(f.messages.count(), 0);
    // The progress stays for the window to close once it has told the
    // lecturer.
    EXPECT_NE(f.progress.events.last(), "abort");
    EXPECT_EQ(f.answers, AnswerLines{AnswerLine::answer("left from before")});
    EXPECT_EQ(f.word.documentCount(), 0);
}

// A quoted file that is not in the document folder throws, naming the file and the folder. By then
// the gauge is aborted and the word processor let go but left visible, with the text written so
// far.
TEST(SavedPaperDocument, AMissingQuotedDocumentIsNamedAndWhatWasWrittenIsShown) {
    Fixture f;
    f.plain("JianDaTi", 3, 1, "Before", "A");
    f.question("XiTongSheJi", 2, "TypeID, TM, DA, NY, CZ, DABG, TMBG",
               "4, 'Design', 'D', 12, '1', '', 'gone.doc'");
    f.paperRow("P", 3, 1, 1);
    f.paperRow("P", 4, 2, 1);
    try {
        (void)f.renderPaper("P", 2);
        FAIL() << "a missing document must end the rendering";
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.contains("\"gone.doc\"")) << e.what();
        EXPECT_TRUE(text.contains(f.docDir())) << e.what();
    }
    EXPECT_EQ(f.progress.events.last(), "abort");
    EXPECT_FALSE(f.word.isConnected());
    EXPECT_TRUE(f.word.isVisible());
    // Everything up to the missing document is in the document.
    EXPECT_TRUE(f.word.lastDocument().text().endsWith("   1. Design\r\r \r"));
}

// A NULL question text throws a Failure naming the question number, its section, its table and the
// empty field.
TEST(SavedPaperDocument, AFieldWithoutValueEndsTheRenderingWithItsName) {
    Fixture f;
    f.question("XuanZeTi", 1, "TypeID, TM, A, B, C, D, DA, CZ, NY",
               "1, NULL, 'a', 'b', 'c', 'd', 'A', '1', 12");
    f.paperRow("P", 1, 1, 1);
    try {
        (void)f.renderPaper("P", 1);
        FAIL();
    } catch (const Failure& e) {
        EXPECT_STREQ(e.what(),
                     "Question 1 of the Multiple-choice questions (table XuanZeTi) has no value "
                     "in field TM.");
    }
    EXPECT_EQ(f.progress.events.last(), "abort");
    EXPECT_FALSE(f.word.isConnected());
}

// Each question prints its own choices, A. to the last, and its answer
// letters; a stored row that breaks the rules prints what it holds, said as
// such, never a wrong answer.
TEST(SavedPaperDocument, ChoicesAndAnswerLettersAsEachQuestionHoldsThem) {
    // Choices print from A up to the last filled one, skipping an empty one. An answer of several
    // letters prints comma-separated. A stored answer that is out of range, out of order, contains
    // a comma, or comes with a gap among the choices prints as a bracketed note about what is
    // stored.
    const struct {
        const char* columns;
        const char* values;
        QString choices; // as printed
        QString answer;
    } cases[] = {
        {"A, B, DA", "'yes', 'no', 'B'", "   A. yes\r   B. no", "B"},
        {"A, B, C, D, E, F, DA", "'a', 'b', 'c', 'd', 'e', 'f', 'ACF'",
         "   A. a\r   B. b\r   C. c\r   D. d\r   E. e\r   F. f", "A, C, F"},
        {"A, B, C, D, E, F, G, H, I, J, DA",
         "'1', '2', '3', '4', '5', '6', '7', '8', '9', '10', 'J'",
         "   A. 1\r   B. 2\r   C. 3\r   D. 4\r   E. 5\r   F. 6\r   G. 7\r   H. 8\r   I. 9\r   "
         "J. 10",
         "J"},
        {"A, B, C, DA", "'a', 'b', 'c', 'CA'", "   A. a\r   B. b\r   C. c",
         "[stored answer \"CA\": not one or more of the letters A to C in alphabetical order]"},
        {"A, B, C, DA", "'a', 'b', 'c', 'A,C'", "   A. a\r   B. b\r   C. c",
         "[stored answer \"A,C\": not one or more of the letters A to C in alphabetical order]"},
        {"A, B, DA", "'a', 'b', 'Z'", "   A. a\r   B. b",
         "[stored answer \"Z\": not one or more of the letters A to B in alphabetical order]"},
        {"A, B, C, D, DA", "'a', NULL, 'c', 'd', 'A'", "   A. a\r   C. c\r   D. d",
         "[stored answer \"A\": choice C is filled after the empty choice B]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        Fixture f;
        // Each case supplies its own choice columns after the fixed ones.
        f.question("XuanZeTi", 1, QString("TypeID, TM, CZ, NY, ") + c.columns,
                   QString("1, 'Q', '1', 12, ") + c.values);
        f.paperRow("P", 1, 1, 1);
        ASSERT_TRUE(f.renderPaper("P", 1));
        expectText(f.word.lastDocument(), testHead() + heading(1, "Multiple-choice (", 1, 1) +
                                              "\r\r1. Q\r" + c.choices + "\r\r");
        ASSERT_EQ(f.answers.size(), 2);
        EXPECT_EQ(f.answers[1], AnswerLine::answer(c.answer));
    }
}

// In a generated test, sections appear in the order their first question is drawn, and later
// questions join their own section's numbering: C2 prints as question 2 after the type 5 section.
// The marks in the headings come from the request rows: 7, 2 and 5.
TEST(GeneratedTestDocument, SectionsAsTheyFirstOccurCountingWhatWasDrawn) {
    Fixture f;
    f.bank.addDoc("q.doc");
    f.choice(1, "C1");
    f.choice(2, "C2");
    f.plain("JianDaTi", 3, 1, "T1", "D1");
    f.question("XiTongSheJi", 5, "TypeID, TM, DA, NY, CZ, DABG, TMBG",
               "4, 'S5', 'D5', 12, '1', '', 'q.doc'");
    GenerationRequest request;
    // The bank fell short: 2 of 10 multiple-choice questions, 1 of 2 of
    // type 5. The headings count what the paper prints, at the marks asked.
    request.rows[0] = {{3, 4, 3}, 2};
    request.rows[2] = {{1, 0, 0}, 7};
    request.rows[4] = {{0, 2, 0}, 5};
    const GeneratedTestList test{{3, 1}, {1, 1}, {4, 5}, {1, 2}, {0, 0}, {0, 0}};

    // The list pairs a type with a question number.
    ASSERT_TRUE(
        renderGeneratedTest(f.word, f.progress, *f.store, test, request, f.docDir(), f.answers));
    const QString t3 = heading(1, "Type 3 (", 1, 7);
    const QString mc = heading(2, "Multiple-choice (", 2, 2);
    const QString t5 = heading(3, "Type 5 Question(", 1, 5);
    expectText(f.word.lastDocument(),
               testHead() +                                                       //
                   "\r" + t3 + "\r\r   1. T1\r\r\r\r\r\r\r" +                     //
                   mc + "\r\r1. C1\r   A. a1\r   B. b1\r   C. c1\r   D. d1\r\r" + //
                   "\r" + t5 + "\r\r   1. S5\r\r" + QString(11, ' ') + "\r" + f.marker("q.doc") +
                   "\r\r\r\r\r" + //
                   "2. C2\r   A. a2\r   B. b2\r   C. c2\r   D. d2\r\r");
    using L = AnswerLine;
    // The answers follow the printed order, so C2's "B" comes last.
    EXPECT_EQ(f.answers,
              (AnswerLines{L::heading(t3), L::answer("D1"), L::heading(mc), L::answer("B"),
                           L::heading(t5), L::answer("D5"), L::answer("B")}));
    EXPECT_EQ(f.word.lastDocument().caption(), "Tolvane Test");
    EXPECT_EQ(f.word.lastDocument().paragraphs()[3].font, font(false, 12));
    // The unfilled places take no step: the gauge stops short.
    EXPECT_EQ(f.progress.steps, 6 + 15);
    EXPECT_EQ(f.progress.position, 15 + 4);
    EXPECT_TRUE(f.progress.events.contains("op Outputing Auto-generated questions..."));
    EXPECT_EQ(f.progress.events.last(), "finish");
}

// With nothing generated the call is refused as a usage problem before the gauge starts or any
// connection is tried.
TEST(GeneratedTestDocument, NothingGeneratedIsRefused) {
    Fixture f;
    const Rendered rendered =
        renderGeneratedTest(f.word, f.progress, *f.store, {}, {}, f.docDir(), f.answers);
    ASSERT_FALSE(rendered);
    EXPECT_EQ(rendered.message(), "Test not generated yet, please generate test first!");
    EXPECT_EQ(rendered.problem().kind, Problem::Kind::Usage);
    EXPECT_EQ(f.messages.count(), 0);
    EXPECT_TRUE(f.progress.events.isEmpty());
    EXPECT_EQ(f.word.connectCount(), 0);
}

// Each line prints by its kind, never by its text. An answer numbers from 1 again after each
// heading, a heading follows an empty paragraph, a document is inserted after a paragraph of one
// space, and parts number their sub-answers with no space after the dot.
TEST(AnswerDocument, EachLineAsItsKindSaysWhateverItsText) {
    Fixture f;
    f.bank.addDoc("key.DOC");
    f.bank.addDoc("!sub.Doc");
    using L = AnswerLine;
    // Texts that look like other kinds print as typed.
    const AnswerLines answers{L::heading("1. A#B"),
                              L::answer("A"),
                              L::answer(""),
                              L::document("key.DOC"),
                              L::answer("#include <stdio.h>"),
                              L::answer("notes.DOC"),
                              L::heading("2. Next"),
                              L::parts(),
                              L::parts(),
                              L::part("first!part"),
                              L::document("!sub.Doc"),
                              L::part("!x"),
                              L::answer("*"),
                              L::answer("C")};
    // The answer list is passed by pointer; a null pointer is refused below.
    ASSERT_TRUE(renderAnswers(f.word, f.progress, &answers, f.docDir()));
    const RecordingWordDocument& doc = f.word.lastDocument();
    // The answer title, a paragraph of fifteen spaces, then the lines.
    expectText(doc, "English Final Test Answers\r               \r" +   //
                        QString("\r1. A#B\r") + "1. A\r" + "2. \r" +    //
                        " \r" + f.marker("key.DOC") + "\r\r\r\r\r\r" +  //
                        "3. #include <stdio.h>\r" + "4. notes.DOC\r" +  //
                        "\r2. Next\r" +                                 //
                        "1. \r   1.first!part\r\r" +                    //
                        " \r" + f.marker("!sub.Doc") + "\r\r\r\r\r\r" + //
                        "   2.!x\r\r" + "2. *\r" + "3. C\r");
    EXPECT_EQ(doc.insertedFiles(), (QStringList{f.docDir() + "key.DOC", f.docDir() + "!sub.Doc"}));
    EXPECT_EQ(doc.caption(), "Tolvane Test Answers");
    // Only two font calls, so the paragraph of spaces keeps the bold 22 of the title.
    EXPECT_EQ(doc.fontCalls(), (QList<WordFont>{font(true, 22), font(false, 12)}));
    EXPECT_EQ(doc.paragraphs()[1].font, font(true, 22));
    EXPECT_EQ(doc.paragraphs()[2].font, font(false, 12));
    // The gauge is planned at one step per answer line plus 25 and reaches its end, here 14 + 25 =
    // 39.
    EXPECT_EQ(f.progress.steps, answers.size() + 25);
    EXPECT_EQ(f.progress.position, answers.size() + 25);
    EXPECT_TRUE(f.progress.events.contains("op Creating Microsoft Office Word File......"));
    EXPECT_TRUE(f.word.isVisible());
    EXPECT_FALSE(f.word.isConnected());
}

// Rendering twice gives equal paragraphs. A null list and an empty list are both refused as usage
// problems, and neither adds a document.
TEST(AnswerDocument, WrittenTwiceTheSameAndOnlyWithAnswers) {
    Fixture f;
    const AnswerLines answers{AnswerLine::heading("1. Heading"), AnswerLine::answer("A"),
                              AnswerLine::answer("C")};
    ASSERT_TRUE(renderAnswers(f.word, f.progress, &answers, f.docDir()));
    ASSERT_TRUE(renderAnswers(f.word, f.progress, &answers, f.docDir()));
    ASSERT_EQ(f.word.documentCount(), 2);
    EXPECT_EQ(f.word.document(0).paragraphs(), f.word.document(1).paragraphs());
    expectText(f.word.document(0),
               "English Final Test Answers\r               \r\r1. Heading\r1. A\r2. C\r");

    const AnswerLines none;
    // Both a null pointer and an empty list must be refused.
    for (const AnswerLines* list : {static_cast<const AnswerLines*>(nullptr), &none}) {
        const Rendered rendered = renderAnswers(f.word, f.progress, list, f.docDir());
        ASSERT_FALSE(rendered);
        EXPECT_EQ(rendered.message(), "Answers not generated yet, please preview test first!");
        EXPECT_EQ(rendered.problem().kind, Problem::Kind::Usage);
        EXPECT_EQ(f.messages.count(), 0);
    }
    EXPECT_EQ(f.word.documentCount(), 2);
}

// \( \) marks an inline formula, \[ \] a displayed one, and [image: name] a picture from the
// document folder. The recording word processor is told to refuse \bad, so one formula fails while
// the rest print.
TEST(NotationInPapers, PicturesAndFormulasPrintInOrderAndWhatCannotIsMarkedAndToldOnce) {
    Fixture f;
    f.bank.addDoc("circuit.png", test::pngBytes(40, 20, Qt::green));
    f.bank.addDoc("notes.png", "this is no picture");
    f.choice(1, "Which is \\(\\frac{1}{2}\\)? [image: circuit.png]", "B");
    // A displayed formula takes a paragraph of its own, splitting choice C around it; "$" marks no
    // formula.
    f.bank.exec("UPDATE XuanZeTi SET B='\\(x^2\\)', C='$5 or \\[\\sqrt{2}\\]' WHERE BH=1");
    f.plain("JianDaTi", 3, 2, "See [image: gone.png] and [image: notes.png]", "\\(x^{2\\)");
    f.plain("JianDaTi", 3, 3, "Compute \\(\\frac{1}{2}\\) and \\(\\bad\\)", "\\(\\alpha\\)");
    f.paperRow("P1", 1, 1, 2);
    f.paperRow("P1", 3, 2, 5);
    f.paperRow("P1", 3, 3, 5);
    f.word.setFormulaFailure("\\bad",
                             "the formula \\(\\bad\\) is no TeX the converter understands");

    const Rendered rendered = f.renderPaper("P1", 3);
    ASSERT_TRUE(rendered);
    const RecordingWordDocument& doc = f.word.lastDocument();
    const auto pic = [&](const QString& name) {
        return RecordingWordDocument::pictureMarker(f.docDir() + name);
    };
    const auto tex = [](const QString& t) { return RecordingWordDocument::formulaMarker(t); };
    const QString text = doc.text();
    // Carriage returns become '|' in the failure output so the paragraphs are readable.
    EXPECT_TRUE(text.contains("1. Which is " + tex("\\frac{1}{2}") + "? " + pic("circuit.png") +
                              "\r   A. a1\r   B. " + tex("x^2") + "\r   C. $5 or \r" +
                              tex("\\sqrt{2}") + "\r\r   D. d1\r"))
        << QString(text).replace(QChar(13), QChar(124)).toStdString();
    EXPECT_TRUE(text.contains("   1. See [not printed: [image: gone.png]] and [not printed: "
                              "[image: notes.png]]\r"))
        << QString(text).replace(QChar(13), QChar(124)).toStdString();
    EXPECT_TRUE(text.contains("   2. Compute " + tex("\\frac{1}{2}") +
                              " and [not printed: \\(\\bad\\)]\r"));
    EXPECT_FALSE(text.contains("\\(x^2\\)"));
    // Every formula of the document converted in one go, before the first
    // is written; each distinct formula once.
    const QStringList log = f.word.log();
    // The distinct formulas on the paper are \frac{1}{2} (twice), x^2, \sqrt{2} and \bad, so one
    // preparation of 4 is expected.
    const int prepared = int(log.indexOf(QRegularExpression("prepareFormulas .*")));
    ASSERT_GE(prepared, 0);
    EXPECT_EQ(log[prepared], "prepareFormulas 4");
    EXPECT_EQ(log.filter(QRegularExpression("^prepareFormulas ")).size(), 1);
    // The refused one is not asked for again.
    EXPECT_EQ(log.filter(QRegularExpression("^(displayed )?formula ")).size(), 4);
    EXPECT_LT(prepared, int(log.indexOf("formula \\frac{1}{2}")));
    EXPECT_TRUE(log.contains("displayed formula \\sqrt{2}"));
    // The objects are written while the office holds back its layout, and
    // it is let go of again.
    const int formula = int(log.indexOf("formula \\frac{1}{2}"));
    // The nearest "begin update" before the first formula must have a matching "end update" after
    // it, and the depth is back to 0 at the end.
    const int begin = int(log.lastIndexOf("begin update", formula));
    EXPECT_GE(begin, 0);
    EXPECT_LT(begin, formula);
    EXPECT_GT(int(log.indexOf("end update", formula)), formula);
    EXPECT_EQ(doc.updateDepth(), 0);

    // What did not print goes back to the caller, naming each question, in
    // the order of the document; the renderer shows no box.
    EXPECT_EQ(f.messages.count(), 0);
    // Problems follow the document's order and name each question by its place in the section and
    // its number in the bank.
    const QStringList problems = rendered->notationProblems;
    ASSERT_EQ(problems.size(), 3) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith("Type 3 question 1 (number 2): the picture \"gone.png\" is "
                                       "missing from the document folder"))
        << problems[0].toStdString();
    EXPECT_TRUE(problems[1].startsWith("Type 3 question 1 (number 2): the file \"notes.png\" is "
                                       "no picture"));
    EXPECT_TRUE(problems[2].startsWith("Type 3 question 2 (number 3): the formula \\(\\bad\\)"));
    EXPECT_TRUE(notationProblemsText(problems).startsWith(
        "The document has been written, but some pictures or formulas could not be printed; "
        "they stand in the document as [not printed: ...]:\n\nType 3 question 1"));

    // The answers print the same way; the broken formula is marked.
    const Rendered answered = renderAnswers(f.word, f.progress, &f.answers, f.docDir());
    ASSERT_TRUE(answered);
    const QString answers = f.word.lastDocument().text();
    EXPECT_TRUE(answers.contains("1. [not printed: \\(x^{2\\)]\r2. " + tex("\\alpha") + "\r"))
        << QString(answers).replace('\r', '|').toStdString();
    ASSERT_EQ(answered->notationProblems.size(), 1);
    EXPECT_TRUE(answered->notationProblems[0].startsWith(
        "3. Type 3, answer 1: the braces { } of the formula do not pair up"));
}

// "\\(" prints a literal \( and "\[image:" prints the bracket text, so a text without notation
// prints as typed and asks for no formula preparation.
TEST(NotationInPapers, TextsWithoutNotationPrintAsBeforeAndEscapesPrintTheirCharacters) {
    Fixture f;
    f.plain("JianDaTi", 3, 1, "Costs $5; write \\\\(x\\) and \\[image: a.png] literally", "ok");
    f.paperRow("P1", 3, 1, 5);
    ASSERT_TRUE(f.renderPaper("P1", 1));
    EXPECT_TRUE(f.word.lastDocument().text().contains(
        "   1. Costs $5; write \\(x\\) and [image: a.png] literally\r"));
    EXPECT_EQ(f.word.log().filter("prepareFormulas").size(), 0);
    EXPECT_EQ(f.messages.count(), 0);
}

// Three questions that each break a different limit: a picture whose size is too large, a picture
// name with a folder part, and a formula that is too long. Each is marked in place while the paper
// goes on.
TEST(NotationInPapers, BadInputIsMarkedWithoutStoppingThePaper) {
    Fixture f;
    // A BMP header claiming 8000 x 7000 pixels: 56 megapixels.
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    // Writes v little-endian, as BMP header fields are stored.
    const auto put32 = [&bmp](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char((v >> (8 * i)) & 0xff);
    };
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    // The width and height that the 8000 x 7000 pixels in the message come from.
    put32(18, 8000);
    put32(22, 7000);
    bmp[26] = 1;
    bmp[28] = 24;
    f.bank.addDoc("huge.bmp", bmp);
    // 200 distinct short formulas in one question.
    QString many;
    for (int i = 0; i < 200; ++i)
        many += QString("\\(x_{%1}\\) ").arg(i);
    f.plain("JianDaTi", 3, 1, "Huge [image: huge.bmp] and [image: ../DB/TiKu.mdb]", "a");
    // "x+" five thousand times plus "1" is 10001 characters, the length the message reports.
    f.plain("JianDaTi", 3, 2, "Long \\(" + QString("x+").repeated(5000) + "1\\) end", "b");
    f.plain("JianDaTi", 3, 3, many, "c");
    f.paperRow("P1", 3, 1, 5);
    f.paperRow("P1", 3, 2, 5);
    f.paperRow("P1", 3, 3, 5);

    const Rendered rendered = f.renderPaper("P1", 3);
    ASSERT_TRUE(rendered);
    const QString text = f.word.lastDocument().text();
    EXPECT_TRUE(text.contains("1. Huge [not printed: [image: huge.bmp]] and [not printed: "
                              "[image: ../DB/TiKu.mdb]]\r"));
    EXPECT_TRUE(text.contains("2. Long [not printed: \\(x+x+"));
    EXPECT_TRUE(text.contains(" end\r"));
    // 200 formulas: converted in one go, each printed.
    EXPECT_EQ(f.word.log().filter(QRegularExpression("^prepareFormulas 200$")).size(), 1);
    EXPECT_EQ(f.word.log().filter(QRegularExpression("^formula x_")).size(), 200);
    const QString message = rendered->notationProblems.join('\n');
    EXPECT_TRUE(message.contains("\"huge.bmp\" is too large (8000 x 7000 pixels"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("folder part"));
    EXPECT_TRUE(message.contains("a formula of 10001 characters is too long"));
    // The rest of the paper is whole: the answers were collected.
    EXPECT_EQ(f.answers.size(), 4);
}
