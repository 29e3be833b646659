// tolvane-paper render in a real headless office: versions, answers and key
// as PDF, ODT and DOCX, each file whole and readable again.
#include "docs/LibreOffice.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestBank.h"
#include "tests/support/ToolRun.h"
#include "tools/paper/PaperTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// pdftotext writes the text to standard output when its output file is "-", and that output is
// what is returned.
QString pdfText(const QString& path) {
    return test::runProgram("pdftotext", {path, "-"}).out;
}

// The key of two versions of four choice questions and one essay: a table
// a section, the saved paper's own order in A, a shuffled one in B.
void checkKeyTables(const QList<QList<QStringList>>& tables) {
    // There is one table for each section: the four choice questions (a header and four rows) and
    // the essay.
    ASSERT_EQ(tables.size(), 2);
    ASSERT_EQ(tables[0].size(), 5);
    EXPECT_EQ(tables[0][0], (QStringList{"No.", "A", "B"}));
    QStringList numbersInB;
    for (int n = 1; n <= 4; ++n) {
        ASSERT_EQ(tables[0][n].size(), 3);
        EXPECT_EQ(tables[0][n][0], QString::number(n));
        // Version A keeps the saved order and every correct answer is B, so row n reads "B (n)".
        EXPECT_EQ(tables[0][n][1], QString("B (%1)").arg(n));
        // In version B the correct letter may move among A to C, but it is never D, the "None of
        // the above" choice.
        EXPECT_TRUE(QRegularExpression("^[A-C] \\([1-4]\\)$").match(tables[0][n][2]).hasMatch())
            << tables[0][n][2].toStdString();
        // mid(2) drops the letter and space. After sorting, each of (1) to (4) must appear exactly
        // once, so B is a reordering of the same four questions.
        numbersInB << tables[0][n][2].mid(2);
    }
    numbersInB.sort();
    EXPECT_EQ(numbersInB, (QStringList{"(1)", "(2)", "(3)", "(4)"}));
    EXPECT_EQ(tables[1], (QList<QStringList>{{"No.", "A", "B"}, {"1", "(1)", "(1)"}}));
}

} // namespace

