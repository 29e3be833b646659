#pragma once

// What a command-line program prints comes partly from files and banks it
// did not write: a question's text, a file name, a line of an import. On a
// terminal a control character there is a command (ESC moves the cursor,
// changes the title, ...), so every program prints through this device,
// which writes each control character but tab and newline as its name.

#include <QIODevice>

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

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    FILE* m_stream;
    bool m_filter;
};

} // namespace tolvane
