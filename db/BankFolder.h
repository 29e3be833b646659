#pragma once

#include "db/Database.h"

#include <QString>

namespace tolvane::db {

// Which bank a data folder's programs open: the server its set.ini names in
// [database] Server=, or else the bank file DB/TiKu.mdb in it.
struct BankLocation {
    QString serverUri; // set for a server bank
    QString filePath;  // set for a bank file
    bool isServer() const { return !serverUri.isEmpty(); }
};

// Reads set.ini of `dataDir`. Throws DbError for a Server= value that is no
// connection URI this program accepts (empty, keyword strings, a password in
// it, other schemes); nothing is opened or written.
BankLocation bankLocationOf(const QString& dataDir);

// Checks a connection URI as set.ini or a command line gives it; the
// message of the first thing wrong with it, or an empty string.
QString serverUriProblem(const QString& uri);

// Opens the bank of a data folder on `connection` (closed first). A server
// that asks for a password and gets none throws PasswordNeeded; give it as
// `password` to open again.
void openFolderBank(Connection& connection, const QString& dataDir,
                    const QString& password = QString());

} // namespace tolvane::db
