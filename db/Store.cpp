/*
 * Reads and writes a bank's questions, chapters, papers and paper versions over one Connection,
 * building SQL text and binding values through Query. Store::of picks FileStore or ServerStore
 * from the connection. Each one supplies only the pieces where the two banks differ: counting,
 * stored order, the text scan, how an insert reports its new number, and null-safe equality. The
 * shared Store methods build every other statement on top of those pieces. Most question methods
 * first ask lacksTypeTable, which remembers per type whether its table is absent, and then answer
 * empty without a query. Updates and deletes only take effect while every stored column still
 * holds what was read, and otherwise throw a StaleRow DbError.
 */
#include "db/Store.h"

#include "db/Query.h"
#include "db/QuestionRules.h"
#include "db/QuestionTypes.h"
#include "db/Saving.h"
#include "db/Schema.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <vector>

namespace tolvane::db {

namespace {

// Parameters of one statement, below what either kind of bank takes.
constexpr int kMaxParameters = 900;

// Opens `select` (its "%1" the list of parameters) for the questions of
// `numbers`, a few hundred numbers a statement, and hands each opened
// query to `read`.
template <typename Read>
void forNumbersInBatches(Connection& connection, const QString& select,
                         const QList<qint64>& numbers, Read read) {
    // One Query serves every batch. Each round closes it and clears its parameters before the new
    // text, because the last part usually has fewer placeholders than the parts before it.
    // Example: 2000 numbers make parts of 900, 900 and 200, so the third statement names only :B0
    // to :B199. An empty list runs no statement and never calls read.
    Query query(&connection);
    for (int at = 0; at < numbers.size(); at += kMaxParameters) {
        const QList<qint64> part = numbers.mid(at, kMaxParameters);
        QStringList names;
        // The placeholders :B0, :B1, … are joined with commas into the select's %1, one per number
        // of this part. Example: a part of three turns "... IN (%1)" into "... IN (:B0,:B1,:B2)".
        for (int i = 0; i < part.size(); ++i)
            names << QStringLiteral(":B%1").arg(i);
        query.close();
        query.clearParams();
        query.setSql(select.arg(names.join(QLatin1Char(','))));
        for (int i = 0; i < part.size(); ++i)
            query.bindInt(QStringLiteral("B%1").arg(i), part[i]);
        // read receives the query prepared and bound but not opened. Each caller in this file
        // opens it itself and reads all its rows before the next part replaces the statement.
        read(query);
    }
}

// Throws DbError for a type that questionTable does not know. So lacksTypeTable, and every method
// that calls it first, rejects an unknown type rather than answering empty.
QString tableOf(int typeId) {
    const QString table = questionTable(typeId);
    if (table.isEmpty())
        throw DbError(QStringLiteral("There is no question type %1.").arg(typeId));
    return table;
}

// The bank file: the statements as the windows have always issued them.
class FileStore final : public Store {
public:
    explicit FileStore(Connection& connection) : Store(connection) {}
    bool isServer() const override { return false; }

    // The difficulty goes into the text as an integer through arg, not as a parameter. Every
    // matching row is fetched, and recordCount gives how many there are.
    qint64 countOfDifficulty(int typeId, int difficulty) override {
        if (lacksTypeTable(typeId))
            return 0;
        // Its rows, one per question, are counted.
        Query query(&connection());
        query.setSql(
            QStringLiteral("SELECT 1 FROM %1 WHERE NY=%2").arg(tableOf(typeId)).arg(difficulty));
        query.open();
        return query.recordCount();
    }

    qint64 questionCount(int typeId) override {
        if (lacksTypeTable(typeId))
            return 0;
        // Counted as the entry window has always counted them, by their rows.
        const QString table = tableOf(typeId);
        Query query(&connection());
        // The two texts differ only in the letter case of one keyword and return the same rows,
        // one per question, counted through recordCount.
        query.setSql(typeId == 1 ? QStringLiteral("Select 1 from %1").arg(table)
                                 : QStringLiteral("Select 1 From %1").arg(table));
        query.open();
        return query.recordCount();
    }

protected:
    // A plain select of a bank file gives its rows in the order they were
    // stored.
    QString inStoredOrder(const QString& select) const override { return select; }
    // Every text: the column compares without regard to letter case.
    QString questionTextScan(const QString& table) const override {
        // This text has no :TM placeholder, so every row comes back and holdsQuestionText does the
        // exact, case-sensitive match over all of them.
        return QStringLiteral("SELECT TM FROM %1").arg(table);
    }
    // Runs the insert, then asks the same connection for SQLite's last_insert_rowid() under the
    // name BH. That value is returned as the new question's number.
    qint64 insertNumbered(Query& insert, const QString&) override {
        insert.execSql();
        Query last(&connection());
        last.setSql(QStringLiteral("SELECT last_insert_rowid() AS BH"));
        last.open();
        return last.fieldInt(QStringLiteral("BH"));
    }
    QString sameValue(const QString& column, const QString& param) const override {
        // SQLite's IS treats two nulls as equal, so "E IS :p" holds when both sides are null or
        // both hold the same value.
        return column + QStringLiteral(" IS ") + param;
    }
};

// A department's bank on a PostgreSQL server: rows come in no order unless
// asked for, and the server counts and numbers rows itself.
class ServerStore final : public Store {
public:
    explicit ServerStore(Connection& connection) : Store(connection) {}
    bool isServer() const override { return true; }

    qint64 countOfDifficulty(int typeId, int difficulty) override {
        if (lacksTypeTable(typeId))
            return 0;
        Query query(&connection());
        // The server counts with COUNT(*) and sends back a single row, whose N column is the
        // answer.
        query.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE NY=%2")
                         .arg(tableOf(typeId))
                         .arg(difficulty));
        query.open();
        return query.fieldInt(QStringLiteral("N"));
    }

    qint64 questionCount(int typeId) override {
        if (lacksTypeTable(typeId))
            return 0;
        Query query(&connection());
        query.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM %1").arg(tableOf(typeId)));
        query.open();
        return query.fieldInt(QStringLiteral("N"));
    }

protected:
    // The texts equal to it but for letter case (the column compares
    // without regard to it), and those without a text; not the whole table
    // over the network.
    QString questionTextScan(const QString& table) const override {
        return QStringLiteral("SELECT TM FROM %1 WHERE TM=:TM OR TM IS NULL").arg(table);
    }
    // Every table has the hidden column rowid, numbered in the order rows
    // were stored (a question table's is its number).
    QString inStoredOrder(const QString& select) const override {
        // Appends the ordering to the end of the text, so a select handed in here must not already
        // end in ORDER BY or LIMIT. Example: "SELECT ZJ,ZJName FROM ZhangJie" becomes "SELECT
        // ZJ,ZJName FROM ZhangJie ORDER BY rowid".
        return select + QStringLiteral(" ORDER BY rowid");
    }
    qint64 insertNumbered(Query& insert, const QString&) override {
        // With RETURNING BH the insert sends back the number the server gave the row. The query is
        // therefore opened like a select, the number is read, and the query is closed again.
        insert.setSql(insert.sql() + QStringLiteral(" RETURNING BH"));
        insert.open();
        const qint64 number = insert.fieldInt(QStringLiteral("BH"));
        insert.close();
        return number;
    }
    QString sameValue(const QString& column, const QString& param) const override {
        // IS NOT DISTINCT FROM is PostgreSQL's null-safe equality: two nulls compare equal, but a
        // null and a value do not.
        return column + QStringLiteral(" IS NOT DISTINCT FROM ") + param;
    }
};

} // namespace

