#pragma once

// The notation inside stored question texts that prints as more than text:
//
//   [image: NAME]      a picture, the file NAME of the document folder
//   \( TeX \)          a formula inside the line
//   \[ TeX \]  $$ TeX $$   a formula displayed on a line of its own
//
// A single "$" is text (a price). A backslash in front of an opening makes
// it text and is itself dropped: "\[image: x]" prints "[image: x]", "\\("
// prints "\(", "\\[" prints "\[" and "\$$" prints "$$".
//
// This is the one place that reads the notation; it depends on nothing but
// QString, so anything (the printing, the windows, the exchange, a fuzzer)
// can ask it.

#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane {

struct NotationPiece {
    enum class Kind {
        Text,           // plain text, escapes resolved
        Picture,        // content: the file name
        InlineFormula,  // content: the TeX between the delimiters, as written
        DisplayFormula, // content: the TeX between the delimiters, as written
        Broken,         // notation that cannot be read; content: what was written
    };
    Kind kind = Kind::Text;
    QString content;
    // Broken: why, for the lecturer ("\( has no closing \)").
    QString problem;
    // The piece as written in the text (the whole notation, delimiters
    // included), for marks that show it.
    QString source;

    bool isFormula() const { return kind == Kind::InlineFormula || kind == Kind::DisplayFormula; }
};

// The text cut into pieces, in order. Neighbouring text is one piece; the
// pieces' sources joined give the text back.
QList<NotationPiece> splitNotation(const QString& text);

// Whether the text holds any picture, formula or broken notation (a text
// without them prints as it stands, escapes resolved).
bool hasNotation(const QString& text);

// The picture names of the text, in order.
QStringList pictureNames(const QString& text);

// The notation of a picture, "[image: NAME]".
QString pictureNotation(const QString& name);

// Whether NAME can stand for a file of the document folder: not empty, no
// folder part, not "." or "..", no "]" and no line break. Empty when it
// can, otherwise why not.
QString pictureNameProblem(const QString& name);

// Plain text written so that it prints as exactly these characters: every
// opening of the notation escaped.
QString escapeNotation(const QString& plain);

// The text with escapes resolved and every piece of notation left as
// written: what prints where nothing is rendered.
QString notationAsText(const QString& text);

} // namespace tolvane
