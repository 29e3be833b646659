/*
 * Runs programs for tests and reports how they ended. runProgram starts a QProcess with optional
 * environment overrides, working directory and standard input. It waits within a timeout, kills a
 * hung program, and turns the end into a ToolRun, failing the test through gtest when the program
 * does not start, runs out of time or crashes unexpectedly. runWithFullFolder runs runProgram on
 * unshare with a shell script that mounts a tiny tmpfs on the folder, fills it, runs the program
 * and prints the files left behind with a marker. Those marked lines are then moved out of err.
 * runInProcess calls an entry point with streams that write into a ToolRun.
 */
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace tolvane::test {

namespace {

std::string commandLine(const QString& program, const QStringList& arguments) {
    // Joined with plain spaces and no quoting; it is used only in failure messages.
    return (QStringList{program} + arguments).join(QLatin1Char(' ')).toStdString();
}

} // namespace

QString builtProgram(const QString& name) {
    // The folder is fixed at compile time; the path is built whether or not the program exists
    // there.
    return QDir(QStringLiteral(TOLVANE_TEST_BIN_DIR)).filePath(name);
}

QString copyBuiltProgram(const QString& name, const QString& dir) {
    const QString copy = QDir(dir).filePath(name);
    // QFile::copy will not overwrite, so copying the same program into the same folder twice
    // fails.
    if (!QFile::copy(builtProgram(name), copy)) {
        ADD_FAILURE() << "cannot copy " << builtProgram(name).toStdString() << " into "
                      << dir.toStdString();
        return QString();
    }
    return copy;
}

ToolRun runProgram(const QString& program, const QStringList& arguments,
                   const ToolOptions& options) {
    ToolRun r;
    QProcess p;
    // Without overrides QProcess inherits this process's environment unchanged. With overrides it
    // starts from a full copy and inserts each pair.
    if (!options.environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = options.environment.begin(); it != options.environment.end(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
    }
    if (!options.workingDirectory.isEmpty())
        p.setWorkingDirectory(options.workingDirectory);
    p.start(program, arguments);
    // The status stays -1 and out and err stay empty, so a caller never reads this as a success.
    if (!p.waitForStarted(options.timeoutMs)) {
        ADD_FAILURE() << commandLine(program, arguments)
                      << " did not start: " << p.errorString().toStdString();
        return r;
    }
    // Closed even without input: a program that reads it sees its end
    // instead of waiting for the test.
    if (!options.input.isEmpty())
        p.write(options.input);
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(options.timeoutMs);
    if (!finished) {
        p.kill();
        // Waits again after the kill (Qt's default wait of 30 s), so the output channels are
        // complete before they are read below.
        p.waitForFinished();
    }
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    if (!finished) {
        ADD_FAILURE() << commandLine(program, arguments) << " did not end within "
                      << options.timeoutMs / 1000 << " s and was killed; it said:\n"
                      << r.output().toStdString();
        return r;
    }
    // CrashExit means a signal ended the process; status stays -1 even when mayCrash allows it.
    if (p.exitStatus() == QProcess::CrashExit) {
        r.crashed = true;
        if (!options.mayCrash)
            ADD_FAILURE() << commandLine(program, arguments) << " crashed; it said:\n"
                          << r.output().toStdString();
        return r;
    }
    // Only a normal exit sets status.
    r.status = p.exitCode();
    return r;
}

std::optional<FullFolderRun> runWithFullFolder(const QString& folder, const QString& program,
                                               const QStringList& arguments, const QString& prepare,
                                               const ToolOptions& options) {
    // A user namespace maps this user to root within it, which may mount.
    static const bool allowed = QProcess::execute(QStringLiteral("unshare"), {"-rm", "true"}) == 0;
    if (!allowed)
        return std::nullopt;
    // The files left are listed from within, as the file system ends with
    // the namespace.
    static const QString script = QStringLiteral(
        "mount -t tmpfs -o size=64k tmpfs \"$0\" || exit 99\n"
        "(cd \"$0\" && eval \"$TOLVANE_PREPARE\")\n"
        "head -c 1000000 /dev/zero > \"$0/fill\" 2>/dev/null\n"
        "\"$@\"\n"
        "status=$?\n"
        "(cd \"$0\" && find . -type f ! -name fill -printf '@@file: %P %s\\n' | sort) >&2\n"
        "exit $status\n");
    FullFolderRun result;
    ToolOptions withPreparation = options;
    // Passed through the environment rather than spliced into the script, so the command needs no
    // quoting; the script evals it inside the folder.
    withPreparation.environment.insert(QStringLiteral("TOLVANE_PREPARE"), prepare);
    result.run = runProgram(QStringLiteral("unshare"),
                            QStringList{"-rm", "sh", "-c", script, folder, program} + arguments,
                            withPreparation);
    QStringList err;
    // Marked lines go to files with the 8-character "@@file: " cut off, so "@@file: bank.xml 3"
    // gives "bank.xml 3". Every other line stays in err in its order.
    for (const QString& line : result.run.err.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("@@file: ")))
            result.files << line.mid(8);
        else
            err << line;
    }
    result.run.err = err.join(QLatin1Char('\n'));
    // 99 is the script's own exit for a mount that failed.
    if (result.run.status == 99)
        ADD_FAILURE() << "could not mount a full file system on " << folder.toStdString();
    return result;
}

ToolRun runInProcess(const std::function<int(QTextStream& out, QTextStream& err)>& entry) {
    ToolRun r;
    {
        // Each stream writes into the ToolRun's string. Destroying them at the end of the block
        // flushes any buffered text before r is returned.
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        r.status = entry(out, err);
    }
    return r;
}

} // namespace tolvane::test
