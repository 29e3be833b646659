// The helper the suites run programs with: what a program said and how it
// ended come back whole, and a program that never ends well fails the test
// instead of giving a status that could read as a success.
#include "tests/support/ToolRun.h"

#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using tolvane::test::runInProcess;
using tolvane::test::runProgram;
using tolvane::test::ToolOptions;
using tolvane::test::ToolRun;

TEST(ToolRun, GivesTheStatusOutputAndErrorsWithTheInputEnvironmentAndFolderAsked) {
    QTemporaryDir folder;
    ToolOptions o;
    o.input = "typed in\n";
    o.environment.insert("TOOLRUN_WORD", "added");
    o.workingDirectory = folder.path();
    o.timeoutMs = 60000;
    const ToolRun r =
        runProgram("sh", {"-c", "cat; echo \"$TOOLRUN_WORD\"; pwd; echo oops >&2; exit 3"}, o);
    EXPECT_EQ(r.status, 3);
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.out, "typed in\nadded\n" + folder.path() + "\n");
    EXPECT_EQ(r.err, "oops\n");

    // Given no input, a program that reads it sees its end at once.
    ToolOptions noInput;
    noInput.timeoutMs = 60000;
    EXPECT_EQ(runProgram("cat", {}, noInput).status, 0);

    const ToolRun inProcess = runInProcess([](QTextStream& out, QTextStream& err) {
        out << "said";
        err << "complained";
        return 4;
    });
    EXPECT_EQ(inProcess.status, 4);
    EXPECT_EQ(inProcess.out, "said");
    EXPECT_EQ(inProcess.err, "complained");
}

TEST(ToolRun, AProgramThatDoesNotEndWellFailsTheTest) {
    const struct {
        const char* what;
        const char* program;
        QStringList arguments;
        int timeoutMs;
        const char* says;
    } cases[] = {
        {"missing", "/nonexistent/program", {}, 60000, "did not start"},
        {"crashing", "sh", {"-c", "echo last words >&2; kill -SEGV $$"}, 60000, "last words"},
        {"hanging", "sleep", {"60"}, 200, "was killed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolOptions o;
        o.timeoutMs = c.timeoutMs;
        ToolRun r;
        EXPECT_NONFATAL_FAILURE(r = runProgram(c.program, c.arguments, o), c.says);
        EXPECT_EQ(r.status, -1);
    }

    // Killed on purpose, as a test of an interrupted program asks for: no
    // failure, and what it said before is kept.
    ToolOptions killed;
    killed.mayCrash = true;
    const ToolRun r = runProgram("sh", {"-c", "echo last words >&2; kill -KILL $$"}, killed);
    EXPECT_TRUE(r.crashed);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.err, "last words\n");
}
