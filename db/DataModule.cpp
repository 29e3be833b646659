/*
 * Keeps the one data module that owns the bank connection and the documents built on it. Creating
 * the module runs reopen(), which reads the data source and key out of the fixed connection
 * string, opens either a server bank or the bank file, and upgrades it. On a DbError the
 * connection is left closed, with OpenError and OpenReason filled in. The documents object is made
 * on first request and dropped before every reopen or close. bank() and documents() reach the
 * module through the global Zenlo_DM and throw while it is null.
 */
#include "db/DataModule.h"

#include "core/AppPaths.h"
#include "db/BankFolder.h"
#include "db/Passwords.h"
#include "db/QuestionRules.h"
#include "db/Schema.h"

#include <QStringList>

namespace tolvane::db {

TZenlo_DM* Zenlo_DM = nullptr;

const char* const TZenlo_DM::kConnectionString =
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=DB\\TiKu.mdb;User ID=Admin;Jet OLEDB:Database "
    "Password=40517263;Persist Security Info=False";

TZenlo_DM::TZenlo_DM(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("Zenlo_DM"));
    DataModuleCreate();
}

TZenlo_DM::~TZenlo_DM() {
    DataModuleDestroy();
    // The global is cleared only when it points at this instance, so destroying some other module
    // leaves it alone.
    if (Zenlo_DM == this)
        Zenlo_DM = nullptr;
}

// Splits on ';' and compares each trimmed key case-insensitively; only the first '=' splits, so a
// value may hold '='. A part without '=', or with '=' first, is skipped, and an absent key gives
// an empty string. Example: "User ID=Admin" with key "user id" gives "Admin".
static QString valueOf(const QString& connectionString, const QString& key) {
    for (const QString& part : connectionString.split(';', Qt::SkipEmptyParts)) {
        const int eq = part.indexOf('=');
        if (eq > 0 && part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed();
    }
    return QString();
}

QString TZenlo_DM::dataSourceOf(const QString& connectionString) {
    QString path = valueOf(connectionString, QStringLiteral("Data Source"));
    // Backslashes become slashes because Qt's file functions accept '/' on every platform.
    path.replace('\\', '/');
    return path;
}

QString TZenlo_DM::passwordOf(const QString& connectionString) {
    return valueOf(connectionString, QStringLiteral("Jet OLEDB:Database Password"));
}

void TZenlo_DM::DataModuleCreate() {
    reopen();
}

void TZenlo_DM::reopen(const QString& password) {
    ConnectionString = QString::fromLatin1(kConnectionString);
    OpenError.clear();
    OpenReason = DbError::Reason::Other;
    // The documents were made on the old connection, so they are dropped before it closes.
    m_documents.reset();
    TiKu_ADOC.close();
    try {
        // Relative to the working directory, which start-up makes the data
        // folder (the executable's directory in a portable copy): the
        // server its set.ini names, or the bank file.
        const BankLocation location = bankLocationOf(QString());
        if (location.isServer())
            TiKu_ADOC.openServer(location.serverUri, password);
        else
            TiKu_ADOC.open(dataSourceOf(ConnectionString), passwordOf(ConnectionString));
        upgradeBank(TiKu_ADOC);
        // Passwords an earlier copy kept as typed are hashed.
        upgradePasswords(TiKu_ADOC);
        // A bank that cannot be written now gets the table when a paper's
        // versions are first made.
        try {
            ensureAddedTables(TiKu_ADOC);
        } catch (const DbError&) {
        }
    } catch (const DbError& e) {
        // Any DbError from opening or upgrading closes the connection, so isOpen() is false
        // whenever OpenError is set.
        TiKu_ADOC.close();
        OpenError = e.text();
        OpenReason = e.reason();
    }
}

void TZenlo_DM::DataModuleDestroy() {
    m_documents.reset();
    TiKu_ADOC.close();
}

Documents& TZenlo_DM::documents() {
    // A module whose open failed builds the documents only when something asks for them.
    if (!m_documents)
        m_documents = std::make_unique<Documents>(TiKu_ADOC, AppPaths::docDir());
    return *m_documents;
}

Connection& bank() {
    if (!Zenlo_DM)
        throw DbError(QStringLiteral("The question bank is not open."));
    return Zenlo_DM->TiKu_ADOC;
}

Documents& documents() {
    if (!Zenlo_DM)
        throw DbError(QStringLiteral("The question bank is not open."));
    return Zenlo_DM->documents();
}

} // namespace tolvane::db
