#include "db/Saving.h"

#include "db/Query.h"
#include "db/Schema.h"
#include "db/ServerSql.h"

#include <QElapsedTimer>
#include <QThread>

namespace tolvane::db {

QString removedUserText(const QString& name) {
    return QStringLiteral("The user \"%1\" no longer exists in the question bank: an "
                          "administrator has removed it. Nothing was saved; log in again as a "
                          "user of the bank to go on.")
        .arg(name);
}

void requireSessionUser(Connection& connection) {
    const QString name = connection.sessionUser();
    if (name.isEmpty())
        return;
    Query user(&connection);
    // On a server the row is locked for the rest of the transaction: an
    // administrator's removal waits for this save, or this save sees it.
    user.setSql(Sql{QStringLiteral("SELECT UserName FROM YH WHERE UserName=:Name"),
                    QStringLiteral("SELECT UserName FROM YH WHERE UserName=:Name FOR SHARE")});
    user.bindText(QStringLiteral("Name"), name);
    user.setMaxRows(1);
    user.open();
    if (user.eof())
        throw DbError(removedUserText(name));
}

SaveTransaction::SaveTransaction(Connection& connection, const QStringList& lockedTables)
    : m_connection(connection) {
    if (connection.inTransaction()) {
        // Part of a save that has begun already (a question written with its
        // pictures): its owner commits; the user is checked all the same.
        requireSessionUser(connection);
        return;
    }
    if (connection.isServer()) {
        connection.beginWrite();
        m_open = true;
        try {
            for (const QString& table : lockedTables)
                // Writers of the table wait for each other; readers do not.
                connection.execLiteral(
                    QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table));
        } catch (...) {
            rollback();
            throw;
        }
    } else {
        // A bank file has one write lock: taken at once, so that what is
        // read from here on stays true until the commit.
        connection.beginWrite();
        m_open = true;
    }
    try {
        requireSessionUser(connection);
    } catch (...) {
        rollback();
        throw;
    }
}

SaveTransaction::~SaveTransaction() {
    rollback();
}

void SaveTransaction::commit() {
    // Within a transaction begun already, its owner commits.
    if (m_open)
        m_connection.commit();
    m_open = false;
}

void SaveTransaction::rollback() noexcept {
    if (m_open)
        m_connection.rollback();
    m_open = false;
}

bool insertUnlessTaken(Connection& connection, const QString& table, const QString& keyColumn,
                       const QList<QPair<QString, QString>>& values) {
    QStringList columns, params;
    int keyAt = -1;
    for (int i = 0; i < values.size(); ++i) {
        columns << values[i].first;
        params << QStringLiteral("CAST(:V%1 AS TEXT)").arg(i);
        if (values[i].first.compare(keyColumn, Qt::CaseInsensitive) == 0)
            keyAt = i;
    }
    if (keyAt < 0)
        throw DbError(QStringLiteral("No value for the key column %1.").arg(keyColumn));
    Query insert(&connection);
    if (connection.isServer()) {
        // The key's lock is only tried: a transaction claiming the same key
        // holds it until it ends, and waiting for that would line up every
        // save behind the one before. Keys are compared without regard to
        // case, as the bank's text columns compare them.
        insert.setSql(Sql::same(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 WHERE "
                                               "pg_try_advisory_xact_lock(hashtext('%1.%4'), "
                                               "hashtext(lower(CAST(:V%5 AS TEXT)))) "
                                               "ON CONFLICT (%4) DO NOTHING")
                                    .arg(table, columns.join(QLatin1Char(',')),
                                         params.join(QLatin1Char(',')), keyColumn)
                                    .arg(keyAt)));
    } else {
        insert.setSql(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    }
    for (int i = 0; i < values.size(); ++i)
        insert.bindText(QStringLiteral("V%1").arg(i), values[i].second);
    return insert.execSql() == 1;
}

bool beginLockedWrite(Connection& connection, const QStringList& tables, int waitMs,
                      const std::function<void()>& onWaiting) {
    QElapsedTimer timer;
    timer.start();
    bool told = false;
    const auto wait = [&] {
        if (!told && onWaiting)
            onWaiting();
        told = true;
    };
    if (connection.isServer()) {
        const QStringList locked = tables + serverTableNames();
        // At once when nobody writes; else once more, waiting.
        for (const int ms : {0, waitMs}) {
            connection.beginWrite();
            bool held = false;
            try {
                held = server::lockAgainstWriters(connection, locked, ms);
            } catch (...) {
                connection.rollback();
                throw;
            }
            if (held)
                break;
            connection.rollback();
            wait();
            if (ms == waitMs || waitMs <= 0)
                return false;
        }
    } else {
        for (;;) {
            try {
                connection.beginWrite();
                break;
            } catch (const DbError& e) {
                if (!e.isBusy())
                    throw;
                wait();
                if (timer.elapsed() >= waitMs)
                    return false;
                QThread::msleep(100);
            }
        }
    }
    try {
        requireSessionUser(connection);
    } catch (...) {
        connection.rollback();
        throw;
    }
    return true;
}

void giveUpLostTransaction(Connection& connection, const std::exception& failure) {
    const auto* error = dynamic_cast<const DbError*>(&failure);
    if (error && error->reason() == DbError::Reason::ConnectionLost && connection.inTransaction())
        connection.rollback();
}

} // namespace tolvane::db
