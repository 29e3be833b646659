#include "db/ServerSql.h"

#include "db/ServerAddress.h"

#include "db/QuestionRules.h"
#include "db/Schema.h"

#include <libpq-fe.h>

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace tolvane::db::server {

namespace {

constexpr unsigned kByteaOid = 17;

struct ResultGuard {
    PGresult* result;
    ~ResultGuard() { PQclear(result); }
};

bool isWordStart(QChar c) {
    return c.isLetter() || c == '_';
}
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == '_';
}

// The columns of one of the schema's CREATE TABLE statements, as spelled:
// the first word of each definition between its outer parentheses (a
// definition's own parentheses, as in a generated column's, hold no
// column).
QStringList columnsOf(const QString& statement) {
    QStringList columns;
    const qsizetype open = statement.indexOf('(');
    const qsizetype close = statement.lastIndexOf(')');
    if (open < 0 || close < open)
        return columns;
    int depth = 0;
    bool atDefinition = true;
    for (qsizetype i = open + 1; i < close; ++i) {
        const QChar c = statement[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            atDefinition = true;
        } else if (atDefinition && isWordStart(c)) {
            qsizetype j = i;
            while (j < close && isWordChar(statement[j]))
                ++j;
            columns << statement.mid(i, j - i);
            atDefinition = false;
            i = j - 1;
        }
    }
    return columns;
}

// The spelling of every column of the schema's tables, by its lower case
// (the server's spelling of a name its tables were made with unquoted).
const QHash<QString, QString>& schemaSpellings() {
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> map;
        for (const QString& statement : schemaStatements() + addedTableStatements() +
                                            serverTableStatements() + markerStatements())
            if (statement.startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive))
                for (const QString& column : columnsOf(statement))
                    map.insert(column.toLower(), column);
        return map;
    }();
    return spellings;
}

// A column of a result as the server describes it: its name, and for one
// read straight from a table's column (under its own name or another),
// that table and the column's place in it.
struct ResultColumn {
    QString name;
    Oid table = InvalidOid;
    int place = 0;
};

// Reads the columns of the tables among `tables` not read before into the
// connection's list of them.
void learnTables(Connection& connection, const QList<Oid>& tables) {
    QStringList oids;
    for (const Oid table : tables)
        oids << QString::number(table);
    PGresult* r =
        exec(connection,
             QStringLiteral("SELECT attrelid::bigint, attnum::bigint, CASE WHEN "
                            "attisdropped THEN '' ELSE attname::text END FROM "
                            "pg_attribute WHERE attrelid = ANY($1::oid[]) AND "
                            "attnum > 0 ORDER BY 1, 2"),
             {QVariant(QLatin1Char('{') + oids.join(QLatin1Char(',')) + QLatin1Char('}'))});
    ResultGuard guard{r};
    QHash<unsigned, QStringList>& known = connection.serverTableColumns();
    for (const Oid table : tables)
        known.insert(table, {});
    for (int row = 0; row < PQntuples(r); ++row) {
        QStringList& columns = known[QByteArray(PQgetvalue(r, row, 0)).toUInt()];
        const int place = QByteArray(PQgetvalue(r, row, 1)).toInt();
        while (columns.size() < place)
            columns << QString();
        columns[place - 1] = QString::fromUtf8(PQgetvalue(r, row, 2));
    }
}

// Whether columns[c] is the rowid a "*" (or "T.*") brought in. A server's
// tables hold the rowid as a column of their own, which a bank file's keep
// hidden. A "*" gives every column of its table, in their order and under
// their names, the rowid among them: a statement naming its columns one by
// one gives all of them, in that order, only where it means the same.
bool isStarRowid(const std::vector<ResultColumn>& columns, std::size_t c,
                 const QStringList& tableColumns) {
    const ResultColumn& rowid = columns[c];
    if (rowid.name != QLatin1String("rowid") || rowid.place < 1 ||
        rowid.place > tableColumns.size() || tableColumns[rowid.place - 1] != rowid.name)
        return false;
    std::vector<int> places; // of the columns a "*" gives
    for (int i = 0; i < tableColumns.size(); ++i)
        if (!tableColumns[i].isEmpty())
            places.push_back(i + 1);
    const std::size_t before = static_cast<std::size_t>(
        std::find(places.begin(), places.end(), rowid.place) - places.begin());
    if (before > c || c - before + places.size() > columns.size())
        return false;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const ResultColumn& column = columns[c - before + i];
        if (column.table != rowid.table || column.place != places[i] ||
            column.name != tableColumns[places[i] - 1])
            return false;
    }
    return true;
}

