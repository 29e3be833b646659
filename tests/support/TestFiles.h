#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <thread>

namespace tolvane::test {

// A file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);

// Writes the bytes to a file, making its folder first. A file that cannot be
// written fails the current test.
void writeFile(const QString& path, const QByteArray& content);

// A PNG picture of the size in pixels, all of one colour.
QByteArray pngBytes(int width, int height, const QColor& colour);

// A named pipe (FIFO) in `dir` that a thread feeds with `bytes` copies of
// `pattern` once a reader opens it, then closes: a file whose size nobody
// knows before reading it. A reader that stops early ends the feed (the
// write fails; SIGPIPE is ignored).
class FifoFeed {
public:
    FifoFeed(const QString& dir, qint64 bytes, const QByteArray& pattern = "x");
    ~FifoFeed();
    FifoFeed(const FifoFeed&) = delete;
    FifoFeed& operator=(const FifoFeed&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
    std::thread m_writer;
};

} // namespace tolvane::test
