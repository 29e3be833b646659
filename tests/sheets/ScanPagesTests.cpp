/*
 * Tests how scan files become pages. listScanPages walks the given files and folders into one page
 * reference per page and refuses whole files it cannot use. decodeScanPage then turns one
 * reference into a single-channel grey picture, scaled so that its longer side is the asked size.
 * The helpers write real files of each kind (PNG, JPEG, multi-page TIFF, PDFs of pictures or of
 * text only) and others that lie: a PNG or TIFF declaring a huge page over a few bytes, and a JPEG
 * cut in half. Some faults must show when the files are listed, others only when a page is
 * decoded.
 */
#include "sheets/ScanPages.h"

#include "tests/sheets/SyntheticScans.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <tiffio.h>

using namespace tolvane;
using namespace tolvane::sheets;

namespace {

// An ASSERT inside a void helper returns from the helper only, so the calling test goes on and
// fails later on the missing file.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A white page with one black square near its top left. The default 850 x 1100 is letter size at
// 100 dpi, and it stays under the 1800 size decoded later.
QImage aPage(int width = 850, int height = 1100) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(20, 20, 40, 40, Qt::black);
    return image;
}

// At 72 dpi an A4 page is 595 x 842 points, so each picture fills its page. With `pictures` false
// only text is drawn, which is the PDF expected to hold no scanned picture.
void writePdfOfPictures(const QString& path, int pages, bool pictures = true) {
    QPdfWriter pdf(path);
    pdf.setResolution(72);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&pdf);
    for (int i = 0; i < pages; ++i) {
        // The writer already holds a first page, so a new page is added only before the second and
        // later ones; otherwise the first page would be left empty.
        if (i > 0)
            pdf.newPage();
        if (pictures)
            p.drawImage(QRectF(0, 0, 595, 842), aPage());
        else
            p.drawText(100, 100, QStringLiteral("Answer sheet"));
    }
}

// Builds one PNG chunk: the data's length as four big-endian bytes, then the type and the data,
// then a CRC-32 over the type and the data. The CRC starts from all ones and is inverted at the
// end.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    const QByteArray body = type + data;
    quint32 crc = 0xffffffffu;
    for (const char c : body) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    char number[4];
    qToBigEndian(quint32(data.size()), number);
    QByteArray chunk(number, 4);
    qToBigEndian(crc ^ 0xffffffffu, number);
    return chunk + body + QByteArray(number, 4);
}

// A PNG whose header declares a page of `width` x `height` pixels, followed
// by a few bytes of picture.
QByteArray pngDeclaring(quint32 width, quint32 height) {
    // Width and height go big-endian into the first eight bytes of the header data. The header
    // then claims, say, 100000 x 100000 pixels while the picture data is only 16 zero bytes.
    char size[8];
    qToBigEndian(width, size);
    qToBigEndian(height, size + 4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) +
           pngChunk("IHDR", QByteArray(size, 8) + QByteArray("\x08\x00\x00\x00\x00", 5)) +
           pngChunk("IDAT", QByteArray(16, '\0')) + pngChunk("IEND", {});
}

// A TIFF that declares a huge page and holds a few bytes.
void writeLyingTiff(const QString& path) {
    // One strip is declared to hold all 100000 rows of 100000 bytes, but only 100 raw bytes are
    // written to it.
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_TRUE(tiff);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 100000u);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 100000u);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 100000u);
    char bytes[100] = {};
    TIFFWriteRawStrip(tiff, 0, bytes, sizeof bytes);
    TIFFClose(tiff);
}

