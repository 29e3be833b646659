#pragma once

#include <QList>
#include <QString>

#include <optional>

struct pg_conn;

namespace tolvane::db {

// What a copy of Tolvane calls its connection to a bank on a server (the
// server's application_name): "Tolvane" before anyone has logged in,
// "Tolvane <user>" after, so that whoever looks at the server's sessions can
// tell who is working on the bank. The server keeps only printable ASCII
// there, so the rest of a user's name (and '%') is percent-encoded.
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
    // Waiting for a lock, and the sessions that hold it up.
    bool waitingForLock = false;
    QList<int> blockedBy;
};

// A connection of the backup program's own to a bank's database, that
// watches the other sessions on it. Connects with the password found the
// client library's way; throws DbError with a message for the user when the
// URI is refused (serverUriProblem), the server does not answer, a password
// is needed or wrong, or the database does not exist.
class SessionWatch {
public:
    explicit SessionWatch(const QString& uri);
    ~SessionWatch();
    SessionWatch(const SessionWatch&) = delete;
    SessionWatch& operator=(const SessionWatch&) = delete;

    // The sessions connected to the database other than this one. Throws
    // DbError.
    QList<ServerSession> others();
    // Asks the server to cancel what session `pid` is doing; whether it
    // could.
    bool cancel(int pid);

private:
    pg_conn* m_conn = nullptr;
};

// The other sessions of the database `uri` names, on a connection of its
// own. Throws DbError as SessionWatch does.
QList<ServerSession> otherSessions(const QString& uri);

} // namespace tolvane::db
