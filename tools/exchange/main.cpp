#include "core/BrokenPipes.h"
#include "core/TerminalOutput.h"
#include "tools/exchange/ExchangeTool.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    // Output piped into a reader that stops early (head) ends with an
    // error on the write, not a silent death.
    tolvane::ignoreBrokenPipes();
    QCoreApplication app(argc, argv);
    // Texts of the bank and of files reach a terminal as text, never as
    // its commands.
    tolvane::TerminalOutput stdoutDevice(stdout);
    tolvane::TerminalOutput stderrDevice(stderr);
    QTextStream out(&stdoutDevice);
    QTextStream err(&stderrDevice);
    const int status = tolvane::tools::runExchange(QCoreApplication::arguments().mid(1), out, err);
    return tolvane::outputStatus(status, out, stdoutDevice, err);
}
