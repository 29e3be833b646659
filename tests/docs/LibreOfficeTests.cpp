// Against a real LibreOffice: headless, with a private profile and a pipe of
// this test run, so that it never meets an office of the user. The suite owns
// that office and ends it at the end.
#include "docs/Formulas.h"
#include "docs/LibreOffice.h"
#include "docs/NotatedDocument.h"
#include "docs/OfficeVersion.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToolRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <signal.h>

using namespace tolvane::docs;
using tolvane::Failure;
using tolvane::test::pngBytes;
using tolvane::test::runProgram;
using tolvane::test::ToolRun;
using tolvane::test::writeFile;

namespace {

WordFont font(bool bold, double size) {
    return WordFont{QStringLiteral("Times New Roman"), bold, false, false, size};
}

class LibreOffice : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(s_dir->isValid());
        s_options = new OfficeOptions;
        s_options->pipeName =
            QStringLiteral("tolvane_test_%1").arg(QCoreApplication::applicationPid());
        s_options->headless = true;
        s_options->profileDir = s_dir->filePath("profile");
        ASSERT_FALSE(LibreOfficeApplication::terminateOffice(*s_options))
            << "nothing may listen on the test's pipe yet";
    }

    static void TearDownTestSuite() {
        LibreOfficeApplication::terminateOffice(*s_options);
        if (s_office) {
            if (!s_office->waitForExit(20000)) {
                ADD_FAILURE() << "the office did not end when asked";
                s_office->kill();
            }
            s_office->waitForExit(5000);
            EXPECT_TRUE(s_office->livingGroupMembers().isEmpty());
            s_office.reset();
        }
        delete s_options;
        delete s_dir;
    }

    // Connects, and keeps the office if this connect started it, so the
    // suite can end it.
    static void connect(LibreOfficeApplication& app) {
        app.connect();
        if (app.startedOffice())
            s_office = app.startedOffice();
    }

    // A Word 97 file made by a second, separate headless office.
    static QString makeWordFile(const QString& name, const QString& text) {
        const QString txt = s_dir->filePath(name + ".txt");
        QFile f(txt);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        const ToolRun convert = runProgram(
            "soffice", {"--headless", "--norestore",
                        "-env:UserInstallation=file://" + s_dir->filePath("convert-profile"),
                        "--convert-to", "doc", "--outdir", s_dir->path(), txt});
        const QString doc = s_dir->filePath(name + ".doc");
        EXPECT_TRUE(QFileInfo(doc).isFile()) << convert.err.toStdString();
        return doc;
    }

    static QTemporaryDir* s_dir;
    static OfficeOptions* s_options;
    static std::shared_ptr<OfficeProcess> s_office;
};

QTemporaryDir* LibreOffice::s_dir = nullptr;
OfficeOptions* LibreOffice::s_options = nullptr;
std::shared_ptr<OfficeProcess> LibreOffice::s_office;

} // namespace

TEST_F(LibreOffice, ConnectStartsTheOfficeOnceAndDisconnectLeavesItOpen) {
    LibreOfficeApplication first(*s_options);
    connect(first);
    ASSERT_NE(first.startedOffice(), nullptr) << "nothing answered, so connect started it";
    const qint64 pid = first.startedOffice()->pid();
    first.addDocument().setCaption("First render");
    first.disconnect();
    EXPECT_FALSE(first.isConnected());

    // A second render: the same office answers, with the first document
    // still open in it.
    LibreOfficeApplication second(*s_options);
    connect(second);
    EXPECT_EQ(second.startedOffice(), nullptr) << "a second office was started";
    EXPECT_TRUE(second.frameTitles().contains("First render"))
        << second.frameTitles().join(", ").toStdString();
    EXPECT_TRUE(processAlive(pid));
    second.disconnect();

    first.connect();
    EXPECT_EQ(first.startedOffice()->pid(), pid);
    EXPECT_TRUE(first.frameTitles().contains("First render"));
}

