// Implements the bank connection, which is either an encrypted SQLite file or a PostgreSQL
// database, together with its errors, transactions and read snapshots. SQLITE_HAS_CODEC is defined
// before the header so that sqlite3_key is declared. openWith and connectWith both close first, so
// a Connection never holds both kinds of handle. execScript and execLiteral pick the file or the
// server path by m_server. pgHandle reconnects after a lost connection unless a transaction was
// open; failServer records that case, and inTransaction and rollback honour it until the caller
// rolls back.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "db/Database.h"

#include "db/ServerSessions.h"
#include "db/ServerSql.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QFileInfo>
#include <QUrl>

namespace tolvane::db {

namespace {

// Jet's LEFT(text, n): the first n characters. Null in, null out.
void sqlLeft(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A null argument, or a call with other than two arguments, gives null.
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL ||
        sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    // A negative count is an error, not an empty result.
    if (n < 0) {
        sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
        return;
    }
    // Count characters, not bytes: step over UTF-8 continuation bytes.
    int end = 0;
    // Each outer step takes one lead byte and then its continuation bytes. For "né" (6E C3 A9)
    // with n = 2, end goes to 1, then to 3, keeping all three bytes. An n beyond the character
    // count stops at the last byte.
    while (end < bytes && n > 0) {
        ++end;
        while (end < bytes && (static_cast<unsigned char>(raw[end]) & 0xC0) == 0x80)
            ++end;
        --n;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since raw belongs to the argument value.
    sqlite3_result_text(ctx, raw, end, SQLITE_TRANSIENT);
}

} // namespace

Problem::Kind DbError::kindOf(Reason reason) {
    // Every enumerator is listed without a default, so a compiler that checks switches can flag a
    // Reason left out. Other, and any value outside the enumeration, ends as Failed.
    switch (reason) {
    case Reason::PasswordNeeded:
        return Problem::Kind::PasswordNeeded;
    case Reason::ConnectionLost:
        return Problem::Kind::ConnectionLost;
    case Reason::StaleRow:
        return Problem::Kind::StaleRow;
    case Reason::NoBank:
        return Problem::Kind::NoBank;
    case Reason::NewerBank:
        return Problem::Kind::NewerBank;
    case Reason::Other:
        break;
    }
    return Problem::Kind::Failed;
}

DbError DbError::fromSqlite(const QString& text, int extendedCode) {
    DbError error(text);
    error.m_sqliteCode = extendedCode;
    return error;
}

DbError DbError::fromServer(const QString& text, const QByteArray& sqlState) {
    DbError error(text);
    error.m_sqlState = sqlState;
    return error;
}

bool DbError::isBusy() const {
    // The low byte of an extended code is its primary code: 517 (SQLITE_BUSY_SNAPSHOT) masks to 5
    // (SQLITE_BUSY). A server error keeps code 0, which matches neither.
    const int primary = m_sqliteCode & 0xff;
    // 55P03 lock_not_available, 40P01 deadlock_detected.
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || m_sqlState == "55P03" ||
           m_sqlState == "40P01";
}

Connection::~Connection() {
    close();
}

void Connection::open(const QString& path, const QString& key) {
    // A missing bank is an error, never an empty new file.
    if (!QFileInfo::exists(path))
        throw DbError(
            QStringLiteral("Could not find file '%1'.").arg(QFileInfo(path).absoluteFilePath()));
    openWith(path, key, SQLITE_OPEN_READWRITE);
}

void Connection::create(const QString& path, const QString& key) {
    openWith(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void Connection::openWith(const QString& path, const QString& key, int flags) {
    // Closing first drops any file or server connection already held.
    close();
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    int rc = sqlite3_open_v2(file.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still return a handle that must be closed; a null handle means SQLite
        // could not allocate one.
        QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw DbError(QStringLiteral("Cannot open the question bank '%1': %2").arg(path, text));
    }
    const QByteArray k = key.toUtf8();
    sqlite3_key(db, k.constData(), k.size());
    // Another program holding the file gets a moment before we give up.
    sqlite3_busy_timeout(db, 2000);
    // Every page read is decrypted; a cache that holds a large bank whole
    // spares decrypting the same pages again on every draw and every count.
    sqlite3_exec(db, "PRAGMA cache_size = -131072", nullptr, nullptr, nullptr);
    // Reading the schema proves the key: a wrong one reads as no database.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // Only SQLITE_NOTADB is reworded, since that is what a wrong key gives; other codes keep
    // SQLite's message. The handle is closed before the throw, so m_db stays null.
    if (rc != SQLITE_OK) {
        QString text = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        if (rc == SQLITE_NOTADB)
            text = QStringLiteral("Not a valid password, or the file is not a question bank.");
        throw DbError(QStringLiteral("Cannot open the question bank '%1': %2").arg(path, text));
    }
    // LEFT is registered for two arguments, on UTF-8 text, as deterministic, so statements written
    // with it run on a bank file.
    rc = sqlite3_create_function_v2(db, kLeftFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                    nullptr, &sqlLeft, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        QString text = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw DbError(text);
    }
    // m_db and m_path are set only once every step has succeeded, so a throwing open leaves the
    // connection closed.
    m_db = db;
    m_path = path;
}

// sqlite3_close_v2 defers the close until unfinalized statements are finished, where sqlite3_close
// would fail. The server column cache belongs to one session, so it is cleared too.
void Connection::close() {
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    if (m_pg) {
        PQfinish(m_pg);
        m_pg = nullptr;
    }
    m_server = false;
    m_lostInTransaction = false;
    m_password.clear();
    m_serverTableColumns.clear();
}

void Connection::execScript(const QString& sql) {
    // On a file, sqlite3_exec runs the statements in order and stops at the first one that fails.
    if (m_server) {
        server::execScript(*this, sql);
        return;
    }
    char* err = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_exec(handle(), text.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // sqlite3_exec's own message is preferred, err is freed either way, and the extended code
        // lets isBusy recognise lock failures.
        QString message = err ? QString::fromUtf8(err) : lastErrorText();
        sqlite3_free(err);
        throw DbError::fromSqlite(message, sqlite3_extended_errcode(m_db));
    }
}

void Connection::execLiteral(const QString& sql) {
    if (!m_server) {
        execScript(sql);
        return;
    }
    // These statements return no rows, so the result is freed at once.
    PQclear(server::exec(*this, sql));
}

void Connection::beginWrite() {
    execLiteral(m_server ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
}

void Connection::begin() {
    execLiteral(QStringLiteral("BEGIN"));
}

void Connection::commit() {
    execLiteral(QStringLiteral("COMMIT"));
}

void Connection::rollback() noexcept {
    if (m_server) {
        // A transaction on a lost connection is gone with it: nothing to
        // roll back, and the next statement may connect again.
        if (m_lostInTransaction) {
            m_lostInTransaction = false;
            return;
        }
        // ROLLBACK is sent only on a live connection inside a transaction, so a second call, or a
        // call after commit, does nothing.
        if (m_pg && PQstatus(m_pg) == CONNECTION_OK && PQtransactionStatus(m_pg) != PQTRANS_IDLE)
            PQclear(PQexec(m_pg, "ROLLBACK"));
        return;
    }
    // sqlite3_get_autocommit is zero only inside a transaction, and the ROLLBACK result is ignored
    // so the method cannot throw.
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Connection::inTransaction() const {
    if (m_server) {
        // A transaction lost with its connection still counts as open, so ReadSnapshot begins
        // nothing until rollback clears the flag.
        if (m_lostInTransaction)
            return true;
        if (!m_pg || PQstatus(m_pg) != CONNECTION_OK)
            return false;
        const PGTransactionStatusType t = PQtransactionStatus(m_pg);
        // ACTIVE (a command running) and INERROR (a failed statement awaiting rollback) both count
        // as inside a transaction; IDLE and UNKNOWN do not.
        return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
    }
    return m_db && !sqlite3_get_autocommit(m_db);
}

sqlite3* Connection::handle() const {
    // Both a server bank and a closed connection leave m_db null, so the message tells them apart.
    if (!m_db)
        throw DbError(m_server ? QStringLiteral("The bank is on a server, not in a file.")
                               : QStringLiteral("The question bank is not open."));
    return m_db;
}

QString Connection::lastErrorText() const {
    // libpq's message is preferred when there is a server handle; it ends with a newline, hence
    // the trim.
    if (m_pg)
        return QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

QString Connection::displayName() const {
    if (!m_server)
        return m_path;
    return server::describe(m_path);
}

// ---- The server kind ----

void Connection::openServer(const QString& uri, const QString& password) {
    connectWith(uri, password, true);
}

void Connection::connectServer(const QString& uri, const QString& password) {
    connectWith(uri, password, false);
}

void Connection::connectWith(const QString& uri, const QString& password, bool requireBank) {
    // The handle, URI and password are stored before the session is prepared, because those steps
    // take the Connection. Any failure after connecting closes it again and rethrows.
    close();
    PGconn* conn = server::connect(uri, password);
    m_pg = conn;
    m_server = true;
    m_path = uri;
    m_password = password;
    try {
        server::prepareSession(*this);
        applySessionName();
        if (requireBank)
            server::checkBank(*this);
    } catch (...) {
        close();
        throw;
    }
}

void Connection::setSessionUser(const QString& name) {
    // The name is kept even without a live server connection; connectWith and a reconnect in
    // pgHandle apply it later.
    m_sessionUser = name;
    if (m_server && m_pg && PQstatus(m_pg) == CONNECTION_OK)
        applySessionName();
}

void Connection::applySessionName() {
    // Built where the backup program reads it back, so that any user name
    // (beyond ASCII too) survives the server's limits on the name.
    server::setApplicationName(m_pg, applicationNameFor(m_sessionUser));
}

pg_conn* Connection::pgHandle() {
    if (!m_pg)
        throw DbError(m_db ? QStringLiteral("The bank is a file, not on a server.")
                           : QStringLiteral("The question bank is not open."));
    // A dead connection is reset only when no transaction died with it. Reconnecting otherwise
    // would run that transaction's remaining statements outside any transaction.
    if (PQstatus(m_pg) != CONNECTION_OK) {
        if (m_lostInTransaction)
            throw DbError(server::lostText(m_path, QStringLiteral("the connection is closed")),
                          DbError::Reason::ConnectionLost);
        // The connection was lost between two actions: connect again, as
        // the message of the loss promised.
        PQreset(m_pg);
        if (PQstatus(m_pg) != CONNECTION_OK)
            throw DbError(server::lostText(m_path, lastErrorText()),
                          DbError::Reason::ConnectionLost);
        // A reset starts a fresh session, so its preparation and name are applied again.
        server::prepareSession(*this);
        applySessionName();
    }
    // Recording the status before each use lets failServer tell, once the connection drops,
    // whether a transaction was lost with it.
    m_lastTransactionStatus = PQtransactionStatus(m_pg);
    return m_pg;
}

void Connection::failServer(const QString& fallback, const QByteArray& sqlState) {
    // Setting m_lostInTransaction makes pgHandle refuse to reconnect, and makes rollback clear the
    // flag instead of sending ROLLBACK.
    if (m_pg && PQstatus(m_pg) != CONNECTION_OK) {
        if (m_lastTransactionStatus == PQTRANS_INTRANS ||
            m_lastTransactionStatus == PQTRANS_INERROR)
            m_lostInTransaction = true;
        throw DbError(server::lostText(m_path, lastErrorText()), DbError::Reason::ConnectionLost);
    }
    // The server's own sentence, without its "ERROR:" and the statement
    // quoted after it.
    const QString text = fallback.isEmpty() ? lastErrorText() : fallback;
    // An empty fallback gives libpq's message, and an empty message gives a fixed sentence, so the
    // error never has empty text.
    throw DbError::fromServer(
        text.isEmpty() ? QStringLiteral("The server refused the statement.") : text, sqlState);
}

ReadSnapshot::ReadSnapshot(Connection& connection) : m_connection(connection) {
    // Inside a running transaction the snapshot joins it and m_begun stays false, so end() never
    // rolls back a transaction it did not begin.
    if (connection.inTransaction())
        return;
    connection.execLiteral(connection.isServer()
                               ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                               : QStringLiteral("BEGIN"));
    m_begun = true;
}

void ReadSnapshot::end() noexcept {
    // The snapshot only reads, so it ends by rollback. Clearing m_begun makes the destructor's
    // end() do nothing after an explicit end().
    if (m_begun)
        m_connection.rollback();
    m_begun = false;
}

} // namespace tolvane::db