TEST(PaperToolOffice, RendersVersionsAnswersAndKeyInEveryFormat) {
    test::TestBank bank;
    test::MessageRecorder messages;
    for (int i = 1; i <= 4; ++i) {
        // Four choice questions, each with B as the answer and difficulty 12, are added to "Final
        // 1/2" at 5 marks each.
        bank.exec(QString("INSERT INTO XuanZeTi (BH, TypeID, TM, A, B, C, D, DA, CZ, NY) VALUES "
                          "(%1, 1, 'Choice question %1', 'alpha%1', 'beta%1', 'gamma%1', "
                          "'None of the above', 'B', '1', 12)")
                      .arg(i));
        bank.exec(QString("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('Final 1/2', 1, %1, 5)")
                      .arg(i));
    }
    bank.exec("INSERT INTO JianDaTi (BH, TypeID, TM, DA, NY, CZ) VALUES (1, 3, 'Explain', "
              "'Because', 12, '1')");
    // The essay is worth 80 marks in the same paper.
    bank.exec("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('Final 1/2', 3, 1, 80)");
    bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('Final 1/2', 'admin', 'Easy')");

    QTemporaryDir out, profile;
    tools::PaperToolOffice office;
    // Its own profile folder keeps this office apart from any other office on the machine.
    office.profileDir = profile.path();
    office.startTimeoutMs = 120000;
    QString stdOut, stdErr;
    QTextStream o(&stdOut), e(&stdErr);
    // The formats come both as a comma list and as a repeated option. Two versions plus two answer
    // sheets plus one key, in three formats, make 3 × 5 = 15 files.
    const int status =
        tools::runPaper({"render", "--dir", bank.dir(), "Final 1/2", "--versions", "2", "--format",
                         "pdf,odt", "--format", "docx", "--answers", "--key", "-o", out.path()},
                        o, e, office);
    ASSERT_EQ(status, 0) << stdErr.toStdString();
    const QStringList printed = stdOut.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(printed.size(), 15);
    // The slash in "Final 1/2" becomes a dash in the file names.
    EXPECT_EQ(printed.first(), QDir(out.path()).absoluteFilePath("Final 1-2-A.pdf"));
    // Only the files named, none half-written beside them.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 15);

    for (const char* v : {"A", "B"}) {
        const QString pdf = out.filePath(QString("Final 1-2-%1.pdf").arg(v));
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Every PDF begins with the "%PDF-" signature.
        EXPECT_TRUE(f.read(5) == "%PDF-");
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QString("English Final Test - Version %1").arg(v)))
            << text.toStdString();
        EXPECT_TRUE(text.contains("D. None of the above")) << text.toStdString();
    }
    EXPECT_TRUE(pdfText(out.filePath("Final 1-2-key.pdf")).contains("English Final Test Key"));
    EXPECT_TRUE(pdfText(out.filePath("Final 1-2-B-answers.pdf"))
                    .contains("English Final Test Answers - Version B"));

    // The office opens the stored documents again.
    QTemporaryDir readerProfile;
    docs::OfficeOptions options;
    options.headless = true;
    // The process id makes the pipe name differ from other test runs, so this reader does not
    // attach to another office.
    options.pipeName = QString("tolvane_papertool_test_%1").arg(QCoreApplication::applicationPid());
    options.profileDir = readerProfile.path();
    options.startTimeoutMs = 120000;
    {
        // The reader lives in its own scope, so it is gone before the bank is checked.
        docs::LibreOfficeApplication reader(options);
        reader.connect();
        for (const char* name : {"Final 1-2-B.odt", "Final 1-2-B.docx", "Final 1-2-key.docx"}) {
            docs::LibreOfficeDocument& doc = reader.addDocument();
            // Each stored file is inserted into an empty document so that its text and tables can
            // be read back.
            doc.insertFileAfterLastSentence(out.filePath(name));
            const QString text = doc.text();
            EXPECT_TRUE(text.contains(QString(name).contains("key") ? "English Final Test Key"
                                                                    : "Version B"))
                << name << ": " << text.toStdString();
            if (QString(name).contains("key"))
                checkKeyTables(doc.tables());
            doc.close();
        }
        reader.disconnect();
        // startedOffice is set only when this reader launched the office itself. That office is
        // then told to end, given 20 seconds, and killed if it is still running.
        if (auto started = reader.startedOffice()) {
            docs::LibreOfficeApplication::terminateOffice(options);
            if (!started->waitForExit(20000))
                started->kill();
        }
    }
    EXPECT_EQ(bank.count("SELECT COUNT(DISTINCT BB) FROM SJBB WHERE SJDH='Final 1/2'"), 1);
    EXPECT_EQ(messages.count(), 0);
}

namespace {

// The office processes still running on a profile under `dir`.
QStringList officesUsing(const QString& dir) {
    QStringList found;
    // This scan of /proc ties the tests to Linux.
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // The arguments in cmdline are separated by NUL bytes, which are turned into spaces so
        // that one substring search covers the whole command line.
        const QByteArray line = cmdline.readAll().replace('\0', ' ');
        // The dir passed in is the XDG_CACHE_HOME a test set, so this matches only offices whose
        // profile lies under it.
        if (line.contains("soffice") && line.contains(dir.toUtf8()))
            found << pid + ": " + QString::fromUtf8(line);
    }
    return found;
}

} // namespace