TEST_F(LibreOffice, RoundTripOfARenderedDocument) {
    const QString quoted = makeWordFile("quoted", "Quoted line one\nQuoted line two\n");

    LibreOfficeApplication app(*s_options);
    connect(app);
    LibreOfficeDocument& doc = app.addDocument();
    doc.setCaption("Tolvane Test");
    app.setCheckSpellingAsYouType(false);
    app.setCheckGrammarAsYouType(false);
    EXPECT_FALSE(app.checkSpellingAsYouType());
    EXPECT_FALSE(app.checkGrammarAsYouType());

    doc.setLastSentenceFont(font(true, 22));
    doc.insertAfter("English Final Test\r");
    doc.insertAfter("Course________  Name___________ Score_____ \r");
    doc.setLastSentenceFont(font(false, 14));
    doc.insertAfter(" \r");
    doc.setLastSentenceFont(font(false, 12));
    doc.insertAfter("I. Type 3\r");
    doc.insertAfterLastSentence("1. Explain.");
    doc.insertAfterLastSentence(" \r");
    doc.insertFileAfterLastSentence(quoted);
    doc.insertAfterLastSentence("\rAfter the file\r");

    EXPECT_EQ(doc.caption(), "Tolvane Test");
    EXPECT_FALSE(doc.isVisible()) << "hidden until made visible";
    QList<WordParagraph> paragraphs = doc.paragraphs();
    ASSERT_EQ(paragraphs.size(), 9) << doc.text().replace('\r', '|').toStdString();
    // The inserted file keeps its own font; the text after it has the font
    // last set again.
    EXPECT_EQ(paragraphs[5].text, "Quoted line one");
    EXPECT_EQ(paragraphs[6].text, "Quoted line two");
    EXPECT_NE(paragraphs[5].font, font(false, 12));
    paragraphs.remove(5, 2);
    const QList<WordParagraph> expected{
        {"English Final Test", font(true, 22)},
        {"Course________  Name___________ Score_____ ", font(true, 22)},
        {" ", font(false, 14)},
        {"I. Type 3", font(false, 12)},
        {"1. Explain. ", font(false, 12)},
        {"After the file", font(false, 12)},
        {"", font(false, 12)},
    };
    EXPECT_EQ(paragraphs, expected);
    EXPECT_EQ(doc.text(), "English Final Test\rCourse________  Name___________ Score_____ \r \r"
                          "I. Type 3\r1. Explain. \rQuoted line one\rQuoted line two\r"
                          "After the file\r");

    app.setVisible(true);
    EXPECT_TRUE(doc.isVisible());
    app.disconnect();
}