Store::Store(Connection& connection) : m_connection(connection) {}

// ---- A question type whose table a bank made earlier lacks

bool Store::lacksTypeTable(int typeId) {
    // A table every bank has answers false at once. For any other type, the columns are read once
    // and the answer is kept in m_lacksTable for the life of this Store. Example: the first call
    // for such a type reads the table's columns; if the list is empty, true is stored and every
    // later call returns it from the hash without a statement.
    const QString table = tableOf(typeId);
    if (tableNames().contains(table))
        return false; // one of the tables every bank has
    auto known = m_lacksTable.constFind(typeId);
    if (known == m_lacksTable.constEnd())
        known = m_lacksTable.insert(typeId, tableColumns(m_connection, table).isEmpty());
    return known.value();
}

Store::~Store() = default;

std::unique_ptr<Store> Store::of(Connection& connection) {
    if (connection.isServer())
        return std::make_unique<ServerStore>(connection);
    return std::make_unique<FileStore>(connection);
}

// ---- Questions

QList<Question> Store::readQuestions(Query& query, int typeId) {
    // Opens the caller's prepared query and turns each row into a question. It then closes the
    // query and only afterwards passes the whole list to readNumbers in one call, so the row query
    // is no longer open while readNumbers runs. An empty result gives an empty list.
    query.open();
    QList<Question> questions;
    questions.reserve(query.recordCount());
    for (; !query.eof(); query.next())
        questions << questionAt(query, typeId);
    query.close();
    readNumbers(questions, typeId);
    return questions;
}

Question questionAt(const Query& rows, int typeId) {
    return questionFromColumns(
        typeId, rows.fieldInt(QStringLiteral("BH")), [&](const QString& name) {
            return rows.columnIndex(name) >= 0 ? rows.field(name) : QVariant();
        });
}

std::optional<Question> Store::question(int typeId, qint64 number) {
    if (lacksTypeTable(typeId))
        return std::nullopt;
    Query query(&m_connection);
    query.setSql(QStringLiteral("SELECT * FROM %1 WHERE BH=:BH").arg(tableOf(typeId)));
    // At most one row is asked for, and BH is bound rather than written into the text. A number
    // with no row gives nullopt.
    query.setMaxRows(1);
    query.bindInt(QStringLiteral("BH"), number);
    query.open();
    if (query.eof())
        return std::nullopt;
    // The single question goes through a one-element list so that readNumbers, which takes a list,
    // fills it in the same way as for many questions.
    QList<Question> one{questionAt(query, typeId)};
    query.close();
    readNumbers(one, typeId);
    return one.first();
}

// Questions are keyed by number. A number with no row is simply absent from the hash, and a number
// passed twice yields one entry. An empty list, or a type whose table is missing, gives an empty
// hash.
QHash<qint64, Question> Store::questions(int typeId, const QList<qint64>& numbers) {
    if (lacksTypeTable(typeId))
        return {};
    const QString table = tableOf(typeId);
    QHash<qint64, Question> found;
    forNumbersInBatches(m_connection,
                        QStringLiteral("SELECT * FROM ") + table +
                            QStringLiteral(" WHERE BH IN (%1)"),
                        numbers, [&](Query& query) {
                            for (const Question& q : readQuestions(query, typeId))
                                found.insert(q.number, q);
                        });
    return found;
}

QList<Question> Store::questionsOfType(int typeId) {
    if (lacksTypeTable(typeId))
        return {};
    Query query(&m_connection);
    // Ordered by BH explicitly, whereas questionsOfDifficulty keeps the stored order through
    // inStoredOrder.
    query.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY BH").arg(tableOf(typeId)));
    return readQuestions(query, typeId);
}

QList<Question> Store::questionsOfDifficulty(int typeId, int difficulty) {
    if (lacksTypeTable(typeId))
        return {};
    Query query(&m_connection);
    query.setSql(inStoredOrder(
        QStringLiteral("SELECT * FROM %1 WHERE NY=%2").arg(tableOf(typeId)).arg(difficulty)));
    return readQuestions(query, typeId);
}

std::optional<std::pair<qint64, qint64>> Store::numberRange(int typeId) {
    if (lacksTypeTable(typeId))
        return std::nullopt;
    Query query(&m_connection);
    query.setSql(
        QStringLiteral("SELECT MIN(BH) AS MinBH,MAX(BH) AS MaxBH FROM %1").arg(tableOf(typeId)));
    query.open();
    // On an empty table MIN and MAX still return one row, with both values null; the null MinBH
    // turns that into nullopt. Example: BH values 3, 8 and 5 give the pair (3, 8).
    if (query.eof() || query.isNull(QStringLiteral("MinBH")))
        return std::nullopt;
    return std::make_pair(query.fieldInt(QStringLiteral("MinBH")),
                          query.fieldInt(QStringLiteral("MaxBH")));
}

