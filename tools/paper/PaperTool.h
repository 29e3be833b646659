#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace tolvane::tools {

QString paperUsage();

// Whether the command line asks for answer sheets, which are drawn with
// fonts (a GUI application, on no display).
bool paperNeedsFonts(int argc, char** argv);

// Where the office tolvane-paper starts comes from; tests point it at
// their own (a private profile folder, a longer wait).
struct PaperToolOffice {
    QString program = QStringLiteral("soffice");
    // Empty: a profile kept in the user's cache folder between runs (an
    // office starts several times faster on a profile it has set up).
    QString profileDir;
    int startTimeoutMs = 60000;
};

// The whole program tolvane-paper: list, render or draw. Returns the exit
// code: 0 done, 1 failed (nothing half-written, nothing saved), 2 a command
// line it cannot use.
int runPaper(const QStringList& arguments, QTextStream& out, QTextStream& err,
             const PaperToolOffice& office = PaperToolOffice());

} // namespace tolvane::tools