QString withoutPassword(const QString& uri) {
    QUrl url(uri);
    if (!url.isValid())
        return uri;
    url.setPassword(QString());
    return url.toString();
}

bool isRetrySafe(const QString& text) {
    static const QRegularExpression safe(QStringLiteral("^\\s*(SELECT|BEGIN|SHOW|SET)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression writes(QStringLiteral("\\b(setval|nextval)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return safe.match(text).hasMatch() && !writes.match(text).hasMatch();
}

} // namespace

QString describe(const QString& uri) {
    const Outcome<ServerAddress> address = readServerAddress(uri);
    return address ? address->target() : withoutPassword(uri);
}

QString lostText(const QString& uri, const QString& detail) {
    // The client library's text runs over several lines ("FATAL: ...",
    // "server closed the connection unexpectedly", advice): its first says
    // why.
    QString why = detail.trimmed().section('\n', 0, 0).trimmed();
    static const QRegularExpression level(QStringLiteral("^(FATAL|ERROR):\\s*"));
    why.remove(level);
    while (why.endsWith('.'))
        why.chop(1);
    if (why.isEmpty())
        why = QStringLiteral("the server does not answer");
    return QStringLiteral("The connection to the bank on %1 was lost (%2). Your last change was "
                          "not saved; the next action connects again.")
        .arg(describe(uri), why);
}

pg_conn* connect(const QString& uri, const QString& password) {
    const Outcome<ServerAddress> address = readServerAddress(uri);
    if (!address)
        throw DbError(address.message());
    const QString where = address->target();
    QList<QPair<QByteArray, QByteArray>> fixed = {
        {"connect_timeout", "10"}, {"application_name", "Tolvane"}, {"client_encoding", "UTF8"}};
    if (!password.isEmpty())
        fixed.append(qMakePair(QByteArray("password"), password.toUtf8()));
    PGconn* conn = connectTo(address.value(), {}, fixed);
    if (!conn)
        throw DbError(
            QStringLiteral("Cannot connect to the bank on %1: out of memory.").arg(where));
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString detail = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        const bool needsPassword = PQconnectionNeedsPassword(conn) && password.isEmpty();
        const bool usedPassword = PQconnectionUsedPassword(conn);
        PQfinish(conn);
        if (needsPassword)
            throw DbError(QStringLiteral("The bank on %1 asks for a password.").arg(where),
                          DbError::Reason::PasswordNeeded);
        // The client library says whether the server asked for the password
        // given; the server's words, translated, are only shown, never read.
        if (usedPassword)
            throw DbError(
                QStringLiteral("The bank on %1 refused the connection with the password given: %2")
                    .arg(where, detail));
        throw DbError(QStringLiteral("Cannot connect to the bank on %1: %2").arg(where, detail));
    }
    return conn;
}

void prepareSession(Connection& connection) {
    // Messages in the words the program shows, and the server's notices
    // (of IF NOT EXISTS) not printed on the terminal.
    PGconn* conn = connection.pgHandle();
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    PQclear(PQexec(conn, "SET client_min_messages = warning"));
}

void setApplicationName(pg_conn* conn, const QString& name) {
    const QByteArray bytes = name.toUtf8();
    const char* values[] = {bytes.constData()};
    PQclear(PQexecParams(conn, "SELECT set_config('application_name', $1, false)", 1, nullptr,
                         values, nullptr, nullptr, 0));
}

