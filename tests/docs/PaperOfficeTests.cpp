// A saved paper with quoted Word documents, and its answers, written into a
// real headless LibreOffice (a private profile and pipe of this run) and
// read back. The office's document must be the recording's, with each
// quoted document's own paragraphs where the recording marks the file.
#include "core/Progress.h"
#include "docs/Formulas.h"
#include "docs/LibreOffice.h"
#include "docs/OfficeProcess.h"
#include "docs/PaperDocuments.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/RecordingWord.h"
#include "tests/support/TestBank.h"
#include "tests/support/ToolRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace tolvane;
using namespace tolvane::docs;

namespace {

// The office, read back just before the renderer lets go of a document
// (after that only the lecturer holds it).
class ReadBackOffice : public WordApplication {
public:
    explicit ReadBackOffice(const OfficeOptions& options) : m_office(options) {}
    void connect() override { m_office.connect(); }
    WordDocument& addDocument() override {
        // Only the most recently added document is remembered, so only that one is read back on
        // disconnect.
        m_document = &m_office.addDocument();
        return *m_document;
    }
    void setCheckSpellingAsYouType(bool on) override { m_office.setCheckSpellingAsYouType(on); }
    void setCheckGrammarAsYouType(bool on) override { m_office.setCheckGrammarAsYouType(on); }
    void setVisible(bool visible) override { m_office.setVisible(visible); }
    QStringList prepareFormulas(const QStringList& tex) override {
        return m_office.prepareFormulas(tex);
    }
    // Takes the snapshot before forwarding the disconnect, while the document is still reachable
    // through m_document. Clearing the pointer means a later disconnect with no new addDocument
    // keeps the previous snapshot instead of reading a stale document.
    void disconnect() override {
        if (m_document) {
            objects = m_document->objects();
            paragraphs = m_document->paragraphs();
            caption = m_document->caption();
            // Spelling is read from the application setting, while viewSpelling is read from the
            // document itself. The tests expect both to be false.
            spelling = m_office.checkSpellingAsYouType();
            viewSpelling = m_document->checksSpellingAsYouType();
            m_document = nullptr;
        }
        m_office.disconnect();
    }

    LibreOfficeApplication& office() { return m_office; }
    QList<WordParagraph> paragraphs;
    QStringList objects; // pictures and formulas in the order of the text
    QString caption;
    // These default to true, so an expectation of false fails if disconnect never saw a document.
    bool spelling = true;
    // The document's own view: what decides whether words are marked.
    bool viewSpelling = true;

private:
    LibreOfficeApplication m_office;
    LibreOfficeDocument* m_document = nullptr;
};

// Word 97 files made from text by one headless office call; each line of a
// text becomes one paragraph.
void makeWordFiles(const QString& docDir, const QMap<QString, QStringList>& files,
                   const QString& scratch) {
    // Each text goes to scratch/<key>.txt. The lines are joined with '\n' plus a final newline, so
    // the last line is terminated like the others.
    QStringList sources;
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString txt = scratch + "/" + it.key() + ".txt";
        QFile f(txt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((it.value().join('\n') + '\n').toUtf8());
        sources << txt;
    }
    // One soffice call converts every source at once. It uses its own profile under
    // scratch/convert, apart from the profile of the office under test. It writes <key>.doc into
    // docDir, which therefore must end with '/'.
    const test::ToolRun convert = test::runProgram(
        "soffice", QStringList{"--headless", "--norestore",
                               "-env:UserInstallation=file://" + scratch + "/convert",
                               "--convert-to", "doc", "--outdir", docDir} +
                       sources);
    // Each expected .doc is checked after the run, and the conversion's stderr is shown on
    // failure.
    for (auto it = files.begin(); it != files.end(); ++it)
        ASSERT_TRUE(QFile::exists(docDir + it.key() + ".doc")) << convert.err.toStdString();
}

// The recording's paragraphs with each file marker replaced by the file's
// own lines. A quoted file keeps its own font; every other paragraph must
// have the recording's.
struct Expected {
    QString text;
    // Left empty for the lines of a quoted file, so their font is never compared.
    std::optional<WordFont> font;
};

// A paragraph whose text equals the marker for docDir + "q5.doc" becomes two entries, "Draw the
// plan of a house." and "Label every room.", with no font. A paragraph matching no marker is kept
// with its own text and font.
QList<Expected> expand(const RecordingWordDocument& doc, const QString& docDir,
                       const QMap<QString, QStringList>& files) {
    QList<Expected> out;
    for (const WordParagraph& p : doc.paragraphs()) {
        bool replaced = false;
        for (auto it = files.begin(); it != files.end(); ++it) {
            if (p.text == RecordingWordDocument::fileMarker(docDir + it.key() + ".doc")) {
                for (const QString& line : it.value())
                    out << Expected{line, std::nullopt};
                replaced = true;
            }
        }
        if (!replaced)
            out << Expected{p.text, p.font};
    }
    return out;
}

void expectSame(const QList<Expected>& want, const QList<WordParagraph>& got) {
    // Runs to the longer of the two lists, so a missing or extra paragraph fails. The ASSERTs stop
    // at the first index past either end; when the office has more paragraphs, the extra text is
    // shown.
    for (int i = 0; i < qMax(want.size(), got.size()); ++i) {
        SCOPED_TRACE(i);
        ASSERT_LT(i, got.size());
        ASSERT_LT(i, want.size()) << got[i].text.toStdString();
        EXPECT_EQ(got[i].text.toStdString(), want[i].text.toStdString());
        // Fonts are compared only where the expectation holds one.
        if (want[i].font) {
            EXPECT_EQ(got[i].font, *want[i].font) << want[i].text.toStdString();
        }
    }
}

// Ends the offices a test started however the test ends, so that a failed
// assertion leaves no office behind to meet the next run.
struct OfficeReaper {
    OfficeOptions options;
    // May hold null entries, such as the reader's started office when none was launched; the loop
    // below skips them.
    QList<std::shared_ptr<OfficeProcess>> started;
    // Declared before the offices in each test, so it is destroyed after them and also runs when
    // an ASSERT leaves the test early. Each process gets 20000 ms to exit before it is killed.
    ~OfficeReaper() {
        try {
            LibreOfficeApplication::terminateOffice(options);
        } catch (const std::exception&) {
            // Gone already: the processes below are ended in any case.
        }
        for (const std::shared_ptr<OfficeProcess>& process : started)
            if (process && !process->waitForExit(20000))
                process->kill();
    }
};

} // namespace

