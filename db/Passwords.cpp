#include "db/Passwords.h"

#include "db/Query.h"
#include "db/ServerSql.h"

#include <libpq-fe.h>
#include <sodium.h>
#include <sqlcipher/sqlite3.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRegularExpression>

#include <optional>
#include <vector>

namespace tolvane::db {

namespace passwords {

namespace {

constexpr char kPrefix[] = "$argon2id$";
// The length of the hash libsodium's text holds.
constexpr size_t kHashBytes = 32;
// The most a hash made elsewhere may ask of the login: libsodium's
// "sensitive" memory, and more passes than any of its presets.
constexpr unsigned long long kMostMemoryKiB = crypto_pwhash_MEMLIMIT_SENSITIVE / 1024;
constexpr unsigned long long kMostPasses = 16;

void initialise() {
    // Safe to call again and from any thread; it fails only without a
    // source of randomness, which hash() then reports.
    static const int ready = sodium_init();
    (void)ready;
}

} // namespace

QString hash(const QString& password) {
    initialise();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The interactive costs keep the login well under a second on an old
    // machine, and each guess as dear.
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DbError(QStringLiteral("The password could not be protected: there is not enough "
                                     "memory for its hash."));
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored) {
    return stored.startsWith(QLatin1String(kPrefix));
}

bool matches(const QString& stored, const QString& typed) {
    if (!isHash(stored))
        return stored == typed; // exact: letter case and spaces count
    initialise();
    const QByteArray hashText = stored.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    return crypto_pwhash_str_verify(hashText.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

QString settingsOf(const QString& stored) {
    if (!isHash(stored))
        return QString();
    const int last = stored.lastIndexOf('$');
    return last > 0 ? stored.left(last) : QString();
}

QString hashWith(const QString& settings, const QString& password) {
    static const QRegularExpression form(QStringLiteral(
        "^\\$argon2id\\$v=19\\$m=(\\d{1,10}),t=(\\d{1,10}),p=1\\$([A-Za-z0-9+/]+)$"));
    const auto m = form.match(settings);
    if (!m.hasMatch())
        return QString();
    const unsigned long long memoryKiB = m.captured(1).toULongLong();
    const unsigned long long passes = m.captured(2).toULongLong();
    if (memoryKiB * 1024 < crypto_pwhash_MEMLIMIT_MIN || memoryKiB > kMostMemoryKiB ||
        passes < crypto_pwhash_OPSLIMIT_MIN || passes > kMostPasses)
        return QString();

    initialise();
    const QByteArray saltText = m.captured(3).toLatin1();
    unsigned char salt[crypto_pwhash_SALTBYTES];
    size_t saltLength = 0;
    if (sodium_base642bin(salt, sizeof salt, saltText.constData(),
                          static_cast<size_t>(saltText.size()), nullptr, &saltLength, nullptr,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        saltLength != sizeof salt)
        return QString();

    const QByteArray bytes = password.toUtf8();
    unsigned char out[kHashBytes];
    if (crypto_pwhash(out, sizeof out, bytes.constData(),
                      static_cast<unsigned long long>(bytes.size()), salt, passes,
                      static_cast<size_t>(memoryKiB * 1024), crypto_pwhash_ALG_ARGON2ID13) != 0)
        return QString();
    char encoded[sodium_base64_ENCODED_LEN(kHashBytes, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)];
    sodium_bin2base64(encoded, sizeof encoded, out, sizeof out,
                      sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    sodium_memzero(out, sizeof out);
    return settings + '$' + QString::fromLatin1(encoded);
}

} // namespace passwords

namespace {

struct ResultGuard {
    PGresult* result;
    ~ResultGuard() { PQclear(result); }
};

// The first field of a server statement's first row; null when it gave none.
QVariant serverValue(Connection& connection, const QString& sql,
                     const std::vector<QVariant>& values = {}) {
    PGresult* r = server::exec(connection, sql, values);
    ResultGuard guard{r};
    if (PQntuples(r) == 0)
        return QVariant();
    return server::value(r, 0, 0);
}

bool serverTrue(Connection& connection, const QString& sql) {
    const QVariant v = serverValue(connection, sql);
    return v.toString() == QLatin1String("t") || v.toString() == QLatin1String("true") ||
           v.toLongLong() == 1;
}

bool hasLoginFunctions(Connection& connection) {
    return serverTrue(connection,
                      QStringLiteral("SELECT to_regprocedure('tolvane_login_settings(text)') IS "
                                     "NOT NULL AND to_regprocedure('tolvane_login(text,text)') "
                                     "IS NOT NULL"));
}

// Whether this connection may read and write the stored passwords at all
// (a lecturers' role given the rights the README lists may not).
bool mayRewritePasswords(Connection& connection) {
    if (connection.isServer())
        return serverTrue(connection,
                          QStringLiteral("SELECT has_column_privilege('yh', 'password', 'SELECT') "
                                         "AND has_column_privilege('yh', 'password', 'UPDATE')"));
    return sqlite3_db_readonly(connection.handle(), "main") == 0;
}

// Whether any password is still kept as typed: read without a lock, so
// that opening a bank another program is writing to waits for nothing.
bool anyPlainPassword(Connection& connection) {
    Query read(&connection);
    read.setSql(QStringLiteral("SELECT Password FROM YH"));
    read.open();
    for (; !read.eof(); read.next())
        if (!passwords::isHash(read.fieldText(QStringLiteral("Password"))))
            return true;
    return false;
}

} // namespace

void hashPlainPasswords(Connection& connection) {
    // The write lock is taken first, so that no other copy changes a
    // password between its reading and its hashing. Within a transaction
    // begun already (the bank maker's) its owner commits.
    std::optional<Transaction> transaction;
    if (!connection.inTransaction()) {
        connection.beginWrite();
        transaction.emplace(connection, Transaction::Begun{});
    }
    if (connection.isServer())
        connection.execScript(QStringLiteral("LOCK TABLE YH IN SHARE ROW EXCLUSIVE MODE"));
    Query read(&connection);
    read.setSql(QStringLiteral("SELECT rowid AS K, Password FROM YH"));
    read.open();
    QList<QPair<qint64, QString>> plain;
    for (; !read.eof(); read.next()) {
        const QString stored = read.fieldText(QStringLiteral("Password"));
        if (!passwords::isHash(stored))
            plain << qMakePair(read.fieldInt(QStringLiteral("K")), stored);
    }
    read.close();
    if (plain.isEmpty())
        return; // nothing written; our own transaction is rolled back
    Query write(&connection);
    write.setSql(QStringLiteral("UPDATE YH SET Password=:Hash WHERE rowid=:K"));
    for (const auto& [key, stored] : plain) {
        write.bindText(QStringLiteral("Hash"), passwords::hash(stored));
        write.bindInt(QStringLiteral("K"), key);
        write.execSql();
    }
    if (transaction)
        transaction->commit();
}

void createLoginFunctions(Connection& connection) {
    if (!connection.isServer())
        return;
    // The functions run with the owner's rights, so they name their own
    // schema: nothing another role can create (a table or an operator in
    // pg_temp, a schema of its own) can stand in for the bank's.
    const QString schema =
        serverValue(connection, QStringLiteral("SELECT quote_ident(current_schema())")).toString();
    if (schema.isEmpty())
        throw DbError(QStringLiteral("The bank's schema on the server could not be found."));
    const QString header =
        QStringLiteral("LANGUAGE sql STABLE SECURITY DEFINER SET search_path = %1, pg_temp AS ")
            .arg(schema);
    // The user's first row, as the login's statement on a bank file reads it.
    // The name is compared as citext (without letter case, as the column
    // is), but taken as text: a signature that named citext would tie the
    // functions to the extension, whose drop and remaking by a restore they
    // would then block.
    const QString statements[] = {
        QStringLiteral("CREATE OR REPLACE FUNCTION tolvane_login_settings(user_name text) "
                       "RETURNS text ") +
            header +
            QStringLiteral("$f$ SELECT CASE WHEN u.password LIKE '$argon2id$%' THEN "
                           "substring(u.password FROM '^(.*)[$][^$]*$') ELSE '' END FROM yh AS u "
                           "WHERE u.username = user_name::citext ORDER BY u.rowid LIMIT 1 $f$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION tolvane_login(user_name text, given text) "
                       "RETURNS TABLE (permission bigint) ") +
            header +
            QStringLiteral(
                "$f$ SELECT f.qxid::bigint FROM (SELECT u.qxid, u.password FROM yh AS "
                "u WHERE u.username = user_name::citext ORDER BY u.rowid LIMIT 1) AS f WHERE "
                "COALESCE(f.password, '') = given $f$"),
        QStringLiteral("GRANT EXECUTE ON FUNCTION tolvane_login_settings(text), "
                       "tolvane_login(text, text) TO PUBLIC"),
    };
    for (const QString& statement : statements)
        PQclear(server::exec(connection, statement));
}

void upgradePasswords(Connection& connection) {
    try {
        if (mayRewritePasswords(connection) && anyPlainPassword(connection))
            hashPlainPasswords(connection);
    } catch (const DbError&) {
        // Cannot be written now (read-only, in use by another writer): the
        // passwords kept as typed still log in, and the next opening tries
        // again.
    }
    if (!connection.isServer())
        return;
    try {
        if (!hasLoginFunctions(connection)) {
            Transaction transaction(connection);
            createLoginFunctions(connection);
            transaction.commit();
        }
    } catch (const DbError&) {
        // Only a role that may create in the bank's schema (its owner) makes
        // them; until then the login reads the passwords as before.
    }
}

LoginCheck checkLogin(Query& query, const QString& name, const QString& typed) {
    LoginCheck check;
    Connection& connection = *query.connection();
    if (connection.isServer() && hasLoginFunctions(connection)) {
        query.close();
        const QVariant settings = serverValue(
            connection, QStringLiteral("SELECT tolvane_login_settings($1)"), {QVariant(name)});
        if (settings.isNull()) {
            check.passwordMatches = typed.isEmpty();
            return check;
        }
        check.found = true;
        // A password kept as typed is compared by the server as it is.
        const QString given =
            settings.toString().isEmpty() ? typed : passwords::hashWith(settings.toString(), typed);
        if (given.isEmpty() && !settings.toString().isEmpty())
            return check; // settings no hash of this program's could have
        PGresult* r =
            server::exec(connection, QStringLiteral("SELECT permission FROM tolvane_login($1, $2)"),
                         {QVariant(name), QVariant(given)});
        ResultGuard guard{r};
        check.passwordMatches = PQntuples(r) > 0;
        if (check.passwordMatches)
            check.permission = server::value(r, 0, 0).toLongLong();
        return check;
    }
    query.close();
    query.setSql(QStringLiteral("Select Password,QXID From YH Where UserName=(:Name)"));
    query.bindText(QStringLiteral("Name"), name);
    query.open();
    check.found = !query.eof();
    // Null (and no row at all) is the empty password.
    const QString stored = query.isNull(QStringLiteral("Password"))
                               ? QString()
                               : query.fieldText(QStringLiteral("Password"));
    check.passwordMatches = passwords::matches(stored, typed);
    if (check.found && check.passwordMatches)
        check.permission = query.fieldInt(QStringLiteral("QXID"));
    return check;
}

} // namespace tolvane::db