void checkBank(Connection& connection) {
    const QString where = describe(connection.serverUri());
    PGresult* r = exec(connection, QStringLiteral("SELECT to_regclass('tolvanebank') IS NOT NULL"));
    const bool has = QString::fromLatin1(PQgetvalue(r, 0, 0)) == QLatin1String("t");
    PQclear(r);
    if (!has)
        throw DbError(QStringLiteral("The database %1 holds no question bank. Make one with "
                                     "tolvane-makebank --server.")
                          .arg(where),
                      DbError::Reason::NoBank);
    r = exec(connection, QStringLiteral("SELECT MAX(Version) FROM TolvaneBank"));
    const int version = QString::fromLatin1(PQgetvalue(r, 0, 0)).toInt();
    PQclear(r);
    if (version > kBankVersion)
        throw DbError(QStringLiteral("The bank on %1 was made by a newer version of Tolvane "
                                     "(layout %2; this program knows up to %3). Use the newer "
                                     "program.")
                          .arg(where)
                          .arg(version)
                          .arg(kBankVersion),
                      DbError::Reason::NewerBank);
}

QStringList preparationStatements() {
    return {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"),
            // What a statement's COLLATE NOCASE compares with.
            QStringLiteral("CREATE COLLATION IF NOT EXISTS nocase (provider = icu, locale = "
                           "'und-u-ks-level2', deterministic = false)")};
}

QStringList markerStatements() {
    return {
        QStringLiteral("CREATE TABLE %1 (Version BIGINT, rowid BIGINT GENERATED ALWAYS AS IDENTITY "
                       "UNIQUE)")
            .arg(QLatin1String(kBankMarkerTable)),
        QStringLiteral("INSERT INTO %1 (Version) VALUES (%2)")
            .arg(QLatin1String(kBankMarkerTable))
            .arg(kBankVersion)};
}

namespace {

// The shapes of the bank file's dialect a server would run otherwise or
// not at all, each by the words that give it away (outside literals and
// quoted names).
QString fileDialectShape(const QString& sql) {
    QStringList words;
    const int n = sql.size();
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < n && sql[j] != c)
                ++j;
            i = j + 1;
            words << QString();
            continue;
        }
        if (c == '[' || c == '`')
            return QStringLiteral("a name quoted with %1").arg(c);
        if (isWordStart(c)) {
            int j = i;
            while (j < n && isWordChar(sql[j]))
                ++j;
            words << sql.mid(i, j - i).toUpper();
            i = j;
            continue;
        }
        ++i;
    }
    auto at = [&](int k) { return k >= 0 && k < words.size() ? words[k] : QString(); };
    for (int k = 0; k < words.size(); ++k) {
        const QString& w = words[k];
        if (w == QLatin1String("COLLATE") && at(k + 1) == QLatin1String("NOCASE"))
            return QStringLiteral("COLLATE NOCASE");
        if (w == QLatin1String("AUTOINCREMENT") || w == QLatin1String("LAST_INSERT_ROWID") ||
            w == QLatin1String("PRAGMA"))
            return w;
        if (w.startsWith(QLatin1String("SQLITE_")))
            return QStringLiteral("the bank file's own table %1").arg(w.toLower());
        if (w == QLatin1String("BEGIN") &&
            (at(k + 1) == QLatin1String("IMMEDIATE") || at(k + 1) == QLatin1String("EXCLUSIVE") ||
             at(k + 1) == QLatin1String("DEFERRED")))
            return QStringLiteral("BEGIN ") + at(k + 1);
        if (w == QLatin1String("INSERT") && at(k + 1) == QLatin1String("OR"))
            return QStringLiteral("INSERT OR ") + at(k + 2);
        if (w == QLatin1String("CREATE") && at(k + 1) == QLatin1String("TABLE"))
            return QStringLiteral("a table's definition in the bank file's types");
    }
    return QString();
}

} // namespace