TEST_F(LibreOffice, PicturesAndFormulasAreEmbeddedObjectsAndConvertedFormulasAreKept) {
    setFormulaCacheDir(s_dir->filePath("formula-cache"));
    // 3000 pixels at 96 to the inch is far wider than the text: scaled down.
    const QString widePath = s_dir->filePath("wide.png");
    writeFile(widePath, pngBytes(3000, 600, Qt::blue));
    const QString smallPath = s_dir->filePath("small.png");
    writeFile(smallPath, pngBytes(96, 48, Qt::red));

    const QStringList tex{"\\frac{a}{b}", "\\sqrt{x^2+1}", "\\foo{x}",
                          "\\sum_{i=1}^n \\alpha_i \\le \\int_0^1 f"};
    {
        LibreOfficeApplication app(*s_options);
        connect(app);
        LibreOfficeDocument& doc = app.addDocument();
        const QStringList problems = app.prepareFormulas(tex);
        ASSERT_EQ(problems.size(), 4);
        EXPECT_EQ(problems[0], "");
        EXPECT_EQ(problems[1], "");
        EXPECT_TRUE(problems[2].contains("\\foo{x}")) << problems[2].toStdString();
        EXPECT_EQ(problems[3], "");
        EXPECT_EQ(app.formulaConversions(), 3);

        doc.insertAfter("Before ");
        doc.insertFormula(tex[0], false);
        doc.insertAfter(" after");
        doc.insertFormula(tex[1], true);
        doc.insertAfter("Next line ");
        doc.insertPicture(smallPath);
        doc.insertPicture(widePath);
        EXPECT_THROW(doc.insertFormula(tex[2], false), Failure);
        doc.insertFormula(tex[3], false);

        const QStringList objects = doc.objects();
        ASSERT_EQ(objects.size(), 5) << objects.join(" | ").toStdString();
        EXPECT_TRUE(objects[4].startsWith("formula { sum")) << objects[4].toStdString();
        EXPECT_EQ(objects[0], "formula { frac { a } { b } }");
        EXPECT_TRUE(objects[1].startsWith("formula sqrt")) << objects[1].toStdString();
        // Natural size: 96 x 48 pixels at 96 to the inch.
        const QRegularExpression natural("^picture 25[34]\\dx12[67]\\d$");
        EXPECT_TRUE(natural.match(objects[2]).hasMatch()) << objects[2].toStdString();
        // The A4 text is 17 cm wide in a new document.
        const QRegularExpression scaled("^picture (\\d+)x(\\d+)$");
        const auto m = scaled.match(objects[3]);
        ASSERT_TRUE(m.hasMatch()) << objects[3].toStdString();
        EXPECT_LE(m.captured(1).toInt(), 17100);
        EXPECT_GE(m.captured(1).toInt(), 15000);
        EXPECT_NEAR(m.captured(2).toInt(), m.captured(1).toInt() / 5, 2);
        // The displayed formula stands on a paragraph of its own.
        const QStringList lines = doc.text().split('\r');
        EXPECT_EQ(lines.value(0).trimmed(), "Before  after");
        EXPECT_EQ(lines.value(2), "Next line ");
        app.disconnect();
    }
    // Another run of the program: the formulas come from the cache.
    LibreOfficeApplication again(*s_options);
    connect(again);
    EXPECT_EQ(again.prepareFormulas({tex[0], tex[1], tex[3]}), QStringList({"", "", ""}));
    EXPECT_EQ(again.formulaConversions(), 0);
    // Without the converter: the lecturer is told how to install it.
    setFormulaConverterProgram(s_dir->filePath("no-such-pandoc"));
    const QStringList missing = again.prepareFormulas({"x^{3}"});
    setFormulaConverterProgram(QString());
    ASSERT_EQ(missing.size(), 1);
    EXPECT_TRUE(missing[0].contains("apt install pandoc")) << missing[0].toStdString();
    again.disconnect();
    setFormulaCacheDir(QString());
}

// The formula editor reads back its own notation of what it is given: a
// fraction followed by more must not take the rest into its denominator, a
// function's name must keep its letters. The same holds for a formula
// drawn before, which goes to the office as a stored object with its
// picture, in another run of the program.
TEST_F(LibreOffice, FormulasReadBackAsWrittenWhenNewAndWhenDrawnBefore) {
    const QString cache = s_dir->filePath("misread-cache");
    setFormulaCacheDir(cache);
    const struct {
        QString tex;
        QString formula; // the editor's notation read back
    } cases[] = {
        {"\\frac{a}{x} + b", "{ { frac { a } { x } } + b }"},
        {"\\frac{1}{2}\\cdot\\frac{3}{4} - c",
         "{ { frac { 1 } { 2 } } cdot { frac { 3 } { 4 } } - c }"},
        {"\\lim_{x\\to 0}\\frac{\\sin x}{x}",
         "{ \"lim\" csub { x toward 0 } { frac { { \"sin\" x } } { x } } }"},
        {"\\left(\\frac{1}{2}\\right)^n", "left ( { frac { 1 } { 2 } } right ) ^ n"},
        // Accents, which the editor's reading of MathML leaves out.
        {"\\bar{x}_1 + \\hat{\\beta} - \\overline{AB} \\cdot \\vec{v}",
         "{ { bar x } _ 1 + { hat \u03B2 } - { overline { A B } } cdot { vec v } }"},
    };
    QStringList tex, expected;
    for (const auto& c : cases) {
        tex << c.tex;
        expected << "formula " + c.formula;
    }
    for (const int run : {1, 2}) {
        LibreOfficeApplication app(*s_options);
        connect(app);
        LibreOfficeDocument& doc = app.addDocument();
        ASSERT_EQ(app.prepareFormulas(tex), QStringList(tex.size(), QString()));
        QList<WordPiece> pieces;
        for (const QString& t : tex)
            pieces << WordPiece{WordPiece::Kind::Formula, t, false}
                   << WordPiece{WordPiece::Kind::Text, " and ", false};
        doc.insertRun(pieces, [](qsizetype, const QString& why) -> QString { throw Failure(why); });
        EXPECT_EQ(doc.objects().join(" | ").toStdString(), expected.join(" | ").toStdString())
            << "run " << run;
        // Each formula was drawn once, and kept.
        EXPECT_EQ(QDir(cache).entryList({"*.look"}).size(), tex.size()) << "run " << run;
        app.disconnect();
    }
    setFormulaCacheDir(QString());
}

