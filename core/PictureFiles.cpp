/*
 * Decides whether a file of the document folder prints as a picture, testing in this order: that
 * it is a file, its byte size, SVG by content, then the raster format and pixel count that
 * QImageReader reports.
 */
#include "core/PictureFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace tolvane {

namespace {

// A text test on the first 4096 bytes: a file holding "<svg" there counts as SVG, and a file that
// cannot be opened does not.
bool isSvg(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4096);
    return head.contains("<svg");
}

} // namespace

QString pictureTooLargeText(const QString& name, qint64 bytes) {
    // For example, 70,000,000 bytes prints as "66.8 MB; at most 64 MB".
    return QStringLiteral("the picture \"%1\" is too large (%2 MB; at most %3 MB print)")
        .arg(name)
        .arg(double(bytes) / (1024 * 1024), 0, 'f', 1)
        .arg(kMaxPictureBytes / (1024 * 1024));
}

QString pictureFileProblem(const QString& path, const QString& name) {
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("the picture \"%1\" is missing from the document folder").arg(name);
    if (info.size() > kMaxPictureBytes)
        return pictureTooLargeText(name, info.size());
    // An SVG passes with no format or pixel check.
    if (isSvg(path))
        return QString();
    QImageReader reader(path);
    const QByteArray format = reader.format();
    static const QList<QByteArray> kFormats{"png", "jpeg", "jpg", "gif", "bmp"};
    if (format.isEmpty() || !kFormats.contains(format))
        return QStringLiteral("the file \"%1\" is no picture (PNG, JPEG, GIF, BMP or SVG)")
            .arg(name);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QStringLiteral("the picture \"%1\" cannot be read").arg(name);
    // The product is taken in 64 bits because 50,000 × 50,000 = 2,500,000,000 overflows an int. A
    // picture of 8000 × 6000 = 48,000,000 pixels is refused.
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > kMaxPicturePixels)
        return QStringLiteral("the picture \"%1\" is too large (%2 x %3 pixels; at most %4 "
                              "megapixels print)")
            .arg(name)
            .arg(size.width())
            .arg(size.height())
            .arg(kMaxPicturePixels / 1'000'000);
    return QString();
}

} // namespace tolvane
