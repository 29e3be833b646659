/*
 * Test helpers that read and write files, build a one-colour PNG in memory, and serve a named pipe
 * whose size cannot be known before it is read. FifoFeed's constructor makes the pipe and starts a
 * writer thread, which blocks in open until a reader arrives and then streams the requested byte
 * count. The destructor releases a writer still waiting for a reader, joins the thread and removes
 * the pipe, so the thread never outlives the object.
 */
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::test {

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content) {
    // mkpath makes every missing parent; if it cannot, the open below fails and reports the path.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT_* in a void helper returns only from this helper: the calling test is marked failed
    // but keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(content), content.size()) << path.toStdString();
}

QByteArray pngBytes(int width, int height, const QColor& colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The buffer writes into bytes as the image is saved, so bytes holds the whole PNG once save
    // returns.
    image.save(&buffer, "PNG");
    return bytes;
}

// Shared by every FifoFeed; the post-increment gives each one its own name (feed-1.fifo, then
// feed-2.fifo), so two feeds in one folder never meet.
static std::atomic<int> nextFeed{1};

FifoFeed::FifoFeed(const QString& dir, qint64 bytes, const QByteArray& pattern)
    : m_path(QDir(dir).filePath(QStringLiteral("feed-%1.fifo").arg(nextFeed++))) {
    // Process-wide: when a reader closes early, write fails with an error instead of the signal
    // ending the whole test binary.
    std::signal(SIGPIPE, SIG_IGN);
    const QByteArray name = QFile::encodeName(m_path);
    // mkfifo fails on an existing path; then no thread is started, and the destructor finds
    // nothing to join.
    if (::mkfifo(name.constData(), 0600) != 0) {
        ADD_FAILURE() << "cannot make the FIFO " << name.constData();
        return;
    }
    // Captures copies, because the thread runs on after the constructor's arguments are gone.
    m_writer = std::thread([name, bytes, pattern] {
        // A blocking write-only open of a FIFO waits here until some reader opens it.
        const int fd = ::open(name.constData(), O_WRONLY);
        if (fd < 0)
            return;
        QByteArray chunk;
        // The pattern is repeated until the chunk holds at least 64 KiB, so it can run past that
        // by less than one pattern.
        while (chunk.size() < 64 * 1024)
            chunk += pattern;
        // Each write asks for no more than what is left. For example, 100000 bytes with a
        // 65536-byte chunk is 65536, then 34464. Partial writes count only the bytes actually
        // sent.
        for (qint64 left = bytes; left > 0;) {
            const ssize_t n =
                ::write(fd, chunk.constData(), size_t(qMin<qint64>(left, chunk.size())));
            // Zero or an error, such as the reader having gone, ends the feed early.
            if (n <= 0)
                break;
            left -= n;
        }
        ::close(fd);
    });
}

FifoFeed::~FifoFeed() {
    // Not joinable when mkfifo failed and no writer was started.
    if (!m_writer.joinable())
        return;
    // A writer still waiting for a reader (the test failed before reading)
    // is let through by one that reads nothing, and ends at its first write.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
    // Joined before the pipe is removed, so the writer's open by name cannot find the path
    // missing.
    m_writer.join();
    QFile::remove(m_path);
}

} // namespace tolvane::test