// The program itself, as a terminal runs it (no display, no window library
// behind it): broken notation prints marked and is told, and a render that
// fails once the office has started ends that office.
TEST(PaperToolOffice, BrokenNotationIsMarkedAndAFailedRenderEndsItsOffice) {
    test::TestBank bank;
    // "\\(" reaches the bank as an opening formula delimiter that is never closed.
    bank.exec(
        "INSERT INTO JianDaTi (BH, TypeID, TM, DA, NY, CZ) VALUES (1, 3, 'Explain \\( x + 1', "
        "'Because', 12, '1')");
    // The design question quotes "gone.doc", which is never created.
    bank.exec("INSERT INTO XiTongSheJi (BH, TypeID, TM, TMBG, DA, NY, CZ) VALUES (1, 4, 'Design', "
              "'gone.doc', 'So', 12, '1')");
    bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('Broken', 'admin', 'Easy'), "
              "('Quoting', 'admin', 'Easy')");
    bank.exec("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('Broken', 3, 1, 10), "
              "('Quoting', 4, 1, 10)");

    QTemporaryDir cache, out;
    test::ToolOptions options;
    // The office's profile, and so its processes, are this test's own.
    options.environment["XDG_CACHE_HOME"] = cache.path();
    const QString program = test::builtProgram("tolvane-paper");

    const test::ToolRun broken = test::runProgram(
        program, {"render", "--dir", bank.dir(), "Broken", "-o", out.path()}, options);
    // Broken notation still writes the PDF and exits 0, with a warning on standard error.
    EXPECT_EQ(broken.status, 0) << broken.err.toStdString();
    EXPECT_EQ(broken.out.trimmed(), QDir(out.path()).absoluteFilePath("Broken.pdf"));
    EXPECT_TRUE(broken.err.startsWith("tolvane-paper: The document has been written, but some "
                                      "pictures or formulas could not be printed"))
        << broken.err.toStdString();
    EXPECT_TRUE(broken.err.contains("Type 3 question 1 (number 1): ")) << broken.err.toStdString();
    const QString printed = pdfText(out.filePath("Broken.pdf"));
    // The unprintable delimiter is replaced by a marker, and the rest of the question still
    // prints.
    EXPECT_TRUE(printed.contains("1. Explain [not printed: \\(] x + 1")) << printed.toStdString();
    EXPECT_EQ(officesUsing(cache.path()), QStringList());

    const test::ToolRun failed = test::runProgram(
        program, {"render", "--dir", bank.dir(), "Quoting", "-o", out.path()}, options);
    // A missing quoted document fails the render with exit 1 and writes no PDF.
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.err.contains("The quoted document \"gone.doc\" is missing"))
        << failed.err.toStdString();
    EXPECT_FALSE(QFile::exists(out.filePath("Quoting.pdf")));
    EXPECT_EQ(officesUsing(cache.path()), QStringList());
}

// Two renders by one lecturer at once (two terminals): each has an office of
// its own (its own pipe and profile) and both print whole, sharing the
// formula cache.
TEST(PaperToolOffice, TwoRendersAtOnceBothSucceed) {
    test::TestBank bank;
    // Each formula differs by its index, and "end i." follows the formula, so a formula that cut
    // off the text would show up.
    for (int i = 1; i <= 6; ++i) {
        bank.exec(QString("INSERT INTO JianDaTi (BH, TypeID, TM, DA, NY, CZ) VALUES (%1, 3, "
                          "'Question %1 \\(\\frac{a_%1}{b} + \\sqrt{x}\\) end %1.', 'Because', 12, "
                          "'1')")
                      .arg(i));
        bank.exec(
            QString("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('Twice', 3, %1, 10)").arg(i));
    }
    bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('Twice', 'admin', 'Easy')");

    QTemporaryDir cache, first, second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CACHE_HOME", cache.path());
    // offscreen lets the programs run without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const QString program = test::builtProgram("tolvane-paper");
    QProcess renders[2];
    const QString folders[2] = {first.path(), second.path()};
    // Both renders are started before either is waited on, so they run at the same time.
    for (int r = 0; r < 2; ++r) {
        renders[r].setProcessEnvironment(environment);
        renders[r].start(program, {"render", "--dir", bank.dir(), "Twice", "--versions", "2",
                                   "--answers", "-o", folders[r]});
    }
    for (int r = 0; r < 2; ++r) {
        ASSERT_TRUE(renders[r].waitForFinished(240000)) << "render " << r << " hung";
        EXPECT_EQ(renders[r].exitStatus(), QProcess::NormalExit) << "render " << r;
        EXPECT_EQ(renders[r].exitCode(), 0)
            << "render " << r << ": " << renders[r].readAllStandardError().toStdString();
        // Both versions of each render must contain all six endings.
        for (const char* v : {"A", "B"}) {
            const QString text = pdfText(QDir(folders[r]).filePath(QString("Twice-%1.pdf").arg(v)));
            for (int i = 1; i <= 6; ++i)
                EXPECT_TRUE(text.contains(QString("end %1.").arg(i)))
                    << "render " << r << " version " << v << ": " << text.toStdString();
        }
    }
    EXPECT_EQ(officesUsing(cache.path()), QStringList());
}

