#pragma once

// A department's bank is named by a PostgreSQL connection URI. It is read
// once, by the client library's own parser, and the connection is then made
// from exactly what was read and checked: nothing in the URI can lead the
// program to a database, a host or a role other than the one its messages
// name, or weaken the security the address asks for.

#include "core/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct pg_conn;

namespace tolvane::db {

struct ServerAddress {
    QString uri; // as given, trimmed
    // The connection's keywords and values as the client library read them.
    QList<QPair<QByteArray, QByteArray>> parameters;

    // A parameter's value, empty when the address does not give it.
    QString value(const char* keyword) const;
    // Where the connection goes, for messages: "host:port/database" (the
    // local server's socket when no host is given; a user given comes
    // first as "user@").
    QString target() const;
};

// Reads a connection URI. Refused with a message for the lecturer: an empty
// one, control characters, another scheme or a keyword string, what the
// client library cannot parse, a password, no database, a query parameter
// given twice, one that changes the target the address gives (dbname, host,
// hostaddr, port, user), an sslmode weaker than PGSSLMODE asks for, and
// every other parameter that changes where or how safely the program
// connects (options, passfile, service, sslkey, ...).
Outcome<ServerAddress> readServerAddress(const QString& uri);

// Connects to the address as read: `before` are defaults the address may
// override, `after` override it. The caller owns the connection (check its
// status); nullptr only when out of memory.
pg_conn* connectTo(const ServerAddress& address, const QList<QPair<QByteArray, QByteArray>>& before,
                   const QList<QPair<QByteArray, QByteArray>>& after);

} // namespace tolvane::db