// Renders the same saved paper, and then its answers, into a recording and into a real office. The
// office's paragraphs must match the recording's, with the quoted files expanded.
TEST(PaperInOffice, ASavedPaperWithQuotedDocumentsAndItsAnswers) {
    test::TestBank bank;
    test::MessageRecorder messages;
    QTemporaryDir scratch;
    const QString docDir = bank.dir() + "Doc/";
    // Keys are lower case and name the .doc files that the question rows below refer to.
    const QMap<QString, QStringList> files{
        {"q5", {"Draw the plan of a house.", "Label every room."}},
        {"a5", {"A plan with four rooms."}},
        {"q6", {"Operate the machine."}},
        {"w1", {"First answer document.", "Its second line."}},
    };
    makeWordFiles(docDir, files, scratch.path());

    bank.exec("INSERT INTO XuanZeTi (BH, TypeID, TM, A, B, C, D, DA, CZ, NY) VALUES (1, 1, "
              "'Pick one', 'cat', 'dog', 'cow', 'hen', 'B', '1', 12)");
    bank.exec("INSERT INTO TianKong (BH, TypeID, TM, K1, K2, YTS, NY, CZ) VALUES (1, 2, 'Fill', "
              "'x', 'y', 2, 12, '1')");
    // Six choices with two correct ones, and seven blanks.
    bank.exec("INSERT INTO XuanZeTi (BH, TypeID, TM, A, B, C, D, E, F, DA, CZ, NY) VALUES (2, 1, "
              "'Pick two', 'one', 'two', 'three', 'four', 'five', 'six', 'BE', '1', 12)");
    // YTS is 7 here, matching the seven blanks K1 to K7.
    bank.exec("INSERT INTO TianKong (BH, TypeID, TM, K1, K2, K3, K4, K5, K6, K7, YTS, NY, CZ) "
              "VALUES (2, 2, 'Fill seven', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 7, 12, '1')");
    bank.exec("INSERT INTO XiTongSheJi (BH, TypeID, TM, DA, NY, CZ, DABG, TMBG) VALUES (1, 4, "
              "'Design', 'See the plan', 12, '1', 'a5.doc', 'Q5.DOC')");
    // W2DABG is empty, so the second answer of this type 6 question has no document.
    bank.exec("INSERT INTO XiTongCZ (BH, TypeID, TM, NY, CZ, W1DA, W1DABG, W2DA, W2DABG, WTS, "
              "TMBG) VALUES (1, 6, 'Operate', 12, '1', 'Start it', 'w1.doc', 'Stop it', '', 2, "
              "'q6.doc')");
    // Answers that look like headings, parts, the start of a type 6 question
    // or a document name: each is an answer, printed as typed.
    const QStringList awkward{"#include <stdio.h>", "!x", "*", "notes.DOC"};
    // None of these strings holds a single quote, so substituting them straight into the SQL
    // literal keeps the statement valid.
    for (int i = 0; i < awkward.size(); ++i)
        bank.exec(QString("INSERT INTO JianDaTi (BH, TypeID, TM, DA, NY, CZ) VALUES (%1, 3, "
                          "'Q%1', '%2', 12, '1')")
                      .arg(i + 1)
                      .arg(awkward[i]));
    bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('P', 'admin', 'Easy')");
    // Paper P: two type 1 questions at 2 marks, two type 2 at 3, four type 3 at 5, one type 4 at
    // 10 and one type 6 at 20.
    bank.exec("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('P', 1, 1, 2), ('P', 1, 2, 2), "
              "('P', 2, 1, 3), ('P', 2, 2, 3), "
              "('P', 3, 1, 5), ('P', 3, 2, 5), ('P', 3, 3, 5), ('P', 3, 4, 5), "
              "('P', 4, 1, 10), ('P', 6, 1, 20)");

    OfficeOptions options;
    // The process id in the pipe name keeps separate runs from meeting each other's office. The
    // profile lives in this run's scratch directory.
    options.pipeName = QString("tolvane_papertest_%1").arg(QCoreApplication::applicationPid());
    options.headless = true;
    options.profileDir = scratch.filePath("profile");
    OfficeReaper reaper{options, {}};
    ReadBackOffice office(options);
    RecordingWordApplication recording;
    NullProgress progress;
    const auto store = db::Store::of(bank.connection());
    AnswerLines answers;
    AnswerLines recordedAnswers;

    // The recording runs first. Its answers and last document are what the office's results must
    // equal.
    ASSERT_TRUE(renderSavedPaper(recording, progress, *store, "P", 10, docDir, recordedAnswers));
    ASSERT_TRUE(renderSavedPaper(office, progress, *store, "P", 10, docDir, answers));
    // Added to the reaper before the ASSERT, so an office started by this run is ended even if the
    // check fails.
    std::shared_ptr<OfficeProcess> started = office.office().startedOffice();
    reaper.started << started;
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(answers, recordedAnswers);
    EXPECT_EQ(office.caption, "Tolvane Test");
    EXPECT_FALSE(office.spelling);
    EXPECT_FALSE(office.viewSpelling);
    const RecordingWordDocument& test = recording.lastDocument();
    expectSame(expand(test, docDir, files), office.paragraphs);
    {
        QStringList texts;
        for (const WordParagraph& p : office.paragraphs)
            texts << p.text;
        // After "2. Pick two" come the six options, indented three spaces, and then one empty
        // paragraph. Taking seven entries checks that E and F are printed and that the options
        // stop at F.
        const int pickTwo = texts.indexOf("2. Pick two");
        ASSERT_GE(pickTwo, 0) << texts.join('|').toStdString();
        EXPECT_EQ(texts.mid(pickTwo + 1, 7),
                  (QStringList{"   A. one", "   B. two", "   C. three", "   D. four", "   E. five",
                               "   F. six", ""}));
    }

    // renderAnswers consumes the answer lines filled in by renderSavedPaper, so it must come after
    // it.
    ASSERT_TRUE(renderAnswers(recording, progress, &recordedAnswers, docDir));
    ASSERT_TRUE(renderAnswers(office, progress, &answers, docDir));
    EXPECT_EQ(office.caption, "Tolvane Test Answers");
    EXPECT_FALSE(office.viewSpelling);
    expectSame(expand(recording.lastDocument(), docDir, files), office.paragraphs);
    QStringList texts;
    for (const WordParagraph& p : office.paragraphs)
        texts << p.text;
    // Four type 3 rows at 5 marks each give the 20 marks in this heading.
    const int t3 = texts.indexOf("3. Type 3 (4 Questions, Each 5 Mark, Total 20 Marks)");
    ASSERT_GE(t3, 0) << texts.join('|').toStdString();
    EXPECT_EQ(texts.mid(t3 + 1, 4),
              (QStringList{"1. #include <stdio.h>", "2. !x", "3. *", "4. notes.DOC"}));
    // 'B' prints as "1. B" and 'BE' as "2. B, E". The seven blanks are joined with commas and end
    // with ". ".
    EXPECT_TRUE(texts.contains("1. B")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("2. B, E")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("2. a, b, c, d, e, f, g. ")) << texts.join('|').toStdString();

    // Both documents stay open in the one office.
    LibreOfficeApplication reader(options);
    // Uses the same pipe, so it should attach to the running office; a non-null startedOffice
    // would mean a new one was launched.
    reader.connect();
    reaper.started << reader.startedOffice();
    EXPECT_EQ(reader.startedOffice(), nullptr) << "a second office was started";
    // Both captions must still be open frames after ReadBackOffice disconnected twice.
    const QStringList titles = reader.frameTitles();
    EXPECT_TRUE(titles.contains("Tolvane Test")) << titles.join(", ").toStdString();
    EXPECT_TRUE(titles.contains("Tolvane Test Answers")) << titles.join(", ").toStdString();
    reader.disconnect();
}

