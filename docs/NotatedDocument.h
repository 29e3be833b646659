#pragma once

// The document as the renderers write it: plain text, fonts, quoted files,
// and the stored texts of questions, whose pictures and formulas print as
// pictures and formula objects.

#include "docs/WordApi.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane::docs {

// The text that stands in the document where a piece of notation could not
// print: the notation as written, visibly marked.
QString notationMark(const QString& source);

// Writes into one word-processor document. Appends that follow one another
// are held back and go to the word processor as one, since each call is a
// round trip to the office; the formulas held back are converted in one go
// before they are written. A font, a file or a caption sends what is held
// first, so the order of everything is kept.
class BufferedDocument {
public:
    // Pictures are files of `docDir` (ending in '/').
    BufferedDocument(WordApplication& word, WordDocument& doc, QString docDir);

    // Plain text, exactly as given.
    void append(const QString& text);
    // A stored text: its pictures and formulas print as such. One that
    // cannot (a picture missing or no picture, a formula that does not
    // convert, broken notation) prints as notationMark of what was written,
    // and a line "`where`: what was wrong" goes to problems().
    void appendText(const QString& text, const QString& where);
    void setFont(bool bold, double size);
    // WordDocument::setTabStop, after what is appended so far.
    void setTabStop(double centimetres);
    void insertFile(const QString& path);
    void setCaption(const QString& caption);
    // A table of plain-text cells (WordDocument::insertTable) after what is
    // held back.
    void table(const QList<QStringList>& rows);
    void flush();

    // What could not print, one line each, in order.
    const QStringList& problems() const { return m_problems; }

private:
    struct Piece {
        enum class Kind { Text, Picture, Formula } kind;
        QString content; // text, picture path or TeX
        bool displayed = false;
        QString source; // the notation as written
        QString where;
    };
    void text(const QString& text);
    void problem(const QString& where, const QString& source, const QString& why);

    WordApplication& m_word;
    WordDocument& m_doc;
    QString m_docDir;
    QList<Piece> m_pending;
    QStringList m_problems;
};

// The one message after a document with problems: each line of `problems`
// (at most a screenful, then how many more). Empty when there are none. A
// window shows it in a box (docs/NotationMessage.h); a command line prints it.
QString notationProblemsText(const QStringList& problems);

} // namespace tolvane::docs
