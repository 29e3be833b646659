// tolvane-paper stats, marks import and difficulty against a real bank.
#include "db/Store.h"
#include "tests/support/TestBank.h"
#include "tests/support/ToolRun.h"
#include "tools/paper/PaperTool.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using test::ToolRun;

namespace {

// runPaper is run in this process, and its status and captured output come back in the ToolRun the
// tests check.
ToolRun run(const QStringList& arguments) {
    return test::runInProcess(
        [&](QTextStream& out, QTextStream& err) { return tools::runPaper(arguments, out, err); });
}

// A paper "P" of two multiple-choice questions (2 marks) and a written one
// (4 marks), all Medium, with three copies read from scans; its written
// answers not yet marked. A paper "Empty" with none.
struct ResultsBank {
    // Each ResultsBank has its own test bank. The store works on that bank's connection, and the
    // paper tool reads the same bank through --dir.
    test::TestBank bank;
    std::unique_ptr<db::Store> store = db::Store::of(bank.connection());
    QTemporaryDir scratch;
    // These hold the numbers addQuestion returns for the two choice questions and the written one.
    qint64 a = 0, b = 0, w = 0;

    ResultsBank() {
        db::Question choice = db::Question::ofType(1);
        // The difficulty 13 is Medium, which the difficulty test later changes.
        choice.difficulty = 13;
        choice.text = "Pick one";
        choice.as<db::MultipleChoice>()->choices = {"x", "y", "z"};
        choice.as<db::MultipleChoice>()->correctLetters = "A";
        // The same choice question is added twice, giving two numbers, a and b, with identical
        // content.
        a = store->addQuestion(choice);
        b = store->addQuestion(choice);
        db::Question written = db::Question::ofType(3);
        written.difficulty = 13;
        w = store->addQuestion(written);
        db::Paper p;
        p.identifier = "P";
        p.questions = {{1, int(a), 2}, {1, int(b), 2}, {3, int(w), 4}};
        db::Paper empty;
        empty.identifier = "Empty";
        // "Empty" has the same questions as P, but no copies are ever saved for it here.
        empty.questions = p.questions;
        EXPECT_TRUE(store->savePapers({p, empty}));
        QList<db::CopyResult> copies;
        // An answer starting with 'A' earns 2 marks, so the copies score 2+2, 2+0 and 0+0, which
        // gives totals of 4, 2 and 0.
        const char* marks[3][2] = {{"A", "A"}, {"A", "B"}, {"C", "B"}};
        for (int c = 0; c < 3; ++c) {
            db::CopyResult copy;
            copy.sheetSet = 1;
            copy.copy = c + 1;
            copy.student = QStringLiteral("S%1").arg(c + 1);
            // Results are added only for the two choice questions, so the written question stays
            // unmarked until marks import.
            for (int q = 0; q < 2; ++q)
                copy.questions << db::QuestionResult{q + 1,
                                                     1,
                                                     q == 0 ? a : b,
                                                     marks[c][q],
                                                     "A",
                                                     marks[c][q][0] == 'A' ? 2.0 : 0.0,
                                                     db::ResultState::Read};
            copies << copy;
        }
        EXPECT_TRUE(store->saveCopyResults("P", copies, false));
    }
    // The file is written into the scratch folder and its path is returned. Open and write errors
    // are not checked.
    QString file(const char* name, const QByteArray& text) {
        const QString path = scratch.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path;
    }
    QString dir() const { return bank.dir(); }
};

} // namespace

