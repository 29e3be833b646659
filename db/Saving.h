#pragma once

#include "db/Database.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace tolvane::db {

// Refuses, with DbError, a write of a user who no longer exists: the
// connection's session user (setSessionUser, set by the login) has no row in
// YH any more, because an administrator removed it while that user was
// logged in. A connection without a session user (a command-line program, a
// test) is not checked. On a server the user's row is held until the
// transaction ends, so that a removal cannot come between the check and the
// commit; call it inside the write's transaction.
void requireSessionUser(Connection& connection);

// The message of that refusal.
QString removedUserText(const QString& name);

// The transaction of one save of a lecturer's (a question, a chapter, a
// paper, a user): begun holding the bank's write lock (a bank file) or the
// named tables' locks (a server), so that a check made inside it (a name not
// yet taken, the user's existence) still holds at the commit; then the
// session user is checked (requireSessionUser). Rolled back unless
// committed. Within a transaction begun already it begins nothing and
// commits nothing (its owner does), and checks the user all the same.
// Throws DbError from the constructor when the bank cannot be
// written or the user was removed; nothing is written then.
class SaveTransaction {
public:
    explicit SaveTransaction(Connection& connection, const QStringList& lockedTables = {});
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction&) = delete;
    SaveTransaction& operator=(const SaveTransaction&) = delete;

    void commit();
    void rollback() noexcept;

private:
    Connection& m_connection;
    bool m_open = false;
};

// Inserts into `table` the row of `values` (column name -> text) whose
// `keyColumn` has a unique index, inside a save's transaction; returns false,
// with nothing written, when that key is taken. On a server, where other
// lecturers' saves run alongside, the unique index decides: a clash is no
// error (the transaction goes on), and a key another transaction is
// inserting at this moment is passed over at once (also false) rather than
// waited for until that transaction ends. In a bank file the transaction
// holds the bank's write lock, so a key the caller found free stays free; a
// clash there is a DbError like any refused row.
bool insertUnlessTaken(Connection& connection, const QString& table, const QString& keyColumn,
                       const QList<QPair<QString, QString>>& values);

// Begins the transaction of a write whose reads must stay true until its
// commit (an import compares a whole file with the bank, then writes beside
// what it read): it holds the bank file's write lock, or on a server locks
// `tables` and the bank's documents against other writers (readers go on).
// Another program's write is waited for up to `waitMs`, telling `onWaiting`
// once when it has to wait; false when the lock stayed taken, with nothing
// begun. Then the session user is checked (requireSessionUser). Throws
// DbError for anything else, with nothing begun.
bool beginLockedWrite(Connection& connection, const QStringList& tables, int waitMs,
                      const std::function<void()>& onWaiting);

// After an action failed: a connection lost in the middle of a transaction
// has lost the transaction with it; it is given up here, so that the next
// action connects again instead of failing on it. Anything else is left.
void giveUpLostTransaction(Connection& connection, const std::exception& failure);

} // namespace tolvane::db
