#pragma once

#include "db/Database.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace tolvane::db {

// A statement written for both kinds of bank where their dialects differ:
// a bank file is given `fileText`, a server `serverText` (with its own
// ORDER BY, COUNT(*), collation, casts). Each is issued as written; only
// the named parameters (":name") become the server's numbered ones.
struct Sql {
    QString fileText;
    QString serverText;
    // A statement both dialects read alike.
    static Sql same(const QString& text) { return {text, text}; }
    // A select of one table's rows as they were stored: a bank file gives
    // them in that order unasked, a server in none unless told.
    static Sql storedOrder(const QString& select) {
        return {select, select + QStringLiteral(" ORDER BY rowid")};
    }
};

// A statement with named parameters and, once opened, its result set: the
// rows are read whole on opening, with a current row that starts on the
// first. On a server bank all rows are read on opening, whatever the fetch
// block. A result of openTable(), or of a statement declared updatable
// (setUpdatable), keeps each row's rowid to itself, so rows can be
// appended, edited and deleted.
class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(Connection* connection, QObject* parent = nullptr);
    ~Query() override;

    Connection* connection() const { return m_connection; }

    // The statement; several lines are joined with line breaks. Setting it
    // closes the result set and makes it read-only (see setUpdatable);
    // parameters bound so far are kept.
    // Given as one text, both kinds run it as written (a server with its
    // parameters numbered); a shape of the bank file's dialect is refused on
    // a server (see server::translate in db/ServerSql.h).
    void setSql(const QString& sql);
    void setSql(const QStringList& lines);
    // Written for both kinds: each is given its own text as written.
    void setSql(const Sql& sql);
    // The bank file's text.
    QString sql() const { return m_sql; }
    // Whether the statement was given a text for each kind (setSql(Sql)).
    bool isWrittenForBoth() const { return m_written; }

    // Declares the result of the statement, which selects "*" from `table`
    // ("SELECT * FROM <table> ..."), updatable: open() then reads each row's
    // rowid with it. An empty name makes it read-only again.
    void setUpdatable(const QString& table);

    // Parameters, written ":name" in the statement, bound by name.
    void bindText(const QString& name, const QString& value);
    void bindInt(const QString& name, qint64 value);
    void bindNull(const QString& name);
    // Bytes (a BLOB in a bank file, bytea on a server); such a field reads as
    // a QByteArray.
    void bindBlob(const QString& name, const QByteArray& value);
    // A value as another query read it (null, a whole number, a number,
    // text or bytes), bound as the same kind.
    void bindValue(const QString& name, const QVariant& value);
    void clearParams() { m_params.clear(); }

    // Rows read on opening: all of them (0, the default), or the first
    // `rows`, the rest as a grid scrolls to them (fetchMore) or the current
    // row moves past them. A large table then opens at once, however many
    // rows it holds. Between blocks no read is kept open (the next block
    // runs the statement again and goes on after the row last read), so
    // that other programs can write to the bank meanwhile.
    void setFetchBlock(int rows) { m_fetchBlock = rows < 0 ? 0 : rows; }
    bool canFetchMore() const { return m_reading != nullptr; }
    // Reads the next block of rows; false when there were none left.
    bool fetchMore();
    void fetchAll();

    // Runs the statement and keeps its rows (at most maxRows() of them).
    // The compiled statement is kept, so opening the same text again with
    // other parameter values costs no new compilation.
    void open();
    // How many rows open() reads at most; 0, the default, reads them all.
    // A lookup that looks only at its first row need not copy the others.
    void setMaxRows(int rows) { m_maxRows = rows < 0 ? 0 : rows; }
    int maxRows() const { return m_maxRows; }
    // The whole table as an updatable result set.
    void openTable(const QString& table);
    void close();
    bool isOpen() const { return m_open; }
    // Runs a statement without a result set; returns the rows it changed.
    int execSql();

    // Navigation.
    bool eof() const { return !m_open || m_current >= recordCount(); }
    bool isEmpty() const { return recordCount() == 0; }
    void first() { setCurrentRow(0); }
    void next();
    int recordCount() const { return static_cast<int>(m_rows.size()); }
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);

    // Columns of the result, in order (the hidden rowid is not among them).
    QStringList columnNames() const { return m_columns; }
    int columnIndex(const QString& name) const; // -1 when absent
    QVariant value(int row, int column) const;

    // Fields of the current row by name (compared without regard to case).
    QVariant field(const QString& name) const;
    QString fieldText(const QString& name) const; // null reads as ""
    qint64 fieldInt(const QString& name) const;   // null reads as 0
    bool isNull(const QString& name) const;       // also true without a current row

    // Updating (only on an updatable result set).
    bool isUpdatable() const { return !m_table.isEmpty(); }
    QString tableName() const { return m_table; }
    void append();
    void edit();
    void setField(const QString& name, const QVariant& value);
    void setFieldText(const QString& name, const QString& value) { setField(name, value); }
    void setFieldInt(const QString& name, qint64 value) { setField(name, value); }
    // Writes the pending row; an error leaves it pending for cancel(). An
    // edited row that another user changed or deleted since it was read is
    // refused (DbError reason StaleRow), as deleteCurrent() refuses it.
    void post();
    void cancel();
    bool isEditing() const { return m_state != State::Browse; }
    void deleteCurrent();

    // Rows written past this result, through a store. The hidden rowid of a
    // row of the result (a question's is its number).
    qint64 rowidAt(int row) const;
    // The row of `rowid` read again as stored: in place when it is the
    // current row, else added as the last row; it becomes current. Read the
    // rest of the result (fetchAll) before the write.
    void showWrittenRow(qint64 rowid);
    // Takes the current row, deleted through a store, out of the result.
    void dropCurrentRow();

    // The plain text of a field value as a grid shows it.
    static QString displayText(const QVariant& value);
    // The statement as SQLite is given it (Jet's LEFT(...) renamed).
    static QString translateJet(const QString& sql);

