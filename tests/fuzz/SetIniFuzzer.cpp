#include "options/BackupSettings.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

#include <unistd.h>

using namespace tolvane::options;
using tolvane::Failure;

// set.ini as the options window and the backup program read it: the backup
// folder, the count and labels of the backups, the request; then a key set
// and read back, as a request is recorded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path =
        QDir::temp().filePath(QStringLiteral("tolvane-fuzz-%1-set.ini").arg(getpid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    IniFile ini(path);
    (void)ini.value(backupini::kSection, backupini::kBackupPath);
    (void)ini.intValue(backupini::kSection, backupini::kOperation, 0);
    (void)ini.value(backupini::kSection, backupini::kRestoreLabel);
    (void)backupini::labels(ini);
    try {
        ini.write({{backupini::kSection, backupini::kOperation, QStringLiteral("1")},
                   {backupini::kSection, backupini::kRestoreLabel, QStringLiteral("2026-12-13")}});
    } catch (const Failure&) {
        return 0;
    }
    IniFile again(path);
    if (again.value(backupini::kSection, backupini::kRestoreLabel) != QLatin1String("2026-12-13") ||
        again.intValue(backupini::kSection, backupini::kOperation, 0) != 1)
        __builtin_trap(); // a request written is not the request read
    return 0;
}
