// Runs SQL against a Connection that is either a SQLite bank file or a PostgreSQL server, and
// keeps the result as rows of QVariant values in memory for browsing, editing, inserting and
// deleting rows of one table. open() plans the statement once per change of text (putting a hidden
// rowid in front for an updatable result), then reads through readServerRows on a server or
// readRows and stepRows on a file, where rows can arrive in blocks that fetchMore() reads on from
// a rewound statement. Changes collect in m_pending until post() writes them with a condition that
// the row is still as read, and then reads the row back. The signal pairs aboutToReset/resetDone
// and rowsAboutToBeAppended/rowsAppended bracket every change to the held rows. Parameters are
// looked up by name in m_params when a statement runs.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "db/Query.h"

#include "db/ServerSql.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <QSet>

namespace tolvane::db {

namespace {
// Thrown by requireCurrent() and rowidAt() when there is no current row.
const char kNoCurrentRecord[] = "Either BOF or EOF is True, or the current record has been "
                                "deleted. Requested operation requires a current record.";
// Thrown by field(), isNull() and columnFor() for a name that is not a column.
const char kNoSuchItem[] = "Item cannot be found in the collection corresponding to the "
                           "requested name or ordinal.";
// Thrown with Reason::StaleRow when an update or delete matched no row.
const char kStaleRow[] = "Another user changed or deleted this row since it was shown: your "
                         "change was not saved. Show the row again to see it as it is now.";

// Clears the server result when the scope ends, so a throw after exec still frees it.
struct ResultGuard {
    PGresult* result;
    ~ResultGuard() { PQclear(result); }
};

// A column of a server bank's table as a statement names it: the server
// folded the schema's unquoted names to lower case.
QString serverIdent(const QString& name) {
    // "UserName" becomes "username" and is sent quoted; a quote inside a name is doubled so it
    // cannot end the identifier.
    QString q = name.toLower();
    q.replace('"', QStringLiteral("\"\""));
    return '"' + q + '"';
}

// Used for statements prepared for one run (execSql, readRow, runWrite); the kept statement
// outlives a call and is not guarded.
struct StmtGuard {
    sqlite3_stmt* stmt;
    ~StmtGuard() { sqlite3_finalize(stmt); }
};

// Case is kept here; a name a"b becomes "a""b".
QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace('"', QStringLiteral("\"\""));
    return '"' + q + '"';
}

// Binds a parameter or column value: null, a whole number, or text (copied
// by SQLite at once).
int bindSqlite(sqlite3_stmt* stmt, int i, const QVariant& v) {
    // A null QVariant binds SQL NULL; Bool is bound as the integer 0 or 1.
    if (v.isNull())
        return sqlite3_bind_null(stmt, i);
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ||
        v.typeId() == QMetaType::Bool)
        return sqlite3_bind_int64(stmt, i, v.toLongLong());
    if (v.typeId() == QMetaType::Double)
        return sqlite3_bind_double(stmt, i, v.toDouble());
    if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because `bytes` is destroyed on
        // return.
        return sqlite3_bind_blob(stmt, i, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    }
    // Any other type is bound as its string form in UTF-8.
    const QByteArray bytes = v.toString().toUtf8();
    return sqlite3_bind_text(stmt, i, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
}

// Table names are pasted into SQL unquoted (withRowid, openTable), so only a plain identifier is
// let through.
bool validIdent(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

const QRegularExpression& selectAllFrom() {
    // Capture 1 is the table, capture 2 everything after it; DotMatchesEverything lets a statement
    // spanning lines match.
    static const QRegularExpression re(
        QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+([A-Za-z_][A-Za-z0-9_]*)\\b(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// "SELECT * FROM <table> ..." with the table's rowid in front.
QString withRowid(const QString& sql, const QString& table) {
    // "select * from yh where x=1" with table "YH" gives SELECT rowid AS "__rowid__", * FROM yh
    // where x=1; a statement that lists columns or names another table throws.
    const auto m = selectAllFrom().match(sql);
    if (!m.hasMatch() || m.captured(1).compare(table, Qt::CaseInsensitive) != 0)
        throw DbError(
            QStringLiteral("An updatable result selects * from its table %1.").arg(table));
    return QStringLiteral("SELECT rowid AS \"__rowid__\", * FROM ") + m.captured(1) + m.captured(2);
}

} // namespace

Query::Query(Connection* connection, QObject* parent) : QObject(parent), m_connection(connection) {}

Query::~Query() {
    // Order matters: if the kept statement were released first, stopReading would no longer see
    // m_reading as the kept one and would finalize it a second time.
    stopReading();
    releaseKept();
}

void Query::releaseKept() {
    // The cached column names go with the statement, so readRows takes them anew from the next one
    // compiled.
    sqlite3_finalize(m_kept);
    m_kept = nullptr;
    m_keptText.clear();
    m_keptColumns.clear();
}

sqlite3_stmt* Query::prepareKept(const QString& sql) {
    // Reused only for the same text on the same database handle; reset and cleared bindings let
    // bindAll start afresh.
    if (m_kept && m_keptText == sql && sqlite3_db_handle(m_kept) == m_connection->handle()) {
        sqlite3_reset(m_kept);
        sqlite3_clear_bindings(m_kept);
        return m_kept;
    }
    releaseKept();
    m_kept = prepare(sql);
    m_keptText = sql;
    return m_kept;
}

void Query::stopReading() {
    // The kept statement is only rewound: a statement left on a row would
    // hold the bank's read lock.
    if (m_reading == m_kept)
        sqlite3_reset(m_reading);
    else
        sqlite3_finalize(m_reading);
    // With no statement and no counts left, fetchMore() and resumeReading() have nothing to go on
    // with.
    m_reading = nullptr;
    m_readCount = 0;
    m_lastReadRowid.reset();
}

// Returns false when fewer rows are left than were read, which fetchMore() takes as the end of the
// result.
bool Query::resumeReading() {
    // The statement was rewound after the last block (its parameters stay
    // bound): run it again up to the rows already read. An updatable result
    // goes on after the row last read, wherever rows written since have
    // moved it; any other after as many rows as were read.
    auto skip = [this](qint64 count) {
        // After 100 rows read of a result that now has 80, this reaches SQLITE_DONE and returns
        // false.
        for (qint64 i = 0; i < count; ++i) {
            const int rc = sqlite3_step(m_reading);
            if (rc == SQLITE_DONE)
                return false;
            if (rc != SQLITE_ROW)
                fail();
        }
        return true;
    };
    // Without a rowid the only position known is the count of rows read.
    if (!m_lastReadRowid)
        return skip(m_readCount);
    // Rows read with rowids 3, 5, 9 and a row 4 written since: counting would repeat 9, while
    // matching the rowid resumes just after 9.
    for (;;) {
        const int rc = sqlite3_step(m_reading);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail();
        if (sqlite3_column_int64(m_reading, 0) == *m_lastReadRowid)
            return true;
    }
    // The row last read is gone: go on after the last of the rows read that
    // is still there.
    const QSet<qint64> read(m_rowids.begin(), m_rowids.end());
    // The first pass ran to SQLITE_DONE, so the statement is rewound before counting.
    sqlite3_reset(m_reading);
    qint64 position = 0, after = 0;
    for (;;) {
        const int rc = sqlite3_step(m_reading);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail();
        ++position;
        if (read.contains(sqlite3_column_int64(m_reading, 0)))
            after = position;
    }
    // Rewound again so skip() counts from the first row.
    sqlite3_reset(m_reading);
    return skip(after);
}

void Query::setSql(const QString& sql) {
    // Plain text is translated for a server later (server::translate); clearing the updatable
    // table means setUpdatable() must follow setSql().
    close();
    m_sql = sql;
    m_serverSql.clear();
    m_written = false;
    m_updatableTable.clear();
}

void Query::setSql(const Sql& sql) {
    // Both texts are given; the server text only has its parameters numbered, not translated.
    close();
    m_sql = sql.fileText;
    m_serverSql = sql.serverText;
    m_written = true;
    m_updatableTable.clear();
}

void Query::setUpdatable(const QString& table) {
    // An empty name is allowed and makes the result not updatable.
    if (!table.isEmpty() && !validIdent(table))
        throw DbError(QStringLiteral("Invalid table name '%1'.").arg(table));
    close();
    m_updatableTable = table;
}

void Query::setSql(const QStringList& lines) {
    setSql(lines.join('\n'));
}

void Query::bindText(const QString& name, const QString& value) {
    // Names are stored in lower case, as bindAll() looks them up; a null string is bound as empty
    // text, so only bindNull() gives SQL NULL.
    m_params.insert(name.toLower(), value.isNull() ? QString(QLatin1String("")) : value);
}

void Query::bindInt(const QString& name, qint64 value) {
    m_params.insert(name.toLower(), value);
}

void Query::bindNull(const QString& name) {
    m_params.insert(name.toLower(), QVariant());
}

void Query::bindValue(const QString& name, const QVariant& value) {
    // Strings and byte arrays go through the methods that turn null into empty; any other value, a
    // null QVariant included, is stored as it is.
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        bindBlob(name, value.toByteArray());
        break;
    case QMetaType::QString:
        bindText(name, value.toString());
        break;
    default:
        m_params.insert(name.toLower(), value);
    }
}

void Query::bindBlob(const QString& name, const QByteArray& value) {
    // A null byte array is bound as an empty blob, not NULL.
    m_params.insert(name.toLower(), value.isNull() ? QByteArray("") : value);
}

// The values follow the order of `names`, which is the order of $1, $2, ... in the statement; a
// name without a value throws as bindAll() does.
std::vector<QVariant> Query::serverValues(const QStringList& names) const {
    std::vector<QVariant> values;
    values.reserve(names.size());
    for (const QString& name : names) {
        auto it = m_params.constFind(name);
        if (it == m_params.constEnd())
            throw DbError(QStringLiteral("No value given for one or more required parameters."));
        values.push_back(it.value());
    }
    return values;
}

void Query::readServerRows(bool firstIsRowid) {
    // The \1 marker keeps a numbered-only statement from reusing the translation of the same text
    // given as plain SQL.
    const QString planned =
        m_plannedServerStatement + (m_written ? QStringLiteral("\1") : QString());
    // The isNull() test forces the first translation, since a null QString compares equal to an
    // empty planned text.
    if (m_serverFor != planned || m_serverFor.isNull()) {
        const server::Statement s = m_written ? server::numberParameters(m_plannedServerStatement)
                                              : server::translate(m_plannedServerStatement);
        m_serverText = s.text;
        m_serverParams = s.params;
        m_serverFor = planned;
        // Emptying the column indexes makes the next exec work out the shown columns again.
        m_serverColumns.clear();
        m_serverColumnIndexes.clear();
    }
    PGresult* r = server::exec(*m_connection, m_serverText, serverValues(m_serverParams));
    ResultGuard guard{r};
    if (m_serverColumnIndexes.empty()) {
        // With a rowid in front, the first column is left out of the shown ones.
        server::ShownColumns shown = server::shownColumns(*m_connection, r, firstIsRowid ? 1 : 0);
        m_serverColumns = std::move(shown.names);
        m_serverColumnIndexes = std::move(shown.indexes);
    }
    // The server gives the whole result at once; a fetch block then only
    // means the rows are all there from the start.
    int count = PQntuples(r);
    // m_maxRows caps how many rows are kept; 0 keeps all.
    if (m_maxRows > 0 && count > m_maxRows)
        count = m_maxRows;
    std::vector<std::vector<QVariant>> rows;
    std::vector<qint64> rowids;
    rows.reserve(count);
    for (int row = 0; row < count; ++row) {
        std::vector<QVariant> values;
        values.reserve(m_serverColumnIndexes.size());
        for (int c : m_serverColumnIndexes)
            values.push_back(server::value(r, row, c));
        rows.push_back(std::move(values));
        if (firstIsRowid)
            rowids.push_back(QByteArray(PQgetvalue(r, row, 0)).toLongLong());
    }
    takeRows(m_serverColumns, std::move(rows), std::move(rowids));
    emit resetDone();
}

// Emits aboutToReset only; readServerRows() and readRows() emit resetDone after it. Current row
// becomes 0 and pending changes are dropped.
void Query::takeRows(const QStringList& columns, std::vector<std::vector<QVariant>> rows,
                     std::vector<qint64> rowids) {
    emit aboutToReset();
    m_columns = columns;
    m_rows = std::move(rows);
    m_rowids = std::move(rowids);
    m_current = 0;
    m_open = true;
    m_state = State::Browse;
    m_pending.clear();
}

// Reads SQLite's last error on the connection, so it fits only file statements.
void Query::fail() const {
    throw DbError::fromSqlite(m_connection->lastErrorText(),
                              sqlite3_extended_errcode(m_connection->handle()));
}

// SQLite reads LEFT only as the join keyword, so Jet's LEFT(text, n) is
// sent to the function registered under another name. Literals and quoted
// names are left alone.
QString Query::translateJet(const QString& sql) {
    // Quoted spans are copied as they are up to the closing character (] for [); an unclosed one
    // copies the rest.
    QString out;
    out.reserve(sql.size() + 8);
    const int n = sql.size();
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"' || c == '[' || c == '`') {
            const QChar close = c == '[' ? QChar(']') : c;
            int j = i + 1;
            while (j < n && sql[j] != close)
                ++j;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // Whole words only: "LEFT (Name, 2)" is renamed while "LEFT JOIN" and "LEFTOVER(" are not.
        if (c.isLetter() || c == '_') {
            int j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_'))
                ++j;
            const QString word = sql.mid(i, j - i);
            int k = j;
            while (k < n && sql[k].isSpace())
                ++k;
            if (word.compare(QLatin1String("LEFT"), Qt::CaseInsensitive) == 0 && k < n &&
                sql[k] == '(')
                out += QLatin1String(Connection::kLeftFunction);
            else
                out += word;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

sqlite3_stmt* Query::prepare(const QString& sql) const {
    if (!m_connection)
        throw DbError(QStringLiteral("The query has no connection."));
    sqlite3* db = m_connection->handle();
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = translateJet(sql).toUtf8();
    // A failed prepare may leave a statement to finalize; fail() then reads SQLite's error
    // message.
    if (sqlite3_prepare_v2(db, text.constData(), text.size(), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail();
    }
    // SQLite gives no statement for text holding only spaces or comments.
    if (!stmt)
        throw DbError(QStringLiteral("The statement is empty."));
    return stmt;
}

void Query::bindAll(sqlite3_stmt* stmt) const {
    // Every parameter needs a value: a nameless "?" throws. With the prefix stripped, :Name, @Name
    // and $Name all find "name".
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        QString name = raw ? QString::fromUtf8(raw) : QString();
        if (name.startsWith(':') || name.startsWith('@') || name.startsWith('$'))
            name = name.mid(1);
        auto it = m_params.constFind(name.toLower());
        if (name.isEmpty() || it == m_params.constEnd())
            throw DbError(QStringLiteral("No value given for one or more required parameters."));
        if (bindSqlite(stmt, i, it.value()) != SQLITE_OK)
            fail();
    }
}

// Copies each value out, as the column pointers lose their meaning at the next step; anything not
// integer, float, null or blob is read as UTF-8 text.
static QVariant columnValue(sqlite3_stmt* stmt, int col) {
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, col));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, col)),
                                   sqlite3_column_bytes(stmt, col)));
    default:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                              sqlite3_column_bytes(stmt, col)));
    }
}

