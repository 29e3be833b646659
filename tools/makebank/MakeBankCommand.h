#pragma once

#include "bank/MakeBank.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace tolvane::tools {

using bank::MakeBankOptions;
using bank::MakeBankResult;

struct CommandLine {
    MakeBankOptions options;
    bool help = false;
    bool dirGiven = false; // --dir named the folder
};

// Reads the arguments (without the program name). `defaultDir` is the
// data folder used without --dir. Throws Failure.
CommandLine parseCommandLine(const QStringList& arguments, const QString& defaultDir);
QString usageText();

// The store that keeps a server bank's documents in the database (empty:
// none, and the bank is made without them).
bank::MakeBankOptions::ServerDocumentStore serverDocumentStore();

// The whole program: parses, makes the bank, reports. Returns the exit code:
// 0 done, 1 failed, 2 bad arguments.
int runMakeBank(const QStringList& arguments, const QString& defaultDir, QTextStream& out,
                QTextStream& err);

} // namespace tolvane::tools