// A run with pictures and formulas goes to the office in one piece; its
// text must read back exactly as text appended on its own would, in the
// font set before it, and a picture that cannot print leaves its
// replacement in its place.
TEST_F(LibreOffice, ARunOfTextPicturesAndFormulasReadsBackAsItsTextAppendedAlone) {
    setFormulaCacheDir(s_dir->filePath("run-cache"));
    const QString smallPath = s_dir->filePath("run.png");
    writeFile(smallPath, pngBytes(96, 48, Qt::red));
    const QString notPicture = s_dir->filePath("run-not-a-picture.png");
    {
        QFile f(notPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no picture at all");
    }
    // Spaces XML would fold, a tab, a line break, characters XML escapes,
    // a control character XML cannot carry, text beyond the basic plane.
    const QString tricky = QString::fromUtf8("  two  spaces\tand a tab\nnext line <a&b> \"q\" ") +
                           QChar(0x01) + QString::fromUtf8("\U0001D400 end ");
    const QString trickyRead = QString(tricky).remove(QChar(0x01));
    LibreOfficeApplication app(*s_options);
    connect(app);
    LibreOfficeDocument& doc = app.addDocument();
    WordFont big;
    big.bold = true;
    big.size = 14;
    doc.setLastSentenceFont(big);
    doc.insertAfter("Title\r");
    QStringList why;
    doc.insertRun({{WordPiece::Kind::Text, "Lead " + tricky, false},
                   {WordPiece::Kind::Formula, "\\frac{a}{b}", false},
                   {WordPiece::Kind::Text, " mid\r\r", false},
                   {WordPiece::Kind::Formula, "\\sqrt{2}", true},
                   {WordPiece::Kind::Picture, notPicture, false},
                   {WordPiece::Kind::Text, " tail ", false},
                   {WordPiece::Kind::Picture, smallPath, false}},
                  [&why](qsizetype index, const QString& problem) {
                      why << QStringLiteral("%1 %2").arg(index).arg(problem);
                      return QStringLiteral("[mark]");
                  });
    doc.insertAfter("after");
    ASSERT_EQ(why.size(), 1) << why.join('|').toStdString();
    EXPECT_TRUE(why[0].startsWith("4 ")) << why[0].toStdString();

    const QList<WordParagraph> paragraphs = doc.paragraphs();
    QStringList texts;
    for (const WordParagraph& p : paragraphs)
        texts << p.text;
    // Objects read as no text of their own.
    const QStringList expected{"Title", "Lead " + trickyRead + " mid", "", "", "[mark] tail after"};
    ASSERT_EQ(texts.size(), expected.size()) << texts.join('|').toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(texts[i].remove(QChar(0xFFFC)), expected[i]) << i;
    for (const WordParagraph& p : paragraphs)
        EXPECT_EQ(p.font, big) << p.text.toStdString();
    const QStringList objects = doc.objects();
    ASSERT_EQ(objects.size(), 3) << objects.join(" | ").toStdString();
    EXPECT_EQ(objects[0], "formula { frac { a } { b } }");
    EXPECT_TRUE(objects[1].startsWith("formula sqrt")) << objects[1].toStdString();
    EXPECT_TRUE(objects[2].startsWith("picture 2")) << objects[2].toStdString();
    app.disconnect();
    setFormulaCacheDir(QString());
}

TEST_F(LibreOffice, AMissingFileIsAnErrorNotASilentGap) {
    LibreOfficeApplication app(*s_options);
    connect(app);
    LibreOfficeDocument& doc = app.addDocument();
    const QString missing = s_dir->filePath("no such file.doc");
    try {
        doc.insertFileAfterLastSentence(missing);
        FAIL() << "a missing file cannot be inserted";
    } catch (const Failure& e) {
        EXPECT_TRUE(e.text().contains(missing)) << e.what();
    }
    doc.insertAfter("still usable\r");
    EXPECT_EQ(doc.text(), "still usable\r");
}

// A table begins on a paragraph of its own and the text goes on after it;
// short rows are filled up, and a table without cells writes nothing.
TEST_F(LibreOffice, ATableHoldsItsCellsBetweenTheTextBeforeAndAfterIt) {
    LibreOfficeApplication app(*s_options);
    connect(app);
    LibreOfficeDocument& doc = app.addDocument();
    doc.setLastSentenceFont(font(false, 12));
    doc.insertAfter("Before the table");
    doc.insertTable({{"No.", "A", "B"}, {"1", "A, C (4)"}, {"2", "B (1)", "D (2)"}});
    doc.insertTable({});
    doc.insertTable({{}, {}});
    doc.insertAfter("After the table\r");

    const QList<QList<QStringList>> expected{
        {{"No.", "A", "B"}, {"1", "A, C (4)", ""}, {"2", "B (1)", "D (2)"}}};
    EXPECT_EQ(doc.tables(), expected);
    EXPECT_EQ(doc.text(), "Before the table\rAfter the table\r");
    const QList<WordParagraph> paragraphs = doc.paragraphs();
    ASSERT_GE(paragraphs.size(), 2);
    EXPECT_EQ(paragraphs[1].font, font(false, 12));

    // In that order on the page.
    const QString pdf = s_dir->filePath("table.pdf");
    doc.saveToFile(pdf, FileFormat::Pdf);
    const QString printed = runProgram("pdftotext", {pdf, "-"}).out;
    const qsizetype before = printed.indexOf("Before the table");
    const qsizetype cell = printed.indexOf("A, C (4)");
    const qsizetype after = printed.indexOf("After the table");
    EXPECT_TRUE(before >= 0 && before < cell && cell < after) << printed.toStdString();
    app.disconnect();
}

// The lecturer may quit the office at any time: calls on its documents fail
// with the office's (bridge's) message, and the next connect starts it anew.
TEST_F(LibreOffice, AnOfficeThatWentAwayFailsLoudlyAndTheNextConnectStartsAnother) {
    LibreOfficeApplication app(*s_options);
    connect(app);
    LibreOfficeDocument& doc = app.addDocument();
    doc.insertAfter("before\r");

    ASSERT_TRUE(LibreOfficeApplication::terminateOffice(*s_options));
    ASSERT_NE(s_office, nullptr);
    ASSERT_TRUE(s_office->waitForExit(20000));
    const qint64 oldPid = s_office->pid();
    try {
        doc.insertAfter("after\r");
        FAIL() << "the office is gone";
    } catch (const Failure& e) {
        EXPECT_FALSE(e.text().trimmed().isEmpty());
        std::cout << "office gone: " << e.what() << '\n';
    }

    app.connect();
    ASSERT_NE(app.startedOffice(), nullptr);
    s_office = app.startedOffice();
    EXPECT_NE(s_office->pid(), oldPid);
    app.addDocument().insertAfter("again\r");
}

// An office killed under a connected session (it crashed, or was ended from
// outside): every write after that fails with a message that says what
// happened, and this program lives on. Without SIGPIPE ignored, a write into
// the pipe the office closed would have killed it.
TEST_F(LibreOffice, AWriteToAKilledOfficeIsAClearErrorNotTheProgramsEnd) {
    LibreOfficeApplication app(*s_options);
    connect(app);
    ASSERT_NE(s_office, nullptr);
    LibreOfficeDocument& doc = app.addDocument();
    doc.insertAfter("before\r");

    s_office->kill();
    s_office.reset();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        try {
            doc.insertAfter(QString("after %1\r").arg(i));
            FAIL() << "the office is gone";
        } catch (const Failure& e) {
            EXPECT_TRUE(e.text().startsWith("The connection to the word processor was lost: it "
                                            "was closed or has ended while Tolvane was using it"))
                << e.what();
        }
    }
    EXPECT_THROW(app.setVisible(true), Failure);
    app.disconnect();

    // The next connect starts another office.
    connect(app);
    ASSERT_NE(s_office, nullptr);
    app.addDocument().insertAfter("again\r");
    app.disconnect();
}