// Returns true when the statement ran to its end, false when `limit` rows were read first; a limit
// of 0 or less reads all.
bool Query::stepRows(sqlite3_stmt* stmt, bool firstIsRowid, int limit,
                     std::vector<std::vector<QVariant>>& rows, std::vector<qint64>& rowids) {
    const int n = sqlite3_column_count(stmt);
    const int skip = firstIsRowid ? 1 : 0;
    for (int read = 0; limit <= 0 || read < limit; ++read) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_ROW)
            fail();
        std::vector<QVariant> row;
        row.reserve(n - skip);
        for (int c = skip; c < n; ++c)
            row.push_back(columnValue(stmt, c));
        rows.push_back(std::move(row));
        if (firstIsRowid)
            rowids.push_back(sqlite3_column_int64(stmt, 0));
    }
    return false;
}

void Query::readRows(sqlite3_stmt* stmt, bool firstIsRowid) {
    const int n = sqlite3_column_count(stmt);
    const int skip = firstIsRowid ? 1 : 0;
    // The names are those of the kept statement until it is compiled anew.
    if (m_keptColumns.isEmpty())
        for (int c = skip; c < n; ++c)
            m_keptColumns << QString::fromUtf8(sqlite3_column_name(stmt, c));
    const QStringList columns = m_keptColumns;
    std::vector<std::vector<QVariant>> rows;
    std::vector<qint64> rowids;
    // A limit on the rows ends the reading; a block leaves the rest for later.
    const bool done =
        stepRows(stmt, firstIsRowid, m_maxRows > 0 ? m_maxRows : m_fetchBlock, rows, rowids) ||
        m_maxRows > 0;
    takeRows(columns, std::move(rows), std::move(rowids));
    if (!done) {
        m_reading = stmt;
        m_readingRowid = firstIsRowid;
        m_readCount = static_cast<qint64>(m_rows.size());
        if (firstIsRowid && !m_rowids.empty())
            m_lastReadRowid = m_rowids.back();
    }
    emit resetDone();
}

