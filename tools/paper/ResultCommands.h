#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace tolvane::tools {

// The commands of tolvane-paper about marked copies: stats, marks import
// and export, difficulty, annotate. The usage of the others with theirs put in: their synopsis
// after the last synopsis line, what they do after what draw does.
QString withResultCommands(QString usage);

// Runs the command when `arguments` name one of them (its name the first
// argument after any --dir DIR) and returns its exit code: 0 done, 1 failed,
// 2 a command line it cannot use. -1 when they name none of them.
int runResultCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace tolvane::tools
