// The office run that writes the demo documents, with stand-ins for the office
// that fail the way an office can: what the run started must not outlive it.
#include "bank/OfficeConvert.h"
#include "docs/OfficeProcess.h"
#include "tests/support/TestFiles.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A process that was sent its end takes a moment to go.
bool endsSoon(qint64 pid) {
    const QDeadlineTimer deadline(10000);
    while (docs::processAlive(pid) && !deadline.hasExpired())
        QThread::msleep(10);
    return !docs::processAlive(pid);
}

} // namespace

TEST(OfficeConvert, AFailedOrTimedOutRunLeavesNoOfficeProcessBehind) {
    const struct {
        const char* why;
        const char* end; // how the stand-in's launcher ends
        const char* message;
    } cases[] = {
        {"times out", "exec sleep 300", "did not finish"},
        {"fails", "exit 1", "failed writing"},
        // Exits 0 without writing anything, its worker still at work.
        {"writes nothing", "exit 0", "did not write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir dir;
        const QString program = dir.filePath("soffice");
        // Like the office's launcher: it hands the work to a process of its
        // own.
        test::writeFile(program, QByteArray("#!/bin/sh\nsleep 300 &\necho $! > \"$(dirname "
                                            "\"$0\")/worker.pid\"\n") +
                                     c.end + "\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        test::writeFile(dir.filePath("in/a.txt"), "text");

        try {
            bank::convertToWord(program, {dir.filePath("in/a.txt")}, dir.filePath("out"),
                                dir.filePath("profile"), 1500);
            ADD_FAILURE() << "the run should fail";
        } catch (const Failure& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.message)) << e.what();
        }
        const qint64 worker = test::readFile(dir.filePath("worker.pid")).trimmed().toLongLong();
        ASSERT_GT(worker, 0);
        EXPECT_TRUE(endsSoon(worker)) << "the worker " << worker << " still runs";
    }
}
