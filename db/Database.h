#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "core/Outcome.h"

struct sqlite3;
struct pg_conn;

namespace tolvane::db {

// An error of the database layer; what() is the text shown to the user. It
// is a Failure like every other, its reason told as the Problem's kind, so
// one catch of Failure catches it too.
class DbError : public Failure {
public:
    // What a caller may do about it beyond showing the text.
    enum class Reason {
        Other,
        // The server asks for a password and none was given: ask for one and
        // open again.
        PasswordNeeded,
        // The server went away; the next action connects again.
        ConnectionLost,
        // The row was changed or deleted by someone else since it was read.
        StaleRow,
        // The database holds no question bank.
        NoBank,
        // The bank was made by a newer copy of the program.
        NewerBank,
    };
    explicit DbError(const QString& text, Reason reason = Reason::Other)
        : Failure(text, kindOf(reason)), m_reason(reason) {}
    QString text() const { return problem().message; }
    Reason reason() const { return m_reason; }
    static Problem::Kind kindOf(Reason reason);

    // What the database said, by its code, never by its words (a server
    // translates its messages): SQLite's extended result code for a bank
    // file (0 when the error did not come from SQLite), the SQLSTATE for a
    // server (empty when it did not come from the server).
    static DbError fromSqlite(const QString& text, int extendedCode);
    static DbError fromServer(const QString& text, const QByteArray& sqlState);
    int sqliteCode() const { return m_sqliteCode; }
    QByteArray sqlState() const { return m_sqlState; }
    // Another writer holds what the statement needed: the bank file's write
    // lock (SQLITE_BUSY, SQLITE_LOCKED), or on a server a lock it would not
    // wait for (lock_not_available) or a deadlock it was chosen to end.
    bool isBusy() const;

private:
    Reason m_reason;
    int m_sqliteCode = 0;
    QByteArray m_sqlState;
};

// One connection to a question bank: an encrypted bank file, or a
// department's bank in a PostgreSQL database. A statement both kinds read
// alike is written once (named ":params", LEFT(...), rowid, the schema's
// names); where they differ, each kind is given its own text (db::Sql).
class Connection {
public:
    // The key every bank of this program is encrypted with.
    static constexpr const char* kDatabasePassword = "40517263";
    // The name under which Jet's LEFT(text, n) is registered.
    static constexpr const char* kLeftFunction = "JET_LEFT";

    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing bank; never creates one. Throws DbError with the
    // database layer's text for a missing file, a wrong key or a locked file.
    void open(const QString& path, const QString& key = QString::fromLatin1(kDatabasePassword));
    // Creates a new, empty bank file keyed with `key` (the bank maker).
    void create(const QString& path, const QString& key = QString::fromLatin1(kDatabasePassword));
    // Opens the bank in a PostgreSQL database named by a connection URI
    // (postgresql://user@host:port/name?...). A password not given here
    // comes the client library's way (~/.pgpass, PGPASSWORD). Throws DbError:
    // PasswordNeeded when the server asks for one and none was found, NoBank
    // for a database without a bank, NewerBank for a bank made by a newer
    // program, Other for a URI that does not parse, a server that does not
    // answer or a wrong password.
    void openServer(const QString& uri, const QString& password = QString());
    // Connects to a database that need not hold a bank yet (the bank maker).
    void connectServer(const QString& uri, const QString& password = QString());
    void close();
    bool isOpen() const { return m_db != nullptr || m_pg != nullptr; }
    bool isServer() const { return m_server; }
    // The bank file, or for a server bank its URI.
    QString path() const { return m_path; }
    // The URI of a server bank, never with a password; empty for a file.
    QString serverUri() const { return m_server ? m_path : QString(); }
    // A name for the bank in messages: the file, or "host/database".
    QString displayName() const;

    // Whose copy of the program this connection is: on a server its
    // application_name becomes "Tolvane <name>" (before the login,
    // "Tolvane"), so that the backup program can name who is connected.
    void setSessionUser(const QString& name);
    // The name given there; empty before a login (and in the command-line
    // programs), when no save checks its user.
    QString sessionUser() const { return m_sessionUser; }

    // Runs statements without parameters or results (schema, pragmas).
    // On a server each runs as written; a shape of the bank file's dialect
    // is refused (see server::translate).
    void execScript(const QString& sql);
    // Runs one statement without parameters or results exactly as written:
    // the caller wrote it in the dialect of the connection's kind.
    void execLiteral(const QString& sql);

    // Transactions: rows that belong together are written all or not at
    // all. rollback() never throws, so it can run on a failure path.
    void begin();
    // Begins a transaction that is to write, holding the bank file's write
    // lock from its start (BEGIN IMMEDIATE), so that what it reads stays
    // true until its commit; a server's writers lock rows and tables as
    // they go, so there it is a plain BEGIN. Throws DbError (isBusy() when
    // another program holds the bank file's write lock).
    void beginWrite();
    void commit();
    void rollback() noexcept;
    bool inTransaction() const;

    // The raw handles, for Query. Throws when the connection is closed or of
    // the other kind. pgHandle() connects again after a lost connection,
    // unless a transaction was open on it (that one is gone: it throws
    // ConnectionLost until the transaction is rolled back).
    sqlite3* handle() const;
    pg_conn* pgHandle();
    QString lastErrorText() const;
    // Turns the server's failure of the last statement into a DbError:
    // ConnectionLost when the connection is gone, else an error that carries
    // the statement's SQLSTATE.
    [[noreturn]] void failServer(const QString& fallback = QString(),
                                 const QByteArray& sqlState = QByteArray());
    // On a server: the column names of each table a result has been read
    // from, by the table's oid, each at its place (from 1) less one, a
    // dropped column's empty. Read from the server's catalog once per
    // connection (server::shownColumns).
    QHash<unsigned, QStringList>& serverTableColumns() { return m_serverTableColumns; }

private:
    void openWith(const QString& path, const QString& key, int flags);
    void connectWith(const QString& uri, const QString& password, bool requireBank);
    void applySessionName();
    sqlite3* m_db = nullptr;
    pg_conn* m_pg = nullptr;
    bool m_server = false;
    bool m_lostInTransaction = false;
    int m_lastTransactionStatus = 0;
    QString m_path;
    QString m_password;
    QString m_sessionUser;
    QHash<unsigned, QStringList> m_serverTableColumns;
};

// One consistent view of the bank for reads that belong together (a
// drawing): on a server a REPEATABLE READ READ ONLY transaction, on a file a
// read transaction. Nothing is begun when the connection is in a transaction
// already. Ends when it goes out of scope.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Connection& connection);
    ~ReadSnapshot() { end(); }
    // Ends it before it goes out of scope.
    void end() noexcept;
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    Connection& m_connection;
    bool m_begun = false;
};

// A transaction that is rolled back unless committed, so that an error
// anywhere between leaves the bank as it was.
class Transaction {
public:
    explicit Transaction(Connection& connection) : m_connection(connection) {
        m_connection.begin();
    }
    // Takes over a transaction the connection has begun already (one begun
    // with BEGIN IMMEDIATE to hold the write lock while waiting for it).
    struct Begun {};
    Transaction(Connection& connection, Begun) : m_connection(connection) {}
    ~Transaction() { rollback(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        m_connection.commit();
        m_open = false;
    }
    void rollback() noexcept {
        if (m_open)
            m_connection.rollback();
        m_open = false;
    }

private:
    Connection& m_connection;
    bool m_open = true;
};

} // namespace tolvane::db
