#pragma once

// Reads one scanned page of an answer sheet: finds its corner marks (three
// are enough), fits the page to its printed geometry (a photo taken at an
// angle is corrected by its perspective, an upside-down page turned round),
// reads its code, and measures every box against the page's own paper and
// ink. Plain code on a picture: no file, no bank. Safe to call from several
// threads at once with the same sets.

#include "db/AnswerSheets.h"
#include "db/SheetReadings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <opencv2/core.hpp>

#include <memory>

namespace tolvane::sheets {

using BoxState = db::BoxState;

// How one box of a page was read.
struct BoxReading {
    // The box's place among its page's boxes.
    int box = 0;
    // The share of the box's inside that is ink, above what the page's
    // empty boxes show (0 empty, about 0.3 a cross, about 0.9 filled in).
    double fill = 0;
    BoxState state = BoxState::Empty;
    // Uncertain boxes: the box and a margin around it, cut from the fitted
    // scan, as PNG, for a person to decide.
    QByteArray picture;
};

// What one page gave: either `read` with its set, page and boxes, or not,
// with the reason.
struct PageReading {
    bool read = false;
    QString reason;
    // Set when a code was read: its key (also for a key no given set has).
    std::optional<db::SheetCode> code;
    std::shared_ptr<const db::SheetSet> set;
    // The page of the set's PDF the scan is of (SheetPage::page).
    int page = 0;
    bool upsideDown = false;
    // In the order of the page's boxes.
    QList<BoxReading> boxes;
};

using SetsByKey = QHash<quint64, std::shared_ptr<const db::SheetSet>>;

// The reason given for a page whose code names a set none of `sets` is.
QString unknownSetReason();

// Reads a page (8-bit grey, any resolution from about 100 dpi; larger
// pictures are best scaled to about 1800 pixels on their longer side first).
// With `fitted`, the page fitted to its sheet is kept there as well: 8-bit
// grey, `kFittedPixelsPerPoint` pixels a point of the printed page.
PageReading readPage(const cv::Mat& gray, const SetsByKey& sets, cv::Mat* fitted = nullptr);
constexpr double kFittedPixelsPerPoint = 2.0;

// The thresholds of a box's fill: at or above `marked` it is marked, at or
// below `empty` empty, uncertain between.
constexpr double kMarkedFill = 0.18;
constexpr double kEmptyFill = 0.07;

} // namespace tolvane::sheets
