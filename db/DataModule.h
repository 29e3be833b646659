#pragma once

#include "db/Database.h"
#include "db/Documents.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tolvane::db {

// The data module: owner of the one connection to the question bank.
class TZenlo_DM : public QObject {
    Q_OBJECT
public:
    static const char* const kConnectionString;

    // Creating the module opens the bank (on a failure the connection stays
    // closed and OpenError says why, for the caller to show); destroying it
    // closes the bank.
    explicit TZenlo_DM(QObject* parent = nullptr);
    ~TZenlo_DM() override;

    Connection TiKu_ADOC;
    QString ConnectionString;
    QString OpenError; // empty when the bank opened
    // Why it did not open (PasswordNeeded: ask for one and reopen()).
    DbError::Reason OpenReason = DbError::Reason::Other;

    // Opens the bank again, with a password for a server that asked for one.
    // Sets OpenError and OpenReason as creating the module does.
    void reopen(const QString& password = QString());

    void DataModuleCreate();
    void DataModuleDestroy();

    // The parts of a connection string this program uses.
    static QString dataSourceOf(const QString& connectionString);
    static QString passwordOf(const QString& connectionString);

    // The documents of the open bank, made when first asked for (the data
    // folder's Doc/, or the server's documents and their cache).
    Documents& documents();

private:
    std::unique_ptr<Documents> m_documents;
};

// The single instance, created at start-up.
extern TZenlo_DM* Zenlo_DM;

// The connection every window uses; throws when there is no data module.
Connection& bank();
// The documents of that bank, likewise.
Documents& documents();

} // namespace tolvane::db
