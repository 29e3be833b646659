/*
 * Works out where the program and its data live. The program folder, or an override set through
 * setExeDirOverride, decides. If that folder holds the bank folder, the copy is portable and keeps
 * its data beside itself; otherwise data goes under Tolvane/ in the user's generic data location.
 * Every folder returned ends in a slash, so callers append file names directly.
 */
#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tolvane {

namespace {
QString& overrideDir() {
    // Function-local static; empty means no override is set.
    static QString dir;
    return dir;
}

QString withSlash(QString dir) {
    // "/a/b" becomes "/a/b/"; "/a/b/" is returned unchanged.
    if (!dir.endsWith('/'))
        dir += '/';
    return dir;
}

// A program folder holding DB/ keeps its data beside itself.
bool holdsData(const QString& programDir) {
    return QFileInfo(withSlash(programDir) + QLatin1String(datafolder::kBankFolder)).isDir();
}
} // namespace

QString AppPaths::exeDir() {
    if (!overrideDir().isEmpty())
        return withSlash(overrideDir());
    return withSlash(QCoreApplication::applicationDirPath());
}

QString AppPaths::beside(const QString& relative) {
    return exeDir() + relative;
}

bool AppPaths::isPortable() {
    return holdsData(exeDir());
}

QString AppPaths::dataDirFor(const QString& programDir) {
    // Made absolute here, so a relative program folder still gives a usable data folder.
    if (holdsData(programDir))
        return withSlash(QDir(programDir).absolutePath());
    return userDataDir();
}

QString AppPaths::userDataDir() {
    // Read each time: the environment decides, and tests change it.
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
           QStringLiteral("Tolvane/");
}

QString AppPaths::dataDirOrGiven(const QString& given) {
    // absolutePath drops any trailing slash, so one is added back; an empty path falls back to the
    // program's own data folder.
    return given.isEmpty() ? dataDir() : QDir(given).absolutePath() + QLatin1Char('/');
}

QString AppPaths::dataDir() {
    return dataDirFor(exeDir());
}

QString AppPaths::docDir() {
    return docDirIn(dataDir());
}

QString AppPaths::bankFile() {
    return bankFileIn(dataDir());
}

QString AppPaths::bankFileIn(const QString& dir) {
    return withSlash(dir) + QLatin1String(datafolder::kBankFile);
}

QString AppPaths::docDirIn(const QString& dir) {
    return withSlash(dir) + QLatin1String(datafolder::kDocFolder) + QLatin1Char('/');
}

QString AppPaths::settingsFileIn(const QString& dir) {
    return withSlash(dir) + QLatin1String(datafolder::kSettingsFile);
}

QString AppPaths::defaultBackupDirIn(const QString& dir) {
    return withSlash(dir) + QLatin1String(datafolder::kBackupFolder);
}

QString AppPaths::helpFile() {
    const QString name = QStringLiteral("Zenlo.chm");
    const QString beside = exeDir() + name;
    // The copy beside the program wins; if neither copy exists, the path beside the program is
    // still returned.
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed =
        QDir::cleanPath(exeDir() + QStringLiteral(TOLVANE_HELP_FROM_PROGRAM "/") + name);
    return QFileInfo::exists(installed) ? installed : beside;
}

QString findInFolder(const QString& folder, const QString& name) {
    // Rejects names that could reach outside the folder. The folder must already end in a slash
    // because the name is concatenated onto it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)))
        return QString();
    const QString exact = folder + name;
    if (QFileInfo(exact).isFile())
        return exact;
    // A case-insensitive scan in name order, with the first match winning, so "D1.DOC" finds
    // "d1.doc".
    const QStringList files =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& file : files)
        if (file.compare(name, Qt::CaseInsensitive) == 0 && QFileInfo(folder + file).isFile())
            return folder + file;
    return QString();
}

void AppPaths::setExeDirOverride(const QString& dir) {
    // An empty directory clears the override.
    overrideDir() = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

} // namespace tolvane