// A full disk under the folder of the files: the office's own words give way
// to which file and why, exit 1, no file half-written, and the office ended.
TEST(PaperToolOffice, AFullDiskNamesTheFileAndLeavesNothing) {
    test::TestBank bank;
    bank.exec("INSERT INTO JianDaTi (BH, TypeID, TM, DA, NY, CZ) VALUES (1, 3, 'Why?', 'So.', "
              "12, '1')");
    bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('Full', 'admin', 'Easy')");
    bank.exec("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('Full', 3, 1, 10)");
    QTemporaryDir cache, full;
    test::ToolOptions options;
    options.environment.insert("XDG_CACHE_HOME", cache.path());
    options.environment.insert("QT_QPA_PLATFORM", "offscreen");
    const auto run = test::runWithFullFolder(
        full.path(), test::builtProgram("tolvane-paper"),
        {"render", "--dir", bank.dir(), "Full", "-o", full.path()}, {}, options);
    // runWithFullFolder gives nothing when no file system can be mounted for the test, and the
    // test is skipped.
    if (!run)
        GTEST_SKIP() << "this machine cannot mount a file system of a test's own";
    EXPECT_EQ(run->run.status, 1) << run->run.output().toStdString();
    EXPECT_TRUE(run->run.err.contains(
        QString("The disk that holds the folder %1 is full: Full.pdf could not be written.")
            .arg(full.path())))
        << run->run.err.toStdString();
    // No ".cxx" text may reach standard error; the program prints its own message in place of the
    // office's.
    EXPECT_FALSE(run->run.err.contains(".cxx")) << run->run.err.toStdString();
    // The full folder is left with no files at all.
    EXPECT_EQ(run->files, QStringList());
    EXPECT_EQ(officesUsing(cache.path()), QStringList());
}

// A matching question prints two columns: each answer starts at the same
// place on the page, however long the item before it (or with none).
TEST(PaperToolOffice, AMatchingQuestionsAnswersLineUp) {
    test::TestBank bank;
    bank.exec("INSERT INTO PeiDuiTi (BH, TypeID, TM, CZ, NY, X1, X2, X3, Y1, Y2, Y3, Z1) VALUES "
              "(1, 7, 'Match the words.', '1', 12, 'un-', 'a rather longer item to match', 're-', "
              "'not', 'somewhat', 'again', 'before')");
    bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('Cols', 'admin', 'Easy')");
    bank.exec("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('Cols', 7, 1, 4)");
    QTemporaryDir cache, out;
    test::ToolOptions options;
    options.environment.insert("XDG_CACHE_HOME", cache.path());
    options.environment.insert("QT_QPA_PLATFORM", "offscreen");
    const test::ToolRun run =
        test::runProgram(test::builtProgram("tolvane-paper"),
                         {"render", "--dir", bank.dir(), "Cols", "-o", out.path()}, options);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // -bbox writes every word with its coordinates, so the horizontal start of each answer letter
    // can be read.
    const QString boxes =
        test::runProgram("pdftotext", {"-bbox", QDir(out.path()).filePath("Cols.pdf"), "-"}).out;
    // <word xMin="..." ...>A.</word>
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([A-D])\\.</word>"));
    QList<double> starts;
    for (auto m = word.globalMatch(boxes); m.hasNext();)
        starts << m.next().captured(1).toDouble();
    // Four answer letters are expected: three beside items and one with no item before it.
    ASSERT_EQ(starts.size(), 4) << boxes.toStdString();
    // Every answer must start within half a point of the first one.
    for (const double x : starts)
        EXPECT_NEAR(x, starts.first(), 0.5) << boxes.toStdString();
}
