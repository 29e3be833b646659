#pragma once

// Answer sheets drawn and "scanned" by the tests themselves: a set laid out
// as the sheet writer lays one out, its pages drawn at a resolution with the
// marks a person makes, then skewed, scaled, moved, blurred, noised and
// compressed as a scanner or a camera does.

#include "db/AnswerSheets.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <opencv2/core.hpp>

#include <random>

namespace tolvane::test {

// How a box is marked by hand.
enum class Pen { None, Cross, Tick, Fill, Scribble, Erased };

// A set of `copies` copies taking `versions` versions in turn, each a page
// of `questions` rows of `choices` boxes (letters A...) and an ID grid of
// `idDigits` columns.
db::SheetSet syntheticSet(int copies, int versions, int questions, int choices, int idDigits = 8,
                          const QString& size = QStringLiteral("a4"),
                          quint64 key = 0x5eed1234abcdULL);

// The page drawn at `dpi` with each box's pen (by its place in the page).
// The code on it is the one its set gives; `code` overrides its text.
QImage drawnPage(const db::SheetSet& set, const db::SheetPage& page, const QHash<int, Pen>& pens,
                 double dpi, std::mt19937& random, const QString& code = QString());

// Marks the box `rect` (in the painter's units, points) with `pen`.
void drawPen(QPainter& painter, const QRectF& rect, Pen pen, std::mt19937& random);

struct ScanOptions {
    double degrees = 0; // turned by
    double scale = 1;   // scaled by
    double shiftX = 0;  // moved by, in pixels
    double shiftY = 0;
    bool upsideDown = false;
    double blur = 0;     // sigma in pixels
    double noise = 0;    // sigma of grey noise
    int jpegQuality = 0; // compressed as JPEG when above 0
    double paper = 245;  // the grey of the paper and of the ink,
    double ink = 30;     // as the scanner sees them
};

// The page as a scanner gives it, in 8-bit grey.
cv::Mat scanned(const QImage& page, const ScanOptions& options, std::mt19937& random);

} // namespace tolvane::test
