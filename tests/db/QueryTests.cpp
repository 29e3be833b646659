/*
 * These tests cover Query, the statement wrapper used on both bank kinds, and ResultModel, which
 * shows a query's rows. A Query is given its SQL, or a db::Sql pair with one text per kind. Named
 * parameters are bound and kept across reopening, setUpdatable or openTable enable append, edit,
 * post, cancel and delete, and open runs the statement. Rows may be read all at once or in blocks,
 * and a block read holds no read on the bank in between. The tests that use sqlite_master or
 * sqlite3 calls run only on TestBank's default bank.
 */
#include "db/Query.h"
#include "db/ResultModel.h"
#include "db/Schema.h"
#include "tests/support/TestBank.h"

#include <gtest/gtest.h>

// SQLITE_HAS_CODEC must be set before the include so the SQLCipher header declares its encryption
// functions.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

using namespace tolvane;
using tolvane::db::DbError;
using tolvane::db::Query;

class QueryOnBank : public test::OnBothKinds {};
TOLVANE_ON_BOTH_KINDS(QueryOnBank);

TEST_P(QueryOnBank, NamedParametersMultiLineStatementsAndNavigation) {
    test::TestBank bank(GetParam());
    bank.exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('1', 'Basics'), ('1.1', 'Words'), "
              "('2', 'Grammar')");
    Query q(&bank.connection());
    // A parameter used twice is bound once; lines are joined with line breaks.
    q.setSql(QStringList{"SELECT ZJ, ZJName AS \"Name\" FROM ZhangJie",
                         "WHERE ZJ = :Code OR ZJName = :Name OR ZJ = :Code order by ID asc"});
    q.bindText("Code", "1.1");
    q.bindText("name", "Grammar");
    q.open();
    EXPECT_EQ(q.sql(), "SELECT ZJ, ZJName AS \"Name\" FROM ZhangJie\nWHERE ZJ = :Code OR ZJName = "
                       ":Name OR ZJ = :Code order by ID asc");
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.columnNames(), (QStringList{"ZJ", "Name"}));
    // Two rows match, ZJ '1.1' and ZJName 'Grammar', in ID order. Past the last one there is no
    // current row: fieldInt throws, isNull is true, fieldText gives "", and an unknown column
    // throws whatever the position.
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.fieldText("zj"), "1.1");
    q.next();
    EXPECT_EQ(q.fieldText("NAME"), "Grammar");
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.fieldInt("ZJ"), DbError);
    EXPECT_TRUE(q.isNull("ZJ")) << "no current row reads as null";
    EXPECT_EQ(q.fieldText("ZJ"), "");
    EXPECT_THROW(q.fieldText("Nope"), DbError);
}

TEST_P(QueryOnBank, IntegerAndNullFieldsAndAMissingParameter) {
    test::TestBank bank(GetParam());
    Query q(&bank.connection());
    q.setSql("SELECT Password, QXID FROM YH WHERE UserName = :Name");
    // open throws when a parameter has no value. Once bound, the value stays until it is bound
    // again, and each open runs the statement afresh.
    EXPECT_THROW(q.open(), DbError) << "an unbound parameter";
    q.bindText("Name", "admin");
    q.open();
    EXPECT_EQ(q.fieldInt("QXID"), 1);
    EXPECT_EQ(q.fieldText("QXID"), "1");
    bank.exec("INSERT INTO YH (UserName, Password, QXID) VALUES ('nopass', NULL, 0)");
    q.bindText("Name", "nopass");
    q.open();
    EXPECT_TRUE(q.isNull("Password"));
    EXPECT_EQ(q.fieldText("Password"), "");
    EXPECT_EQ(q.fieldInt("QXID"), 0);
    q.setSql("SELECT 'abc' AS T");
    q.open();
    // fieldInt on text that is not a number throws instead of giving 0.
    EXPECT_THROW(q.fieldInt("T"), DbError);
}