namespace {

// The question's columns that its table holds (a bank that could not be
// upgraded lacks the added choices and blanks: they are written only when
// filled, and then refused by the bank).
QSet<QString> heldColumns(Connection& connection, int typeId) {
    QSet<QString> held;
    // Names are upper-cased here, and every lookup upper-cases its key too, so letter case in the
    // bank's column names does not matter.
    for (const QString& c : tableColumns(connection, tableOf(typeId)))
        held.insert(c.toUpper());
    return held;
}

QMap<QString, QVariant> storedColumns(const QSet<QString>& held, const Question& q) {
    QMap<QString, QVariant> columns = questionColumns(q);
    // A column is dropped only when the table does not hold it and the question leaves it empty
    // (null or empty text). A held column always stays, and so does an unheld one that has a
    // value. Example: for a table without E, a question with E empty loses E, but with E "x" the
    // key E stays in the map.
    for (auto it = columns.begin(); it != columns.end();) {
        const bool empty = it->isNull() || it->toString().isEmpty();
        if (!held.contains(it.key().toUpper()) && empty)
            it = columns.erase(it);
        else
            ++it;
    }
    return columns;
}

QMap<QString, QVariant> storedColumns(Connection& connection, const Question& q) {
    return storedColumns(heldColumns(connection, q.typeId), q);
}

// The choices and blanks a bank made earlier lacks. One a question does not
// use holds no value, as the exchange and question entry leave it.
bool isAddedColumn(const QString& column) {
    // Built once, on first use: the choice columns after the first four, plus blank columns 6 to
    // kMaxBlanks.
    static const QSet<QString> added = [] {
        QSet<QString> columns;
        for (const QString& c : choiceColumns().mid(4))
            columns.insert(c);
        for (int k = 6; k <= kMaxBlanks; ++k)
            columns.insert(blankColumn(k));
        return columns;
    }();
    return added.contains(column);
}

void bindColumn(Query& query, const QString& param, const QString& column, const QVariant& value) {
    // An added column with empty text is bound as null, so it reads back like a column the
    // question does not use. Every other value, including empty text in an original column, is
    // bound as it is.
    if (isAddedColumn(column) && value.toString().isEmpty())
        query.bindNull(param);
    else
        query.bindValue(param, value);
}

// "The column still holds what the question was read as", compared as the
// model reads a row: a null as empty text or as 0, a text as it is. The
// row's own null-safe comparison would take a choice left without a value
// for a change.
QString unchangedColumn(const QString& column, const QVariant& asRead, const QString& param) {
    // A value read as Int or LongLong is compared against COALESCE(column,0); anything else is
    // compared against COALESCE(column,''). Example: a choice E stored as null and read as ""
    // gives "COALESCE(E,'')=:O_E" with :O_E bound to '', which holds. A numeric column stored as
    // null and read as 0 gives "COALESCE(col,0)=:O_col".
    const bool number = asRead.typeId() == QMetaType::Int || asRead.typeId() == QMetaType::LongLong;
    return QStringLiteral("COALESCE(%1,%2)=%3")
        .arg(column, number ? QStringLiteral("0") : QStringLiteral("''"), param);
}

} // namespace

namespace {

bool hasNumbers(const Question& q) {
    // A question has numbers of its own when it carries variables, or when it is a FillInBlank
    // whose numbers list is not empty.
    const FillInBlank* blank = q.as<FillInBlank>();
    return !q.variables.isEmpty() || (blank && !blank->numbers.isEmpty());
}

// A transaction of its own unless the caller's is open: a question and its
// numbers are written together or not at all.
struct OwnTransaction {
    explicit OwnTransaction(Connection& connection) {
        // Inside a caller's transaction nothing is opened, and commit() then does nothing, leaving
        // the commit to the caller.
        if (!connection.inTransaction())
            transaction.emplace(connection);
    }
    void commit() {
        if (transaction)
            transaction->commit();
    }
    std::optional<Transaction> transaction;
};

} // namespace

qint64 Store::addQuestion(const Question& question) {
    // Only this branch opens a transaction, so the row and its numbers are committed together.
    // writeNumbers is given the number the insert returned. A question without numbers is a single
    // insert and needs no transaction.
    if (hasNumbers(question)) {
        OwnTransaction own(m_connection);
        const qint64 number = addQuestionRow(question);
        writeNumbers(question, number, false);
        own.commit();
        return number;
    }
    return addQuestionRow(question);
}

qint64 Store::addQuestionRow(const Question& question) {
    const QString table = tableOf(question.typeId);
    const QMap<QString, QVariant> columns = storedColumns(m_connection, question);
    // TypeID is always written, and each stored column follows under a parameter named V_ plus the
    // column. Example: columns A and TM give "INSERT INTO t (TypeID,A,TM) VALUES
    // (:TypeID,:V_A,:V_TM)", with the map's keys in ascending order.
    QStringList names{QStringLiteral("TypeID")};
    QStringList params{QStringLiteral(":TypeID")};
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << it.key();
        params << QStringLiteral(":V_") + it.key();
    }
    Query insert(&m_connection);
    insert.setSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, names.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    insert.bindInt(QStringLiteral("TypeID"), question.typeId);
    for (auto it = columns.begin(); it != columns.end(); ++it)
        bindColumn(insert, QStringLiteral("V_") + it.key(), it.key(), it.value());
    // The statement names no BH, so the bank gives the number, and the dialect decides how that
    // number is read back.
    return insertNumbered(insert, table);
}

void Store::updateQuestion(const Question& changed, const Question& asRead) {
    // Both arguments must describe the same question, with the same type and number. Anything else
    // throws before any statement runs.
    if (changed.typeId != asRead.typeId || changed.number != asRead.number)
        throw DbError(QStringLiteral("A question is written over itself only."));
    // The numbers check, the row update and the rewrite of the numbers run in one transaction and
    // are committed together at the end.
    OwnTransaction own(m_connection);
    if (!numbersUnchanged(asRead))
        throw DbError(QStringLiteral("The question was changed or deleted by another user since it "
                                     "was shown."),
                      DbError::Reason::StaleRow);
    const QString table = tableOf(changed.typeId);
    const QMap<QString, QVariant> now = storedColumns(m_connection, changed);
    const QMap<QString, QVariant> before = storedColumns(m_connection, asRead);
    // sets holds "col=:N_col" for each column of the changed question. same holds one
    // unchangedColumn test per column as read, joined with AND, so the WHERE clause matches only a
    // row that is exactly as it was read.
    QStringList sets, same;
    for (auto it = now.begin(); it != now.end(); ++it)
        sets << it.key() + QStringLiteral("=:N_") + it.key();
    for (auto it = before.begin(); it != before.end(); ++it)
        same << unchangedColumn(it.key(), it.value(), QStringLiteral(":O_") + it.key());
    Query update(&m_connection);
    update.setSql(QStringLiteral("UPDATE %1 SET %2 WHERE BH=:BH AND %3")
                      .arg(table, sets.join(QLatin1Char(',')), same.join(QStringLiteral(" AND "))));
    for (auto it = now.begin(); it != now.end(); ++it)
        bindColumn(update, QStringLiteral("N_") + it.key(), it.key(), it.value());
    // The values as read are bound with bindValue, not bindColumn. An empty text therefore stays
    // '' and matches the COALESCE-to-'' test.
    for (auto it = before.begin(); it != before.end(); ++it)
        update.bindValue(QStringLiteral("O_") + it.key(), it.value());
    update.bindInt(QStringLiteral("BH"), changed.number);
    // No row updated means either the number is gone or some column differs from what was read.
    // Both cases are reported as the same stale-row error.
    if (update.execSql() == 0)
        throw DbError(QStringLiteral("The question was changed or deleted by another user since it "
                                     "was shown."),
                      DbError::Reason::StaleRow);
    // Numbers are rewritten when either version has any, so a change that removes every number
    // still reaches writeNumbers.
    if (hasNumbers(changed) || hasNumbers(asRead))
        writeNumbers(changed, changed.number);
    own.commit();
}

