#include "core/BrokenPipes.h"
#include "core/TerminalOutput.h"
#include "tools/paper/PaperTool.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    // The office's pipe or a reader that stops early (head) must end in an
    // error on the write, not a silent death.
    tolvane::ignoreBrokenPipes();
    QCoreApplication app(argc, argv);
    // Texts of the bank and of files reach a terminal as text, never as
    // its commands.
    tolvane::TerminalOutput stdoutDevice(stdout);
    tolvane::TerminalOutput stderrDevice(stderr);
    QTextStream out(&stdoutDevice);
    QTextStream err(&stderrDevice);
    return tolvane::tools::runPaper(QCoreApplication::arguments().mid(1), out, err);
}
