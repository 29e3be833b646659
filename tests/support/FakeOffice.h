#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tolvane::test {

// An office installation as the start-up check finds it, in a folder of the
// test's own: program/soffice (a script that only notes that it was run),
// the files versionrc and bootstraprc beside it, each written only when
// given (nullptr: no such file), and bin/soffice, a link to the program, as
// Debian puts it on PATH.
class FakeOffice {
public:
    FakeOffice(const char* versionrc, const char* bootstraprc);

    QString programDir() const; // .../program
    QString binDir() const;     // .../bin, for PATH
    QString link() const;       // .../bin/soffice
    // Whether anything ran the office's program.
    bool wasStarted() const;

private:
    QTemporaryDir m_dir;
};

} // namespace tolvane::test
