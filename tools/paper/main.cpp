#include "core/BrokenPipes.h"
#include "core/TerminalOutput.h"
#include "tools/paper/PaperTool.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

int main(int argc, char** argv) {
    // The office's pipe or a reader that stops early (head) must end in an
    // error on the write, not a silent death.
    tolvane::ignoreBrokenPipes();
    // Answer sheets are drawn by the program itself, with fonts, which takes
    // a GUI application: one that needs no display, as the rest of the
    // program runs without one.
    std::unique_ptr<QCoreApplication> app;
    if (tolvane::tools::paperNeedsFonts(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Texts of the bank and of files reach a terminal as text, never as
    // its commands.
    tolvane::TerminalOutput stdoutDevice(stdout);
    tolvane::TerminalOutput stderrDevice(stderr);
    QTextStream out(&stdoutDevice);
    QTextStream err(&stderrDevice);
    const int status = tolvane::tools::runPaper(QCoreApplication::arguments().mid(1), out, err);
    return tolvane::outputStatus(status, out, stdoutDevice, err);
}