void Store::deleteQuestion(const Question& asRead) {
    const QString table = tableOf(asRead.typeId);
    OwnTransaction own(m_connection);
    // As in updateQuestion, the numbers check and the delete share one transaction, and the delete
    // matches only if every column still holds what was read.
    if (!numbersUnchanged(asRead))
        throw DbError(QStringLiteral("The question was changed or deleted by another user since it "
                                     "was shown."),
                      DbError::Reason::StaleRow);
    const QMap<QString, QVariant> before = storedColumns(m_connection, asRead);
    QStringList same;
    for (auto it = before.begin(); it != before.end(); ++it)
        same << unchangedColumn(it.key(), it.value(), QStringLiteral(":O_") + it.key());
    Query remove(&m_connection);
    remove.setSql(QStringLiteral("DELETE FROM %1 WHERE BH=:BH AND %2")
                      .arg(table, same.join(QStringLiteral(" AND "))));
    for (auto it = before.begin(); it != before.end(); ++it)
        remove.bindValue(QStringLiteral("O_") + it.key(), it.value());
    remove.bindInt(QStringLiteral("BH"), asRead.number);
    // Zero rows deleted means the question was deleted or changed meanwhile. Its numbers are
    // deleted only after the row itself is gone.
    if (remove.execSql() == 0)
        throw DbError(QStringLiteral("The question was changed or deleted by another user since it "
                                     "was shown."),
                      DbError::Reason::StaleRow);
    deleteNumbers(asRead.typeId, asRead.number);
    own.commit();
}

// ---- Question entry and maintenance

bool Store::holdsQuestionText(int typeId, const QString& text) {
    if (lacksTypeTable(typeId))
        return false;
    Query query(&m_connection);
    // The dialect decides which rows come back; the comparison itself is done below.
    query.setSql(questionTextScan(tableOf(typeId)));
    query.bindText(QStringLiteral("TM"), text);
    query.open();
    const int column = query.columnIndex(QStringLiteral("TM"));
    // Rows are read by index up to recordCount. Each TM is shown through displayText and compared
    // with the text exactly, letter case included, and the first match returns true.
    for (int row = 0; row < query.recordCount(); ++row)
        if (Query::displayText(query.value(row, column)).compare(text, Qt::CaseSensitive) == 0)
            return true;
    return false;
}

void Store::enterQuestion(const Question& question) {
    // A question with numbers of its own is written with them, and a
    // matching question as every question is stored (the entry statements
    // below know neither).
    if (hasNumbers(question) || question.as<Matching>()) {
        addQuestion(question);
        return;
    }
    // The statements question entry has always issued, in standard SQL that
    // both kinds of bank take as it is.
    const QMap<QString, QVariant> columns = questionColumns(question);
    const auto text = [&](const QString& column) { return columns.value(column).toString(); };
    Query insert(&m_connection);
    QStringList textParams; // parameter -> column of the same name
    // Each type from 1 to 6 has one fixed statement, and any other type throws. Parameters named
    // like their columns are gathered in textParams and bound as text after the switch.
    switch (question.typeId) {
    case 1:
        insert.setSql(QStringLiteral(
            "INSERT INTO XuanZeTi(TypeID,TM,A,B,C,D,DA,CZ,NY,E,F,G,H,I,J) "
            "VALUES(:tp,:TM,:DAA,:DAB,:DAC,:DAD,:DA,:ZJ,:NY,:DAE,:DAF,:DAG,:DAH,:DAI,:DAJ)"));
        // Type 1 names its type parameter tp. The other types use temp, which is bound after the
        // switch.
        insert.bindInt(QStringLiteral("tp"), question.typeId);
        // Each choice column X is bound under DA plus X through bindColumn, so an empty added
        // choice goes in as null. The question's chapter is bound as ZJ into the CZ column.
        for (int i = 0; i < kMaxChoices; ++i) {
            const QString letter = choiceLetter(i);
            bindColumn(insert, QStringLiteral("DA") + letter, letter, text(letter));
        }
        insert.bindText(QStringLiteral("ZJ"), question.chapter);
        textParams << QStringLiteral("TM") << QStringLiteral("DA");
        break;
    case 2:
        insert.setSql(QStringLiteral(
            "INSERT INTO TianKong(TypeID,TM,K1,K2,K3,K4,K5,YTS,NY,CZ,K6,K7,K8,K9,K10) "
            "VALUES(:temp,:TM,:K1,:K2,:K3,:K4,:K5,:YTS,:NY,:CZ,:K6,:K7,:K8,:K9,:K10)"));
        textParams << QStringLiteral("TM") << QStringLiteral("CZ");
        // Every blank column, K1 up to kMaxBlanks, is bound as text after the switch, while YTS
        // takes the FillInBlank's blank count.
        for (int k = 1; k <= kMaxBlanks; ++k)
            textParams << blankColumn(k);
        insert.bindInt(QStringLiteral("YTS"), question.as<FillInBlank>()->blankCount);
        break;
    case 3:
    case 5:
        // Types 3 and 5 share one statement shape and differ only in the table that tableOf gives.
        insert.setSql(QStringLiteral("INSERT INTO %1(TypeID,TM,DA,NY,CZ) "
                                     "VALUES(:temp,:TM,:DA,:NY,:CZ)")
                          .arg(tableOf(question.typeId)));
        textParams << QStringLiteral("TM") << QStringLiteral("DA") << QStringLiteral("CZ");
        break;
    case 4:
        insert.setSql(QStringLiteral("INSERT INTO XiTongSheJi(TypeID,TM,DA,NY,CZ,DABG,TMBG) "
                                     "VALUES(:temp,:TM,:DA,:NY,:CZ,:DABG,:TMBG)"));
        textParams << QStringLiteral("TM") << QStringLiteral("DA") << QStringLiteral("CZ")
                   << QStringLiteral("DABG") << QStringLiteral("TMBG");
        break;
    case 6:
        insert.setSql(QStringLiteral(
            "INSERT INTO "
            "XiTongCZ(TypeID,TM,NY,CZ,W1DA,W1DABG,W2DA,W2DABG,W3DA,W3DABG,W4DA,W4DABG,"
            "W5DA,W5DABG,WTS,TMBG) "
            "VALUES(:temp,:TM,:NY,:CZ,:W1DA,:W1DABG,:W2DA,:W2DABG,:W3DA,:W3DABG,:W4DA,:"
            "W4DABG,:W5DA,:W5DABG,:WTS,:TMBG)"));
        textParams << QStringLiteral("TM") << QStringLiteral("CZ") << QStringLiteral("TMBG");
        // Each sub-answer k has a text column W<k>DA and a W<k>DABG column, for k from 1 to
        // kMaxSubAnswers. WTS takes the SubQuestions count.
        for (int k = 1; k <= kMaxSubAnswers; ++k)
            textParams << QStringLiteral("W%1DA").arg(k) << QStringLiteral("W%1DABG").arg(k);
        insert.bindInt(QStringLiteral("WTS"), question.as<SubQuestions>()->subAnswerCount);
        break;
    default:
        throw DbError(QStringLiteral("There is no question type %1.").arg(question.typeId));
    }
    if (question.typeId != 1)
        insert.bindInt(QStringLiteral("temp"), question.typeId);
    insert.bindInt(QStringLiteral("NY"), question.difficulty);
    // Parameters share their columns' names, so text(param) reads the column of the same name. A
    // column that questionColumns lacks is bound as empty text.
    for (const QString& param : textParams)
        insert.bindText(param, text(param));
    insert.execSql();
}

