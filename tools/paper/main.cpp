#include "core/BrokenPipes.h"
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
    QTextStream out(stdout);
    QTextStream err(stderr);
    return tolvane::tools::runPaper(QCoreApplication::arguments().mid(1), out, err);
}