// One catch of Failure catches the bank's errors too, with the bank's text
// as the problem's message and its reason as the kind.
TEST_P(QueryOnBank, ABankErrorIsCaughtAsAFailureCarryingItsText) {
    test::TestBank bank(GetParam());
    Query q(&bank.connection());
    q.setSql("SELECT Nope FROM YH");
    try {
        q.open();
        ADD_FAILURE() << "a column that does not exist was read";
    } catch (const Failure& e) {
        ASSERT_NE(dynamic_cast<const DbError*>(&e), nullptr);
        EXPECT_EQ(e.problem().message, static_cast<const DbError&>(e).text());
        EXPECT_EQ(e.problem().message, QString::fromUtf8(e.what()));
        EXPECT_FALSE(e.problem().message.isEmpty());
        EXPECT_EQ(e.kind(), Problem::Kind::Failed);
    }
    // outcomeOf turns the thrown bank error into a Done that is not ok, with the bank's message
    // naming the missing table.
    const Done done = outcomeOf([&] { bank.exec("UPDATE Nope SET X = 1"); });
    ASSERT_FALSE(done.ok());
    EXPECT_TRUE(done.message().contains("Nope", Qt::CaseInsensitive))
        << done.message().toStdString();
}

TEST_P(QueryOnBank, JetFunctionsAndCaseInsensitiveText) {
    test::TestBank bank(GetParam());
    // LEFT counts characters: é is two bytes in UTF-8, yet LEFT(CZ, 9) keeps "Donn". A count of 0
    // gives "", and a count past the end gives the whole text. "left(" inside a string literal and
    // LEFT JOIN are not taken as calls, while "Left (" with a space is. Text comparison ignores
    // letter case, for literals and for bound values alike.
    bank.exec("INSERT INTO JianDaTi (TypeID, TM, DA, NY, CZ) VALUES "
              "(3, 'Q', 'A', 12, '1.1  Données de base')");
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT LEFT(CZ, 5) FROM JianDaTi", "1.1  "},
        {"SELECT LEFT(CZ, 7) FROM JianDaTi", "1.1  Do"},
        {"SELECT LEFT(CZ, 9) FROM JianDaTi", "1.1  Donn"}, // counts characters, not bytes
        {"SELECT LEFT(CZ, 0) FROM JianDaTi", ""},
        {"SELECT LEFT(CZ, 99) FROM JianDaTi", "1.1  Données de base"},
        {"SELECT TRIM('  x y  ')", "x y"},
        {"SELECT 'left(' || Left (CZ, 1) FROM JianDaTi", "left(1"},
        {"SELECT count(*) FROM JianDaTi j LEFT JOIN NYD n ON n.BH = j.NY", "1"},
        {"SELECT count(*) FROM YH WHERE UserName = 'ADMIN'", "1"},
        {"SELECT count(*) FROM Type WHERE TypeName = 'multi-CHOICE'", "1"},
        {"SELECT count(*) FROM JianDaTi WHERE LEFT(CZ, 3) = '1.1'", "1"},
        {"SELECT MIN(BH) FROM NYD", "12"},
        {"SELECT MAX(BH) AS M FROM NYD", "14"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bank.text(c.sql), QString::fromUtf8(c.expected)) << c.sql;
    Query q(&bank.connection());
    q.setSql("SELECT 1 FROM YH WHERE UserName = :N");
    q.bindText("N", "Admin");
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

TEST_P(QueryOnBank, AppendPostFailureCancelAndEdit) {
    test::TestBank bank(GetParam());
    Query q(&bank.connection());
    q.setSql("SELECT * FROM SJ Where SJDH = :D");
    // setUpdatable names the one table that posts write to. A hidden rowid identifies each row, so
    // it is not among the columns.
    q.setUpdatable("SJ");
    q.bindText("D", "2026-12-10 10:00:00");
    q.open();
    ASSERT_TRUE(q.isUpdatable());
    EXPECT_EQ(q.columnNames(), (QStringList{"SJDH", "CJLS", "ND"})) << "the rowid stays hidden";
    q.append();
    q.setFieldText("SJDH", "2026-12-10 10:00:00");
    q.setFieldText("CJLS", "admin");
    q.setFieldText("ND", "Easy");
    q.post();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldText("ND"), "Easy");

    // The same identifier a second time fails on posting, then is cancelled.
    q.append();
    q.setFieldText("SJDH", "2026-12-10 10:00:00");
    q.setFieldText("CJLS", "other");
    // A post refused by the bank throws and leaves the row being edited. cancel then discards it,
    // and the table keeps only its first row.
    EXPECT_THROW(q.post(), DbError);
    EXPECT_TRUE(q.isEditing());
    q.cancel();
    EXPECT_FALSE(q.isEditing());
    EXPECT_EQ(bank.count("SELECT count(*) FROM SJ"), 1);

    q.edit();
    q.setFieldText("ND", "Hard");
    q.post();
    EXPECT_EQ(bank.text("SELECT ND FROM SJ"), "Hard");
    EXPECT_EQ(q.fieldText("ND"), "Hard");

    // deleteCurrent removes the row from both the result and the table.
    q.deleteCurrent();
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_EQ(bank.count("SELECT count(*) FROM SJ"), 0);

    Query notUpdatable(&bank.connection());
    notUpdatable.setSql("SELECT SJDH FROM SJ");
    notUpdatable.open();
    EXPECT_THROW(notUpdatable.append(), DbError);
}