// The start-up check reads the installation's files instead of asking an
// office; what it reads is what the office itself reports.
TEST_F(LibreOffice, TheCheckReadsTheVersionTheOfficeReports) {
    LibreOfficeVersionProbe probe;
    ASSERT_TRUE(probe.create());
    EXPECT_TRUE(QFileInfo::exists(probe.programDir() + "/soffice.bin"))
        << probe.programDir().toStdString();

    LibreOfficeApplication app(*s_options);
    connect(app);
    const QString reported = app.productVersion();
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+$").match(reported).hasMatch())
        << reported.toStdString();
    EXPECT_EQ(probe.officeVersion(), reported);
    EXPECT_EQ(probe.version(), yearMonthVersion(reported, QLocale().decimalPoint()));
    EXPECT_GE(QLocale().toDouble(probe.version()), 10.0);
    app.disconnect();
}

// Every document written shows no spelling marks, however many have been
// written before; the office's own setting says the same. Read back from
// each document's view, which is what decides whether its words are marked.
TEST_F(LibreOffice, SpellCheckingIsOffInTheViewOfEveryDocumentWritten) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        LibreOfficeApplication app(*s_options);
        connect(app);
        LibreOfficeDocument& doc = app.addDocument();
        app.setCheckSpellingAsYouType(false);
        app.setCheckGrammarAsYouType(false);
        doc.insertAfter("These words was writed wrong.\r");
        app.setVisible(true);
        EXPECT_FALSE(doc.checksSpellingAsYouType());
        EXPECT_FALSE(app.checkSpellingAsYouType());
        if (round == 2) {
            // Either way, on request.
            app.setCheckSpellingAsYouType(true);
            EXPECT_TRUE(doc.checksSpellingAsYouType());
            EXPECT_TRUE(app.checkSpellingAsYouType());
            app.setCheckSpellingAsYouType(false);
            EXPECT_FALSE(doc.checksSpellingAsYouType());
        }
        app.disconnect();
    }
}