bool Query::fetchMore() {
    if (!m_reading)
        return false;
    std::vector<std::vector<QVariant>> rows;
    std::vector<qint64> rowids;
    bool done = true;
    try {
        // When resumeReading() finds too few rows, no step is taken and reading ends.
        done = !resumeReading() || stepRows(m_reading, m_readingRowid, m_fetchBlock, rows, rowids);
    } catch (...) {
        // The statement is rewound before the error goes on, so no read is left open.
        stopReading();
        throw;
    }
    if (done) {
        stopReading();
    } else {
        // A person may look at the rows read for as long as they like: no
        // read stays open meanwhile, for it would keep every other program
        // from committing a write to the bank.
        sqlite3_reset(m_reading);
        m_readCount += static_cast<qint64>(rows.size());
        if (m_readingRowid && !rowids.empty())
            m_lastReadRowid = rowids.back();
    }
    // Nothing new: no append signals are sent.
    if (rows.empty())
        return false;
    const int first = recordCount();
    // With 100 rows held and 100 read, the signal names rows 100 to 199.
    emit rowsAboutToBeAppended(first, first + static_cast<int>(rows.size()) - 1);
    for (auto& row : rows)
        m_rows.push_back(std::move(row));
    m_rowids.insert(m_rowids.end(), rowids.begin(), rowids.end());
    emit rowsAppended();
    return true;
}

