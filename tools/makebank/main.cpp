#include "core/AppPaths.h"
#include "core/BrokenPipes.h"
#include "core/TerminalOutput.h"
#include "tools/makebank/MakeBankCommand.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    tolvane::ignoreBrokenPipes();
    QCoreApplication app(argc, argv);
    // Texts of the bank and of files reach a terminal as text, never as
    // its commands.
    tolvane::TerminalOutput stdoutDevice(stdout);
    tolvane::TerminalOutput stderrDevice(stderr);
    QTextStream out(&stdoutDevice);
    QTextStream err(&stderrDevice);
    // Without --dir the bank goes to the data folder: beside this program in
    // a portable copy, the user's data folder when installed.
    const int status = tolvane::tools::runMakeBank(QCoreApplication::arguments().mid(1),
                                                   tolvane::AppPaths::dataDir(), out, err);
    return tolvane::outputStatus(status, out, stdoutDevice, err);
}
