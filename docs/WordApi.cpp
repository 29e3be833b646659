#include "docs/WordApi.h"

#include <algorithm>

namespace tolvane::docs {

void WordDocument::insertRun(const QList<WordPiece>& pieces, const Replacement& replacement) {
    // The word processor would lay the document out again after every
    // object; held back, it does so once for the whole run. Plain text goes
    // in one call and needs no holding.
    struct Held {
        WordDocument* doc = nullptr;
        Held(WordDocument& d, bool hold) {
            if (hold) {
                d.beginUpdate();
                doc = &d;
            }
        }
        ~Held() {
            // A failed end leaves nothing lost: the text is written.
            try {
                if (doc)
                    doc->endUpdate();
            } catch (...) {
            }
        }
    } held(*this, std::any_of(pieces.begin(), pieces.end(),
                              [](const WordPiece& p) { return p.kind != WordPiece::Kind::Text; }));

    // Text goes as one call up to the next picture or formula.
    QString run;
    const auto sendRun = [&] {
        if (!run.isEmpty())
            insertAfter(run);
        run.clear();
    };
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const WordPiece& p = pieces[i];
        if (p.kind == WordPiece::Kind::Text) {
            run += p.content;
            continue;
        }
        sendRun();
        try {
            if (p.kind == WordPiece::Kind::Picture)
                insertPicture(p.content);
            else
                insertFormula(p.content, p.displayed);
        } catch (const Failure& e) {
            run += replacement(i, e.text());
        }
    }
    sendRun();
}

} // namespace tolvane::docs
