#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tolvane::db {

// What a copy of Tolvane calls its connection to a bank on a server (the
// server's application_name): "Tolvane" before anyone has logged in,
// "Tolvane <user>" after, so that whoever looks at the server's sessions can
// tell who is working on the bank.
inline const char kApplicationName[] = "Tolvane";
QString applicationNameFor(const QString& user);
// The user a copy of Tolvane named in its application_name, empty before
// login; nothing for a connection of any other program.
std::optional<QString> tolvaneUserOf(const QString& applicationName);

// The application_name of the backup program's own connections: not a copy
// of Tolvane, whatever user names exist.
inline const char kBackupApplicationName[] = "BackUp.exe (Tolvane)";

// Another session connected to the same database.
struct ServerSession {
    int pid = 0;
    QString role;        // the server's login role
    QString application; // its application_name
    QString client;      // its address; empty for a local socket or when hidden
};

// Connects to the database `uri` names, the password found the client
// library's way, and lists the sessions connected to that database other
// than its own. Throws DbError with a message for the user when the URI is
// refused (serverUriProblem), the server does not answer, a password is
// needed or wrong, or the database does not exist.
QList<ServerSession> otherSessions(const QString& uri);

} // namespace tolvane::db