// ---- Chapters

QList<ChapterRow> Store::chapters() {
    Query query(&m_connection);
    // Stored order means the plain select's order in a bank file and rowid order on a server.
    query.setSql(inStoredOrder(QStringLiteral("SELECT ZJ,ZJName FROM ZhangJie")));
    query.open();
    QList<ChapterRow> rows;
    rows.reserve(query.recordCount());
    for (; !query.eof(); query.next())
        rows.append(
            {query.fieldText(QStringLiteral("ZJ")), query.fieldText(QStringLiteral("ZJName"))});
    return rows;
}

// ---- Questions and chapters as an import brings them in

QSet<QString> Store::questionTexts(int typeId) {
    // Texts go into a set, so duplicate texts collapse into one entry.
    if (lacksTypeTable(typeId))
        return {};
    Query query(&m_connection);
    query.setSql(QStringLiteral("SELECT TM FROM %1").arg(tableOf(typeId)));
    query.open();
    QSet<QString> texts;
    texts.reserve(query.recordCount());
    for (; !query.eof(); query.next())
        texts.insert(query.fieldText(QStringLiteral("TM")));
    return texts;
}

qint64 Store::highestNumberGiven(int typeId) {
    if (lacksTypeTable(typeId))
        return 0;
    const QString table = tableOf(typeId);
    Query query(&m_connection);
    query.setSql(QStringLiteral("SELECT MAX(BH) AS N FROM %1").arg(table));
    query.open();
    // Takes the larger of the highest BH stored and lastAutoNumber for the table. Example: rows up
    // to 40 and a lastAutoNumber of 45 give 45, so the first own number addQuestions hands out is
    // 46.
    return std::max(query.fieldInt(QStringLiteral("N")), lastAutoNumber(m_connection, table));
}

void Store::addQuestions(const QList<Question>& questions, const std::function<void()>& written) {
    // One statement per table, kind of numbering and set of columns, made
    // once: an import writes thousands of rows of a few shapes. A table that
    // holds every column of its questions (any but one an earlier copy made
    // and this one could not upgrade) has one set.
    struct Table {
        // held holds the table's upper-cased column names. holdsAll stays true only if held
        // contains every name of questionColumnNames for the type.
        QSet<QString> held;
        bool holdsAll = false;
        // inserts[0] writes rows the bank numbers, and inserts[1] writes rows that name their own
        // BH. Each is made the first time it is needed.
        std::array<std::shared_ptr<Query>, 2> inserts; // by numbering
    };
    QHash<int, Table> tables;
    // Needed because for a table missing some columns, storedColumns can leave out different
    // columns for different questions, giving one statement per distinct text.
    QHash<QString, std::shared_ptr<Query>> otherShapes; // by statement
    // Rows written under their own numbers: a server's next number must
    // come after them before it numbers another (a bank file's does so by
    // itself).
    bool numbersBehind = false;
    // A question with numbers of its own is written under the next number
    // the bank would give, so that its variables can be written with it
    // through the same statements as the others: by type, the next such
    // number, forgotten when the bank numbers another row itself.
    QHash<int, qint64> nextOwn;
    for (const Question& given : questions) {
        Question ownNumber;
        const Question* writing = &given;
        // There are three cases. A question with numbers but no number takes its type's next own
        // number. A question with neither leaves numbering to the bank and drops the type's next
        // own number. A question with its own number pushes the next own number past it. Example:
        // with highest 45, a question with numbers gets 46 and the next one 47; a plain question
        // in between means the following one asks highestNumberGiven again.
        if (hasNumbers(given) && given.number <= 0) {
            auto next = nextOwn.find(given.typeId);
            if (next == nextOwn.end())
                next = nextOwn.insert(given.typeId, highestNumberGiven(given.typeId) + 1);
            ownNumber = given;
            // ownNumber is a copy of the given question with only its number changed, and the copy
            // is what gets written.
            ownNumber.number = (*next)++;
            writing = &ownNumber;
        } else if (given.number <= 0) {
            nextOwn.remove(given.typeId);
        } else if (auto next = nextOwn.find(given.typeId);
                   next != nextOwn.end() && *next <= given.number) {
            *next = given.number + 1;
        }
        const Question& q = *writing;
        // A numbered row names its own BH. syncAutoNumbers runs once before the first row the bank
        // numbers after such rows, and once more at the end if numbered rows came last.
        const bool numbered = q.number > 0;
        if (numbered)
            numbersBehind = true;
        else if (numbersBehind) {
            syncAutoNumbers(m_connection);
            numbersBehind = false;
        }
        auto found = tables.find(q.typeId);
        // Each type's columns are read once per call and kept in tables.
        if (found == tables.end()) {
            Table t;
            t.held = heldColumns(m_connection, q.typeId);
            t.holdsAll = true;
            for (const QString& c : questionColumnNames(q.typeId))
                t.holdsAll = t.holdsAll && t.held.contains(c.toUpper());
            found = tables.insert(q.typeId, t);
        }
        Table& table = found.value();
        // When every column is held, all of questionColumns is written. Otherwise storedColumns
        // leaves out the empty unheld columns, which can change the statement from one question to
        // the next.
        const QMap<QString, QVariant> columns =
            table.holdsAll ? questionColumns(q) : storedColumns(table.held, q);
        const auto statement = [&] {
            QStringList names{QStringLiteral("TypeID")};
            if (numbered)
                names << QStringLiteral("BH");
            names += columns.keys();
            // Parameters are named like their columns: a leading colon before the first and ",:"
            // between the rest. Example: TypeID, BH, A and TM give "INSERT INTO t (TypeID,BH,A,TM)
            // VALUES (:TypeID,:BH,:A,:TM)".
            return QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
                .arg(tableOf(q.typeId), names.join(QLatin1Char(',')),
                     names.join(QStringLiteral(",:")));
        };
        // This is a reference into the cache, so a query made below stays there for the next
        // question of the same shape. With holdsAll the shape depends only on numbered, so
        // statement() is built only when a new query is made.
        std::shared_ptr<Query>& insert =
            table.holdsAll ? table.inserts[numbered ? 1 : 0] : otherShapes[statement()];
        if (!insert) {
            insert = std::make_shared<Query>(&m_connection);
            insert->setSql(statement());
        }
        insert->bindInt(QStringLiteral("TypeID"), q.typeId);
        if (numbered)
            insert->bindInt(QStringLiteral("BH"), q.number);
        for (auto it = columns.begin(); it != columns.end(); ++it)
            bindColumn(*insert, it.key(), it.key(), it.value());
        insert->execSql();
        // q.number is positive here, because a question with numbers and no number of its own was
        // given one above.
        if (hasNumbers(q))
            writeNumbers(q, q.number, false);
        // written is called once per question, after its row and numbers are written, and it may
        // be empty.
        if (written)
            written();
    }
    if (numbersBehind)
        syncAutoNumbers(m_connection);
}

