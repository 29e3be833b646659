#pragma once

#include "bank/DemoCourse.h"
#include "core/Outcome.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tolvane::db {
class Connection;
}

namespace tolvane::bank {

struct MakeBankOptions {
    QString dir; // the data folder: the bank goes to DIR/DB/TiKu.mdb
    QString adminName = QStringLiteral("admin");
    QString adminPassword = QStringLiteral("admin");
    bool adminNameGiven = false;     // only for telling the user what was used
    bool adminPasswordGiven = false; // likewise
    bool demo = false;
    bool force = false;
    QString officeProgram = QStringLiteral("soffice");
    int officeTimeoutMs = 300000;
    std::function<void(const QString&)> onProgress; // told before each long step

    // A department's bank: the database this connection URI names gets the
    // bank instead of DIR/DB/TiKu.mdb. Its password comes the client
    // library's way (PGPASSWORD, ~/.pgpass).
    QString server;
    // With `server`: the data folder whose bank file is copied (every table
    // with its numbers, the users and the usage history) instead of a new
    // administrator or the demo course.
    QString from;
    // Where a server bank's documents go: called inside the bank's
    // transaction with the folder they are in (DIR/Doc of --from, or the
    // demo's documents); returns how many it stored. Unset, no documents are
    // stored and the result says so.
    using ServerDocumentStore = std::function<int(db::Connection&, const QString& docDir)>;
    ServerDocumentStore storeServerDocuments;
};

struct MakeBankResult {
    QString bankPath; // the bank file, or the server bank's URI
    bool server = false;
    // For --from: the rows copied, by table, in the order copied.
    QList<QPair<QString, int>> copied;
    int documentsStored = -1; // -1: no document store was given
    QString docDir;
    QStringList documents; // the demo documents written into docDir
    bool demo = false;
    DemoSummary summary;
};

// Writes a new bank. The bank is built in a temporary file beside its place
// and renamed over it only when complete, and a demo's documents are made
// before the bank, so a failure leaves an existing bank as it was and never
// leaves a half-written one. A failure is the outcome's Problem (of kind
// Usage for options that contradict each other).
//
// A server bank is written in one transaction, the old bank (with --force)
// dropped in the same one, so a failure leaves the database as it was. A
// database that holds a bank already is refused without --force.
Outcome<MakeBankResult> makeBank(const MakeBankOptions& options);

} // namespace tolvane::bank
