#include "db/Schema.h"

#include "db/Passwords.h"
#include "db/Query.h"
#include "db/QuestionTypes.h"
#include "db/ServerSql.h"

#include <libpq-fe.h>

#include <QRegularExpression>

#include <algorithm>

namespace tolvane::db {

// Text compares without regard to letter case, as the bank always has.
#define TXT " TEXT COLLATE NOCASE"
#define KEY " INTEGER PRIMARY KEY AUTOINCREMENT"

QStringList schemaStatements() {
    return {
        QStringLiteral("CREATE TABLE XuanZeTi (BH" KEY ", TypeID INTEGER, TM" TXT ", A" TXT
                       ", B" TXT ", C" TXT ", D" TXT ", DA" TXT ", CZ" TXT ", NY INTEGER"
                       // Choices E to J, after every column a bank made
                       // earlier has, where its upgrade adds them.
                       ", E" TXT ", F" TXT ", G" TXT ", H" TXT ", I" TXT ", J" TXT ")"),
        QStringLiteral("CREATE TABLE TianKong (BH" KEY ", TypeID INTEGER, TM" TXT ", K1" TXT
                       ", K2" TXT ", K3" TXT ", K4" TXT ", K5" TXT
                       ", YTS INTEGER, NY INTEGER, CZ" TXT ", K6" TXT ", K7" TXT ", K8" TXT
                       ", K9" TXT ", K10" TXT ")"),
        QStringLiteral("CREATE TABLE JianDaTi (BH" KEY ", TypeID INTEGER, TM" TXT ", DA" TXT
                       ", NY INTEGER, CZ" TXT ")"),
        QStringLiteral("CREATE TABLE YuanLiLunShu (BH" KEY ", TypeID INTEGER, TM" TXT ", DA" TXT
                       ", NY INTEGER, CZ" TXT ")"),
        QStringLiteral("CREATE TABLE XiTongSheJi (BH" KEY ", TypeID INTEGER, TM" TXT ", DA" TXT
                       ", NY INTEGER, CZ" TXT ", DABG" TXT ", TMBG" TXT ")"),
        QStringLiteral("CREATE TABLE XiTongCZ (BH" KEY ", TypeID INTEGER, TM" TXT
                       ", NY INTEGER, CZ" TXT ", W1DA" TXT ", W1DABG" TXT ", W2DA" TXT
                       ", W2DABG" TXT ", W3DA" TXT ", W3DABG" TXT ", W4DA" TXT ", W4DABG" TXT
                       ", W5DA" TXT ", W5DABG" TXT ", WTS INTEGER, TMBG" TXT ")"),
        QStringLiteral("CREATE TABLE ZhangJie (ID" KEY ", ZJ" TXT ", ZJName" TXT ")"),
        QStringLiteral("CREATE TABLE NYD (BH INTEGER PRIMARY KEY, NYD" TXT ")"),
        QStringLiteral("CREATE TABLE Type (TypeID INTEGER PRIMARY KEY, TypeName" TXT ")"),
        // No index on the name: the login lists the users in the order they
        // were stored, and the user management keeps the names unique.
        QStringLiteral("CREATE TABLE YH (UserName" TXT ", Password TEXT, QXID INTEGER)"),
        QStringLiteral("CREATE TABLE QX (QXID INTEGER PRIMARY KEY, QXM" TXT ")"),
        // Identifiers have a resolution of one second: a paper saved in a
        // second another one holds takes the next free second, and the key
        // keeps two papers from ever mixing their questions under one.
        QStringLiteral("CREATE TABLE SJ (SJDH" TXT " UNIQUE, CJLS" TXT ", ND" TXT ")"),
        QStringLiteral("CREATE TABLE SJT (SJDH" TXT ", TypeID INTEGER, BH INTEGER, FZ INTEGER)"),
    };
}

#undef TXT
#undef KEY

QStringList tableNames() {
    return {
        QStringLiteral("XuanZeTi"),     QStringLiteral("TianKong"),    QStringLiteral("JianDaTi"),
        QStringLiteral("YuanLiLunShu"), QStringLiteral("XiTongSheJi"), QStringLiteral("XiTongCZ"),
        QStringLiteral("ZhangJie"),     QStringLiteral("NYD"),         QStringLiteral("Type"),
        QStringLiteral("YH"),           QStringLiteral("QX"),          QStringLiteral("SJ"),
        QStringLiteral("SJT")};
}

QStringList indexStatements() {
    QStringList statements;
    for (const QString& table : tableNames().mid(0, 6))
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS %1_NY ON %1 (NY)").arg(table);
    return statements;
}

void ensureIndexes(Connection& connection) {
    try {
        for (const QString& statement : indexStatements())
            connection.execScript(statement);
    } catch (const DbError&) {
    }
}

QStringList addedTableStatements() {
    // One row per question of a version: BB the version (1 = B ... 25 = Z;
    // A is the saved order itself), XH its place in the version, XX the
    // letters of its choices in printed order ("CADB", empty for other
    // types), HH whether the version's choices were shuffled.
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS SJBB (SJDH TEXT COLLATE NOCASE, BB "
                           "INTEGER, XH INTEGER, TypeID INTEGER, BH INTEGER, FZ INTEGER, XX "
                           "TEXT, HH INTEGER)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS SJBB_SJDH ON SJBB (SJDH, BB)")};
}