Statement translate(const QString& sql) {
    const QString shape = fileDialectShape(sql);
    if (!shape.isEmpty())
        throw DbError(QStringLiteral("A statement written for a bank file cannot run on a server "
                                     "bank (%1): %2")
                          .arg(shape, sql.simplified()));
    return numberParameters(sql);
}

Statement numberParameters(const QString& sql) {
    Statement out;
    QString& t = out.text;
    t.reserve(sql.size() + 8);
    const int n = sql.size();
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            // A literal ('it''s' is two in a row) or a quoted name, as written.
            int j = i + 1;
            while (j < n && sql[j] != c)
                ++j;
            t += sql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            t += QStringLiteral("::");
            i += 2;
            continue;
        }
        if (c == ':' && i + 1 < n && isWordStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isWordChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toLower();
            int index = out.params.indexOf(name);
            if (index < 0) {
                out.params << name;
                index = out.params.size() - 1;
            }
            t += '$' + QString::number(index + 1);
            i = j;
            continue;
        }
        if (isWordStart(c)) {
            // A word as a whole, so that "a:b" inside one is no parameter.
            int j = i;
            while (j < n && isWordChar(sql[j]))
                ++j;
            t += sql.mid(i, j - i);
            i = j;
            continue;
        }
        t += c;
        ++i;
    }
    return out;
}

ShownColumns shownColumns(Connection& connection, PGresult* result, int first) {
    const int n = PQnfields(result);
    std::vector<ResultColumn> columns(static_cast<std::size_t>(qMax(n, 0)));
    QList<Oid> unknown;
    for (int c = 0; c < n; ++c) {
        ResultColumn& column = columns[static_cast<std::size_t>(c)];
        column.name = QString::fromUtf8(PQfname(result, c));
        column.table = PQftable(result, c);
        column.place = PQftablecol(result, c);
        if (column.table != InvalidOid && !connection.serverTableColumns().contains(column.table) &&
            !unknown.contains(column.table))
            unknown << column.table;
    }
    if (!unknown.isEmpty())
        learnTables(connection, unknown);

    ShownColumns shown;
    for (int c = qMax(first, 0); c < n; ++c) {
        const ResultColumn& column = columns[static_cast<std::size_t>(c)];
        const QStringList tableColumns = column.table == InvalidOid
                                             ? QStringList()
                                             : connection.serverTableColumns().value(column.table);
        if (isStarRowid(columns, static_cast<std::size_t>(c), tableColumns))
            continue;
        // A table's column under its own name is spelled as the schema
        // spells it; any other name (an alias, a function's) as the server
        // gives it.
        QString name = column.name;
        if (column.place >= 1 && column.place <= tableColumns.size() &&
            tableColumns[column.place - 1] == column.name)
            name = schemaSpellings().value(column.name, column.name);
        shown.names << name;
        shown.indexes.push_back(c);
    }
    return shown;
}

PGresult* exec(Connection& connection, const QString& text, const std::vector<QVariant>& values) {
    PGconn* conn = connection.pgHandle();
    const QByteArray statement = text.toUtf8();
    const int count = static_cast<int>(values.size());
    std::vector<QByteArray> bytes(values.size());
    std::vector<const char*> pointers(values.size(), nullptr);
    std::vector<int> lengths(values.size(), 0);
    std::vector<int> formats(values.size(), 0);
    std::vector<unsigned> types(values.size(), 0);
    for (int i = 0; i < count; ++i) {
        const QVariant& v = values[i];
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::QByteArray:
            bytes[i] = v.toByteArray();
            formats[i] = 1;
            types[i] = kByteaOid;
            break;
        case QMetaType::Bool:
            bytes[i] = v.toBool() ? "1" : "0";
            break;
        case QMetaType::Double:
            bytes[i] = QByteArray::number(v.toDouble(), 'g', 17);
            break;
        default:
            bytes[i] = v.toString().toUtf8();
        }
        pointers[i] = bytes[i].constData();
        lengths[i] = bytes[i].size();
    }
    const bool idle = PQtransactionStatus(conn) == PQTRANS_IDLE;
    PGresult* r = PQexecParams(conn, statement.constData(), count, types.data(), pointers.data(),
                               lengths.data(), formats.data(), 0);
    ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_FATAL_ERROR && PQstatus(conn) != CONNECTION_OK && idle &&
        isRetrySafe(text)) {
        // The connection was lost while nothing was open on it (the server
        // restarted between two actions): a read or the start of a
        // transaction is simply tried again on a new connection. A write is
        // not, for it may have been done before the connection went.
        PQclear(r);
        conn = connection.pgHandle();
        r = PQexecParams(conn, statement.constData(), count, types.data(), pointers.data(),
                         lengths.data(), formats.data(), 0);
        status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    }
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // Both are copied before the result is freed: the fields live in it.
        const QString detail =
            r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
        const QByteArray state =
            r ? QByteArray(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QByteArray();
        PQclear(r);
        connection.failServer(detail, state);
    }
    return r;
}

