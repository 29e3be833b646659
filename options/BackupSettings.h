#pragma once

#include "core/IniFile.h"

#include <QString>
#include <QStringList>

namespace tolvane::options {

using tolvane::IniFile;

// The settings of the backup, in set.ini beside the executable.
namespace backupini {
inline const char kSection[] = "bakup";          // BakPath, num, CZ, RQ
inline const char kLabelSection[] = "bakupdian"; // bak1 ... bak<num>: the labels
// Where each recorded backup lies, under the same keys as its label: a
// backup stays where it was made when the backup folder changes later.
inline const char kFolderSection[] = "bakupdir";
inline const char kBackupPath[] = "BakPath";
inline const char kCount[] = "num";
inline const char kOperation[] = "CZ";
inline const char kRestoreLabel[] = "RQ";

// The key of backup i (from 1) in kLabelSection and kFolderSection.
QString backupKey(int i);
// The backup folder as set.ini names it (BakPath, which may be relative to
// the data folder), or the default one, BackupDB in the data folder, while it
// names none. The options window shows it; the backup job makes it whole.
QString backupPath(const IniFile& file, const QString& dataDir);
// The labels of backups 1 to num, "0" for each that is missing. A count far
// beyond any real number of backups lists no more than kMaxListed.
constexpr int kMaxListed = 10000;
QStringList labels(const IniFile& file);
} // namespace backupini

} // namespace tolvane::options