void ensureAddedTables(Connection& connection) {
    for (const QString& statement : addedTableStatements())
        connection.execScript(statement);
}

void createSchema(Connection& connection) {
    for (const QString& statement : schemaStatements() + indexStatements() + addedTableStatements())
        connection.execScript(statement);
}

QString chapterItemText(const QString& code, const QString& name) {
    return code + QStringLiteral("  ") + name;
}

QString permissionName(int qxid) {
    return qxid == 1 ? QStringLiteral("Administrator") : QStringLiteral("Lecturer");
}

void insertRequiredRows(Connection& connection) {
    Query q(&connection);
    q.setSql(QStringLiteral("INSERT INTO NYD (BH, NYD) VALUES (:BH, :NYD)"));
    const struct {
        int bh;
        const char* name;
    } levels[] = {{12, "Easy"}, {13, "Medium"}, {14, "Hard"}};
    for (const auto& l : levels) {
        q.bindInt(QStringLiteral("BH"), l.bh);
        q.bindText(QStringLiteral("NYD"), QString::fromLatin1(l.name));
        q.execSql();
    }
    q.setSql(QStringLiteral("INSERT INTO Type (TypeID, TypeName) VALUES (:ID, :Name)"));
    for (const QuestionType& type : kQuestionTypes) {
        q.bindInt(QStringLiteral("ID"), type.typeId);
        q.bindText(QStringLiteral("Name"), QString::fromLatin1(type.typeName));
        q.execSql();
    }
    // Stored in this order: a user's QXID is the position of the chosen
    // permission name in "SELECT QXM FROM QX".
    q.setSql(QStringLiteral("INSERT INTO QX (QXID, QXM) VALUES (:ID, :Name)"));
    for (int id = 0; id <= 1; ++id) {
        q.bindInt(QStringLiteral("ID"), id);
        q.bindText(QStringLiteral("Name"), permissionName(id));
        q.execSql();
    }
}

} // namespace tolvane::db

