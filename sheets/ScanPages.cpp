/*
 * Lists the pages of scan files and decodes one page at a time to 8-bit grey. listScanPages walks
 * the paths given, tells each file's kind by its first bytes and counts its pages without decoding
 * any picture. decodeScanPage later takes one listed page and sends it by that kind to a PDF, TIFF
 * or Qt image decoder. Each decoder refuses a declared size above kMostPagePixels before
 * allocating, and scales down to the caller's long side. Refusals are collected as UnreadPage
 * entries rather than stopping the listing, and decoding failures, including allocation and OpenCV
 * exceptions, come back as problems.
 */
#include "sheets/ScanPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <opencv2/imgproc.hpp>
#include <poppler/qt6/poppler-qt6.h>
#include <tiffio.h>

#include <memory>
#include <mutex>

namespace tolvane::sheets {

namespace {

// What a file is, told by its first bytes rather than its name.
std::optional<ScanFileKind> kindOfFile(const QString& path) {
    // The file is opened only to read 8 bytes. A file that cannot be opened has no kind, and
    // listFile refuses it as unreadable.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(8);
    // These are the standard signatures: PDF's header, TIFF's byte-order marks (II, MM) with '*'
    // for classic TIFF and '+' for BigTIFF, then PNG and JPEG. The extension is ignored, so a
    // renamed file is still judged by its content.
    if (head.startsWith("%PDF"))
        return ScanFileKind::Pdf;
    if (head.startsWith("II*") || head.startsWith("MM\0*") || head.startsWith("II+") ||
        head.startsWith(QByteArray("MM\0+", 4)))
        return ScanFileKind::Tiff;
    if (head.startsWith("\x89PNG") || head.startsWith("\xff\xd8"))
        return ScanFileKind::Image;
    return std::nullopt;
}

// Whether a PDF holds a picture at all: a scanner's pages are pictures, and
// a PDF drawn as text and lines (the sheets themselves, printed to a file)
// is no scan. A picture is a stream, which a PDF never packs into an object
// stream, so its dictionary stands in the file as plain text.
bool pdfHoldsPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray needles[] = {"/Subtype/Image", "/Subtype /Image"};
    // The last 32 bytes of each 1 MiB chunk are put before the next chunk, so a needle of 14 or 15
    // bytes split across the boundary is still found. Reading chunk by chunk keeps memory flat for
    // a large scan.
    QByteArray carry;
    while (!file.atEnd()) {
        const QByteArray chunk = carry + file.read(1 << 20);
        for (const QByteArray& needle : needles)
            if (chunk.contains(needle))
                return true;
        carry = chunk.right(32);
    }
    return false;
}

// Whether a JPEG file ends as a whole one does: a truncated file decodes
// with its missing part filled in grey, which must never be read as boxes.
bool jpegIsWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // Only the last 4096 bytes are searched for the JPEG end-of-image marker FF D9. A smaller file
    // is searched whole because the seek is clamped to 0.
    file.seek(qMax<qint64>(0, size - 4096));
    return file.readAll().contains("\xff\xd9");
}

// These handlers drop libtiff's messages, so a damaged file shows up only as a refusal in the
// report, not as text on the console.
void quietTiff(const char*, const char*, va_list) {}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

TiffFile openTiff(const QString& path) {
    // The handlers are process-wide, so they are installed once. call_once is used because pages
    // are decoded on several threads at once.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        TIFFSetErrorHandler(quietTiff);
        TIFFSetWarningHandler(quietTiff);
    });
    // A null TiffFile means the open failed, and every caller checks for it. TiffCloser closes the
    // file on every return path.
    return TiffFile(TIFFOpen(QFile::encodeName(path).constData(), "r"));
}

QString tooLarge(qint64 width, qint64 height) {
    return QStringLiteral("the picture declares %1 x %2 pixels, more than a scanned page has")
        .arg(width)
        .arg(height);
}

// Scales `gray` down to at most `longSide` on its longer side.
cv::Mat fitted(cv::Mat gray, int longSide) {
    // This only ever shrinks, never enlarges. Example: a 3000x2400 picture with longSide 2000 gets
    // scale 0.667 and becomes 2000x1600. INTER_AREA averages source pixels, which suits shrinking.
    const int longer = std::max(gray.cols, gray.rows);
    if (longer <= longSide)
        return gray;
    const double scale = double(longSide) / longer;
    cv::Mat out;
    cv::resize(gray, out, cv::Size(), scale, scale, cv::INTER_AREA);
    return out;
}

