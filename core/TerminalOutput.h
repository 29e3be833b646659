#pragma once

// What a command-line program prints comes partly from files and banks it
// did not write: a question's text, a file name, a line of an import. On a
// terminal a control character there is a command (ESC moves the cursor,
// changes the title, ...), so every program prints through this device,
// which writes each control character but tab and newline as its name.

#include <QIODevice>
#include <QTextStream>

#include <cstdio>

namespace tolvane {

// The bytes (UTF-8) as a terminal may be given them.
QByteArray terminalSafeBytes(const QByteArray& bytes);

class TerminalOutput : public QIODevice {
public:
    // Writes to `stream` (stdout, stderr); as it is given when it is not a
    // terminal (a file or a pipe gets the text unchanged), made safe when it
    // is, or always when `always`.
    explicit TerminalOutput(FILE* stream, bool always = false);

    // The reason (errno) the first write that did not reach the stream
    // failed for (a full disk, a reader gone), or 0.
    int writeError() const { return m_error; }
    // Writes out what the stream holds; false (and writeError set) when it
    // could not.
    bool flushStream();

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    FILE* m_stream;
    bool m_filter;
    int m_error = 0;
};

// The exit status of a program whose results went through `out` to
// `device`: `status` when all of them were written, else the reason on
// `err` and 1 (or the failure `status` already was). Results lost on a
// full disk must not end in 0, the status of a complete answer.
int outputStatus(int status, QTextStream& out, TerminalOutput& device, QTextStream& err);

} // namespace tolvane
