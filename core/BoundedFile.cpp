#include "core/BoundedFile.h"

#include "core/MessageText.h"

#include <QFile>
#include <QFileInfo>

namespace tolvane {

QString sizeText(qint64 bytes) {
    constexpr qint64 kKB = 1024;
    constexpr qint64 kMB = 1024 * kKB;
    if (bytes >= kMB && bytes % kMB == 0)
        return QStringLiteral("%1 MB").arg(bytes / kMB);
    if (bytes >= kKB && bytes % kKB == 0)
        return QStringLiteral("%1 KB").arg(bytes / kKB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

Outcome<QByteArray> readBounded(const QString& path, qint64 limit, const QString& advice) {
    // A folder opens on some systems and reads as nothing: say what it is.
    if (QFileInfo(path).isDir())
        return Problem(QStringLiteral("Cannot read \"%1\": it is a folder, not a file.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Problem(
            QStringLiteral("Cannot read \"%1\": %2").arg(path, sentence(file.errorString())));
    const auto tooLarge = [&] {
        QString text = QStringLiteral("\"%1\" is larger than %2").arg(path, sizeText(limit));
        return Problem(advice.isEmpty() ? text + QLatin1Char('.')
                                        : text + QStringLiteral("; ") + sentence(advice));
    };
    // A regular file says its size before a byte is read; a pipe or a device
    // is read up to one byte past the limit and no further.
    if (!file.isSequential() && file.size() > limit)
        return tooLarge();
    QByteArray bytes;
    constexpr qint64 kChunk = 64 * 1024;
    for (;;) {
        const qint64 room = limit + 1 - bytes.size();
        if (room <= 0)
            return tooLarge();
        const qint64 before = bytes.size();
        bytes.resize(before + qMin(room, kChunk));
        const qint64 got = file.read(bytes.data() + before, bytes.size() - before);
        if (got < 0)
            return Problem(
                QStringLiteral("Cannot read \"%1\": %2").arg(path, sentence(file.errorString())));
        bytes.resize(before + got);
        if (got == 0) // the end of the file, or of what the pipe's writer wrote
            break;
    }
    return bytes;
}

} // namespace tolvane
