#pragma once

// tolvane-paper mark: reads scans of a paper's answer sheets, marks the
// copies and stores them, without a display.

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace tolvane::sheets {

// Whether `arguments` (without the program's name) ask for mark: its word
// is the first argument that is no option or option value.
bool isMarkCommand(const QStringList& arguments);

// Runs mark with `arguments` (the word "mark" among them). Returns the exit
// code: 0 every page read and no box left uncertain, 1 otherwise (what was
// read is stored) or when nothing could be done, 2 a command line it cannot
// use.
int runMarkCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace tolvane::sheets
