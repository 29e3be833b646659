#include "core/Notation.h"

#include <cstddef>
#include <cstdint>

using namespace tolvane;
using Kind = NotationPiece::Kind;

namespace {

[[noreturn]] void fault() {
    __builtin_trap();
}

} // namespace

// Any stored text goes through the finder when it prints, when the windows
// mark it and when an import checks it, so every text must split into pieces
// that give it back, and plain text escaped must read back as itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QList<NotationPiece> pieces = splitNotation(text);
    QString joined;
    QStringList pictures;
    bool notation = false;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const NotationPiece& p = pieces[i];
        joined += p.source;
        if (p.kind == Kind::Text) {
            if (i > 0 && pieces[i - 1].kind == Kind::Text)
                fault(); // neighbouring text is one piece
        } else {
            notation = true;
        }
        if (p.kind == Kind::Picture) {
            if (!pictureNameProblem(p.content).isEmpty())
                fault(); // a picture the finder accepts must name a file of the folder
            pictures << p.content;
        }
        if (p.kind == Kind::Broken && p.problem.isEmpty())
            fault(); // the lecturer is told why
    }
    if (joined != text)
        fault();
    if (hasNotation(text) != notation)
        fault();
    if (pictureNames(text) != pictures)
        fault();

    // The text taken as plain text: escaped, it holds no notation and prints
    // as exactly these characters.
    const QString escaped = escapeNotation(text);
    const QList<NotationPiece> plain = splitNotation(escaped);
    if (hasNotation(escaped) || notationAsText(escaped) != text)
        fault();
    if (text.isEmpty()
            ? !plain.isEmpty()
            : plain.size() != 1 || plain[0].kind != Kind::Text || plain[0].content != text)
        fault();

    // The text taken as a picture name: one the folder can hold is written
    // as notation that reads back as that picture.
    const QString name = text.trimmed();
    if (pictureNameProblem(name).isEmpty()) {
        const QList<NotationPiece> back = splitNotation(pictureNotation(name));
        if (back.size() != 1 || back[0].kind != Kind::Picture || back[0].content != name)
            fault();
    }
    return 0;
}
