#pragma once

// A run of text, pictures and formulas made into a small ODF text document,
// for the office to insert at the end of a document in one call: creating
// and inserting each picture and formula object through calls of its own
// costs the office far more than reading them all from one document, and a
// formula is built there straight from its MathML. Nothing here needs the
// office.

#include "docs/WordApi.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tolvane::docs {

struct OdfPiece {
    enum class Kind { Text, Picture, Formula };
    Kind kind = Kind::Text;
    // Text: the text ("\r" ends a paragraph, "\n" breaks the line). Formula:
    // its MathML, one element (isMathMLElement).
    QString content;
    // Picture: the file's bytes, embedded as they are, and the size it is
    // shown at (1/100 mm).
    QByteArray bytes;
    int width = 0;
    int height = 0;
    // Formula: centred on a paragraph of its own rather than in the line.
    bool displayed = false;
};

// The document's content (content.xml). Its first paragraph continues the
// paragraph it is inserted into, which `atParagraphStart` says is empty so
// far; its last paragraph is continued by what is appended after it. Text
// carries `font` (the font at the end of the document) when one is given,
// also on empty paragraphs. Pictures and formulas stand as characters,
// pictures on the baseline, formulas aligned to it by the office.
// Characters XML cannot carry (control characters other than tab and line
// ends) are left out.
QByteArray odfTextContent(const QList<OdfPiece>& pieces, const std::optional<WordFont>& font,
                          bool atParagraphStart);

// The ODF package (a zip file) of a text document with that content.
QByteArray odfTextPackage(const QByteArray& content);

} // namespace tolvane::docs