TEST_P(QueryOnBank, AutoNumberOpenTableAndStoredTextsKeptWhole) {
    test::TestBank bank(GetParam());
    Query t(&bank.connection());
    // openTable selects every column of the named table and makes the result updatable; XiTongCZ
    // has 17 columns. The post rereads the row, so the BH the bank numbered (1 for the first row)
    // and the NULL of a column never set can be read at once. Text is stored whole, including
    // 100000 CJK characters, the line break and the spaces.
    t.openTable("XiTongCZ");
    EXPECT_EQ(t.columnNames().size(), 17);
    const QString longText = QString(100000, QChar(0x4E2D)) + "\r\n  end  ";
    t.append();
    t.setFieldInt("TypeID", 6);
    t.setFieldText("TM", longText);
    t.setFieldInt("WTS", 2);
    t.post();
    EXPECT_EQ(t.fieldInt("BH"), 1);
    EXPECT_EQ(t.fieldText("TM"), longText);
    EXPECT_TRUE(t.isNull("TMBG"));
    Query again(&bank.connection());
    again.setSql("SELECT TM FROM XiTongCZ WHERE BH = :BH");
    again.bindInt("BH", 1);
    again.open();
    EXPECT_EQ(again.fieldText("TM"), longText);
    // A table name that is not a plain name is refused with DbError.
    EXPECT_THROW(t.openTable("YH; DROP TABLE YH"), DbError);
}

// The BH of every row of a statement written for both kinds.
QList<qint64> numbersOf(Query& q) {
    q.open();
    QList<qint64> numbers;
    for (; !q.eof(); q.next())
        numbers << q.fieldInt("BH");
    return numbers;
}

TEST_P(QueryOnBank, ASubquerySelectAndAPagedSelectGiveTheStoredOrderOnBothKinds) {
    test::TestBank bank(GetParam());
    // Rows go in as 5, 2, 9, 1, 7. The first text of a db::Sql is used on a file and the second on
    // a server, whose text adds ORDER BY rowid so that rewritten rows keep their place.
    for (const int bh : {5, 2, 9, 1, 7})
        bank.exec(QString("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('P', 3, %1, 1)").arg(bh));
    // Rows written again move to the end of a server's table: read in no
    // order, they would come back 9, 1, 7, 5, 2.
    bank.exec("UPDATE SJT SET FZ = 2 WHERE BH IN (5, 2)");
    const QList<qint64> stored{5, 2, 9, 1, 7};

    Query q(&bank.connection());
    q.setSql(db::Sql{"SELECT BH FROM SJT WHERE BH IN (SELECT BH FROM SJT WHERE FZ > 0)",
                     "SELECT BH FROM SJT WHERE BH IN (SELECT BH FROM SJT WHERE FZ > 0) "
                     "ORDER BY rowid"});
    EXPECT_EQ(numbersOf(q), stored);

    q.setSql(db::Sql{"SELECT BH FROM SJT WHERE SJDH=:DH LIMIT :n OFFSET :m",
                     "SELECT BH FROM SJT WHERE SJDH=:DH ORDER BY rowid LIMIT :n OFFSET :m"});
    // LIMIT and OFFSET take bound whole numbers: pages of 2 from offsets 0, 2 and 4 give {5, 2},
    // {9, 1} and {7}.
    q.bindText("DH", "P");
    q.bindInt("n", 2);
    for (const int from : {0, 2, 4}) {
        q.bindInt("m", from);
        EXPECT_EQ(numbersOf(q), stored.mid(from, 2)) << from;
    }
}