namespace {

// A 40 x 40 matrix: taller than a page.
QString bigMatrix() {
    QStringList rows;
    for (int i = 0; i < 40; ++i) {
        QStringList cells;
        for (int j = 0; j < 40; ++j)
            cells << QString::number((i + j) % 10);
        rows << cells.join('&');
    }
    return "\\begin{pmatrix}" + rows.join("\\\\") + "\\end{pmatrix}";
}

// 150 fractions, one in the denominator of the other.
QString deepFormula() {
    return QString("\\frac{1}{").repeated(150) + "x" + QString("}").repeated(150);
}

} // namespace

// Every piece of a question's text is in the printed PDF, or the message
// after the document names it; a formula that would print blank, or take
// the text after it off the page, is a failure with its mark. On the first
// print (nothing cached) and on the second.
TEST_F(LibreOffice, NothingIsLostInPrintOnTheFirstPrintOrTheSecond) {
    const QString cache = s_dir->filePath("lost-cache");
    setFormulaCacheDir(cache);
    const QString stored = "Matrix \\[" + bigMatrix() + "\\] end. Deep \\(" + deepFormula() +
                           "\\) after deep. Small \\(a^2\\) last.";
    for (const int print : {1, 2}) {
        LibreOfficeApplication app(*s_options);
        connect(app);
        LibreOfficeDocument& doc = app.addDocument();
        BufferedDocument out(app, doc, s_dir->path() + "/");
        out.appendText(stored, "Question 1");
        out.flush();
        const QString pdf = s_dir->filePath(QString("lost-%1.pdf").arg(print));
        doc.saveToFile(pdf, FileFormat::Pdf);
        const QString printed = runProgram("pdftotext", {pdf, "-"}).out.simplified();
        for (const char* piece : {"Matrix", "] end. Deep", "] after deep. Small", "last."})
            EXPECT_TRUE(printed.contains(piece)) << "print " << print << ": " << piece;
        EXPECT_EQ(printed.count("[not printed: "), 2) << "print " << print;
        const QStringList problems = out.problems();
        ASSERT_EQ(problems.size(), 2) << problems.join('\n').toStdString();
        EXPECT_TRUE(
            problems[0].startsWith("Question 1: the formula is larger than the page's text"))
            << problems[0].toStdString();
        EXPECT_TRUE(problems[1].startsWith("Question 1: the word processor could not draw"))
            << problems[1].toStdString();
        EXPECT_EQ(doc.objects(), QStringList{"formula a ^ 2"}) << "print " << print;
        if (print == 2) {
            EXPECT_EQ(app.formulaConversions(), 0);
        }
        app.disconnect();
    }
    setFormulaCacheDir(QString());
}

