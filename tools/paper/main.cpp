#include "core/BrokenPipes.h"
#include "tools/paper/PaperTool.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    // The office's pipe or a reader that stops early (head) must end in an
    // error on the write, not a silent death.
    tolvane::ignoreBrokenPipes();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return tolvane::tools::runPaper(QCoreApplication::arguments().mid(1), out, err);
}
