/*
 * Reads a PostgreSQL connection URI with the client library's own parser and refuses one that
 * carries a password, names a target in its query that the part before the query already names,
 * gives any other query parameter outside a short accepted set, or asks for an sslmode weaker than
 * PGSSLMODE. The URI is parsed twice: whole, for the parameters that are kept, and cut at '?', so
 * that what the base names can be told from what the query adds. ServerAddress stores the whole
 * parse's keyword pairs, and connectTo later hands exactly those pairs to PQconnectdbParams, never
 * the URI text. target builds the place shown in messages from the same pairs, filling gaps from
 * the environment variables libpq reads.
 */
#include "db/ServerAddress.h"

#include <QRegularExpression>
#include <QSet>

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace tolvane::db {

namespace {

// Deleter, so the option array from PQconninfoParse is released with PQconninfoFree on every
// return path.
struct OptionsFree {
    void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};
using OptionsPtr = std::unique_ptr<PQconninfoOption, OptionsFree>;

// The URI's parameters as the client library reads them, or its message.
Outcome<QList<QPair<QByteArray, QByteArray>>> parsed(const QByteArray& uri) {
    // PQconninfoParse sets the message only when parsing fails; a null result with no message
    // means the library could not allocate.
    char* error = nullptr;
    const OptionsPtr options(PQconninfoParse(uri.constData(), &error));
    if (!options) {
        const QString text = error ? QString::fromUtf8(error).simplified()
                                   : QStringLiteral("the client library is out of memory");
        // The message belongs to the library and is released once copied into text.
        PQfreemem(error);
        return Problem(text);
    }
    QList<QPair<QByteArray, QByteArray>> list;
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o)
        if (o->val)
            list.append({QByteArray(o->keyword), QByteArray(o->val)});
    return list;
}

// Returns the first match; an absent keyword and an empty value both read as empty.
QByteArray valueIn(const QList<QPair<QByteArray, QByteArray>>& list, const char* keyword) {
    for (const auto& [k, v] : list)
        if (k == keyword)
            return v;
    return QByteArray();
}

// The parameters a query may give without changing where or how safely the
// connection goes; a value given means it must be one of these.
bool harmless(const QByteArray& key, const QByteArray& value) {
    // The keywords accepted with any value: TLS checks, timeouts, keepalives, names and encoding.
    // None names the host, port, database or user, or a client key or password file.
    static const QSet<QByteArray> any = {"sslmode",
                                         "sslrootcert",
                                         "sslcrl",
                                         "sslcrldir",
                                         "sslsni",
                                         "connect_timeout",
                                         "keepalives",
                                         "keepalives_idle",
                                         "keepalives_interval",
                                         "keepalives_count",
                                         "tcp_user_timeout",
                                         "target_session_attrs",
                                         "load_balance_hosts",
                                         "application_name",
                                         "fallback_application_name",
                                         "client_encoding"};
    // channel_binding=require passes; channel_binding=disable is refused, being neither in the set
    // nor "require".
    if (any.contains(key))
        return true;
    // These only ever make the connection stricter when asked for.
    return (key == "channel_binding" || key == "gssencmode") && value == "require";
}

// How much each sslmode protects, weakest first.
int strength(const QByteArray& sslmode) {
    // indexOf gives -1 for a value not in the list, including empty, so an unset PGSSLMODE never
    // outranks anything. PGSSLMODE=verify-full (5) against sslmode=require (3) is refused.
    static const QList<QByteArray> order = {"disable", "allow",     "prefer",
                                            "require", "verify-ca", "verify-full"};
    return int(order.indexOf(sslmode));
}

// The keywords that decide where the connection goes and as whom; the query may add one only when
// the base leaves it out.
const QSet<QByteArray>& targetKeys() {
    static const QSet<QByteArray> keys = {"dbname", "host", "hostaddr", "port", "user"};
    return keys;
}

} // namespace

QString ServerAddress::value(const char* keyword) const {
    return QString::fromUtf8(valueIn(parameters, keyword));
}