cv::Mat matOf(const QImage& image) {
    // The view borrows gray's pixel buffer, which is freed when gray goes out of scope, so the
    // clone makes the Mat own its pixels. Passing bytesPerLine keeps the rows right when Qt pads
    // them.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    cv::Mat view(gray.height(), gray.width(), CV_8UC1, const_cast<uchar*>(gray.constBits()),
                 size_t(gray.bytesPerLine()));
    return view.clone();
}

Outcome<cv::Mat> decodeImage(const ScanPageRef& ref, int longSide) {
    QImageReader reader(ref.file);
    reader.setAutoTransform(true);
    // size() reads only the header, so the pixel-count and truncation checks run before any pixel
    // is decoded.
    const QSize size = reader.size();
    if (!size.isValid())
        return Problem(QStringLiteral("not a picture that can be read"));
    if (qint64(size.width()) * size.height() > kMostPagePixels)
        return Problem(tooLarge(size.width(), size.height()));
    if (reader.format() == "jpeg" && !jpegIsWhole(ref.file))
        return Problem(QStringLiteral("the picture is cut short"));
    const int longer = std::max(size.width(), size.height());
    // Asking the reader for a scaled size lets decoders that support it decode smaller. For
    // example, 4000x3000 with longSide 2000 is requested as 2000x1500. fitted still shrinks the
    // result if a reader ignored the request.
    if (longer > longSide)
        reader.setScaledSize(size * (double(longSide) / longer));
    const QImage image = reader.read();
    if (image.isNull())
        return Problem(
            QStringLiteral("the picture does not decode (%1)").arg(reader.errorString()));
    return fitted(matOf(image), longSide);
}

Outcome<cv::Mat> decodeTiff(const ScanPageRef& ref, int longSide) {
    const TiffFile tiff = openTiff(ref.file);
    // TIFF directories count from 0 while listed pages count from 1, hence page - 1.
    if (!tiff || !TIFFSetDirectory(tiff.get(), tdir_t(ref.page - 1)))
        return Problem(QStringLiteral("the page cannot be found in the TIFF file"));
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0)
        return Problem(QStringLiteral("the page declares no size"));
    if (qint64(width) * height > kMostPagePixels)
        return Problem(tooLarge(width, height));
    // The page is decoded whole as RGBA at 4 bytes a pixel, whatever the file's own format. The
    // pixel limit checked above bounds this buffer at 320 MB.
    std::vector<uint32_t> raster(size_t(width) * height);
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT,
                                   0))
        return Problem(QStringLiteral("the page does not decode"));
    cv::Mat gray(int(height), int(width), CV_8UC1);
    // Grey comes from integer weights that sum to 256, so the shift divides by 256. A white pixel
    // gives (255*256)>>8 = 255.
    for (uint32_t y = 0; y < height; ++y) {
        uchar* row = gray.ptr<uchar>(int(y));
        const uint32_t* in = raster.data() + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x)
            row[x] =
                uchar((TIFFGetR(in[x]) * 77 + TIFFGetG(in[x]) * 150 + TIFFGetB(in[x]) * 29) >> 8);
    }
    raster = {};
    return fitted(gray, longSide);
}

// Each reading thread keeps the PDF it reads open between its pages.
struct OpenPdf {
    QString path;
    std::unique_ptr<Poppler::Document> document;
};

Outcome<cv::Mat> decodePdf(const ScanPageRef& ref, int longSide) {
    // Each reading thread holds its own Poppler document, so no document is shared between
    // threads. It is reloaded only when the thread moves to another file or the last load failed.
    thread_local OpenPdf open;
    if (open.path != ref.file || !open.document) {
        open.document = Poppler::Document::load(ref.file);
        open.path = ref.file;
        if (open.document) {
            open.document->setRenderHint(Poppler::Document::Antialiasing, true);
            open.document->setRenderHint(Poppler::Document::TextAntialiasing, true);
        }
    }
    if (!open.document || open.document->isLocked())
        return Problem(QStringLiteral("the PDF file cannot be opened"));
    // Poppler counts pages from 0, and the unique_ptr frees the page on every return.
    const std::unique_ptr<Poppler::Page> page(open.document->page(ref.page - 1));
    if (!page)
        return Problem(QStringLiteral("the page cannot be found in the PDF file"));
    const QSizeF points = page->pageSizeF();
    const double longer = std::max(points.width(), points.height());
    if (longer <= 0)
        return Problem(QStringLiteral("the page has no size"));
    // Rendered straight at the size the reader works at: the picture is
    // scaled once, by the renderer.
    const double dpi = std::min(300.0, longSide * 72.0 / longer);
    const QImage image = page->renderToImage(dpi, dpi);
    if (image.isNull())
        return Problem(QStringLiteral("the page does not render"));
    return fitted(matOf(image), longSide);
}

