#include "core/PictureFiles.h"

#include "core/AppPaths.h"
#include "core/Notation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include <stdexcept>

namespace tolvane {

namespace {

bool isSvg(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4096);
    return head.contains("<svg");
}

QByteArray digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

} // namespace

QString pictureFileProblem(const QString& path, const QString& name) {
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("the picture \"%1\" is missing from the document folder").arg(name);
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

QString addPictureToFolder(const QString& folder, const QString& source) {
    const QFileInfo from(source);
    const QString problem = pictureFileProblem(source, from.fileName());
    if (!problem.isEmpty())
        throw std::runtime_error(
            (problem.left(1).toUpper() + problem.mid(1) + QLatin1Char('.')).toStdString());
    QDir().mkpath(folder);
    const QByteArray bytes = digest(source);
    // The same bytes already in the folder: that file is the picture.
    const QDir dir(folder);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
        if (file.size() == from.size() && digest(file.filePath()) == bytes)
            return file.fileName();
    }
    QString name = from.fileName();
    // Characters the notation cannot hold in a name become '_'.
    name.replace(QLatin1Char(']'), QLatin1Char('_'));
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    name = name.trimmed();
    if (!pictureNameProblem(name).isEmpty())
        name = QStringLiteral("picture.") + from.suffix();
    const QString base = QFileInfo(name).completeBaseName();
    const QString suffix = QFileInfo(name).suffix();
    for (int n = 2; !findInFolder(folder, name).isEmpty(); ++n)
        name = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(
            suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    // Written whole or not at all.
    QFile in(source);
    QSaveFile out(folder + name);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
        out.write(in.readAll()) != from.size() || !out.commit())
        throw std::runtime_error(QStringLiteral("The picture could not be copied into %1: %2")
                                     .arg(folder, out.errorString())
                                     .toStdString());
    return name;
}

} // namespace tolvane
