/*
 * Opens the backup program's own libpq connections to a bank on a server and reads who else is
 * connected. connectTo checks the URI through readServerAddress, connects with a ten-second
 * default timeout and the backup program's application_name, and turns each failure into a DbError
 * naming the target and role. SessionWatch holds one such connection for its lifetime, listing the
 * other client sessions from pg_stat_activity and cancelling one by pid; otherSessions does a
 * single listing. applicationNameFor and tolvaneUserOf encode and decode the user in a copy's
 * application_name, so a name written by one reads back through the other.
 */
#include "db/ServerSessions.h"

#include "db/ServerAddress.h"

#include "db/BankFolder.h"
#include "db/Database.h"

#include <QUrl>

#include <libpq-fe.h>

#include <memory>

namespace tolvane::db {

namespace {

// Deleters, so connections and results are released on every path, including throws.
struct ConnectionCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct ResultClearer {
    void operator()(PGresult* r) const { PQclear(r); }
};
using ConnectionPtr = std::unique_ptr<PGconn, ConnectionCloser>;
using ResultPtr = std::unique_ptr<PGresult, ResultClearer>;

// The client library's text, on one line.
QString libraryText(const char* text) {
    return QString::fromUtf8(text).simplified();
}

ConnectionPtr connectTo(const QString& uri) {
    const Outcome<ServerAddress> address = readServerAddress(uri);
    if (!address)
        throw DbError(address.message());
    const QString where = address->target();
    // A server that does not answer is given up on rather than waited for
    // as long as the network would; the address or PGCONNECT_TIMEOUT may
    // say otherwise. The name comes after the address, which must not
    // override it.
    QList<QPair<QByteArray, QByteArray>> defaults;
    // Only when PGCONNECT_TIMEOUT is unset or empty. It goes among the defaults, so a
    // connect_timeout in the URI still wins.
    if (qEnvironmentVariableIsEmpty("PGCONNECT_TIMEOUT"))
        defaults.append(qMakePair(QByteArray("connect_timeout"), QByteArray("10")));
    ConnectionPtr c(
        db::connectTo(address.value(), defaults, {{"application_name", kBackupApplicationName}}));
    if (!c)
        throw DbError(QStringLiteral("The client library is out of memory."));
    if (PQstatus(c.get()) == CONNECTION_OK)
        return c;
    // The role libpq settled on, from the address or the environment, which the URI itself may not
    // name.
    const QString role = QString::fromUtf8(PQuser(c.get()));
    const QString error = libraryText(PQerrorMessage(c.get()));
    // Checked in this order: no password found, then a password refused, then any other failure,
    // shown with the library's text.
    if (PQconnectionNeedsPassword(c.get()))
        throw DbError(QStringLiteral("The server of the bank \"%1\" asks for the password of "
                                     "\"%2\", and none was found. Put it in ~/.pgpass (or "
                                     "PGPASSWORD), never in set.ini.")
                          .arg(where, role),
                      DbError::Reason::PasswordNeeded);
    if (PQconnectionUsedPassword(c.get()))
        throw DbError(QStringLiteral("The server of the bank \"%1\" refused the password of "
                                     "\"%2\": %3")
                          .arg(where, role, error));
    throw DbError(
        QStringLiteral("The server of the bank \"%1\" cannot be reached: %2").arg(where, error));
}

} // namespace

// "Åsa 50%" becomes "Tolvane %C3%85sa 50%25": non-ASCII goes as UTF-8 bytes and '%' is encoded. An
// empty user gives "Tolvane" alone.
QString applicationNameFor(const QString& user) {
    const QString name = QLatin1String(kApplicationName);
    if (user.isEmpty())
        return name;
    // Every printable ASCII character but '%' stays as it is.
    static const QByteArray kept = [] {
        QByteArray printable;
        for (char c = ' '; c < 127; ++c)
            if (c != '%')
                printable += c;
        return printable;
    }();
    return name + QLatin1Char(' ') + QString::fromLatin1(QUrl::toPercentEncoding(user, kept));
}

// "Tolvane" gives an empty user, "Tolvane %C3%85sa" gives "Åsa", and "TolvaneX" or the backup
// program's name gives nothing.
std::optional<QString> tolvaneUserOf(const QString& applicationName) {
    const QString name = QLatin1String(kApplicationName);
    if (applicationName == name)
        return QString();
    if (applicationName.startsWith(name + QLatin1Char(' ')))
        return QUrl::fromPercentEncoding(applicationName.mid(name.size() + 1).toLatin1());
    return std::nullopt;
}

// The raw pointer is taken over, and the destructor frees it with PQfinish; when connectTo throws,
// nothing is held.
SessionWatch::SessionWatch(const QString& uri) : m_conn(connectTo(uri).release()) {}

SessionWatch::~SessionWatch() {
    PQfinish(m_conn);
}

// One row per other client session, ordered by pid. A NULL wait_event_type or client_addr comes
// back as an empty string, read below as not waiting and no address.
QList<ServerSession> SessionWatch::others() {
    // Only client sessions: the server's own workers are no one's.
    const ResultPtr r(PQexec(m_conn, "SELECT pid, usename, application_name, client_addr, "
                                     "wait_event_type = 'Lock', "
                                     "array_to_string(pg_blocking_pids(pid), ' ') "
                                     "FROM pg_stat_activity "
                                     "WHERE datname = current_database() "
                                     "AND pid <> pg_backend_pid() "
                                     "AND backend_type = 'client backend' "
                                     "ORDER BY pid"));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw DbError(QStringLiteral("The sessions of the bank's server cannot be read: %1")
                          .arg(libraryText(PQerrorMessage(m_conn))));
    QList<ServerSession> sessions;
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        ServerSession s;
        s.pid = QByteArray(PQgetvalue(r.get(), row, 0)).toInt();
        s.role = QString::fromUtf8(PQgetvalue(r.get(), row, 1));
        s.application = QString::fromUtf8(PQgetvalue(r.get(), row, 2));
        s.client = QString::fromUtf8(PQgetvalue(r.get(), row, 3));
        s.waitingForLock = qstrcmp(PQgetvalue(r.get(), row, 4), "t") == 0;
        // The blocking pids come space-separated; an empty list splits into one empty item, which
        // is skipped.
        for (const QByteArray& pid : QByteArray(PQgetvalue(r.get(), row, 5)).split(' '))
            if (!pid.isEmpty())
                s.blockedBy << pid.toInt();
        sessions << s;
    }
    return sessions;
}

bool SessionWatch::cancel(int pid) {
    // pid is formatted as a number, so the statement carries only digits.
    const QByteArray sql = "SELECT pg_cancel_backend(" + QByteArray::number(pid) + ")";
    const ResultPtr r(PQexec(m_conn, sql.constData()));
    // True only when the server returned a single "t"; a failed query or false gives false.
    return PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1 &&
           qstrcmp(PQgetvalue(r.get(), 0, 0), "t") == 0;
}

QList<ServerSession> otherSessions(const QString& uri) {
    // The connection closes when watch goes out of scope on return.
    SessionWatch watch(uri);
    return watch.others();
}

} // namespace tolvane::db
