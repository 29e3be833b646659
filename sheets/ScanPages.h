#pragma once

// The pages of a batch of scans: a scanner's PDF, a multi-page TIFF, PNG
// and JPEG files, or a folder of them. Listing them opens each file only as
// far as its page count; each page is decoded on its own when it is read,
// so that a batch of any size is read in flat memory. Every refusal names
// the file and, where there is one, the page.

#include "core/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

namespace tolvane::sheets {

enum class ScanFileKind { Image, Tiff, Pdf };

// One page of a scan file: `page` 1 for the first (1 for a single picture).
struct ScanPageRef {
    QString file;
    int page = 1;
    ScanFileKind kind = ScanFileKind::Image;
};

// A page, or a whole file, that was not read, and why.
struct UnreadPage {
    QString file;
    int page = 0; // 0: the whole file
    QString reason;
};

struct ScanListing {
    QList<ScanPageRef> pages;
    QList<UnreadPage> refused;
};

// The most pixels a page may have (600 dpi A4 has 35 million): a larger
// declared size is refused before anything is decoded.
constexpr qint64 kMostPagePixels = 80'000'000;
// The most pages one file may hold: a scan of a large class, many times over.
constexpr int kMostPagesOfFile = 5000;

// The pages of the files and folders given, in the order given (a folder's
// files by name). A file that cannot be opened, holds no picture or
// declares too many pages is refused whole.
ScanListing listScanPages(const QStringList& paths);

// The page decoded as 8-bit grey, scaled down so that its longer side is
// at most `longSide` pixels (decoders that can decode at a reduced size
// do). A page whose declared size is too large, or that does not decode,
// is a problem whose message names the reason (the caller adds file and
// page).
Outcome<cv::Mat> decodeScanPage(const ScanPageRef& page, int longSide);

// The reader's text of a refused page: "FILE, page N: REASON".
QString unreadLine(const UnreadPage& page);

} // namespace tolvane::sheets
