#pragma once

// A run of text, pictures and formulas made into a small ODF text document,
// for the office to insert at the end of a document in one call: creating
// and inserting each picture and formula object through calls of its own
// costs the office far more than reading them all from one document, and a
// formula is built there straight from its MathML. Nothing here needs the
// office.

#include "docs/WordApi.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tolvane::docs {

// How the office laid out and drew a formula object: its frame's size, the
// offset of the frame's top from the line's baseline (negative above it),
// all in 1/100 mm; the picture the office keeps beside the object (its
// media type in the package and its bytes), which shows and prints the
// formula until the object is opened; and the object's content as the
// office stores it (its MathML with the formula's text in the office's own
// notation, which the formula editor shows when the object is opened).
struct FormulaLook {
    int width = 0;
    int height = 0;
    int baselineOffset = 0;
    QByteArray mediaType;
    QByteArray picture;
    QByteArray object;
};
bool operator==(const FormulaLook& a, const FormulaLook& b);
// Whether a look, from the office or from a file, can be believed: a size
// and an offset within a metre, a media type, a picture and an object of a
// formula's size, the object one MathML element.
bool isSoundLook(const FormulaLook& look);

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
    // Formula: how the office drew it before, when that is known. The
    // formula then goes as a stored object with that size and picture, which
    // the office neither builds nor lays out until it is opened; otherwise
    // the office builds it from its MathML, which costs it far more.
    std::optional<FormulaLook> look = std::nullopt;
    // The frame's name in the document, when given.
    QString name = QString();
};

// Whether `mathml` is one well-formed MathML element (<math>...</math>) and
// nothing else, so that it can stand inside a larger XML document.
bool isMathMLElement(const QString& mathml);

// A run's ODF text: its content.xml and the other files of its package (the
// stored formula objects and their pictures), each with its media type. A
// path ending in "/" is a folder, listed in the manifest only.
struct OdfFile {
    QString path;
    QByteArray mediaType;
    QByteArray bytes;
};
struct OdfText {
    QByteArray content;
    QList<OdfFile> files;
};

// The document's content (content.xml). Its first paragraph continues the
// paragraph it is inserted into, which `atParagraphStart` says is empty so
// far; its last paragraph is continued by what is appended after it. Text
// carries `font` (the font at the end of the document) when one is given,
// also on empty paragraphs. Pictures and formulas stand as characters,
// pictures on the baseline, formulas aligned to it by the office.
// Characters XML cannot carry (control characters other than tab and line
// ends) are left out.
OdfText odfText(const QList<OdfPiece>& pieces, const std::optional<WordFont>& font,
                bool atParagraphStart);
// Its content alone.
QByteArray odfTextContent(const QList<OdfPiece>& pieces, const std::optional<WordFont>& font,
                          bool atParagraphStart);

// The ODF package (a zip file) of a text document with that text.
QByteArray odfTextPackage(const OdfText& text);

// The files of a zip file by their paths (folders left out); nothing when
// it is no zip file, cannot be read, or holds more than `maxBytes` in all.
std::optional<QHash<QString, QByteArray>> unzipped(const QByteArray& zip, qint64 maxBytes);

// The looks of the formula objects of an ODF text package as the office
// stores a document, by the names of their frames; a frame without a size,
// an offset or a picture of its own is left out.
QHash<QString, FormulaLook> formulaLooks(const QByteArray& package);

} // namespace tolvane::docs