void listFile(const QString& path, ScanListing& listing) {
    const std::optional<ScanFileKind> kind = kindOfFile(path);
    if (!kind) {
        listing.refused.append(
            {path, 0, QStringLiteral("not a scan that can be read (PDF, TIFF, PNG or JPEG)")});
        return;
    }
    // A PNG or JPEG holds one page; PDF and TIFF set their own count below.
    int pages = 1;
    if (*kind == ScanFileKind::Pdf) {
        const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
        if (!document || document->isLocked()) {
            listing.refused.append({path, 0, QStringLiteral("the PDF file cannot be opened")});
            return;
        }
        // A PDF whose count is 0 passes both checks that follow and ends with the "holds no page"
        // refusal at the end.
        pages = document->numPages();
        if (pages > kMostPagesOfFile) {
            listing.refused.append({path, 0,
                                    QStringLiteral("the PDF file declares %1 pages, more than %2")
                                        .arg(pages)
                                        .arg(kMostPagesOfFile)});
            return;
        }
        if (!pdfHoldsPicture(path)) {
            listing.refused.append(
                {path, 0, QStringLiteral("the PDF file holds no scanned picture")});
            return;
        }
    } else if (*kind == ScanFileKind::Tiff) {
        const TiffFile tiff = openTiff(path);
        if (!tiff) {
            listing.refused.append({path, 0, QStringLiteral("the TIFF file cannot be opened")});
            return;
        }
        // Counted one by one so that a file of endless pages stops early.
        pages = 1;
        // TIFFOpen has already read the first directory, so an opened file counts as one page.
        // Each TIFFReadDirectory that succeeds adds the next one.
        while (TIFFReadDirectory(tiff.get())) {
            if (++pages > kMostPagesOfFile) {
                listing.refused.append({path, 0,
                                        QStringLiteral("the TIFF file holds more than %1 pages")
                                            .arg(kMostPagesOfFile)});
                return;
            }
        }
    }
    // Pages are numbered from 1. Only a PDF can reach 0 pages here, and then nothing is appended.
    for (int page = 1; page <= pages; ++page)
        listing.pages.append({path, page, *kind});
    if (pages == 0)
        listing.refused.append({path, 0, QStringLiteral("the file holds no page")});
}

} // namespace

ScanListing listScanPages(const QStringList& paths) {
    ScanListing listing;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            // Only the folder's own files are listed, not subfolders. They are matched by
            // extension ignoring case and sorted by name ignoring case. A matched file is still
            // judged by its content in listFile, and files with other extensions are skipped
            // without a refusal.
            const QStringList files = QDir(path).entryList(
                {QStringLiteral("*.pdf"), QStringLiteral("*.tif"), QStringLiteral("*.tiff"),
                 QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")},
                QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
            if (files.isEmpty())
                listing.refused.append({path, 0, QStringLiteral("the folder holds no scan")});
            for (const QString& name : files)
                listFile(QDir(path).filePath(name), listing);
        } else if (!info.exists()) {
            listing.refused.append({path, 0, QStringLiteral("no such file or folder")});
        } else {
            listFile(path, listing);
        }
    }
    return listing;
}

Outcome<cv::Mat> decodeScanPage(const ScanPageRef& page, int longSide) {
    try {
        // Allocation and OpenCV failures in any decoder become a problem for this page alone. The
        // return after the switch covers a kind value outside the enum.
        switch (page.kind) {
        case ScanFileKind::Pdf:
            return decodePdf(page, longSide);
        case ScanFileKind::Tiff:
            return decodeTiff(page, longSide);
        case ScanFileKind::Image:
            return decodeImage(page, longSide);
        }
    } catch (const std::bad_alloc&) {
        return Problem(QStringLiteral("the page is too large to decode"));
    } catch (const cv::Exception&) {
        return Problem(QStringLiteral("the page does not decode"));
    }
    return Problem(QStringLiteral("the page does not decode"));
}

QString unreadLine(const UnreadPage& page) {
    // Page 0 stands for the whole file, so no page number is printed, as in "a.pdf: the PDF file
    // cannot be opened".
    if (page.page == 0)
        return QStringLiteral("%1: %2").arg(page.file, page.reason);
    return QStringLiteral("%1, page %2: %3").arg(page.file).arg(page.page).arg(page.reason);
}

} // namespace tolvane::sheets