void Query::fetchAll() {
    // Reads block after block until fetchMore() finds nothing more.
    while (fetchMore()) {
    }
}

void Query::open() {
    close();
    // An updatable result runs the same statement with the rowid in front,
    // which the result hides.
    const QString plan = m_sql + QChar(0) + m_serverSql + QChar(0) + m_updatableTable +
                         (m_written ? QStringLiteral("\1") : QStringLiteral("\2"));
    // isNull() forces planning on the first open, whatever the texts are.
    if (m_plannedSql != plan || m_plannedSql.isNull()) {
        m_plannedSql.clear();
        m_plannedTable = m_updatableTable;
        m_plannedStatement = m_sql;
        m_plannedServerStatement = m_written ? m_serverSql : m_sql;
        if (!m_plannedTable.isEmpty()) {
            m_plannedStatement = withRowid(m_sql, m_plannedTable);
            m_plannedServerStatement = withRowid(m_plannedServerStatement, m_plannedTable);
        }
        m_plannedSql = plan;
    }
    // A local copy, cleared when a fallback reads the result without its rowid.
    QString table = m_plannedTable;
    if (m_connection && m_connection->isServer()) {
        try {
            readServerRows(!table.isEmpty());
        } catch (const DbError& e) {
            // A table without the hidden rowid (not made by this program)
            // is read as it is, not updatable, unless the failure ended a
            // transaction or the connection.
            if (table.isEmpty() || e.reason() != DbError::Reason::Other ||
                m_connection->inTransaction())
                throw;
            m_plannedTable.clear();
            m_plannedStatement = m_sql;
            m_plannedServerStatement = m_written ? m_serverSql : m_sql;
            table.clear();
            readServerRows(false);
        }
        if (!table.isEmpty()) {
            m_table = table;
            // post(), columnFor() and unchangedCondition() work from this column list.
            m_tableColumns = m_columns;
        }
        return;
    }
    sqlite3_stmt* stmt = nullptr;
    try {
        // The planned statement carries the rowid when updatable; a fallback below drops it.
        stmt = prepareKept(m_plannedStatement);
    } catch (const DbError&) {
        if (table.isEmpty())
            throw;
        // A view or a table without rowid: read it as it is, not updatable.
        m_plannedTable.clear();
        m_plannedStatement = m_sql;
        table.clear();
        stmt = prepareKept(m_sql);
    }
    try {
        bindAll(stmt);
        readRows(stmt, !table.isEmpty());
    } catch (...) {
        // Rewound on error too, so a failed read holds no lock.
        sqlite3_reset(stmt);
        throw;
    }
    // Rewind it, also when fetchMore() is to read on: a statement left on a
    // row would hold the bank's read lock.
    sqlite3_reset(stmt);
    if (!table.isEmpty()) {
        m_table = table;
        // Set only when the rowid was read, the case in which post(), columnFor() and
        // unchangedCondition() can rely on it.
        m_tableColumns = m_columns;
    }
}

