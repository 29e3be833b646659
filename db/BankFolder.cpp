#include "db/BankFolder.h"

#include "core/AppPaths.h"
#include "core/IniFile.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

namespace tolvane::db {

QString serverUriProblem(const QString& uri) {
    const QString value = uri.trimmed();
    if (value.isEmpty())
        return QStringLiteral("The server of the bank is empty: give a connection URI such as "
                              "postgresql://user@host:5432/name, or remove Server= from set.ini "
                              "to use the bank file.");
    for (const QChar c : value)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("The server of the bank holds control characters.");
    if (!value.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) &&
        !value.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return QStringLiteral("The server of the bank \"%1\" is not a connection URI: it must "
                              "begin with postgresql:// (for example "
                              "postgresql://user@host:5432/name).")
            .arg(value.left(80));
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid())
        return QStringLiteral("The server of the bank is not a valid connection URI: %1")
            .arg(url.errorString());
    const QUrlQuery query(url);
    if (!url.password().isEmpty() || query.hasQueryItem(QStringLiteral("password")) ||
        query.hasQueryItem(QStringLiteral("PASSWORD")))
        return QStringLiteral("The server of the bank holds a password. A password is never kept "
                              "there: remove it, and give it in ~/.pgpass, in PGPASSWORD or at "
                              "the login.");
    if (url.path().size() <= 1 && !query.hasQueryItem(QStringLiteral("dbname")))
        return QStringLiteral("The server of the bank names no database: end it with /name, as "
                              "in postgresql://user@host:5432/name.");
    return QString();
}

BankLocation bankLocationOf(const QString& dataDir) {
    const QDir dir(dataDir.isEmpty() ? QStringLiteral(".") : dataDir);
    const IniFile ini(dir.filePath(QString::fromLatin1(datafolder::kSettingsFile)));
    BankLocation location;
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