void Store::addChapters(const QList<ChapterRow>& chapters) {
    // One prepared statement is rebound for each chapter. No transaction is opened here.
    Query insert(&m_connection);
    insert.setSql(QStringLiteral("INSERT INTO ZhangJie (ZJ, ZJName) VALUES (:ZJ, :ZJName)"));
    for (const ChapterRow& c : chapters) {
        insert.bindText(QStringLiteral("ZJ"), c.code);
        insert.bindText(QStringLiteral("ZJName"), c.name);
        insert.execSql();
    }
}

// ---- Papers

namespace {

// The paper of the current row of a select of SJ's columns, without its
// questions and versions.
Paper paperAt(const Query& rows) {
    Paper p;
    p.identifier = rows.fieldText(QStringLiteral("SJDH"));
    p.creator = rows.fieldText(QStringLiteral("CJLS"));
    p.difficulty = rows.fieldText(QStringLiteral("ND"));
    return p;
}

} // namespace

QList<Paper> Store::papers() {
    Query query(&m_connection);
    query.setSql(inStoredOrder(QStringLiteral("SELECT SJDH,CJLS,ND FROM SJ")));
    query.open();
    QList<Paper> papers;
    papers.reserve(query.recordCount());
    for (; !query.eof(); query.next())
        papers << paperAt(query);
    return papers;
}

std::optional<Paper> Store::paper(const QString& identifier) {
    Query query(&m_connection);
    query.setSql(QStringLiteral("SELECT SJDH,CJLS,ND FROM SJ WHERE SJDH=:DH"));
    query.setMaxRows(1);
    query.bindText(QStringLiteral("DH"), identifier);
    query.open();
    if (query.eof())
        return std::nullopt;
    Paper p = paperAt(query);
    query.close();
    // The SJ query is closed before paperQuestions issues its own statement.
    p.questions = paperQuestions(identifier);
    // Each question's number within its section, from the rows just read
    // (a section keeps the stored order of its type's rows).
    QHash<QPair<int, qint64>, int> savedNumbers;
    QHash<int, int> inSection;
    // Example: questions of types 1, 1 and 2 with numbers 7, 3 and 9 get saved numbers (1,7)→1,
    // (1,3)→2 and (2,9)→1.
    for (const PaperQuestion& q : std::as_const(p.questions))
        savedNumbers.insert({q.typeId, q.number}, ++inSection[q.typeId]);
    const QHash<int, PaperVersion> kept = keptVersions(identifier, savedNumbers);
    // Versions come out sorted by index, whatever order the hash holds them in.
    QList<int> indexes = kept.keys();
    std::sort(indexes.begin(), indexes.end());
    for (int index : indexes)
        p.versions << kept.value(index);
    return p;
}

QList<PaperQuestion> Store::paperSection(const QString& identifier, int typeId) {
    Query query(&m_connection);
    // typeId is written into the text as a number, while identifier is bound as DH.
    query.setSql(inStoredOrder(QStringLiteral("SELECT * FROM SJT WHERE SJDH=:DH AND TypeID=") +
                               QString::number(typeId)));
    query.bindText(QStringLiteral("DH"), identifier);
    query.open();
    QList<PaperQuestion> section;
    for (; !query.eof(); query.next())
        section << PaperQuestion{typeId, int(query.fieldInt(QStringLiteral("BH"))),
                                 int(query.fieldInt(QStringLiteral("FZ")))};
    return section;
}

QList<VersionQuestion> Store::paperInSections(const QString& identifier) {
    QList<VersionQuestion> questions;
    // Sections follow the order of kQuestionTypes, and n restarts at 1 in each section.
    for (const QuestionType& section : kQuestionTypes) {
        int n = 0;
        for (const PaperQuestion& q : paperSection(identifier, section.typeId)) {
            VersionQuestion v;
            v.typeId = q.typeId;
            v.number = q.number;
            v.mark = q.mark;
            v.savedNumber = ++n;
            questions << v;
        }
    }
    return questions;
}

QString deletePaperFailure() {
    // Failure text for every step of deletePaper except the SJT one, and for a failed commit.
    return QStringLiteral("Unknow error in deleting test!");
}

QString deletePaperQuestionsFailure() {
    // Failure text for the step of deletePaper that deletes from SJT.
    return QStringLiteral("Unknow error in deleting question!");
}

Done Store::deletePaper(const QString& identifier) {
    // A bank opened read-only has no version table yet; the deletion then
    // fails on SJ as it always did.
    try {
        // Errors while making the tables are ignored, because the tables present are checked again
        // just below.
        ensureAddedTables(m_connection);
        ensureReadingTables(m_connection);
    } catch (const DbError&) {
    }
    // A table counts as present when tableColumns finds any column for it. Steps for tables found
    // absent are skipped below.
    const bool hasSheets = !tableColumns(m_connection, QStringLiteral("DTK")).isEmpty();
    const bool hasReadings = !tableColumns(m_connection, QStringLiteral("DTKSM")).isEmpty();
    const bool hasResults = !tableColumns(m_connection, QStringLiteral("SJTJ")).isEmpty();
    const bool hasValues = !tableColumns(m_connection, QStringLiteral("SJBL")).isEmpty();
    // The paper, its questions, its versions, its answer sheets, the
    // readings of their scans and its results go together or not at all.
    // A lecturer removed meanwhile deletes nothing.
    SaveTransaction transaction(m_connection);
    Query query(&m_connection);
    // Every step reuses one query, which is closed, given its text and has DH bound. A failing
    // step rolls back the whole transaction. A lost connection is thrown on, and any other error
    // becomes a Problem with the step's failure text. A step that matches no rows still counts as
    // done.
    const auto remove = [&](const QString& sql, const QString& failure) -> Done {
        query.close();
        query.setSql(sql);
        query.bindText(QStringLiteral("DH"), identifier);
        try {
            query.execSql();
        } catch (const DbError& e) {
            transaction.rollback();
            if (e.reason() == DbError::Reason::ConnectionLost)
                throw;
            return Problem(failure);
        }
        return Done::done();
    };
    // The order is SJ, SJT, SJBB, then the results, readings before sheets, and SJBL. The first
    // failure stops the rest and returns its Problem.
    if (Done d = remove(QStringLiteral("DELETE FROM SJ WHERE SJDH=:DH"), deletePaperFailure()); !d)
        return d;
    if (Done d =
            remove(QStringLiteral("DELETE FROM SJT WHERE SJDH=:DH"), deletePaperQuestionsFailure());
        !d)
        return d;
    if (Done d = remove(QStringLiteral("DELETE FROM SJBB WHERE SJDH=:DH"), deletePaperFailure());
        !d)
        return d;
    // Its marked copies go with it.
    if (hasResults)
        for (const char* results :
             {"DELETE FROM SJJG WHERE SJDH=:DH", "DELETE FROM SJJGT WHERE SJDH=:DH",
              "DELETE FROM SJTJ WHERE SJDH=:DH"})
            if (Done d = remove(QString::fromLatin1(results), deletePaperFailure()); !d)
                return d;
    // A bank whose answer-sheet or reading tables could not be made (a
    // server role that makes no table) holds none to delete.
    if (hasReadings && hasSheets)
        for (const QString& sql : scanReadingDeletions())
            if (Done d = remove(sql, deletePaperFailure()); !d)
                return d;
    if (hasSheets)
        for (const QString& sql : sheetSetDeletions())
            if (Done d = remove(sql, deletePaperFailure()); !d)
                return d;
    // The numbers its versions drew.
    if (hasValues)
        if (Done d =
                remove(QStringLiteral("DELETE FROM SJBL WHERE SJDH=:DH"), deletePaperFailure());
            !d)
            return d;
    try {
        // A failed commit is rolled back and reported like a failed step. Only a commit that goes
        // through returns done.
        transaction.commit();
    } catch (const DbError&) {
        transaction.rollback();
        return Problem(deletePaperFailure());
    }
    return Done::done();
}