// Each command line must exit with 2, the usage code, and print the given text. A --dir naming a
// folder that does not exist is also a usage error here.
TEST(PaperResultsTool, CommandLinesItCannotUseAreRefused) {
    ResultsBank f;
    const struct {
        QStringList arguments;
        const char* message;
    } usage[] = {
        {{"stats"}, "Name the paper"},
        {{"stats", "P", "--apply"}, "--apply belongs to difficulty."},
        {{"difficulty", "--csv", "x.csv"}, "--csv belongs to stats."},
        {{"difficulty", "--min-copies", "0"}, "--min-copies takes a whole number of 1 or more"},
        {{"marks", "P", "m.csv"}, "Say marks import PAPER FILE.csv or marks export"},
        {{"marks", "export", "P"}, "marks export needs PAPER and FILE.csv."},
        {{"marks", "import", "P", "m.csv", "--gradebook"}, "--gradebook belongs to marks export."},
        {{"marks", "import", "P"}, "marks import needs PAPER and FILE.csv."},
        {{"stats", "P", "Q"}, "Unexpected argument \"Q\"."},
        {{"--dir", f.dir() + "missing", "stats", "P"}, "The folder"},
    };
    for (const auto& c : usage) {
        const ToolRun r = run(c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    EXPECT_TRUE(run({"--help"}).out.contains("tolvane-paper difficulty [--dir DIR]"));
}

TEST(PaperResultsTool, MarksImportedThenStatisticsAsTableAndCsv) {
    ResultsBank f;
    // A bad file names its lines and stores nothing.
    const ToolRun bad = run({"marks", "import", "--dir", f.dir(), "P",
                             f.file("bad.csv", "student,question,mark\nS1,3,5\nS9,3,1\n")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.contains("Line 2: The mark 5 is not from 0 to 4")) << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains("Line 3: No marked copy of student \"S9\"."));
    // No rows for the written question are stored, so one bad line rejects the whole file.
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJJGT WHERE TypeID=3"), 0);

    // This file has no header. Its third line gives 3 in place of a student ID and is still
    // counted as one of the three copies.
    const ToolRun imported = run({"marks", "import", "--dir", f.dir(), "P",
                                  f.file("good.csv", "S1,3,4\nS2,3,2.5\n3,3,0\n")});
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.out, "Stored 3 marks of 3 copies.\n");

    const QString csv = f.scratch.filePath("stats.csv");
    const ToolRun stats = run({"stats", "--dir", f.dir(), "P", "--csv", csv});
    ASSERT_EQ(stats.status, 0) << stats.err.toStdString();
    // Totals 8, 4.5, 0: question 3's facility 6.5 / 12.
    EXPECT_TRUE(stats.out.contains("3\tType 3\t" + QString::number(f.w) + "\t3\t0.54\t"))
        << stats.out.toStdString();
    // With totals of 8, 4.5 and 0, the mean is 12.5 / 3, or 4.17, the median is 4.5, and the paper
    // is out of 2 + 2 + 4 = 8.
    EXPECT_TRUE(stats.out.contains("copies 3, mean 4.17 of 8, median 4.50"));
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.startsWith("question,type,number,n,facility,discrimination,upper_lower"));
    EXPECT_EQ(text.count('\n'), 1 + 3 + 7 + 1); // header, questions, paper, one version

    // A paper with no marked copies is a failure, exit 1, not an empty report.
    const ToolRun none = run({"stats", "--dir", f.dir(), "Empty"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.err.contains("No copy of paper \"Empty\" is marked"));
    EXPECT_EQ(run({"stats", "--dir", f.dir(), "Nope"}).status, 1);
}

TEST(PaperResultsTool, MarksExportedAsTheMarkCommandWritesThemOrForAGradebook) {
    ResultsBank f;
    const QString out = f.scratch.filePath("out.csv");
    // An empty string is returned when the file cannot be opened, so a file that was never written
    // fails the comparisons instead of throwing.
    const auto written = [&] {
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const ToolRun marks = run({"marks", "export", "--dir", f.dir(), "P", out});
    ASSERT_EQ(marks.status, 0) << marks.err.toStdString();
    EXPECT_EQ(marks.out, "Wrote the marks of 3 copies to \"" + out + "\".\n");
    // S1 took version A and scored 2 on each choice question, for a total of 4.
    EXPECT_TRUE(written().startsWith("student,name,version,total,q1,q2\nS1,,A,4,2,2\n"))
        << written().toStdString();

    const ToolRun book = run({"marks", "export", "--dir", f.dir(), "P", "--gradebook", out});
    ASSERT_EQ(book.status, 0) << book.err.toStdString();
    // Gradebook form gives only the ID and the total, here 4, 2 and 0 for S1 to S3.
    EXPECT_EQ(written(), "id,mark\nS1,4\nS2,2\nS3,0\n");
    // P's copies all have IDs and all are Read, so no warning is printed.
    EXPECT_TRUE(book.err.isEmpty()) << book.err.toStdString();
    const ToolRun unknown = run({"marks", "export", "--dir", f.dir(), "Nope", out});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(unknown.err.contains("No saved paper is called \"Nope\"."));
    const ToolRun unmarked = run({"marks", "export", "--dir", f.dir(), "Empty", out});
    EXPECT_EQ(unmarked.status, 1);
    EXPECT_TRUE(unmarked.err.contains("No copy of paper \"Empty\" is marked"));

    // A copy no ID names is left out and said so; one still uncertain is
    // written with a warning; an ID on two copies writes nothing.
    const auto copy = [&f](int number, const char* student, db::ResultState state) {
        // Each copy built here has one result: 1.5 marks on the written question, with the copy's
        // own state.
        db::CopyResult c;
        c.sheetSet = 1;
        c.copy = number;
        c.student = student;
        c.state = state;
        c.questions << db::QuestionResult{3, 3, f.w, "", "", 1.5, state};
        return c;
    };
    ASSERT_TRUE(f.store->saveCopyResults(
        "Empty", {copy(1, "", db::ResultState::Read), copy(2, "S7", db::ResultState::Uncertain)},
        false));
    const ToolRun partial = run({"marks", "export", "--dir", f.dir(), "Empty", "--gradebook", out});
    ASSERT_EQ(partial.status, 0) << partial.err.toStdString();
    // Only S7 is written. The copy without an ID is left out, and the Uncertain copy is still
    // included.
    EXPECT_EQ(written(), "id,mark\nS7,1.5\n");
    EXPECT_EQ(partial.out, "Wrote the marks of 1 copy to \"" + out + "\".\n");
    EXPECT_TRUE(partial.err.contains("Left out copy 1, without a student ID"))
        << partial.err.toStdString();
    EXPECT_TRUE(partial.err.contains("The marks of copy 2 may still change"));

    // The earlier copies are still there after this save, since the error names copies 2 and 3
    // together.
    ASSERT_TRUE(f.store->saveCopyResults("Empty", {copy(3, "S7", db::ResultState::Read)}, false));
    const ToolRun twice = run({"marks", "export", "--dir", f.dir(), "Empty", "--gradebook", out});
    EXPECT_EQ(twice.status, 1);
    EXPECT_TRUE(twice.err.contains("The student ID S7 is on copies 2 and 3"))
        << twice.err.toStdString();
    // The failed export leaves the previous file unchanged.
    EXPECT_EQ(written(), "id,mark\nS7,1.5\n");
}

TEST(PaperResultsTool, DifficultyListsItsChangesAndAppliesThemOnlyWhenAsked) {
    ResultsBank f;
    // Totals 4, 2, 0. Question a: marks 2 2 0 against the rest 2 0 0
    // (facility 0.67, correlation (4/9) / (8/9)); b: 2 0 0 against 2 2 0.
    const ToolRun few = run({"difficulty", "--dir", f.dir()});
    ASSERT_EQ(few.status, 0) << few.err.toStdString();
    EXPECT_TRUE(few.out.startsWith("No difficulty to change (Easy from 0.8, Hard below 0.3, at "
                                   "least 30 copies)."))
        << few.out.toStdString();

    QFile ini(f.dir() + "set.ini");
    ASSERT_TRUE(ini.open(QIODevice::Append));
    // These thresholds make question a, facility 0.67 and at least 0.6, Easy, and question b,
    // facility 0.33 and below 0.4, Hard. --min-copies 3 lets three copies count.
    ini.write("\n[difficulty]\neasy = 0.6\nhard = 0.4\n");
    ini.close();
    const ToolRun proposed = run({"difficulty", "--dir", f.dir(), "--min-copies", "3"});
    ASSERT_EQ(proposed.status, 0) << proposed.err.toStdString();
    EXPECT_EQ(proposed.out.toStdString(),
              QString("Multiple-choice\t%1\tMedium -> Easy\tfacility 0.67, discrimination 50, 3 "
                      "copies in 1 paper\n"
                      "Multiple-choice\t%2\tMedium -> Hard\tfacility 0.33, discrimination 50, 3 "
                      "copies in 1 paper\n"
                      "2 changes proposed; --apply makes them.\n")
                  .arg(f.a)
                  .arg(f.b)
                  .toStdString());
    // Listing the proposals alone leaves the stored difficulty at 13.
    EXPECT_EQ(f.store->question(1, f.a)->difficulty, 13);
    const ToolRun applied = run({"difficulty", "--dir", f.dir(), "--min-copies", "3", "--apply"});
    ASSERT_EQ(applied.status, 0) << applied.err.toStdString();
    EXPECT_TRUE(applied.out.endsWith("Changed 2 difficulties.\n"));
    // After --apply, the difficulties become 12 (Easy) and 14 (Hard).
    EXPECT_EQ(f.store->question(1, f.a)->difficulty, 12);
    EXPECT_EQ(f.store->question(1, f.b)->difficulty, 14);
}