void execScript(Connection& connection, const QString& sql) {
    // Statements one by one: each is translated on its own (a CREATE TABLE
    // gets its rowid); semicolons inside literals do not split.
    QStringList statements;
    QString current;
    bool inLiteral = false;
    for (const QChar c : sql) {
        if (c == '\'')
            inLiteral = !inLiteral;
        if (c == ';' && !inLiteral) {
            statements << current;
            current.clear();
            continue;
        }
        current += c;
    }
    statements << current;
    for (const QString& statement : statements) {
        if (statement.trimmed().isEmpty())
            continue;
        const Statement s = translate(statement);
        if (!s.params.isEmpty())
            throw DbError(QStringLiteral("No value given for one or more required parameters."));
        PQclear(exec(connection, s.text));
    }
}

bool lockAgainstWriters(Connection& connection, const QStringList& tables, int waitMs) {
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const QString& table : tables)
        if (!name.match(table).hasMatch())
            throw DbError(QStringLiteral("\"%1\" is no table of the bank.").arg(table));
    if (waitMs > 0)
        PQclear(exec(connection, QStringLiteral("SET LOCAL lock_timeout = %1").arg(waitMs)));
    // SHARE ROW EXCLUSIVE: taken by one at a time, and not while any other
    // transaction writes to the table; reads go on beside it.
    const QByteArray statement = QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE%2")
                                     .arg(tables.join(QStringLiteral(", ")).toLower(),
                                          waitMs > 0 ? QString() : QStringLiteral(" NOWAIT"))
                                     .toUtf8();
    pg_conn* conn = connection.pgHandle();
    PGresult* r = PQexec(conn, statement.constData());
    if (r && PQresultStatus(r) == PGRES_COMMAND_OK) {
        PQclear(r);
        return true;
    }
    // 55P03: lock_not_available, from NOWAIT or the lock timeout.
    // Both are copied before the result is freed: the fields live in it.
    const QByteArray state = r ? QByteArray(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QByteArray();
    const QString detail =
        r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    PQclear(r);
    if (state == "55P03")
        return false;
    connection.failServer(detail, state);
}

QVariant value(pg_result* result, int row, int column) {
    if (PQgetisnull(result, row, column))
        return QVariant();
    const char* raw = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (PQftype(result, column)) {
    case 20: // int8
    case 21: // int2
    case 23: // int4
    case 26: // oid
        return QVariant(QByteArray::fromRawData(raw, length).toLongLong());
    case 16: // bool
        return QVariant(static_cast<qint64>(raw[0] == 't' ? 1 : 0));
    case 700:
    case 701:
        return QVariant(QByteArray::fromRawData(raw, length).toDouble());
    case 1700: { // numeric: a sum of whole numbers is a whole number
        const QByteArray text(raw, length);
        bool ok = false;
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return QVariant(whole);
        return QVariant(text.toDouble());
    }
    case kByteaOid: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &size);
        QByteArray out(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(raw, length));
    }
}

int changedRows(pg_result* result) {
    return QByteArray(PQcmdTuples(result)).toInt();
}

} // namespace tolvane::db::server