// A picture from elsewhere (an SVG of a Moodle file) cannot bring one of the
// lecturer's files into the printed paper, nor keep the office busy: the
// office is given it cleaned, or a mark says why it did not print.
TEST_F(LibreOffice, AnSvgPrintsWithoutTheFilesItNamesAndAnEntityBombIsRefusedAtOnce) {
    const QString secret = s_dir->filePath("secret.png");
    writeFile(secret, pngBytes(200, 100, Qt::red));
    writeFile(s_dir->filePath("names-a-file.svg"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" "
              "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200\" height=\"100\">"
              "<rect width=\"200\" height=\"100\" fill=\"blue\"/><image xlink:href=\"" +
                  QUrl::fromLocalFile(secret).toEncoded() +
                  "\" width=\"200\" height=\"100\"/></svg>");
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"lol\">";
    for (char e = 'b'; e <= 'j'; ++e)
        laughs += QByteArray("<!ENTITY ") + e + " \"" +
                  (QByteArray("&") + char(e - 1) + ";").repeated(10) + "\">";
    laughs += "]><svg xmlns=\"http://www.w3.org/2000/svg\"><text>&j;</text></svg>";
    writeFile(s_dir->filePath("laughs.svg"), laughs);

    LibreOfficeApplication app(*s_options);
    connect(app);
    LibreOfficeDocument& doc = app.addDocument();
    BufferedDocument out(app, doc, s_dir->path() + "/");
    QElapsedTimer timer;
    timer.start();
    out.appendText("One [image: names-a-file.svg] two [image: laughs.svg] three.", "Question 4");
    out.flush();
    const QString pdf = s_dir->filePath("svg.pdf");
    doc.saveToFile(pdf, FileFormat::Pdf);
    EXPECT_LT(timer.elapsed(), 30000);
    app.disconnect();

    ASSERT_EQ(out.problems().size(), 1) << out.problems().join('\n').toStdString();
    EXPECT_TRUE(out.problems()[0].contains("declares entities")) << out.problems()[0].toStdString();
    const QString printed = runProgram("pdftotext", {pdf, "-"}).out.simplified();
    EXPECT_TRUE(printed.contains("One")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("[not printed: [image: laughs.svg]] three."))
        << printed.toStdString();
    // The blue rectangle prints as drawing; no picture of the secret's size
    // is in the PDF.
    const QString images = runProgram("pdfimages", {"-list", pdf}).out;
    EXPECT_FALSE(images.contains(QRegularExpression("\\s200\\s+100\\s"))) << images.toStdString();
}

// An office that stops answering (here: stopped) does not hold the program:
// the call is given up after the set time with a message, and the program
// carries on.
TEST_F(LibreOffice, ACallTheOfficeDoesNotAnswerIsGivenUpWithAMessage) {
    OfficeOptions options = *s_options;
    options.pipeName += "_stopped";
    options.profileDir = s_dir->filePath("stopped-profile");
    options.callTimeoutMs = 3000;
    LibreOfficeApplication app(options);
    app.connect();
    const std::shared_ptr<OfficeProcess> office = app.startedOffice();
    ASSERT_NE(office, nullptr);
    LibreOfficeDocument& doc = app.addDocument();
    doc.insertAfter("Before. ");
    ASSERT_EQ(::kill(-pid_t(office->pid()), SIGSTOP), 0);
    QElapsedTimer timer;
    timer.start();
    try {
        doc.insertAfter("Never written.");
        ADD_FAILURE() << "a stopped office answered";
    } catch (const Failure& e) {
        EXPECT_TRUE(e.text().contains("did not answer within 3 seconds")) << e.text().toStdString();
    }
    EXPECT_LT(timer.elapsed(), 15000);
    ::kill(-pid_t(office->pid()), SIGCONT);
    app.disconnect();
    office->kill();
}