QHash<int, PaperVersion> Store::keptVersions(const QString& identifier) {
    // Saved numbers come from each question's place within its section, counted from 1.
    QHash<QPair<int, qint64>, int> savedNumbers;
    for (const VersionQuestion& q : paperInSections(identifier))
        savedNumbers.insert({q.typeId, q.number}, q.savedNumber);
    return keptVersions(identifier, savedNumbers);
}

bool Store::openAddedTable(Query& query) {
    try {
        query.open();
    } catch (const DbError& e) {
        // Only a DbError of reason Other outside a transaction turns into false, which
        // keptVersions reads as a missing table. Any other reason, or any error inside a
        // transaction, is thrown on.
        if (e.reason() != DbError::Reason::Other || m_connection.inTransaction())
            throw;
        return false;
    }
    return true;
}

QHash<int, PaperVersion> Store::keptVersions(const QString& identifier,
                                             const QHash<QPair<int, qint64>, int>& savedNumbers) {
    QHash<int, PaperVersion> versions;
    Query query(&m_connection);
    query.setSql(QStringLiteral(
        "SELECT BB, TypeID, BH, FZ, XX, HH FROM SJBB WHERE SJDH=:DH ORDER BY BB, XH"));
    query.bindText(QStringLiteral("DH"), identifier);
    // A bank made before versions has no table for them: no version kept.
    if (!openAddedTable(query))
        return versions;
    for (; !query.eof(); query.next()) {
        const int index = int(query.fieldInt(QStringLiteral("BB")));
        // versions[index] creates a version on its first row. HH is read on every row, and
        // keepVersions writes the same HH on all rows of a version.
        PaperVersion& v = versions[index];
        v.index = index;
        v.shuffledChoices = query.fieldInt(QStringLiteral("HH")) != 0;
        VersionQuestion q;
        q.typeId = int(query.fieldInt(QStringLiteral("TypeID")));
        q.number = query.fieldInt(QStringLiteral("BH"));
        q.mark = query.fieldInt(QStringLiteral("FZ"));
        // savedNumber is 0 for a question the paper's sections no longer hold, since the hash
        // returns a default value for a missing key. choiceOrderFromText gives an empty list for
        // text that is not a permutation.
        q.savedNumber = savedNumbers.value({q.typeId, q.number});
        q.choiceOrder = choiceOrderFromText(query.fieldText(QStringLiteral("XX")));
        v.questions << q;
    }
    return versions;
}

void Store::keepVersions(const QString& identifier, const QList<PaperVersion>& versions) {
    // An empty list returns before any table is made or any transaction is opened.
    if (versions.isEmpty())
        return;
    ensureAddedTables(m_connection);
    // Within the caller's transaction when there is one: it read the kept
    // versions it replaces.
    std::optional<Transaction> transaction;
    if (!m_connection.inTransaction())
        transaction.emplace(m_connection);
    Query remove(&m_connection);
    remove.setSql(QStringLiteral("DELETE FROM SJBB WHERE SJDH=:DH AND BB=:BB"));
    Query insert(&m_connection);
    insert.setSql(QStringLiteral("INSERT INTO SJBB (SJDH, BB, XH, TypeID, BH, FZ, XX, HH) VALUES "
                                 "(:DH, :BB, :XH, :TypeID, :BH, :FZ, :XX, :HH)"));
    // Each listed version is replaced whole: its rows for this SJDH and BB are deleted, then
    // written again with XH counting from 1. Versions not in the list keep their rows. Both
    // statements are rebound on every pass.
    for (const PaperVersion& v : versions) {
        remove.bindText(QStringLiteral("DH"), identifier);
        remove.bindInt(QStringLiteral("BB"), v.index);
        remove.execSql();
        for (int place = 0; place < v.questions.size(); ++place) {
            const VersionQuestion& q = v.questions[place];
            insert.bindText(QStringLiteral("DH"), identifier);
            insert.bindInt(QStringLiteral("BB"), v.index);
            insert.bindInt(QStringLiteral("XH"), place + 1);
            insert.bindInt(QStringLiteral("TypeID"), q.typeId);
            insert.bindInt(QStringLiteral("BH"), q.number);
            insert.bindInt(QStringLiteral("FZ"), q.mark);
            insert.bindText(QStringLiteral("XX"), choiceOrderText(q.choiceOrder));
            insert.bindInt(QStringLiteral("HH"), v.shuffledChoices ? 1 : 0);
            insert.execSql();
        }
    }
    if (transaction)
        transaction->commit();
}

// ---- What a draw reads of the questions

namespace {

Store::Filing filingOfRow(const Query& row) {
    Store::Filing filing;
    filing.difficulty = int(row.fieldInt(QStringLiteral("NY")));
    // A null CZ leaves chapter unset, as filingOf does.
    if (!row.isNull(QStringLiteral("CZ")))
        filing.chapter = row.fieldText(QStringLiteral("CZ"));
    return filing;
}

} // namespace

