#pragma once

#include "db/Database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

struct pg_conn;
struct pg_result;

// Everything in which a bank on a PostgreSQL server differs from a bank
// file, each in one place: the connection, the statements it is given,
// the values, the marker of a bank. Only db/ uses it.
namespace tolvane::db::server {

// The version of the server bank's layout this program writes. A bank
// whose marker names a higher one was made by a newer program.
constexpr int kBankVersion = 1;

// Connects (with a connect timeout) or throws DbError: a URI that does not
// parse, a server that does not answer, a wrong password, PasswordNeeded.
pg_conn* connect(const QString& uri, const QString& password);
// What every new or renewed connection sets before its first statement.
void prepareSession(Connection& connection);
void setApplicationName(pg_conn* conn, const QString& name);
// Throws NoBank or NewerBank.
void checkBank(Connection& connection);
// "host:port/database" of a URI, for messages.
QString describe(const QString& uri);
QString lostText(const QString& uri, const QString& detail);

// A statement as the server is given it.
struct Statement {
    QString text;       // with $1, $2, ... for the named parameters
    QStringList params; // the lower-case parameter name of each $n
};
// A statement given as one text, written for a bank file, that the server
// is to run as it is: only ":name" becomes "$n". A shape the two kinds
// would run differently, or the server not at all, is refused (DbError
// naming it): COLLATE NOCASE, AUTOINCREMENT, BEGIN IMMEDIATE, PRAGMA, the
// file's own tables (sqlite_...), last_insert_rowid(), INSERT OR ..., a
// table's definition, a name quoted with [] or ``. Such a statement is
// written for both kinds (db::Sql) instead.
Statement translate(const QString& sql);
// A statement written in the server's dialect: only ":name" becomes "$n"
// (one number per name); literals, quoted names and "::" casts are left as
// they are.
Statement numberParameters(const QString& sql);

// The columns of a result a caller is shown, from column `first` on, as a
// bank file names them: a table's column under its own name is spelled as
// the schema spells it (the server folds the unquoted names the tables were
// made with: "bh" is "BH"), any other name (an alias, a function's) comes
// as the server gives it (an alias whose spelling is shown is quoted:
// SELECT BH AS "ID"). The rowid a "*" brings in is left out, as a bank
// file's tables hide theirs; one the statement names is shown. What a
// result's columns come from is the server's to say (each column's table
// and place); the columns of those tables are read from its catalog once
// per connection.
struct ShownColumns {
    QStringList names;
    std::vector<int> indexes; // of each in the result
};
ShownColumns shownColumns(Connection& connection, pg_result* result, int first);

// Runs a statement with parameter values, each sent as text of no given
// type (the server takes the type the statement gives it: a parameter
// nothing types, as in ":x IS NULL", needs a CAST); throws DbError (with
// ConnectionLost for a lost connection). The caller PQclear()s the result.
pg_result* exec(Connection& connection, const QString& text,
                const std::vector<QVariant>& values = {});
// Runs a script of statements without parameters, translated.
void execScript(Connection& connection, const QString& sql);
// Within the connection's transaction, locks `tables` against other
// writers (readers go on), waiting up to `waitMs` (0: not at all) for the
// writers that hold them. False when they stayed held (the transaction has
// failed then: roll it back); throws DbError for anything else.
bool lockAgainstWriters(Connection& connection, const QStringList& tables, int waitMs);
// A field of a result as a bank file gives it: integers as qlonglong,
// numeric as a whole number when it is one, else double, bytea as
// QByteArray, null as a null QVariant, everything else as QString.
QVariant value(pg_result* result, int row, int column);
// The number of rows a statement changed.
int changedRows(pg_result* result);

// Made once per bank before its tables: citext, the nocase collation.
QStringList preparationStatements();
// The marker of a new bank, written last when a bank is made.
QStringList markerStatements();

} // namespace tolvane::db::server
