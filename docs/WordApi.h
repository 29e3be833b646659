#pragma once

#include "core/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tolvane::docs {

// The font set on the last sentence; text appended afterwards carries it.
struct WordFont {
    QString name = QStringLiteral("Times New Roman");
    bool bold = false;
    bool italic = false;
    bool shadow = false;
    double size = 12.0;
};

// The file formats a document is written in.
enum class FileFormat { Pdf, Odt, Docx };

// One piece of a run of appends (WordDocument::insertRun).
struct WordPiece {
    enum class Kind { Text, Picture, Formula };
    Kind kind = Kind::Text;
    // Text: as insertAfter takes it. Picture: the file (full path).
    // Formula: its TeX.
    QString content;
    // Formula: displayed rather than inline.
    bool displayed = false;
};

// One document of the word processor. Every operation raises Failure.
class WordDocument {
public:
    virtual ~WordDocument() = default;
    // The title of the document's window.
    virtual void setCaption(const QString& caption) = 0;
    // Appends text at the end of the whole document; "\r" ends a paragraph.
    virtual void insertAfter(const QString& text) = 0;
    // Appends text after the last sentence (the end of the document).
    virtual void insertAfterLastSentence(const QString& text) = 0;
    // Inserts a word-processor file (full path) at the end.
    virtual void insertFileAfterLastSentence(const QString& path) = 0;
    // Sets the font of the last sentence, in the order name, bold, italic,
    // shadow, size.
    virtual void setLastSentenceFont(const WordFont& font) = 0;
    // Gives the paragraph at the end, and those begun after it, one tab stop
    // `centimetres` from their indent, so that text after a tab lines up
    // whatever stands before it; 0 gives back the default stops. A word
    // processor without paragraph stops ignores it.
    virtual void setTabStop(double centimetres) { (void)centimetres; }
    // Writes the document, as it stands, to the file `path` in `format`
    // (replacing a file of that name); the document stays open and unchanged.
    virtual void saveToFile(const QString& path, FileFormat format) = 0;
    // Closes the document without saving it; nothing may be called on it
    // afterwards.
    virtual void close() = 0;
    // Appends the picture file (full path) as a character of the text:
    // embedded, not linked, at its natural size, scaled down to the width of
    // the text when wider. The caller has checked that it is a picture.
    virtual void insertPicture(const QString& path) = 0;
    // Appends the TeX formula as an editable formula object: inline, on the
    // baseline of the text; displayed, centred on a paragraph of its own
    // (the text goes on on the next one). Raises Failure, writing
    // nothing, when the formula cannot be converted.
    virtual void insertFormula(const QString& tex, bool displayed) = 0;
    // Appends a table of plain-text cells, one list of cells a row, the
    // first row its header (bold), in the font last set. It begins on a
    // paragraph of its own; the text goes on on the paragraph after it. A
    // row shorter than the longest is filled up with empty cells; without
    // rows or cells nothing is written. The columns share the width of the
    // text equally.
    virtual void insertTable(const QList<QStringList>& rows) = 0;
    // Around a run of many appends: the word processor may hold back laying
    // out and showing the document until the run ends, instead of doing it
    // after each. Each begin is matched by an end, also when an append
    // fails; the document reads the same either way.
    virtual void beginUpdate() {}
    virtual void endUpdate() {}
    // What stands in the text for a picture or formula of a run that could
    // not be written: given the piece's index in the run and why, the text
    // to write instead.
    using Replacement = std::function<QString(qsizetype index, const QString& why)>;
    // Appends the pieces in order, as insertAfter, insertPicture and
    // insertFormula would one by one, inside beginUpdate and endUpdate when
    // there are pictures or formulas. A picture or formula that cannot be
    // written is replaced by the text `replacement` gives for it, and the
    // run goes on. A word processor may write the whole run in one go.
    virtual void insertRun(const QList<WordPiece>& pieces, const Replacement& replacement);
};

// The word-processor application. Connect attaches to a running one or
// starts it; disconnect drops the link and never quits it.
class WordApplication {
public:
    virtual ~WordApplication() = default;
    virtual void connect() = 0;
    // A new empty document; the application keeps it alive until disconnect.
    virtual WordDocument& addDocument() = 0;
    virtual void setCheckSpellingAsYouType(bool on) = 0;
    virtual void setCheckGrammarAsYouType(bool on) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void disconnect() = 0;
    // Converts formulas ahead of their insertion, all in one go (a
    // converter started once per formula would be slow). For each TeX text:
    // empty when it converts, otherwise why not. By default every formula is
    // converted as it is inserted.
    virtual QStringList prepareFormulas(const QStringList& tex) {
        return QStringList(tex.size(), QString());
    }
};

// The start-up check: create the application object, read its version
// text, quit it and release it.
class WordVersionProbe {
public:
    virtual ~WordVersionProbe() = default;
    // False when the word processor cannot be created.
    virtual bool create() = 0;
    virtual QString version() = 0;
    virtual void quit() = 0;
    virtual void release() = 0;
};

} // namespace tolvane::docs