// Checks that pictures and TeX formulas in a question become embedded objects, and that a missing
// picture leaves a text mark and a notation problem.
TEST(PaperInOffice, PicturesAndFormulasOfAPaperAreEmbeddedObjects) {
    test::TestBank bank;
    test::MessageRecorder messages;
    QTemporaryDir scratch;
    // Formulas are cached in this run's scratch directory. The cache is reset to an empty path at
    // 279 so no later test uses the removed directory.
    setFormulaCacheDir(scratch.filePath("formulas"));
    QImage picture(96, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(bank.dir() + "Doc/graph.png"));
    // The backslashes are doubled for C++. TM holds a picture and an inline formula, A holds an
    // inline formula, C names a picture that does not exist, and D holds a display formula.
    bank.exec("INSERT INTO XuanZeTi (BH, TypeID, TM, A, B, C, D, DA, CZ, NY) VALUES (1, 1, "
              "'Read [image: graph.png] for \\(\\frac{a}{b}\\)', '\\(\\alpha\\)', 'b', "
              "'[image: gone.png]', '\\[\\sqrt{2}\\]', 'B', '1', 12)");
    bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('P', 'admin', 'Easy')");
    bank.exec("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('P', 1, 1, 2)");

    OfficeOptions options;
    options.pipeName = QString("tolvane_papertest_%1").arg(QCoreApplication::applicationPid());
    options.headless = true;
    options.profileDir = scratch.filePath("profile");
    OfficeReaper reaper{options, {}};
    ReadBackOffice office(options);
    NullProgress progress;
    const auto store = db::Store::of(bank.connection());
    AnswerLines answers;
    const Rendered rendered =
        renderSavedPaper(office, progress, *store, "P", 1, bank.dir() + "Doc/", answers);
    ASSERT_TRUE(rendered);
    reaper.started << office.office().startedOffice();
    setFormulaCacheDir(QString());

    // Objects appear in text order: the graph picture, the fraction, alpha and the square root.
    // gone.png yields no object.
    ASSERT_EQ(office.objects.size(), 4) << office.objects.join(" | ").toStdString();
    // Only the prefix is checked, since the rest of a picture's description is not pinned here.
    EXPECT_TRUE(office.objects[0].startsWith("picture 25")) << office.objects[0].toStdString();
    EXPECT_EQ(office.objects[1], "formula { frac { a } { b } }");
    EXPECT_EQ(office.objects[2], QString::fromUtf8("formula \u03b1"));
    EXPECT_TRUE(office.objects[3].startsWith("formula sqrt")) << office.objects[3].toStdString();
    QStringList texts;
    for (const WordParagraph& p : office.paragraphs)
        texts << p.text;
    // Nothing of the notation is left but the mark of the missing picture.
    const QString all = texts.join('|');
    EXPECT_FALSE(all.contains("\\(")) << all.toStdString();
    EXPECT_TRUE(all.contains("   C. [not printed: [image: gone.png]]")) << all.toStdString();
    // The missing picture is the only notation problem; the three formulas and graph.png raise
    // none.
    ASSERT_EQ(rendered->notationProblems.size(), 1);
    EXPECT_TRUE(rendered->notationProblems[0].contains("\"gone.png\" is missing"));
    EXPECT_EQ(messages.count(), 0);
}