namespace tolvane::db {

namespace {
// The auto-numbered column of a table: the chapters' ID, the questions' BH.
QString autoNumberColumn(const QString& table) {
    return table.compare(QLatin1String("ZhangJie"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("id")
               : QStringLiteral("bh");
}

// The server's sequence of a table's auto-number, safe to name in a
// statement; empty when it has none.
QString sequenceOf(Connection& connection, const QString& table) {
    Query q(&connection);
    q.setSql(QStringLiteral("SELECT pg_get_serial_sequence(:t, :c) AS S"));
    q.bindText(QStringLiteral("t"), table.toLower());
    q.bindText(QStringLiteral("c"), autoNumberColumn(table));
    q.open();
    const QString sequence = q.fieldText(QStringLiteral("S"));
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_.\"]+$"));
    return safe.match(sequence).hasMatch() ? sequence : QString();
}
} // namespace

qint64 lastAutoNumber(Connection& connection, const QString& table) {
    Query q(&connection);
    if (connection.isServer()) {
        // is_called tells a fresh sequence (nothing given yet) from one that
        // gave its start value.
        const QString sequence = sequenceOf(connection, table);
        if (sequence.isEmpty())
            return 0;
        q.setSql(
            QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END AS N FROM ") +
            sequence);
    } else {
        q.setSql(QStringLiteral("SELECT seq AS N FROM sqlite_sequence WHERE name = :t"));
        q.bindText(QStringLiteral("t"), table);
    }
    q.open();
    return q.eof() ? 0 : q.fieldInt(QStringLiteral("N"));
}

void setAutoNumber(Connection& connection, const QString& table, qint64 last) {
    Query q(&connection);
    if (connection.isServer()) {
        const QString sequence = sequenceOf(connection, table);
        if (sequence.isEmpty())
            return;
        q.setSql(QStringLiteral("SELECT setval('%1', :N, :Called)").arg(sequence));
        q.bindInt(QStringLiteral("N"), std::max<qint64>(last, 1));
        q.bindText(QStringLiteral("Called"),
                   last > 0 ? QStringLiteral("true") : QStringLiteral("false"));
        q.open();
        return;
    }
    q.setSql(QStringLiteral("UPDATE sqlite_sequence SET seq = :N WHERE name = :t"));
    q.bindInt(QStringLiteral("N"), last);
    q.bindText(QStringLiteral("t"), table);
    if (q.execSql() == 0) {
        q.setSql(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (:t, :N)"));
        q.execSql();
    }
}

void syncAutoNumbers(Connection& connection) {
    if (!connection.isServer())
        return; // a bank file's AUTOINCREMENT follows explicit numbers itself
    // Raised to the highest number stored, never lowered: a number given
    // before, whose question was deleted since, is not given again (a saved
    // paper may still name it), as in a bank file.
    const auto raise = [&](const QString& table, const QString& key) {
        Query q(&connection);
        q.setSql(QStringLiteral("SELECT MAX(%2) AS N FROM %1").arg(table, key));
        q.open();
        const qint64 highest = q.fieldInt(QStringLiteral("N"));
        if (highest > lastAutoNumber(connection, table))
            setAutoNumber(connection, table, highest);
    };
    for (const QString& table : tableNames().mid(0, 6))
        raise(table, QStringLiteral("BH"));
    raise(QStringLiteral("ZhangJie"), QStringLiteral("ID"));
}

QStringList tableColumns(Connection& connection, const QString& table) {
    Query q(&connection);
    QStringList columns;
    if (connection.isServer()) {
        q.setSql(QStringLiteral("SELECT column_name AS name FROM information_schema.columns WHERE "
                                "table_schema = current_schema() AND table_name = :t AND "
                                "column_name <> 'rowid' ORDER BY ordinal_position"));
        q.bindText(QStringLiteral("t"), table.toLower());
    } else {
        static const QRegularExpression safe(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!safe.match(table).hasMatch())
            return columns;
        q.setSql(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    }
    q.open();
    for (; !q.eof(); q.next())
        columns << q.fieldText(QStringLiteral("name"));
    return columns;
}

bool holdsBank(Connection& connection) {
    Query q(&connection);
    if (connection.isServer())
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                "table_schema = current_schema() AND table_name IN "
                                "('tolvanebank', 'xuanzeti', 'yh')"));
    else
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                "name IN ('XuanZeTi', 'YH')"));
    q.open();
    return q.value(0, 0).toLongLong() > 0;
}

QStringList serverTableStatements() {
    // WJM compares without regard to letter case, as Doc/ of a bank file is
    // searched: one name, one document.
    return {QStringLiteral("CREATE TABLE WJ (WJM TEXT COLLATE NOCASE PRIMARY KEY, NR BLOB NOT "
                           "NULL, JYM TEXT NOT NULL)")};
}

QStringList serverTableNames() {
    return {QStringLiteral("WJ")};
}

void createBank(Connection& connection) {
    if (connection.isServer())
        for (const QString& statement : server::preparationStatements())
            connection.execScript(statement);
    createSchema(connection);
    if (connection.isServer()) {
        for (const QString& statement : server::autoNumberStatements())
            PQclear(server::exec(connection, statement));
        for (const QString& statement : serverTableStatements())
            connection.execScript(statement);
        createLoginFunctions(connection);
        for (const QString& statement : server::markerStatements())
            connection.execScript(statement);
    }
}

} // namespace tolvane::db