// A host beginning with '/' is a socket directory, so hostaddr or "the local server" is shown
// instead. user ann, host db, port 5432 and dbname bank give "ann@db:5432/bank".
QString ServerAddress::target() const {
    // What the address leaves out, the client library takes from the
    // environment (PGUSER, PGHOST, PGPORT), and so does the message.
    const auto given = [this](const char* keyword, const char* variable) {
        const QString v = value(keyword);
        return v.isEmpty() ? qEnvironmentVariable(variable) : v;
    };
    QString where;
    const QString user = given("user", "PGUSER");
    if (!user.isEmpty())
        where = user + QLatin1Char('@');
    const QString host = given("host", "PGHOST");
    const QString hostaddr = given("hostaddr", "PGHOSTADDR");
    if (!host.isEmpty() && !host.startsWith(QLatin1Char('/')))
        where += host;
    else if (!hostaddr.isEmpty())
        where += hostaddr;
    else
        where += QStringLiteral("the local server");
    const QString port = given("port", "PGPORT");
    if (!port.isEmpty())
        where += QLatin1Char(':') + port;
    return where + QLatin1Char('/') + value("dbname");
}

// Each check returns its refusal at once; only a URI that passes them all comes back, with every
// parameter of the whole parse.
Outcome<ServerAddress> readServerAddress(const QString& uri) {
    const QString value = uri.trimmed();
    if (value.isEmpty())
        return Problem(QStringLiteral(
            "The server of the bank is empty: give a connection URI such as "
            "postgresql://user@host:5432/name, or remove Server= from set.ini to use the bank "
            "file."));
    // A NUL would cut short the bytes handed to the C library, and a line break would split a
    // message.
    for (const QChar c : value)
        if (c.category() == QChar::Other_Control)
            return Problem(QStringLiteral("The server of the bank holds control characters."));
    // Only the URI form is read, so a keyword string such as "host=db dbname=bank" is refused
    // here, before any parsing.
    if (!value.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) &&
        !value.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return Problem(QStringLiteral("The server of the bank \"%1\" is not a connection URI: it "
                                      "must begin with postgresql:// (for example "
                                      "postgresql://user@host:5432/name).")
                           .arg(value.left(80)));
    const QByteArray bytes = value.toUtf8();
    const QByteArray password = "The server of the bank holds a password. A password is never "
                                "kept there: remove it, and give it in ~/.pgpass, in PGPASSWORD "
                                "or at the login.";
    const Outcome<QList<QPair<QByteArray, QByteArray>>> all = parsed(bytes);
    if (!all) {
        // The library's message may quote the part it could not read: never
        // a password.
        static const QRegularExpression userPassword(QStringLiteral("^[a-z]+://[^/@?]*:[^/@?]*@"),
                                                     QRegularExpression::CaseInsensitiveOption);
        // When parsing fails, the library's message is dropped if the text looks like it holds a
        // password: user:secret@ before the first '/', '?' or '@' after the scheme, or the word
        // "password" anywhere.
        if (userPassword.match(value).hasMatch() || bytes.contains("password"))
            return Problem(QString::fromUtf8(password));
        return Problem(QStringLiteral("The server of the bank is not a valid connection URI: %1")
                           .arg(all.message()));
    }
    const auto givesPassword = [](const QList<QPair<QByteArray, QByteArray>>& list) {
        for (const auto& pair : list)
            if (pair.first == "password")
                return true;
        return false;
    };
    // A password that parsed cleanly, in the user part or as ?password=, is refused as well.
    if (givesPassword(all.value()))
        return Problem(QString::fromUtf8(password));

    // What the address gives before its query, and each parameter of the
    // query, decoded as the client library decodes it.
    const qsizetype mark = bytes.indexOf('?');
    // With no '?', mark is -1 and the whole URI is the base.
    const QByteArray base = mark < 0 ? bytes : bytes.left(mark);
    const Outcome<QList<QPair<QByteArray, QByteArray>>> given = parsed(base);
    if (!given)
        return Problem(QStringLiteral("The server of the bank is not a valid connection URI: %1")
                           .arg(given.message()));
    // Holds each query key after decoding and the ssl rewrite, so ssl and sslmode count as one
    // key.
    QSet<QByteArray> seen;
    const auto refused = [](const QByteArray& key, const QString& why) {
        return Problem(QStringLiteral("The server of the bank gives \"%1\" in its query, which %2: "
                                      "remove it.")
                           .arg(QString::fromUtf8(key), why));
    };
    if (mark >= 0)
        for (const QByteArray& item : bytes.mid(mark + 1).split('&')) {
            const qsizetype eq = item.indexOf('=');
            QByteArray key = QByteArray::fromPercentEncoding(item.left(eq));
            // An item without '=' gets an empty value.
            QByteArray val =
                eq < 0 ? QByteArray() : QByteArray::fromPercentEncoding(item.mid(eq + 1));
            // The client library reads ssl=true as sslmode=require.
            if (key == "ssl") {
                // Whatever value ssl had, it is checked as require, and with sslmode also in the
                // query it counts as the same key given twice.
                key = "sslmode";
                val = "require";
            }
            if (seen.contains(key))
                return Problem(QStringLiteral("The server of the bank gives \"%1\" twice; the "
                                              "client library would take the last, and the "
                                              "program cannot tell which was meant: give it "
                                              "once.")
                                   .arg(QString::fromUtf8(key)));
            seen.insert(key);
            if (targetKeys().contains(key)) {
                const bool hostGiven = !valueIn(given.value(), "host").isEmpty();
                if (!valueIn(given.value(), key).isEmpty() || (key == "hostaddr" && hostGiven))
                    return refused(key, QStringLiteral("changes the %1 the address already "
                                                       "names")
                                            .arg(key == "dbname" ? QStringLiteral("database")
                                                 : key == "user" ? QStringLiteral("user")
                                                 : key == "port" ? QStringLiteral("port")
                                                                 : QStringLiteral("server")));
            } else if (!harmless(key, val)) {
                // For example options, passfile, service or sslkey.
                return refused(key, QStringLiteral("changes where or how safely the program "
                                                   "connects"));
            }
        }
    // Only an sslmode the address gives, in its base or its query, is compared; an address giving
    // none leaves libpq to apply PGSSLMODE itself. PGSSLMODE=require with sslmode=prefer (3 > 2)
    // is refused.
    const QByteArray sslmode = valueIn(all.value(), "sslmode");
    const QByteArray demanded = qgetenv("PGSSLMODE");
    if (!sslmode.isEmpty() && strength(demanded) > strength(sslmode))
        return Problem(QStringLiteral("The server of the bank asks for sslmode=%1, weaker than "
                                      "the %2 this machine's PGSSLMODE demands: remove it or ask "
                                      "for %2.")
                           .arg(QString::fromUtf8(sslmode), QString::fromUtf8(demanded)));

    ServerAddress address;
    address.uri = value;
    address.parameters = all.value();
    if (address.value("dbname").isEmpty())
        return Problem(QStringLiteral("The server of the bank names no database: end it with "
                                      "/name, as in postgresql://user@host:5432/name."));
    return address;
}

// Keys go in the order before, address, after, and libpq keeps a keyword's last value, which is
// what lets `after` override the address and the address override `before`. The pointers stay
// valid because the lists outlive the call.
pg_conn* connectTo(const ServerAddress& address, const QList<QPair<QByteArray, QByteArray>>& before,
                   const QList<QPair<QByteArray, QByteArray>>& after) {
    // The values as read, never the URI again: the client library expands
    // nothing (a dbname that is itself a URI is only a name).
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto* list : {&before, &address.parameters, &after})
        for (const auto& [k, v] : *list) {
            keys.push_back(k.constData());
            values.push_back(v.constData());
        }
    // The null entries end both arrays, as PQconnectdbParams requires.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectdbParams(keys.data(), values.data(), 0);
}

} // namespace tolvane::db
