// tolvane-paper: the request file, the command line's statuses and
// messages, drawing and saving, against a real bank; the rendering itself
// is in the office suite.
#include "autogen/RequestFile.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestBank.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToolRun.h"
#include "tools/paper/PaperTool.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

using test::ToolOptions;
using test::ToolRun;

ToolRun run(const QStringList& arguments) {
    // An office that would be started fails at once: no test here needs one.
    tools::PaperToolOffice office;
    office.program = "/nonexistent/soffice";
    return test::runInProcess([&](QTextStream& out, QTextStream& err) {
        return tools::runPaper(arguments, out, err, office);
    });
}

// A bank with six multiple-choice and four fill-in-blank questions in
// chapter 1 section 1.1, and one saved paper "P".
struct ToolBank {
    test::TestBank bank;
    test::MessageRecorder messages;
    QTemporaryDir scratch;

    ToolBank() {
        bank.exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('1', 'Words'), ('1.1', 'Nouns')");
        for (int i = 1; i <= 6; ++i)
            bank.exec(QString("INSERT INTO XuanZeTi (BH, TypeID, TM, A, B, C, D, DA, CZ, NY) "
                              "VALUES (%1, 1, 'Choice %1', 'a', 'b', 'c', 'd', 'A', '1.1  Nouns', "
                              "%2)")
                          .arg(i)
                          .arg(i <= 3 ? 12 : 13));
        for (int i = 1; i <= 4; ++i)
            bank.exec(QString("INSERT INTO TianKong (BH, TypeID, TM, K1, YTS, NY, CZ) VALUES "
                              "(%1, 2, 'Blank %1 ____', 'x', 1, 12, '1.1  Nouns')")
                          .arg(i));
        bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('P', 'admin', 'Easy')");
        bank.exec("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('P', 1, 1, 2), ('P', 1, 2, 2), "
                  "('P', 2, 1, 6)");
    }
    QString request(const QString& text) {
        const QString path = scratch.filePath("request.ini");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
        return path;
    }
    qint64 papers() { return bank.count("SELECT COUNT(*) FROM SJ"); }
};

} // namespace

TEST(RequestFile, ReadsTheSectionsAndRefusesWhatItDoesNotKnowByName) {
    const Outcome<autogen::DrawRequest> read = autogen::parseRequestFile(
        "; a comment\n[Multiple-Choice]   # the first type\neasy = 3\nmedium=4\nhard = 3\nmark = "
        "2\n"
        "[type-4]\nhard = 1\nmark = 10\n[paper]\ntotal = 30  # the marks add up\n"
        "chapters = 1, 2.1 ; two\nrecent = 2\n"
        "paper-b = yes\noverlap = 40\nskip-flagged = yes\n");
    ASSERT_TRUE(read) << read.message().toStdString();
    const autogen::DrawRequest& r = read.value();
    EXPECT_EQ(r.request.rows[0].counts, (std::array<int, 3>{3, 4, 3}));
    EXPECT_EQ(r.request.rows[0].mark, 2);
    // type-4 is the fourth row of the page (type code 5).
    EXPECT_EQ(r.request.rows[3].counts[2], 1);
    EXPECT_EQ(r.request.totalMark, 30);
    EXPECT_EQ(r.chapters, (QStringList{"1", "2.1"}));
    EXPECT_EQ(r.options.recentPapers, 2);
    EXPECT_TRUE(r.options.paperB);
    EXPECT_EQ(r.options.overlapPercent, 40);
    EXPECT_TRUE(r.options.skipFlagged);
    EXPECT_FALSE(autogen::parseRequestFile("[type-3]\neasy = 1\nmark = 1\n[paper]\ntotal = 1\n")
                     ->options.skipFlagged);
    // Matching questions are the last row.
    EXPECT_EQ(autogen::parseRequestFile("[matching]\nmedium = 2\nmark = 3\n[paper]\ntotal = 6\n")
                  ->request.rows[6]
                  .counts,
              (std::array<int, 3>{0, 2, 0}));

    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {"[multiple-choice]\neasy = -1\nmark = 1\n[paper]\ntotal = 1\n",
         "Line 2: \"easy\" must be from 0 to 1000000; it is -1."},
        {"[essay]\neasy = 1\n", "Line 1: Unknown section [essay]"},
        {"[type-3]\neasy = 1\npoints = 2\n", "Line 3: Unknown key \"points\" in [type-3]"},
        {"[paper]\ntotal = 1\nseed = 4\n", "Line 3: Unknown key \"seed\" in [paper]"},
        {"[type-3]\neasy = two\n", "Line 2: \"easy\" must be a whole number, not \"two\"."},
        {"[type-3]\neasy = 1\neasy = 2\n", "Line 3: The key \"easy\" is given twice in [type-3]."},
        {"easy = 1\n", "Line 1: The key \"easy\" stands before any section."},
        {"[type-3]\neasy = 1\nmark = 1\n", "The request names no total mark"},
        {"[paper]\ntotal = 10\n", "The request asks for no question."},
        {"[paper]\ntotal = 10\npaper-b = maybe\n", "Line 3: \"paper-b\" must be yes or no"},
        {"[paper]\ntotal = 1\noverlap = 101\n", "Line 3: \"overlap\" must be from 0 to 100"},
        {"[paper]\ntotal = 1\nskip-flagged = maybe\n",
         "Line 3: \"skip-flagged\" must be yes or no"},
        {"[type-3\n", "Line 1: A section name must end with \"]\"."},
        {"[type-3]\njust words\n", "Line 2: Expected \"key = value\""},
    };
    for (const auto& c : refused) {
        const Outcome<autogen::DrawRequest> read =
            autogen::parseRequestFile(QString::fromUtf8(c.text));
        ASSERT_FALSE(read) << c.text;
        EXPECT_TRUE(read.message().startsWith(QString::fromUtf8(c.message)))
            << read.message().toStdString();
    }
}

