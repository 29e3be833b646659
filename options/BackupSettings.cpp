/*
 * Reads the backup settings from set.ini: the key of each numbered backup, the backup folder or
 * its default, and the recorded labels.
 */
#include "options/BackupSettings.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolvane::options {

namespace backupini {

QString backupKey(int i) {
    return QStringLiteral("bak") + QString::number(i);
}

QString backupPath(const IniFile& file, const QString& dataDir) {
    const QString path = file.value(kSection, kBackupPath);
    return path.isEmpty() ? AppPaths::defaultBackupDirIn(dataDir) : path;
}

QStringList labels(const IniFile& file) {
    // The count is capped, so a num of 50000 lists only 10000 labels. A num of zero or below gives
    // the loop no pass, and the list is empty.
    const int count = qMin(file.intValue(kSection, kCount, 0), kMaxListed);
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << file.value(kLabelSection, backupKey(i), QStringLiteral("0"));
    return out;
}

} // namespace backupini

} // namespace tolvane::options