TEST_P(QueryOnBank, OnlyADeclaredResultIsUpdatableAndAServerTextIsIssuedAsWritten) {
    test::TestBank bank(GetParam());
    // Adding BH 15 to the seeded 12, 13 and 14 makes BH > 13 match two rows, and the count of
    // levels becomes 4.
    bank.exec("INSERT INTO NYD (BH, NYD) VALUES (15, 'Very hard')");
    Query q(&bank.connection());
    const db::Sql hard{"SELECT * FROM NYD WHERE BH > :BH",
                       "SELECT * FROM NYD WHERE BH > :BH ORDER BY rowid"};
    q.setSql(hard);
    q.bindInt("BH", 13);
    q.open();
    EXPECT_FALSE(q.isUpdatable()) << "a select of * is not taken for updatable";
    EXPECT_THROW(q.append(), DbError);

    q.setSql(hard);
    q.setUpdatable("NYD");
    q.open();
    ASSERT_TRUE(q.isUpdatable());
    EXPECT_EQ(q.columnNames(), (QStringList{"BH", "NYD"}));
    ASSERT_EQ(q.recordCount(), 2);
    // Row 1 is BH 15, so the post writes to that row only.
    q.setCurrentRow(1);
    q.setFieldText("NYD", "Hardest");
    q.post();
    EXPECT_EQ(bank.text("SELECT NYD FROM NYD WHERE BH = 15"), "Hardest");
    // Declared updatable, a select of only some columns is refused when it is opened.
    q.setSql("SELECT BH FROM NYD");
    EXPECT_THROW(
        {
            q.setUpdatable("NYD");
            q.open();
        },
        DbError)
        << "declared updatable, it must select * from its table";

    // Each kind is given its own text: a quoted alias keeps its spelling on
    // a server, and a server's own function is no statement for a file.
    q.setSql(db::Sql{"SELECT COUNT(*) AS Levels FROM NYD",
                     "SELECT COUNT(*) AS \"Levels\" FROM NYD WHERE pg_backend_pid() > 0"});
    q.open();
    EXPECT_EQ(q.columnNames(), QStringList{"Levels"});
    EXPECT_EQ(q.fieldInt("Levels"), 4);
}

// The model follows the query: opening fills its rows and columns, and close empties it. Row 2 is
// BH 14, whose NYD is "Hard".
TEST_P(QueryOnBank, ResultModelFollowsTheQuery) {
    test::TestBank bank(GetParam());
    Query q(&bank.connection());
    db::ResultModel model(&q);
    // A header's spelling is quoted: a server folds an unquoted alias.
    q.setSql("SELECT BH AS Number, NYD AS \"Difficulty\" FROM NYD order by BH asc");
    q.open();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Difficulty");
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "Hard");
    q.close();
    EXPECT_EQ(model.rowCount(), 0);
}

// Tables are listed in the order they were created, skipping sqlite_sequence: those of
// tableNames(), then the twelve others. NYD and Type hold their seed rows, and QX holds two rows,
// the first named permissionName(0). The column lists fix the order of each table's columns, with
// E to J and K6 to K10 after the others.
TEST(Schema, TablesAndRequiredRows) {
    test::TestBank bank;
    Query q(&bank.connection());
    q.setSql("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' "
             "ORDER BY rowid");
    q.open();
    QStringList names;
    for (; !q.eof(); q.next())
        names << q.fieldText("name");
    // The thirteen tables, then those kept beside them (paper versions,
    // marked copies, answer sheets, questions' variables and numbered blanks,
    // matching questions).
    EXPECT_EQ(names,
              (db::tableNames() + QStringList{"SJBB", "BL", "TKSZ", "SJBL", "PeiDuiTi", "SJJG",
                                              "SJJGT", "SJTJ", "DTK", "DTKY", "DTKB", "DTKS"}));
    EXPECT_EQ(bank.text("SELECT group_concat(BH || '=' || NYD, ',') FROM NYD"),
              "12=Easy,13=Medium,14=Hard");
    EXPECT_EQ(bank.text("SELECT group_concat(TypeID || '=' || TypeName, ',') FROM Type"),
              "1=Multi-choice,2=Fill-in-Blank,3=Type 3,4=Type 4,5=Type 5,6=Type 6,7=Matching");
    q.setSql("SELECT QXM FROM QX");
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldText("QXM"), db::permissionName(0));
    Query xz(&bank.connection());
    xz.openTable("XuanZeTi");
    EXPECT_EQ(xz.columnNames(), (QStringList{"BH", "TypeID", "TM", "A", "B", "C", "D", "DA", "CZ",
                                             "NY", "E", "F", "G", "H", "I", "J"}));
    xz.openTable("TianKong");
    EXPECT_EQ(xz.columnNames(), (QStringList{"BH", "TypeID", "TM", "K1", "K2", "K3", "K4", "K5",
                                             "YTS", "NY", "CZ", "K6", "K7", "K8", "K9", "K10"}));
}

