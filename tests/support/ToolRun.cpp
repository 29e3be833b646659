#include "tests/support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace tolvane::test {

namespace {

std::string commandLine(const QString& program, const QStringList& arguments) {
    return (QStringList{program} + arguments).join(QLatin1Char(' ')).toStdString();
}

} // namespace

QString builtProgram(const QString& name) {
    return QDir(QStringLiteral(TOLVANE_TEST_BIN_DIR)).filePath(name);
}

QString copyBuiltProgram(const QString& name, const QString& dir) {
    const QString copy = QDir(dir).filePath(name);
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
    if (!options.environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = options.environment.begin(); it != options.environment.end(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
    }
    if (!options.workingDirectory.isEmpty())
        p.setWorkingDirectory(options.workingDirectory);
    p.start(program, arguments);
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
    if (p.exitStatus() == QProcess::CrashExit) {
        r.crashed = true;
        if (!options.mayCrash)
            ADD_FAILURE() << commandLine(program, arguments) << " crashed; it said:\n"
                          << r.output().toStdString();
        return r;
    }
    r.status = p.exitCode();
    return r;
}

ToolRun runInProcess(const std::function<int(QTextStream& out, QTextStream& err)>& entry) {
    ToolRun r;
    {
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        r.status = entry(out, err);
    }
    return r;
}

} // namespace tolvane::test