void Query::openTable(const QString& table) {
    if (!validIdent(table))
        throw DbError(QStringLiteral("Invalid table name '%1'.").arg(table));
    // In the order rows were stored, on a server as in a file.
    setSql(Sql{QStringLiteral("SELECT * FROM ") + table,
               QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY rowid")});
    setUpdatable(table);
    open();
    // The fallbacks in open() can leave the table not updatable; a table opened this way must be.
    if (!isUpdatable())
        throw DbError(QStringLiteral("The table '%1' cannot be opened.").arg(table));
}

void Query::close() {
    // Any block reading is stopped first; with nothing open the reset signals are not sent.
    stopReading();
    if (!m_open && m_rows.empty())
        return;
    emit aboutToReset();
    m_open = false;
    m_rows.clear();
    m_rowids.clear();
    m_columns.clear();
    m_current = 0;
    m_table.clear();
    m_tableColumns.clear();
    m_state = State::Browse;
    m_pending.clear();
    emit resetDone();
}

int Query::execSql() {
    // Any held result is dropped; the return is the count of rows changed.
    close();
    if (m_connection && m_connection->isServer()) {
        const server::Statement st =
            m_written ? server::numberParameters(m_serverSql) : server::translate(m_sql);
        PGresult* r = server::exec(*m_connection, st.text, serverValues(st.params));
        ResultGuard guard{r};
        return server::changedRows(r);
    }
    sqlite3_stmt* stmt = prepare(m_sql);
    StmtGuard guard{stmt};
    bindAll(stmt);
    // Rows a statement yields are stepped through and discarded until it ends.
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail();
    }
    return sqlite3_changes(m_connection->handle());
}

void Query::next() {
    // May move to recordCount(), one past the last row, and fetches more first when rows remain
    // unread.
    if (m_current < recordCount() || canFetchMore())
        setCurrentRow(m_current + 1);
}

void Query::setCurrentRow(int row) {
    if (row < 0)
        row = 0;
    // With 100 rows held and row 250 asked for, blocks are fetched until row 250 exists or the
    // result ends; then it is clamped to recordCount().
    while (row >= recordCount() && fetchMore()) {
    }
    if (row > recordCount())
        row = recordCount();
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(row);
}

int Query::columnIndex(const QString& name) const {
    // Case-insensitive; the first match wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Query::value(int row, int column) const {
    // Out of range gives a null QVariant, not an error.
    if (row < 0 || row >= recordCount() || column < 0 || column >= m_columns.size())
        return QVariant();
    return m_rows[row][column];
}

void Query::requireCurrent() const {
    if (eof())
        throw DbError(QString::fromLatin1(kNoCurrentRecord));
}

QVariant Query::field(const QString& name) const {
    const int col = columnIndex(name);
    if (col < 0)
        throw DbError(QString::fromLatin1(kNoSuchItem));
    requireCurrent();
    return m_rows[m_current][col];
}

QString Query::displayText(const QVariant& value) {
    // Null shows as an empty, non-null string; doubles use 15 significant digits.
    if (value.isNull())
        return QString(QLatin1String(""));
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

QString Query::fieldText(const QString& name) const {
    // A known column with no current row gives "" instead of throwing; an unknown one still throws
    // through field().
    if (columnIndex(name) >= 0 && eof())
        return QString(QLatin1String(""));
    return displayText(field(name));
}

qint64 Query::fieldInt(const QString& name) const {
    // Null gives 0; other values go through trimmed text, so " 42 " gives 42 and "4.5" throws.
    const QVariant v = field(name);
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    return n;
}

bool Query::isNull(const QString& name) const {
    if (columnIndex(name) < 0)
        throw DbError(QString::fromLatin1(kNoSuchItem));
    // No current row counts as null.
    if (eof())
        return true;
    return field(name).isNull();
}

// Gives the table's own spelling, so "username" and "UserName" set the same pending entry.
QString Query::columnFor(const QString& name) const {
    for (const QString& c : m_tableColumns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    throw DbError(QString::fromLatin1(kNoSuchItem));
}

void Query::append() {
    if (!isUpdatable())
        throw DbError(QStringLiteral("Current Recordset does not support updating."));
    m_pending.clear();
    // No current row is needed to add one.
    m_state = State::Insert;
}

void Query::edit() {
    if (!isUpdatable())
        throw DbError(QStringLiteral("Current Recordset does not support updating."));
    requireCurrent();
    m_pending.clear();
    m_state = State::Edit;
}

void Query::setField(const QString& name, const QVariant& value) {
    // Setting a field while browsing starts an edit of the current row, which requires one.
    if (m_state == State::Browse)
        edit();
    m_pending.insert(columnFor(name), value);
}

// Reads the row anew by rowid and places its values by column name; a row no longer there gives
// all nulls.
std::vector<QVariant> Query::readRow(qint64 rowid) {
    if (m_connection->isServer()) {
        PGresult* r = server::exec(*m_connection,
                                   QStringLiteral("SELECT * FROM ") + serverIdent(m_table) +
                                       QStringLiteral(" WHERE rowid = $1"),
                                   {QVariant(rowid)});
        ResultGuard guard{r};
        std::vector<QVariant> row(m_tableColumns.size());
        if (PQntuples(r) > 0)
            for (int c = 0; c < PQnfields(r); ++c) {
                const int i = columnIndex(QString::fromUtf8(PQfname(r, c)));
                if (i >= 0)
                    row[i] = server::value(r, 0, c);
            }
        return row;
    }
    sqlite3_stmt* stmt = prepare(QStringLiteral("SELECT * FROM ") + quoteIdent(m_table) +
                                 QStringLiteral(" WHERE rowid = ?"));
    StmtGuard guard{stmt};
    sqlite3_bind_int64(stmt, 1, rowid);
    std::vector<QVariant> row(m_tableColumns.size());
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const int n = sqlite3_column_count(stmt);
        for (int c = 0; c < n; ++c) {
            const int i = columnIndex(QString::fromUtf8(sqlite3_column_name(stmt, c)));
            if (i >= 0)
                row[i] = columnValue(stmt, c);
        }
    }
    return row;
}

// Parameters are numbered from `first` so they follow the SET values: with two set on a server,
// first is 3, giving rowid = $3 and then $4 onward; a file uses IS, which also matches NULL to
// NULL. `values` gets the rowid and the values read in the same order.
QString Query::unchangedCondition(int first, std::vector<QVariant>& values) const {
    // The row is still the one read: its rowid and every value read, null
    // for null. Another lecturer's change or deletion since then leaves no
    // row to match.
    const bool server = m_connection->isServer();
    QStringList terms;
    int n = first;
    terms << (server ? QStringLiteral("rowid = $%1").arg(n++) : QStringLiteral("rowid = ?"));
    values.push_back(QVariant(m_rowids[m_current]));
    const std::vector<QVariant>& read = m_rows[m_current];
    for (int c = 0; c < m_tableColumns.size(); ++c, ++n) {
        if (server)
            terms << QStringLiteral("%1 IS NOT DISTINCT FROM $%2")
                         .arg(serverIdent(m_tableColumns[c]))
                         .arg(n);
        else
            terms << quoteIdent(m_tableColumns[c]) + QStringLiteral(" IS ?");
        values.push_back(read[c]);
    }
    return terms.join(QStringLiteral(" AND "));
}

int Query::runWrite(const QString& sql, const std::vector<QVariant>& values,
                    qint64* insertedRowid) {
    if (m_connection->isServer()) {
        PGresult* r = server::exec(*m_connection, sql, values);
        ResultGuard guard{r};
        if (insertedRowid && PQntuples(r) > 0)
            *insertedRowid = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
        return server::changedRows(r);
    }
    sqlite3_stmt* stmt = prepare(sql);
    StmtGuard guard{stmt};
    int i = 1;
    for (const QVariant& v : values)
        if (bindSqlite(stmt, i++, v) != SQLITE_OK)
            fail();
    if (sqlite3_step(stmt) != SQLITE_DONE)
        fail();
    if (insertedRowid)
        *insertedRowid = sqlite3_last_insert_rowid(m_connection->handle());
    return sqlite3_changes(m_connection->handle());
}

void Query::post() {
    if (m_state == State::Browse)
        return;
    // The rest of the result is read before the table changes under it.
    fetchAll();
    const bool server = m_connection->isServer();
    auto ident = [server](const QString& n) { return server ? serverIdent(n) : quoteIdent(n); };
    auto mark = [server](int n) {
        return server ? QStringLiteral("$%1").arg(n) : QStringLiteral("?");
    };
    // The values are taken in the order of the keys, so column and mark n line up.
    const QStringList names = m_pending.keys();
    std::vector<QVariant> values;
    for (const QString& n : names)
        values.push_back(m_pending.value(n));
    QString sql;
    if (m_state == State::Insert) {
        // An insert with no field set relies on the table's defaults.
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(ident(m_table));
        } else {
            QStringList cols, marks;
            for (int i = 0; i < names.size(); ++i) {
                cols << ident(names[i]);
                marks << mark(i + 1);
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(ident(m_table), cols.join(','), marks.join(','));
        }
        if (server)
            sql += QStringLiteral(" RETURNING rowid");
    } else {
        // An edit that set nothing returns to browsing without writing.
        if (names.isEmpty()) {
            m_state = State::Browse;
            return;
        }
        QStringList sets;
        for (int i = 0; i < names.size(); ++i)
            sets << ident(names[i]) + QStringLiteral(" = ") + mark(i + 1);
        // The condition's numbering starts after the SET values.
        const QString where = unchangedCondition(static_cast<int>(values.size()) + 1, values);
        sql =
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(ident(m_table), sets.join(','), where);
    }
    qint64 rowid = 0;
    const int changed = runWrite(sql, values, m_state == State::Insert ? &rowid : nullptr);
    // The throw leaves the edit state and pending values as they were.
    if (m_state == State::Edit && changed == 0)
        throw DbError(QString::fromLatin1(kStaleRow), DbError::Reason::StaleRow);

    emit aboutToReset();
    if (m_state == State::Insert) {
        // The inserted row is read back to pick up values the bank filled in; it is added at the
        // end and becomes current.
        m_rows.push_back(readRow(rowid));
        m_rowids.push_back(rowid);
        m_current = recordCount() - 1;
    } else {
        m_rows[m_current] = readRow(m_rowids[m_current]);
    }
    m_state = State::Browse;
    m_pending.clear();
    emit resetDone();
    emit currentRowChanged(m_current);
}

void Query::cancel() {
    m_state = State::Browse;
    m_pending.clear();
}

qint64 Query::rowidAt(int row) const {
    if (!isUpdatable() || row < 0 || row >= recordCount())
        throw DbError(QString::fromLatin1(kNoCurrentRecord));
    return m_rowids[size_t(row)];
}

// Refreshes the current row when it has that rowid; otherwise the row is added at the end and made
// current.
void Query::showWrittenRow(qint64 rowid) {
    if (!isUpdatable())
        throw DbError(QStringLiteral("Current Recordset does not support updating."));
    cancel();
    emit aboutToReset();
    if (!eof() && m_rowids[size_t(m_current)] == rowid) {
        m_rows[size_t(m_current)] = readRow(rowid);
    } else {
        m_rows.push_back(readRow(rowid));
        m_rowids.push_back(rowid);
        m_current = recordCount() - 1;
    }
    emit resetDone();
    emit currentRowChanged(m_current);
}

// Removes the row from memory only; when the last row goes, the previous one becomes current.
void Query::dropCurrentRow() {
    requireCurrent();
    cancel();
    emit aboutToReset();
    m_rows.erase(m_rows.begin() + m_current);
    m_rowids.erase(m_rowids.begin() + m_current);
    if (m_current >= recordCount() && m_current > 0)
        m_current = recordCount() - 1;
    emit resetDone();
    emit currentRowChanged(m_current);
}

void Query::deleteCurrent() {
    if (!isUpdatable())
        throw DbError(QStringLiteral("Current Recordset does not support updating."));
    requireCurrent();
    cancel();
    // The rest of the result is read before the delete changes the table.
    fetchAll();
    std::vector<QVariant> values;
    const QString where = unchangedCondition(1, values);
    const QString table = m_connection->isServer() ? serverIdent(m_table) : quoteIdent(m_table);
    // No row matched: it was changed or deleted since read, and the held row stays.
    if (runWrite(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where), values) == 0)
        throw DbError(QString::fromLatin1(kStaleRow), DbError::Reason::StaleRow);
    dropCurrentRow();
}

} // namespace tolvane::db