std::optional<Store::Filing> Store::filingOf(int typeId, qint64 number) {
    if (lacksTypeTable(typeId))
        return std::nullopt;
    // One lookup query lives as long as the Store and is rebuilt only when the type changes.
    // m_filingDifficulty set to -1 marks the column indexes as unknown until a row of the new type
    // is found. Example: lookups for types 2, 2 and 3 compile type 2's statement once, find its
    // indexes on its first row, then rebuild for type 3.
    if (!m_filingLookup)
        m_filingLookup = std::make_unique<Query>(&m_connection);
    Query& query = *m_filingLookup;
    // A draw looks up one type's numbers in a row: its statement is made
    // and compiled, and its columns found, once for them.
    if (typeId != m_filingType) {
        query.close();
        query.setSql(QStringLiteral("SELECT * FROM %1 WHERE BH=:BH").arg(tableOf(typeId)));
        query.setMaxRows(1);
        m_filingType = typeId;
        m_filingDifficulty = -1;
    }
    query.bindInt(QStringLiteral("BH"), number);
    query.open();
    if (query.eof())
        return std::nullopt;
    if (m_filingDifficulty < 0) {
        m_filingDifficulty = query.columnIndex(QStringLiteral("NY"));
        m_filingChapter = query.columnIndex(QStringLiteral("CZ"));
    }
    Filing filing;
    // value(0, …) reads the single row the statement returns.
    filing.difficulty = query.value(0, m_filingDifficulty).toInt();
    if (const QVariant chapter = query.value(0, m_filingChapter); !chapter.isNull())
        filing.chapter = chapter.toString();
    return filing;
}

QHash<qint64, Store::Filing> Store::filingsOf(int typeId, const QList<qint64>& numbers) {
    if (lacksTypeTable(typeId))
        return {};
    const QString table = tableOf(typeId);
    QHash<qint64, Filing> found;
    // Numbers with no row are simply absent from the result, and a number passed twice yields one
    // entry.
    forNumbersInBatches(
        m_connection,
        QStringLiteral("SELECT BH,NY,CZ FROM ") + table + QStringLiteral(" WHERE BH IN (%1)"),
        numbers, [&](Query& query) {
            query.open();
            for (; !query.eof(); query.next())
                found.insert(query.fieldInt(QStringLiteral("BH")), filingOfRow(query));
        });
    return found;
}

QList<qint64> Store::numbersOfDifficulty(int typeId, int difficulty) {
    if (lacksTypeTable(typeId))
        return {};
    Query query(&m_connection);
    // Only BH is read from each row, in stored order.
    query.setSql(inStoredOrder(
        QStringLiteral("SELECT * FROM %1 WHERE NY=%2").arg(tableOf(typeId)).arg(difficulty)));
    query.open();
    QList<qint64> numbers;
    numbers.reserve(query.recordCount());
    for (; !query.eof(); query.next())
        numbers << query.fieldInt(QStringLiteral("BH"));
    return numbers;
}

// ---- What the saved papers tell of their questions

QList<PaperQuestion> Store::paperQuestions(const QString& identifier) {
    Query query(&m_connection);
    query.setSql(inStoredOrder(QStringLiteral("SELECT TypeID,BH,FZ FROM SJT WHERE SJDH=:DH")));
    query.bindText(QStringLiteral("DH"), identifier);
    query.open();
    QList<PaperQuestion> questions;
    questions.reserve(query.recordCount());
    for (; !query.eof(); query.next())
        questions << PaperQuestion{int(query.fieldInt(QStringLiteral("TypeID"))),
                                   int(query.fieldInt(QStringLiteral("BH"))),
                                   int(query.fieldInt(QStringLiteral("FZ")))};
    return questions;
}

QList<QList<PaperQuestion>> Store::questionsOfLastPapers(int count) {
    QList<QList<PaperQuestion>> papers;
    // A count of zero or less returns an empty list without running a statement.
    if (count <= 0)
        return papers;
    // The rows of the papers saved last, newest first.
    Query query(&m_connection);
    query.setSql(QStringLiteral("SELECT rowid AS Saved FROM SJ ORDER BY rowid DESC LIMIT :N"));
    query.bindInt(QStringLiteral("N"), count);
    query.open();
    const int found = query.recordCount();
    if (found == 0)
        return papers;
    // Example: with count 3, rowids come back as 12, 10 and 7. i = 0, 1 and 2 give places 2, 1 and
    // 0, so papers[0] is the oldest. oldest is 7, read from the last row by index after the loop.
    QHash<qint64, int> placeOfRow; // 0 for the oldest of them
    for (int i = 0; !query.eof(); query.next(), ++i)
        placeOfRow.insert(query.fieldInt(QStringLiteral("Saved")), found - 1 - i);
    const qint64 oldest = query.value(found - 1, 0).toLongLong();
    papers.resize(found);

    // Their questions in one statement: a server answers each over the
    // network.
    query.close();
    query.clearParams();
    // rowid >= oldest covers the papers found plus any saved after the first statement. Ordering
    // by SJT's rowid keeps each paper's questions in their stored order.
    query.setSql(QStringLiteral("SELECT SJ.rowid AS Saved,SJT.TypeID AS TypeID,SJT.BH AS BH,"
                                "SJT.FZ AS FZ FROM SJ,SJT WHERE SJ.rowid>=:Oldest AND "
                                "SJT.SJDH=SJ.SJDH ORDER BY SJ.rowid,SJT.rowid"));
    query.bindInt(QStringLiteral("Oldest"), oldest);
    query.open();
    for (; !query.eof(); query.next()) {
        const auto place = placeOfRow.constFind(query.fieldInt(QStringLiteral("Saved")));
        if (place == placeOfRow.constEnd())
            continue; // a paper saved since the first statement
        papers[*place] << PaperQuestion{int(query.fieldInt(QStringLiteral("TypeID"))),
                                        int(query.fieldInt(QStringLiteral("BH"))),
                                        int(query.fieldInt(QStringLiteral("FZ")))};
    }
    return papers;
}

QStringList Store::papersHolding(int typeId, qint64 number) {
    Query query(&m_connection);
    // DISTINCT over rowid and SJDH lists a paper once even when it holds the question more than
    // once. Papers come newest first.
    query.setSql(QStringLiteral("SELECT DISTINCT SJ.rowid AS Saved,SJ.SJDH AS SJDH FROM SJ,SJT "
                                "WHERE SJT.TypeID=:T AND SJT.BH=:BH AND SJT.SJDH=SJ.SJDH "
                                "ORDER BY SJ.rowid DESC"));
    query.bindInt(QStringLiteral("T"), typeId);
    query.bindInt(QStringLiteral("BH"), number);
    query.open();
    QStringList papers;
    for (; !query.eof(); query.next())
        papers << query.fieldText(QStringLiteral("SJDH"));
    return papers;
}

// Each index becomes its choiceLetter, in order, and an empty order gives empty text.
QString choiceOrderText(const QList<int>& order) {
    QString text;
    for (const int i : order)
        text += choiceLetter(i);
    return text;
}

// Each character becomes its distance from 'A', and the result is kept only if it is a permutation
// of 0 to n−1. Example: "CAB" gives [2,0,1], which sorts to [0,1,2] and is kept; "CAC" sorts to
// [0,2,2] and gives an empty list. Empty text also gives an empty list.
QList<int> choiceOrderFromText(const QString& text) {
    QList<int> order;
    for (const QChar c : text)
        order << c.unicode() - u'A';
    QList<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < sorted.size(); ++i)
        if (sorted[i] != i)
            return {};
    return order;
}

} // namespace tolvane::db
