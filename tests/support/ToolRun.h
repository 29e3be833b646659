#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

namespace tolvane::test {

// How a program run by a test ended and what it printed.
struct ToolRun {
    // The exit code; -1 when the program did not start, crashed or ran out
    // of time, so that none of these reads as a success.
    int status = -1;
    // Ended by a signal (a crash, or killed on purpose).
    bool crashed = false;
    QString out;
    QString err;

    // Both channels, for a message or a check that does not mind which.
    QString output() const { return out + err; }
};

struct ToolOptions {
    // Added to (or replacing in) this process's environment.
    QMap<QString, QString> environment;
    // Written to the program's standard input, which is then closed.
    QByteArray input;
    // The program's working directory; this process's when empty.
    QString workingDirectory;
    // Generous: a timeout means a hung program, never a slow machine.
    int timeoutMs = 300000;
    // A program killed on purpose: its signal is no failure of the test.
    bool mayCrash = false;
};

// The program of that name in the build's bin folder (tolvane-makebank,
// BackUp.exe, ...). The suite that runs it depends on its target.
QString builtProgram(const QString& name);
// Copies that program into a folder of the test's own, as an installed
// copy stands in its folder; its path there. Fails the test and gives an
// empty path when it cannot.
QString copyBuiltProgram(const QString& name, const QString& dir);

// Runs a program (a path, or a name looked up on PATH) to its end. A
// program that does not start, runs out of time (it is killed) or crashes
// (unless options.mayCrash) fails the test with the program's command line
// and standard error, and gives status -1.
ToolRun runProgram(const QString& program, const QStringList& arguments,
                   const ToolOptions& options = {});

// A run in a folder whose disk is full, and the files it held afterwards
// but the one that filled it, each as its path within the folder and its
// size ("bank.xml 3"): none when nothing was left half-written.
struct FullFolderRun {
    ToolRun run;
    QStringList files;
};
// Runs a program with `folder` (an empty folder) on a disk of its own that
// is full: a small memory file system mounted there, in a mount namespace
// of the run's own, and filled. Nothing when this machine allows no such
// namespace (a container without user namespaces); the test is then
// skipped, saying why. `prepare`, a shell command run in the folder before
// it is filled, puts files there that a run must leave as they were.
std::optional<FullFolderRun> runWithFullFolder(const QString& folder, const QString& program,
                                               const QStringList& arguments,
                                               const QString& prepare = {},
                                               const ToolOptions& options = {});

// Runs a command-line program's entry point in this process, as its main()
// would, with its output and errors collected.
ToolRun runInProcess(const std::function<int(QTextStream& out, QTextStream& err)>& entry);

} // namespace tolvane::test