signals:
    void aboutToReset();
    void resetDone();
    // Rows first..last (inclusive) read by fetchMore().
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended();
    void currentRowChanged(int row);

private:
    enum class State { Browse, Insert, Edit };
    sqlite3_stmt* prepare(const QString& sql) const;
    // The kept statement for `sql`, reset and unbound; compiled when the
    // text differs from the one kept.
    sqlite3_stmt* prepareKept(const QString& sql);
    void releaseKept();
    void bindAll(sqlite3_stmt* stmt) const;
    // Reads the rows of a new result; with a fetch block, only the first
    // block, and the statement is kept for the rest.
    void readRows(sqlite3_stmt* stmt, bool firstIsRowid);
    // Steps up to `limit` rows (0: all) into the given vectors; true when the
    // statement is done.
    bool stepRows(sqlite3_stmt* stmt, bool firstIsRowid, int limit,
                  std::vector<std::vector<QVariant>>& rows, std::vector<qint64>& rowids);
    // A new result in place of the old, in browse state with nothing
    // pending; the caller emits resetDone() once the rest is in place.
    void takeRows(const QStringList& columns, std::vector<std::vector<QVariant>> rows,
                  std::vector<qint64> rowids);
    void stopReading();
    // Steps the rewound statement past the rows already read; false when
    // none are left.
    bool resumeReading();
    void requireCurrent() const;
    QString columnFor(const QString& name) const; // the stored column name
    std::vector<QVariant> readRow(qint64 rowid);
    // The server kind: the values of a numbered statement's parameters,
    // and the rows of the planned statement.
    std::vector<QVariant> serverValues(const QStringList& names) const;
    void readServerRows(bool firstIsRowid);
    // "the current row is still as read", from parameter number `first`;
    // appends the values it compares with.
    QString unchangedCondition(int first, std::vector<QVariant>& values) const;
    // Runs a write of post() or deleteCurrent(); returns the rows changed.
    int runWrite(const QString& sql, const std::vector<QVariant>& values,
                 qint64* insertedRowid = nullptr);
    [[noreturn]] void fail() const;

    Connection* m_connection;
    QString m_sql;
    QString m_serverSql;              // the server's text, when written for both
    bool m_written = false;           // setSql(Sql): the server has its own text
    QString m_updatableTable;         // declared by setUpdatable()
    QMap<QString, QVariant> m_params; // keyed by lower-case name
    bool m_open = false;
    QStringList m_columns;
    std::vector<std::vector<QVariant>> m_rows;
    std::vector<qint64> m_rowids;
    int m_current = 0;
    QString m_table; // set for an updatable result set
    QStringList m_tableColumns;
    State m_state = State::Browse;
    QMap<QString, QVariant> m_pending; // stored column name -> value
    int m_fetchBlock = 0;
    int m_maxRows = 0;
    // The statement open() last compiled, with the text it was compiled
    // from and its column names, and what open() made of m_sql (the table,
    // the text it runs).
    sqlite3_stmt* m_kept = nullptr;
    QString m_keptText;
    QStringList m_keptColumns;
    QString m_plannedSql;
    QString m_plannedTable;
    QString m_plannedStatement;
    QString m_plannedServerStatement;
    sqlite3_stmt* m_reading = nullptr; // the statement of rows not yet read
    bool m_readingRowid = false;
    qint64 m_readCount = 0;                // rows the statement has given so far
    std::optional<qint64> m_lastReadRowid; // the last of them, when updatable
    // On a server: the planned statement numbered, and its result's
    // columns (their spelling, and which of the server's columns they are).
    QString m_serverFor;
    QString m_serverText;
    QStringList m_serverParams;
    QStringList m_serverColumns;
    std::vector<int> m_serverColumnIndexes;
};

} // namespace tolvane::db