TEST_P(QueryOnBank, ReopenedStatementsRebindAndLeaveTheBankFreeForWriters) {
    test::TestBank bank(GetParam());
    bank.exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('1', 'Basics'), ('2', 'Grammar'), "
              "('3', 'Reading')");
    Query q(&bank.connection());
    q.setSql("SELECT * FROM ZhangJie WHERE ID >= :ID");
    q.setUpdatable("ZhangJie");
    // setMaxRows(1) stops each open after one row. Rebinding and reopening gives the row for each
    // ID, and the query stays updatable across the opens. setMaxRows(0) lifts the limit, so ID >=
    // 2 gives 2 rows, and 3 once a fourth row is added.
    q.setMaxRows(1);
    for (int id : {2, 1, 3}) {
        q.bindInt("ID", id);
        q.open();
        ASSERT_EQ(q.recordCount(), 1) << id;
        EXPECT_EQ(q.fieldInt("ID"), id);
        EXPECT_TRUE(q.isUpdatable());
    }
    q.setMaxRows(0);
    q.bindInt("ID", 2);
    q.open();
    EXPECT_EQ(q.recordCount(), 2);

    // Another connection can write at once: no statement is left on a row.
    db::Connection other;
    bank.connectAnother(other);
    EXPECT_NO_THROW(other.execScript("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('4', 'Poetry')"));
    q.open();
    EXPECT_EQ(q.recordCount(), 3);

    // A transaction rolled back leaves nothing; one committed keeps its rows.
    {
        // A Transaction left without commit rolls back when it goes out of scope.
        db::Transaction t(bank.connection());
        bank.exec("DELETE FROM ZhangJie");
    }
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM ZhangJie"), 4);
    {
        db::Transaction t(bank.connection());
        bank.exec("DELETE FROM ZhangJie WHERE ID = 4");
        t.commit();
    }
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM ZhangJie"), 3);
    EXPECT_FALSE(bank.connection().inTransaction());
}

TEST(Query, OpeningABankAddsTheDifficultyIndexesItLacks) {
    test::TestBank bank(false);
    {
        db::Connection c;
        // Two difficulty indexes are dropped through a plain connection. Constructing TZenlo_DM
        // opens the bank and must add them again, bringing the count of indexes ending in _NY to
        // 7.
        c.open(bank.bankPath());
        c.execScript("DROP INDEX XuanZeTi_NY; DROP INDEX XiTongCZ_NY");
    }
    db::TZenlo_DM dm;
    // Zenlo_DM is pointed at this module only while dm lives and is reset to nullptr before dm is
    // destroyed.
    db::Zenlo_DM = &dm;
    // ESCAPE makes '_' literal, so LIKE matches only names ending in "_NY".
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE "
                         "'%\\_NY' ESCAPE '\\'"),
              7);
    db::Zenlo_DM = nullptr;
}

