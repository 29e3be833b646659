/*
 * Works out which bank a data folder opens and then opens it. bankLocationOf reads the folder's
 * set.ini. If [database] Server= is present, the trimmed URI must pass serverUriProblem or DbError
 * is thrown; if not, the location is DB/TiKu.mdb. openFolderBank calls openServer or open
 * depending on which field is set.
 */
#include "db/BankFolder.h"

#include "core/AppPaths.h"
#include "core/IniFile.h"
#include "db/ServerAddress.h"

#include <QDir>

namespace tolvane::db {

QString serverUriProblem(const QString& uri) {
    const Outcome<ServerAddress> address = readServerAddress(uri);
    return address ? QString() : address.message();
}

BankLocation bankLocationOf(const QString& dataDir) {
    // An empty folder means the current directory when reading set.ini, but the bank file path
    // below stays the relative "DB/TiKu.mdb".
    const QDir dir(dataDir.isEmpty() ? QStringLiteral(".") : dataDir);
    const IniFile ini(dir.filePath(QString::fromLatin1(datafolder::kSettingsFile)));
    BankLocation location;
    // The key's presence decides the case: a Server= line with an empty or bad value throws
    // instead of falling back to the bank file.
    if (ini.contains(QString::fromLatin1(databaseini::kSection),
                     QString::fromLatin1(databaseini::kServer))) {
        const QString uri = ini.value(QString::fromLatin1(databaseini::kSection),
                                      QString::fromLatin1(databaseini::kServer))
                                .trimmed();
        const QString problem = serverUriProblem(uri);
        if (!problem.isEmpty())
            throw DbError(QStringLiteral("%1 (set.ini, [database] Server=)").arg(problem));
        location.serverUri = uri;
        return location;
    }
    location.filePath = dataDir.isEmpty() ? QStringLiteral("DB/TiKu.mdb")
                                          : dir.filePath(QStringLiteral("DB/TiKu.mdb"));
    return location;
}

void openFolderBank(Connection& connection, const QString& dataDir, const QString& password) {
    const BankLocation location = bankLocationOf(dataDir);
    if (location.isServer())
        connection.openServer(location.serverUri, password);
    else
        connection.open(location.filePath);
}

} // namespace tolvane::db