TEST(ScanPages, EveryKindOfScanFileGivesItsPagesOneByOne) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("batch"));
    QDir().mkpath(folder);
    aPage().save(folder + QStringLiteral("/a.png"));
    aPage().save(folder + QStringLiteral("/b.JPG"), "JPEG", 80);
    cv::Mat grey(1100, 850, CV_8UC1, cv::Scalar(255));
    ASSERT_TRUE(cv::imwritemulti((folder + QStringLiteral("/c.tif")).toStdString(),
                                 std::vector<cv::Mat>{grey, grey, grey}));
    writePdfOfPictures(folder + QStringLiteral("/d.pdf"), 2);
    writeBytes(folder + QStringLiteral("/notes.txt"), "not a scan");

    // notes.txt is skipped without being refused. The pages come in file-name order, with one per
    // TIFF frame and one per PDF page.
    const ScanListing listing = listScanPages({folder});
    EXPECT_TRUE(listing.refused.isEmpty());
    QStringList pages;
    for (const ScanPageRef& page : listing.pages)
        pages << QStringLiteral("%1:%2").arg(QFileInfo(page.file).fileName()).arg(page.page);
    EXPECT_EQ(pages, (QStringList{"a.png:1", "b.JPG:1", "c.tif:1", "c.tif:2", "c.tif:3", "d.pdf:1",
                                  "d.pdf:2"}));
    for (const ScanPageRef& page : listing.pages) {
        // The longer side must come out at exactly 800, whatever the source: an 850 x 1100 page
        // becomes about 618 x 800.
        const Outcome<cv::Mat> picture = decodeScanPage(page, 800);
        ASSERT_TRUE(picture) << page.file.toStdString() << " "
                             << picture.problem().message.toStdString();
        EXPECT_EQ(std::max(picture.value().cols, picture.value().rows), 800)
            << page.file.toStdString();
        EXPECT_EQ(picture.value().type(), CV_8UC1);
    }
}

TEST(ScanPages, BadFilesAreRefusedByNameWithoutDecodingTooMuch) {
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    writeBytes(path("huge.png"), pngDeclaring(100000, 100000));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        aPage().save(&buffer, "JPEG", 90);
    }
    writeBytes(path("cut.jpg"), jpeg.left(jpeg.size() / 2));
    writeLyingTiff(path("lying.tif"));
    writePdfOfPictures(path("drawn.pdf"), 1, false);
    writePdfOfPictures(path("endless.pdf"), kMostPagesOfFile + 1, false);
    QDir().mkpath(path("empty"));

    struct Case {
        const char* file;
        const char* reason; // a part of it
        bool whole;         // refused when listed, not when decoded
    };
    // The expected page count in endless.pdf's reason takes kMostPagesOfFile to be 5000.
    const Case cases[] = {
        {"huge.png", "100000 x 100000 pixels", false},
        {"cut.jpg", "cut short", false},
        {"lying.tif", "100000 x 100000 pixels", false},
        {"drawn.pdf", "holds no scanned picture", true},
        {"endless.pdf", "declares 5001 pages", true},
        {"empty", "the folder holds no scan", true},
        {"missing.png", "no such file or folder", true},
    };
    for (const Case& c : cases) {
        const ScanListing listing = listScanPages({path(c.file)});
        if (c.whole) {
            ASSERT_EQ(listing.refused.size(), 1) << c.file;
            EXPECT_TRUE(listing.pages.isEmpty()) << c.file;
            // The unread line begins with the refused file's own path, so the file can be found by
            // its name.
            EXPECT_TRUE(unreadLine(listing.refused.first()).startsWith(path(c.file)));
            EXPECT_TRUE(listing.refused.first().reason.contains(QLatin1String(c.reason)))
                << c.file << ": " << listing.refused.first().reason.toStdString();
            continue;
        }
        ASSERT_EQ(listing.pages.size(), 1) << c.file;
        // Each file refused here must still list as one page, so the fault is found only by
        // decoding it.
        const Outcome<cv::Mat> picture = decodeScanPage(listing.pages.first(), 1800);
        ASSERT_FALSE(picture) << c.file;
        EXPECT_TRUE(picture.problem().message.contains(QLatin1String(c.reason)))
            << c.file << ": " << picture.problem().message.toStdString();
    }
}

} // namespace