TEST(Query, ABlockReadingQueryReadsOnDemandAndCommitsItsWritesAtOnce) {
    test::TestBank bank;
    for (int i = 1; i <= 7; ++i)
        bank.exec(QString("INSERT INTO JianDaTi (TypeID, TM) VALUES (3, 'Q%1')").arg(i));
    Query q(&bank.connection());
    // With blocks of 3, open reads Q1 to Q3 and fetchMore adds a block. Moving past the rows read
    // so far reads the rest.
    q.setFetchBlock(3);
    q.setSql("Select * from JianDaTi");
    q.setUpdatable("JianDaTi");
    q.open();
    db::ResultModel model(&q);
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 6);

    // Walking the rows reads the rest.
    QStringList seen;
    for (q.first(); !q.eof(); q.next())
        seen << q.fieldText("TM");
    EXPECT_EQ(seen, (QStringList{"Q1", "Q2", "Q3", "Q4", "Q5", "Q6", "Q7"}));
    EXPECT_FALSE(q.canFetchMore());

    // A write while rows are still unread is committed at once: another
    // connection sees it.
    q.open();
    ASSERT_TRUE(q.canFetchMore());
    q.setCurrentRow(1);
    q.setFieldText("TM", "Changed");
    q.post();
    // A recordCount of 7 after the post shows that the post read the remaining rows. The post and
    // the delete are committed at once, so the other connection sees 6 rows, none of them Q2 or
    // "Changed".
    EXPECT_EQ(q.recordCount(), 7);
    q.deleteCurrent();
    db::Connection other;
    other.open(bank.bankPath());
    Query check(&other);
    check.setSql("SELECT COUNT(*) AS N FROM JianDaTi WHERE TM IN ('Q2', 'Changed')");
    check.open();
    EXPECT_EQ(check.fieldInt("N"), 0);
    check.setSql("SELECT COUNT(*) AS N FROM JianDaTi");
    check.open();
    EXPECT_EQ(check.fieldInt("N"), 6);
}

TEST(Query, ABlockReadingQueryHoldsNoReadBetweenBlocks) {
    test::TestBank bank;
    for (int i = 1; i <= 7; ++i)
        bank.exec(QString("INSERT INTO JianDaTi (TypeID, TM) VALUES (3, 'Q%1')").arg(i));
    Query q(&bank.connection());
    q.setFetchBlock(3);
    q.setSql("Select * from JianDaTi");
    q.setUpdatable("JianDaTi");
    q.open();
    ASSERT_TRUE(q.canFetchMore());

    // Another program commits while rows are left unread: before, the open
    // read kept it waiting until it gave up with "database is locked".
    db::Connection other;
    other.open(bank.bankPath());
    // A busy timeout of 0 makes the other connection fail at once on a lock instead of waiting, so
    // any read still held would show as an error here.
    sqlite3_busy_timeout(other.handle(), 0);
    other.execScript("BEGIN IMMEDIATE; DELETE FROM JianDaTi WHERE TM = 'Q2'; "
                     "INSERT INTO JianDaTi (TypeID, TM) VALUES (3, 'Q8'); COMMIT");

    // The next block goes on after the row last read, though a row before it
    // is gone, and the same holds after a block read in between.
    ASSERT_TRUE(q.fetchMore());
    other.execScript("BEGIN IMMEDIATE; DELETE FROM JianDaTi WHERE TM = 'Q1'; COMMIT");
    q.fetchAll();
    QStringList seen;
    for (int row = 0; row < q.recordCount(); ++row)
        seen << q.value(row, q.columnIndex("TM")).toString();
    EXPECT_EQ(seen, (QStringList{"Q1", "Q2", "Q3", "Q4", "Q5", "Q6", "Q7", "Q8"}));
    EXPECT_FALSE(q.canFetchMore());

    // When the row last read is gone, the next block goes on after the last
    // row read that is still there.
    q.open();
    other.execScript("BEGIN IMMEDIATE; DELETE FROM JianDaTi WHERE TM = 'Q5'; COMMIT");
    q.fetchAll();
    seen.clear();
    for (int row = 0; row < q.recordCount(); ++row)
        seen << q.value(row, q.columnIndex("TM")).toString();
    EXPECT_EQ(seen, (QStringList{"Q3", "Q4", "Q5", "Q6", "Q7", "Q8"}));
    EXPECT_FALSE(q.canFetchMore());

    // A result that is not updatable goes on by its count of rows.
    Query plain(&bank.connection());
    plain.setFetchBlock(2);
    plain.setSql("SELECT TM FROM JianDaTi ORDER BY TM DESC");
    plain.open();
    other.execScript("BEGIN IMMEDIATE; UPDATE JianDaTi SET NY = 12; COMMIT");
    plain.fetchAll();
    seen.clear();
    for (plain.first(); !plain.eof(); plain.next())
        seen << plain.fieldText("TM");
    EXPECT_EQ(seen, (QStringList{"Q8", "Q7", "Q6", "Q4", "Q3"}));
}