TEST(PaperTool, CommandLineStatuses) {
    ToolBank f;
    const QString dir = f.bank.dir();
    EXPECT_EQ(run({"--help"}).status, 0);
    EXPECT_TRUE(run({"--help"}).out.contains("tolvane-paper render"));
    const struct {
        QStringList arguments;
        const char* message;
    } usage[] = {
        {{}, "Say list, render, draw or sheets."},
        {{"print"}, "Unknown command \"print\""},
        {{"render", "P", "--versions", "0", "-o", "/tmp"}, "A paper has 1 to 26 versions"},
        {{"render", "P", "--versions", "27", "-o", "/tmp"}, "A paper has 1 to 26 versions"},
        {{"render", "P", "--versions", "x", "-o", "/tmp"}, "--versions takes a number"},
        {{"render", "P", "--format", "rtf", "-o", "/tmp"}, "--format is pdf, odt or docx"},
        {{"render", "P"}, "render needs -o FOLDER."},
        {{"render", "-o", "/tmp"}, "Name the paper to render"},
        {{"list", "--key"}, "--key belongs to render."},
        {{"draw"}, "draw needs --request FILE."},
        {{"list", "--save"}, "--save belongs to draw."},
        {{"list", "--dir", dir + "missing"}, "The folder"},
        {{"list", "--bogus"}, "Unknown option \"--bogus\""},
        {{"list", "--dir", dir, "--dir=" + dir}, "The option --dir is given twice."},
        {{"list", "--dir"}, "The option --dir needs a value."},
        {{"draw", "--request", "r.ini", "--save=yes"}, "The option --save takes no value."},
        {{"sheets", "P"}, "sheets needs -o FOLDER."},
        {{"sheets", "-o", "/tmp"}, "Name the paper to print answer sheets for"},
        {{"sheets", "P", "-o", "/tmp", "--size", "a3"}, "--size is a4 or letter, not \"a3\"."},
        {{"sheets", "P", "-o", "/tmp", "--id-digits", "13"},
         "--id-digits takes a number from 1 to 12, not \"13\"."},
        {{"sheets", "P", "-o", "/tmp", "--copies", "0"}, "--copies takes a number from 1"},
        {{"sheets", "P", "-o", "/tmp", "--copies", "2", "--students", "c.csv"},
         "--copies and --students do not go together"},
        {{"render", "P", "-o", "/tmp", "--copies", "2"}, "--copies belongs to sheets."},
        {{"sheets", "P", "-o", "/tmp", "--format", "pdf"}, "--format belongs to render."},
        {{"sheets", "P", "-o", "/tmp", "--halves"}, "--halves belongs to --score-boxes."},
        {{"render", "P", "-o", "/tmp", "--score-boxes"}, "--score-boxes belongs to sheets."},
    };
    for (const auto& c : usage) {
        const ToolRun r = run(c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }

    for (const QStringList& arguments :
         {QStringList{"list", "--dir", dir}, {"--dir=" + dir, "list"}}) {
        const ToolRun list = run(arguments);
        EXPECT_EQ(list.status, 0) << list.err.toStdString();
        EXPECT_EQ(list.out, "P\tadmin\tEasy\t3\t10\n");
    }

    // Refused before any office is asked for (this one could not start).
    QTemporaryDir out;
    const ToolRun unknown = run({"render", "--dir", dir, "Q", "-o", out.path()});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(unknown.err.contains("There is no saved paper \"Q\"."))
        << unknown.err.toStdString();
    const ToolRun noFolder = run({"render", "--dir", dir, "P", "-o", out.filePath("none")});
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_TRUE(noFolder.err.contains("does not exist")) << noFolder.err.toStdString();
    // What the lecturer can act on, for -o naming a file, a folder without
    // rights and a name no file system takes.
    QTemporaryDir other;
    QFile file(other.filePath("notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QDir(other.path()).mkdir("locked");
    QFile::setPermissions(other.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const struct {
        QStringList arguments;
        QString says;
    } refusals[] = {
        {{"-o", other.filePath("notes.txt")},
         other.filePath("notes.txt") + " is a file, not a folder: name the folder the files are "
                                       "written into."},
        {{"-o", out.path(), "--stem", QString(250, 'x')},
         "this one has 254. Choose a shorter name."},
    };
    for (const auto& r : refusals) {
        const ToolRun refused = run(QStringList{"render", "--dir", dir, "P"} + r.arguments);
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.err.contains(r.says)) << refused.err.toStdString();
    }
    if (::geteuid() != 0) { // root writes anywhere
        const ToolRun locked = run({"render", "--dir", dir, "P", "-o", other.filePath("locked")});
        EXPECT_TRUE(locked.err.contains("you have no right to write in it"))
            << locked.err.toStdString();
    }
    QFile taken(out.filePath("P.pdf"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("mine");
    taken.close();
    const ToolRun exists = run({"render", "--dir", dir, "P", "-o", out.path()});
    EXPECT_EQ(exists.status, 1);
    EXPECT_TRUE(exists.err.contains("already exists")) << exists.err.toStdString();
    // The office that cannot start: a clear message, no file, nothing kept.
    const ToolRun noOffice =
        run({"render", "--dir", dir, "P", "--versions", "2", "-o", out.path(), "--stem", "exam"});
    EXPECT_EQ(noOffice.status, 1);
    EXPECT_TRUE(noOffice.err.contains("The word processor could not be started"))
        << noOffice.err.toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"P.pdf"});
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJBB"), 0);
}

TEST(PaperTool, ARequestFromAPipeOrADeviceIsReadNoFurtherThanItsLimit) {
    ToolBank f;
    const QString dir = f.bank.dir();
    test::FifoFeed endless(f.scratch.path(), 64ll * 1024 * 1024, "[paper]\n");
    for (const QString& request : {QStringLiteral("/dev/zero"), endless.path()}) {
        const ToolRun r = run({"draw", "--dir", dir, "--request", request});
        EXPECT_EQ(r.status, 1) << request.toStdString();
        EXPECT_EQ(r.err, QStringLiteral("tolvane-paper: \"%1\" is larger than 1 MB; no request "
                                        "file is that large.\n")
                             .arg(request));
    }
    // A request that fits comes through a pipe as through a file.
    const QByteArray request = "[multiple-choice]\neasy = 2\nmark = 2\n[paper]\ntotal = 4\n";
    test::FifoFeed fits(f.scratch.path(), request.size(), request);
    const ToolRun drawn = run({"draw", "--dir", dir, "--request", fits.path()});
    EXPECT_EQ(drawn.status, 0) << drawn.err.toStdString();
}

TEST(PaperTool, AQuestionsControlCharactersArePrintedByName) {
    ToolBank f;
    f.bank.exec("UPDATE XuanZeTi SET TM = 'Choice' || char(27) || ']0;title' || char(7) || 'x'");
    const ToolRun shown =
        run({"draw", "--dir", f.bank.dir(), "--request",
             f.request("[multiple-choice]\neasy = 2\nmark = 2\n[paper]\ntotal = 4\n")});
    EXPECT_EQ(shown.status, 0) << shown.err.toStdString();
    EXPECT_EQ(shown.out.count("Choice<U+001B>]0;title<U+0007>x\n"), 2) << shown.out.toStdString();
    EXPECT_FALSE(shown.out.contains(QChar(27)));
}

TEST(PaperTool, DrawsSavesAndRefusesWhatTheBankCannotFill) {
    ToolBank f;
    const QString dir = f.bank.dir();
    const struct {
        const char* request;
        const char* message;
    } refused[] = {
        {"[multiple-choice]\neasy = -2\nmark = 2\n[paper]\ntotal = 4\n", "must be from 0"},
        {"[multiple-choice]\neasy = 2\nmark = 2\n[paper]\ntotal = 5\n",
         "Sum of individual marks not equal to Total mark"},
        {"[multiple-choice]\neasy = 2\nmark = 2\n[paper]\ntotal = 4\nchapters = 7\n",
         "The bank holds no chapter or section with the code \"7\"."},
        {"[multiple-choice]\neasy = 5\nmark = 2\n[paper]\ntotal = 10\n",
         "The bank cannot fill the request; nothing was saved."},
        {"[type-3]\neasy = 1\nmark = 2\n[paper]\ntotal = 2\n",
         "The question bank holds no Type 3 questions"},
    };
    for (const auto& c : refused) {
        const ToolRun r = run({"draw", "--dir", dir, "--request", f.request(c.request), "--save"});
        EXPECT_EQ(r.status, 1) << c.request;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_EQ(f.papers(), 1);
        // Each message on a line of its own, ended once.
        EXPECT_TRUE(r.err.endsWith('\n')) << r.err.toStdString();
        for (const QString& line : r.err.split('\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(QRegularExpression("^tolvane-paper: .*[^.][.!?]$").match(line).hasMatch())
                << line.toStdString();
    }
    // What the drawing refused, then the outcome, each on its own line.
    EXPECT_EQ(run({"draw", "--dir", dir, "--request",
                   f.request("[multiple-choice]\neasy = 2\nmark = 2\n[paper]\ntotal = 5\n")})
                  .err,
              "tolvane-paper: Sum of individual marks not equal to Total mark, Please re-enter "
              "individual marks!\ntolvane-paper: Nothing was drawn.\n");
    const ToolRun unreadable =
        run({"draw", "--dir", dir, "--request", f.scratch.filePath("none.ini")});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_TRUE(unreadable.err.endsWith(": No such file or directory.\n"))
        << unreadable.err.toStdString();

    // Without --save the questions are printed and nothing is kept.
    const QString request =
        f.request("[multiple-choice]\neasy = 2\nmedium = 1\nmark = 2\n[fill-in-blank]\neasy = 1\n"
                  "mark = 4\n[paper]\ntotal = 10\nchapters = 1\n");
    const ToolRun shown = run({"draw", "--dir", dir, "--request", request});
    EXPECT_EQ(shown.status, 0) << shown.err.toStdString();
    EXPECT_EQ(shown.out.count('\n'), 4);
    EXPECT_TRUE(shown.out.contains(QRegularExpression("^A\tMultiple-choice\t[1-6]\t2\tChoice ")));
    EXPECT_EQ(f.papers(), 1);

    const ToolRun saved =
        run({"draw", "--dir", dir, "--request", request, "--save", "--creator", "lecturer"});
    EXPECT_EQ(saved.status, 0) << saved.err.toStdString();
    const QString id = saved.out.section("Saved: ", 1).trimmed();
    ASSERT_FALSE(id.isEmpty()) << saved.out.toStdString();
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJT WHERE SJDH='" + id + "'"), 4);
    EXPECT_EQ(f.bank.text("SELECT CJLS FROM SJ WHERE SJDH='" + id + "'"), "lecturer");

    // Short, but allowed: what there is, and the shortfall on standard error.
    const ToolRun shortRun =
        run({"draw", "--dir", dir, "--request",
             f.request("[multiple-choice]\neasy = 7\nmark = 1\n[paper]\ntotal = 7\n"),
             "--allow-short"});
    EXPECT_EQ(shortRun.status, 0) << shortRun.err.toStdString();
    // The bank's three easy questions.
    EXPECT_EQ(shortRun.out.count('\n'), 3);
    EXPECT_FALSE(shortRun.err.isEmpty());
    EXPECT_EQ(f.messages.count(), 0);
}

TEST(PaperTool, PrintsAnswerSheetsStoredInTheBank) {
    ToolBank f;
    const QString dir = f.bank.dir();
    QTemporaryDir out;
    const QString layout = out.filePath("boxes.json");
    const ToolRun sheets =
        run({"sheets", "--dir", dir, "P", "--versions", "2", "--copies", "3", "--size", "letter",
             "--id-digits", "6", "--layout", layout, "-o", out.path()});
    ASSERT_EQ(sheets.status, 0) << sheets.err.toStdString();
    const QString pdf = QDir(out.path()).filePath("P-sheets.pdf");
    EXPECT_EQ(sheets.out, pdf + "\n");
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(QFile::exists(layout));
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM DTK WHERE ZZ='letter' AND XHWS=6"), 1);
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM DTKY"), 3);

    // Not over the files written, nor for a paper the bank does not have.
    const ToolRun again = run({"sheets", "--dir", dir, "P", "-o", out.path()});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.err.contains("already exists")) << again.err.toStdString();
    const ToolRun unknown = run({"sheets", "--dir", dir, "Q", "-o", out.path()});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(unknown.err.contains("There is no saved paper \"Q\"."))
        << unknown.err.toStdString();
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM DTK"), 1);

    // The program itself draws them where there is no display.
    test::ToolOptions noDisplay;
    noDisplay.environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
    const ToolRun program = test::runProgram(
        test::builtProgram("tolvane-paper"),
        {"sheets", "--dir", dir, "P", "--stem", "own", "-o", out.path()}, noDisplay);
    EXPECT_EQ(program.status, 0) << program.err.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(out.path()).filePath("own-sheets.pdf")));

    // Score boxes for the fill-in-blank question of 6 marks, in halves, on
    // each of the two copies (versions A and B, as the paper keeps them).
    const QString scoredLayout = out.filePath("scored.json");
    const ToolRun scored = run({"sheets", "--dir", dir, "P", "--score-boxes", "--halves", "--stem",
                                "scored", "--layout", scoredLayout, "-o", out.path()});
    ASSERT_EQ(scored.status, 0) << scored.err.toStdString();
    QFile json(scoredLayout);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QByteArray boxes = json.readAll();
    EXPECT_EQ(boxes.count(R"({"kind": "score", "question": 3, )"), 2 * 13);
    EXPECT_TRUE(boxes.contains(R"({"kind": "score", "question": 3, "value": 5.5, "x": )"));
}

// Results that never reached their file are a failure with the reason,
// never exit 0: standard output on a full disk, for every program.
TEST(CommandLinePrograms, ResultsLostOnStandardOutputAreAFailure) {
    ToolBank f;
    const QList<QStringList> runs{
        {"tolvane-paper", "list", "--dir", f.bank.dir()},
        {"tolvane-paper", "--help"},
        {"tolvane-exchange", "--help"},
        {"tolvane-makebank", "--help"},
        {"BackUp.exe", "--help", "--no-window"},
    };
    for (const QStringList& command : runs) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const ToolRun lost =
            test::runProgram("sh", QStringList{"-c", "exec \"$0\" \"$@\" > /dev/full",
                                               test::builtProgram(command.first())} +
                                       command.mid(1));
        EXPECT_EQ(lost.status, 1) << lost.err.toStdString();
        EXPECT_TRUE(lost.err.contains(
            "Could not write the results to standard output: No space left on device."))
            << lost.err.toStdString();
    }
}

// A full disk where a program writes its file: a message that names the file
// and says the disk is full, exit 1, and nothing half-written left there; a
// file it would replace stays as it was.
TEST(CommandLinePrograms, AFullDiskIsNamedAndLeavesNothingHalfWritten) {
    ToolBank f;
    QTemporaryDir full;
    const QString dir = f.bank.dir();
    const QString folder = full.path();
    struct Case {
        QStringList command;
        QString names;   // the file the message must name
        QString prepare; // files there before
        QStringList left;
    };
    const QList<Case> cases{
        {{"tolvane-paper", "sheets", "--dir", dir, "P", "-o", folder},
         folder + "/P-sheets.pdf",
         {},
         {}},
        {{"tolvane-exchange", "export", "--dir", dir, "--format", "gift", "-o",
          folder + "/bank.gift"},
         folder + "/bank.gift",
         {},
         {}},
        {{"tolvane-exchange", "export", "--dir", dir, "--format", "moodle", "-o",
          folder + "/bank.xml"},
         folder + "/bank.xml",
         "printf old > bank.xml",
         {"bank.xml 3"}},
        {{"tolvane-makebank", "--dir", folder}, folder + "/DB/TiKu.mdb", {}, {}},
    };
    ToolOptions options;
    options.environment.insert("QT_QPA_PLATFORM", "offscreen");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.join(' ').toStdString());
        const auto run = test::runWithFullFolder(folder, test::builtProgram(c.command.first()),
                                                 c.command.mid(1), c.prepare, options);
        if (!run)
            GTEST_SKIP() << "this machine cannot mount a file system of a test's own";
        EXPECT_EQ(run->run.status, 1) << run->run.output().toStdString();
        EXPECT_TRUE(run->run.err.contains(c.names)) << run->run.err.toStdString();
        EXPECT_TRUE(run->run.err.contains("No space left on device") ||
                    run->run.err.contains("is full"))
            << run->run.err.toStdString();
        EXPECT_EQ(run->files.join(", ").toStdString(), c.left.join(", ").toStdString());
    }
}
