// The bank on a PostgreSQL server: what it must do as a bank file does, and
// what only a server can do wrong (a lost connection, a refused password, a
// database without a bank).
#include "db/BankFolder.h"
#include "db/DataModule.h"
#include "db/Query.h"
#include "db/Saving.h"
#include "db/Schema.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/TestBank.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

using namespace tolvane;
using tolvane::db::DbError;
using tolvane::db::Query;
using Reason = tolvane::db::DbError::Reason;

namespace {

class ServerBank : public ::testing::Test {
protected:
    void SetUp() override { TOLVANE_SKIP_WITHOUT_SERVER(test::BankKind::Server); }
};

// The reason and text of what `action` throws.
template <typename F> std::pair<Reason, QString> failureOf(F&& action) {
    try {
        action();
    } catch (const DbError& e) {
        return {e.reason(), e.text()};
    }
    ADD_FAILURE() << "no DbError thrown";
    return {Reason::Other, QString()};
}

QString withUser(const QString& uri, const QString& user) {
    QUrl url(uri);
    url.setUserName(user);
    return url.toString();
}

} // namespace

class BankOnBothKinds : public test::OnBothKinds {};
TOLVANE_ON_BOTH_KINDS(BankOnBothKinds);

TEST_P(BankOnBothKinds, AnEditOrDeletionOfARowChangedSinceItWasReadIsRefused) {
    test::TestBank bank(GetParam());
    bank.exec("INSERT INTO JianDaTi (TypeID, TM, DA, NY) VALUES (3, 'One', 'a', 12), "
              "(3, 'Two', NULL, 12), (3, 'Three', 'c', 12)");
    db::Connection other;
    bank.connectAnother(other);
    Query mine(&bank.connection());
    mine.openTable("JianDaTi");
    ASSERT_EQ(mine.recordCount(), 3);

    // Another lecturer changes the first question, deletes the third; the
    // second (with a null answer) is untouched.
    other.execScript("UPDATE JianDaTi SET DA = 'theirs' WHERE TM = 'One'");
    other.execScript("DELETE FROM JianDaTi WHERE TM = 'Three'");

    mine.setCurrentRow(0);
    mine.setFieldText("DA", "mine");
    const auto [reason, text] = failureOf([&] { mine.post(); });
    EXPECT_EQ(reason, Reason::StaleRow);
    EXPECT_TRUE(text.contains("changed or deleted")) << text.toStdString();
    EXPECT_TRUE(mine.isEditing()) << "the change stays pending for cancel()";
    mine.cancel();
    EXPECT_EQ(bank.text("SELECT DA FROM JianDaTi WHERE TM = 'One'"), "theirs");

    mine.setCurrentRow(2);
    mine.setFieldText("DA", "mine");
    EXPECT_EQ(failureOf([&] { mine.post(); }).first, Reason::StaleRow) << "deleted meanwhile";
    mine.cancel();
    EXPECT_EQ(failureOf([&] { mine.deleteCurrent(); }).first, Reason::StaleRow);
    mine.setCurrentRow(0);
    EXPECT_EQ(failureOf([&] { mine.deleteCurrent(); }).first, Reason::StaleRow);
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM JianDaTi"), 2);

    // A row nobody touched saves, null field and all, and then saves again
    // (what was written is what it compares with next).
    mine.setCurrentRow(1);
    mine.setFieldText("TM", "Two, edited");
    mine.post();
    mine.setFieldText("DA", "b");
    mine.post();
    EXPECT_EQ(bank.rows("SELECT TM, DA FROM JianDaTi WHERE BH = 2"), QStringList{"Two, edited|b"});
    mine.deleteCurrent();
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM JianDaTi"), 1);
}

TEST_P(BankOnBothKinds, BytesAndNumbersReadAsTheyWereStored) {
    test::TestBank bank(GetParam());
    // A table's definition is written out for each kind.
    if (GetParam() == test::BankKind::Server)
        bank.connection().execLiteral("CREATE TABLE Blobs (N BIGINT, B BYTEA, rowid BIGINT "
                                      "GENERATED ALWAYS AS IDENTITY UNIQUE)");
    else
        bank.exec("CREATE TABLE Blobs (N INTEGER, B BLOB)");
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    Query q(&bank.connection());
    q.setSql("INSERT INTO Blobs (N, B) VALUES (:N, :B)");
    q.bindInt("N", 5000000000LL);
    q.bindBlob("B", bytes);
    q.execSql();
    q.setSql("SELECT N, B, SUM(N) AS S, AVG(N) AS A, COUNT(*) AS C FROM Blobs GROUP BY N, B");
    q.open();
    EXPECT_EQ(q.field("N").typeId(), QMetaType::LongLong);
    EXPECT_EQ(q.fieldInt("N"), 5000000000LL);
    EXPECT_EQ(q.field("B").typeId(), QMetaType::QByteArray);
    EXPECT_EQ(q.field("B").toByteArray(), bytes);
    EXPECT_EQ(q.field("S").typeId(), QMetaType::LongLong) << "a sum of whole numbers";
    EXPECT_EQ(q.fieldInt("S"), 5000000000LL);
    EXPECT_EQ(q.field("A").toDouble(), 5e9);
    EXPECT_EQ(q.fieldText("C"), "1");
    // An updatable row with bytes compares them as read.
    Query t(&bank.connection());
    t.setSql("SELECT * FROM Blobs");
    t.setUpdatable("Blobs");
    t.open();
    t.setFieldInt("N", 7);
    t.post();
    EXPECT_EQ(bank.count("SELECT N FROM Blobs"), 7);
}

TEST_P(BankOnBothKinds, ReadsOfASnapshotDoNotSeeLaterWrites) {
    test::TestBank bank(GetParam());
    db::Connection other;
    bank.connectAnother(other);
    bank.exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('1', 'Basics')");
    {
        db::ReadSnapshot snapshot(bank.connection());
        EXPECT_EQ(bank.count("SELECT COUNT(*) FROM ZhangJie"), 1);
        if (GetParam() == test::BankKind::Server) {
            // A file bank's reader keeps writers waiting instead.
            other.execScript("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('2', 'More')");
            EXPECT_EQ(bank.count("SELECT COUNT(*) FROM ZhangJie"), 1);
        }
    }
    EXPECT_FALSE(bank.connection().inTransaction());
    other.execScript("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('3', 'Yet more')");
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM ZhangJie"),
              GetParam() == test::BankKind::Server ? 3 : 2);
}

TEST_P(BankOnBothKinds, AFailureCarriesItsCodeAndAHeldBankIsToldByIt) {
    test::TestBank bank(GetParam());
    const bool server = GetParam() == test::BankKind::Server;
    bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('20260101000000', 'a', 'Easy')");
    try {
        bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('20260101000000', 'b', 'Easy')");
        ADD_FAILURE() << "a taken key was stored";
    } catch (const DbError& e) {
        if (server)
            EXPECT_EQ(e.sqlState(), QByteArray("23505")) << "unique_violation";
        else
            EXPECT_EQ(e.sqliteCode(), 2067) << "SQLITE_CONSTRAINT_UNIQUE";
        EXPECT_FALSE(e.isBusy());
    }

    // Another program holds the bank for a write: a second writer gives up
    // after its wait, told so by the code of the refusal, not by its words.
    db::Connection other;
    bank.connectAnother(other);
    ASSERT_TRUE(db::beginLockedWrite(other, {"ZhangJie"}, 0, {}));
    bool waited = false;
    EXPECT_FALSE(
        db::beginLockedWrite(bank.connection(), {"ZhangJie"}, 300, [&] { waited = true; }));
    EXPECT_TRUE(waited);
    EXPECT_FALSE(bank.connection().inTransaction());
    other.rollback();
    ASSERT_TRUE(db::beginLockedWrite(bank.connection(), {"ZhangJie"}, 300, {}));
    bank.connection().rollback();
}

TEST_F(ServerBank, AStatementRunsAsWrittenWithItsParametersNumbered) {
    test::TestBank bank(test::BankKind::Server);
    bank.exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('1', 'Basics'), ('1.1', 'Words'), "
              "('2', 'Grammar')");
    // A row changed is moved on the server's disk: only a statement that
    // asks for the stored order gets it.
    bank.exec("UPDATE ZhangJie SET ZJName = 'Basic words' WHERE ZJ = '1'");
    struct Case {
        const char* sql;
        QStringList expected;
    } cases[] = {
        {"SELECT ZJ FROM ZhangJie ORDER BY rowid", {"1", "1.1", "2"}},
        {"SELECT ZJ FROM ZhangJie WHERE ZJName LIKE '%o%' ORDER BY rowid LIMIT 2", {"1", "1.1"}},
        {"SELECT ZJ FROM ZhangJie ORDER BY rowid DESC", {"2", "1.1", "1"}},
        {"SELECT z.ZJ FROM ZhangJie z WHERE z.rowid > 1 ORDER BY z.rowid", {"1.1", "2"}},
        // Text compares without letter case.
        {"SELECT ZJ FROM ZhangJie WHERE ZJName = 'GRAMMAR'", {"2"}},
        {"SELECT ZJ FROM ZhangJie WHERE ZJName > 'c' ORDER BY ZJName", {"2", "1.1"}},
        // Literals, quoted names and casts are left as they are.
        {"SELECT ':ZJ' || 'it''s' AS \"Text\"", {":ZJit's"}},
        {"SELECT '5'::integer + 1", {"6"}},
        {"SELECT LEFT(ZJName, 5) FROM ZhangJie WHERE ID = 3", {"Gramm"}},
        // A table keyed by an INTEGER PRIMARY KEY has that key for its
        // rowid, as in a bank file.
        {"SELECT TypeID FROM Type ORDER BY rowid", {"1", "2", "3", "4", "5", "6", "7"}},
        {"SELECT COUNT(*) FROM ZhangJie WHERE ZJ LIKE '1%'", {"2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bank.rows(c.sql), c.expected) << c.sql;

    // Parameters by name, one number for each name however often it comes.
    Query p(&bank.connection());
    p.setSql("SELECT ZJ FROM ZhangJie WHERE ZJ = :code OR ZJ = :code || '.1' ORDER BY rowid");
    p.bindText("code", "1");
    p.open();
    EXPECT_EQ(p.recordCount(), 2);

    // Result columns keep the spelling of the schema or of a quoted alias;
    // the hidden rowid is not among them.
    Query q(&bank.connection());
    struct Names {
        const char* sql;
        QStringList expected;
    } names[] = {
        {"SELECT ID AS \"Number\", zjname FROM ZhangJie", {"Number", "ZJName"}},
        // An unquoted alias comes as the server folds it, whatever the text.
        {"SELECT ID AS Number FROM ZhangJie", {"number"}},
        {"SELECT * FROM ZhangJie", {"ID", "ZJ", "ZJName"}},
        {"SELECT Z.* FROM ZhangJie Z", {"ID", "ZJ", "ZJName"}},
        {"SELECT rowid AS \"Saved\", ZJ AS \"Chapter code\" FROM ZhangJie",
         {"Saved", "Chapter code"}},
        // The rowid a statement names is shown, the one of its "*" is not,
        // and a "*" elsewhere in the statement hides nothing.
        {"SELECT rowid, * FROM ZhangJie", {"rowid", "ID", "ZJ", "ZJName"}},
        {"SELECT rowid FROM ZhangJie WHERE EXISTS (SELECT * FROM NYD)", {"rowid"}},
        {"SELECT Z.*, N.* FROM ZhangJie Z, NYD N", {"ID", "ZJ", "ZJName", "BH", "NYD"}},
        // An alias that happens to be a column's name elsewhere in the
        // schema is still the statement's own.
        {"SELECT ID AS bh, MAX(ZJ) AS zjname FROM ZhangJie GROUP BY ID", {"bh", "zjname"}},
    };
    for (const auto& n : names) {
        q.setSql(n.sql);
        q.open();
        EXPECT_EQ(q.columnNames(), n.expected) << n.sql;
    }
}

// A statement in the bank file's dialect that a server would run otherwise,
// or not at all, is refused before it reaches the server, naming what gives
// it away; the same text written as a literal or a quoted name is no shape.
TEST_F(ServerBank, AStatementOfTheFileDialectIsRefusedNamingItsShape) {
    test::TestBank bank(test::BankKind::Server);
    struct Case {
        const char* sql;
        const char* says;
    } cases[] = {
        {"SELECT ZJ FROM ZhangJie WHERE TRIM(ZJName) = 'words' COLLATE NOCASE", "COLLATE NOCASE"},
        {"CREATE TABLE Extra (N INTEGER PRIMARY KEY AUTOINCREMENT)", "AUTOINCREMENT"},
        {"CREATE TABLE Extra (N INTEGER, B BLOB)", "table's definition"},
        {"BEGIN IMMEDIATE", "BEGIN IMMEDIATE"},
        {"SELECT name FROM sqlite_master WHERE type = 'table'", "sqlite_master"},
        {"UPDATE sqlite_sequence SET seq = 3 WHERE name = 'ZhangJie'", "sqlite_sequence"},
        {"SELECT last_insert_rowid() AS BH", "LAST_INSERT_ROWID"},
        {"PRAGMA table_info(ZhangJie)", "PRAGMA"},
        {"INSERT OR REPLACE INTO ZhangJie (ZJ, ZJName) VALUES ('9', 'x')", "INSERT OR REPLACE"},
        {"SELECT [ZJ] FROM ZhangJie", "quoted with ["},
        {"SELECT `ZJ` FROM ZhangJie", "quoted with `"},
    };
    Query q(&bank.connection());
    for (const auto& c : cases) {
        q.setSql(c.sql);
        const auto [reason, text] = failureOf([&] {
            if (QString(c.sql).startsWith("SELECT"))
                q.open();
            else
                q.execSql();
        });
        EXPECT_TRUE(text.contains("written for a bank file cannot run on a server bank"))
            << c.sql << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(c.says)) << c.sql << ": " << text.toStdString();
        // Also as a script, statement by statement.
        EXPECT_TRUE(failureOf([&] {
                        bank.connection().execScript(QString("SELECT 1; ") + c.sql);
                    }).second.contains(c.says))
            << c.sql;
    }
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM ZhangJie"), 0) << "nothing ran";
    EXPECT_FALSE(bank.connection().inTransaction());
    EXPECT_EQ(bank.rows("SELECT 'COLLATE NOCASE [x] sqlite_master' AS \"PRAGMA\""),
              QStringList{"COLLATE NOCASE [x] sqlite_master"});
}

TEST_F(ServerBank, AutoNumbersGoOnAfterExplicitNumbers) {
    test::TestBank bank(test::BankKind::Server);
    db::Connection& c = bank.connection();
    EXPECT_EQ(db::lastAutoNumber(c, "XuanZeTi"), 0);
    bank.exec("INSERT INTO XuanZeTi (TypeID, TM) VALUES (1, 'a')");
    EXPECT_EQ(db::lastAutoNumber(c, "XuanZeTi"), 1);
    bank.exec("INSERT INTO XuanZeTi (BH, TypeID, TM) VALUES (40, 1, 'copied')");
    bank.exec("INSERT INTO ZhangJie (ID, ZJ, ZJName) VALUES (9, '1', 'Copied')");
    db::syncAutoNumbers(c);
    EXPECT_EQ(db::lastAutoNumber(c, "XuanZeTi"), 40);
    bank.exec("INSERT INTO XuanZeTi (TypeID, TM) VALUES (1, 'b')");
    bank.exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('2', 'New')");
    EXPECT_EQ(bank.rows("SELECT BH FROM XuanZeTi"), (QStringList{"1", "40", "41"}));
    EXPECT_EQ(bank.rows("SELECT ID FROM ZhangJie"), (QStringList{"9", "10"}));
    // A deleted number is not given again, whatever is stored.
    bank.exec("DELETE FROM XuanZeTi WHERE BH = 41");
    db::syncAutoNumbers(c);
    EXPECT_EQ(db::lastAutoNumber(c, "XuanZeTi"), 41);
    bank.exec("INSERT INTO XuanZeTi (TypeID, TM) VALUES (1, 'c')");
    EXPECT_EQ(bank.rows("SELECT BH FROM XuanZeTi"), (QStringList{"1", "40", "42"}));
    EXPECT_EQ(db::tableColumns(c, "JianDaTi"),
              (QStringList{"bh", "typeid", "tm", "da", "ny", "cz"}));
}

// An updatable result finds each row it appends, edits or deletes by its
// rowid: without an index every save of a paper reads the whole of the
// growing SJT once per question row.
TEST_F(ServerBank, EveryTableFindsARowByItsRowidThroughAUniqueIndex) {
    test::TestBank bank(test::BankKind::Server);
    EXPECT_EQ(bank.rows("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() "
                        "AND tablename NOT IN (SELECT tablename FROM pg_indexes WHERE "
                        "schemaname = current_schema() AND indexdef LIKE "
                        "'CREATE UNIQUE INDEX % (rowid)')")
                  .join(", ")
                  .toStdString(),
              "")
        << "the tables without one";
    EXPECT_GE(bank.count("SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema()"), 14);
}

TEST_F(ServerBank, ALostConnectionIsReportedAndTheNextActionConnectsAgain) {
    test::TestBank bank(test::BankKind::Server);
    db::Connection& c = bank.connection();
    c.setSessionUser("lecturer1");
    db::Connection admin;
    admin.connectServer(test::PgTestDatabase::serverUri());
    auto killBank = [&] {
        Query kill(&admin);
        kill.setSql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                    "application_name = 'Tolvane lecturer1'");
        kill.open();
        ASSERT_EQ(kill.recordCount(), 1) << "the session is named after its user";
    };

    killBank();
    const auto [reason, text] = failureOf([&] { bank.exec("DELETE FROM ZhangJie"); });
    EXPECT_EQ(reason, Reason::ConnectionLost);
    EXPECT_TRUE(text.contains("was lost")) << text.toStdString();
    EXPECT_TRUE(text.contains(QUrl(bank.serverUri()).host())) << text.toStdString();
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM Type"), 7) << "connected again";
    killBank(); // still named after the user once connected again
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM NYD"), 3) << "a read is tried again at once";
    killBank();

    // Inside a transaction the rows written so far are gone with it: no
    // statement runs on a new connection as if they were there, until the
    // transaction is rolled back.
    {
        db::Transaction t(c);
        bank.exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('1', 'Half')");
        killBank();
        EXPECT_EQ(failureOf([&] {
                      bank.exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('2', "
                                "'Other half')");
                  }).first,
                  Reason::ConnectionLost);
        EXPECT_EQ(failureOf([&] { bank.exec("SELECT 1"); }).first, Reason::ConnectionLost);
        EXPECT_TRUE(c.inTransaction());
    }
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM ZhangJie"), 0) << "nothing half-written";
}

TEST_F(ServerBank, OpeningRefusesWhatIsNoUsableBankAndChangesNothing) {
    test::PgTestDatabase empty;
    test::TestBank bank(test::BankKind::Server, false);
    const QString uri = bank.serverUri();
    {
        db::Connection c;
        c.openServer(uri);
        c.execScript("UPDATE TolvaneBank SET Version = 99");
    }
    QUrl closed(uri);
    closed.setPort(1); // nothing listens there
    QUrl noDatabase(uri);
    noDatabase.setPath("/no_such_database");
    struct Case {
        QString uri;
        QString password;
        Reason reason;
        const char* says;
    } cases[] = {
        {empty.uri(), {}, Reason::NoBank, "holds no question bank"},
        {uri, {}, Reason::NewerBank, "newer version"},
        {"postgresql://[nonsense", {}, Reason::Other, "not a valid connection URI"},
        {closed.toString(), {}, Reason::Other, "Cannot connect"},
        {noDatabase.toString(), {}, Reason::Other, "no_such_database"},
        {withUser(empty.uri(), "tolvane_pw"), {}, Reason::PasswordNeeded, "asks for a password"},
        {withUser(empty.uri(), "tolvane_pw"), "wrong", Reason::Other,
         "refused the connection with the password given"},
    };
    for (const auto& c : cases) {
        db::Connection connection;
        const auto [reason, text] = failureOf([&] { connection.openServer(c.uri, c.password); });
        EXPECT_EQ(reason, c.reason) << c.uri.toStdString() << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        EXPECT_FALSE(text.contains("secret")) << text.toStdString();
        EXPECT_FALSE(connection.isOpen());
    }
    EXPECT_EQ(empty.psql("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                         "'public'"),
              "0")
        << "nothing made in a database without a bank";

    // The right password opens (the database holds no bank: NoBank, not a
    // refused password).
    db::Connection c;
    EXPECT_EQ(failureOf([&] { c.openServer(withUser(empty.uri(), "tolvane_pw"), "secret"); }).first,
              Reason::NoBank);
}

TEST_F(ServerBank, ADataFolderOpensTheServerItsSettingsName) {
    // What set.ini may say, and what opening makes of it.
    struct Case {
        const char* value;
        const char* problem; // nullptr: accepted
    } cases[] = {
        {"postgresql://teacher@db.example.org:5432/bank?sslmode=require", nullptr},
        {"postgres://db.example.org/bank", nullptr},
        {"", "empty"},
        {"   ", "empty"},
        {"host=db dbname=bank", "not a connection URI"},
        {"mysql://db/bank", "not a connection URI"},
        {"postgresql://teacher:secret@db/bank", "holds a password"},
        {"postgresql://teacher@db/bank?password=secret", "holds a password"},
        {"postgresql://teacher@db", "names no database"},
        {"postgresql://db/bank\nhost=evil", "control characters"},
    };
    for (const auto& c : cases) {
        const QString problem = db::serverUriProblem(QString::fromUtf8(c.value));
        if (!c.problem)
            EXPECT_TRUE(problem.isEmpty()) << c.value << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(c.problem)) << c.value << ": " << problem.toStdString();
        EXPECT_FALSE(problem.contains("secret")) << problem.toStdString();
    }

    test::TestBank bank(test::BankKind::Server, false);
    EXPECT_FALSE(QFile::exists(bank.bankPath()));
    {
        db::TZenlo_DM dm;
        EXPECT_TRUE(dm.OpenError.isEmpty()) << dm.OpenError.toStdString();
        EXPECT_TRUE(dm.TiKu_ADOC.isServer());
        EXPECT_EQ(dm.TiKu_ADOC.serverUri(), bank.serverUri());
        db::Connection c;
        db::openFolderBank(c, bank.dir());
        EXPECT_TRUE(c.isServer());
    }
    QFile ini(bank.dir() + "set.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[database]\nServer=" + withUser(bank.serverUri(), "tolvane_pw").toUtf8() + "\n");
    ini.close();
    db::TZenlo_DM dm;
    EXPECT_EQ(dm.OpenReason, Reason::PasswordNeeded) << dm.OpenError.toStdString();
    EXPECT_FALSE(dm.TiKu_ADOC.isOpen());
    {
        db::Connection owner;
        owner.openServer(bank.serverUri());
        owner.execScript("GRANT ALL ON ALL TABLES IN SCHEMA public TO tolvane_pw; GRANT ALL ON "
                         "ALL SEQUENCES IN SCHEMA public TO tolvane_pw");
    }
    dm.reopen("secret");
    EXPECT_TRUE(dm.OpenError.isEmpty()) << dm.OpenError.toStdString();
    EXPECT_EQ(dm.TiKu_ADOC.serverUri().indexOf("secret"), -1);

    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[database]\nServer=host=x dbname=y\n");
    ini.close();
    dm.reopen();
    EXPECT_TRUE(dm.OpenError.contains("not a connection URI")) << dm.OpenError.toStdString();
    EXPECT_FALSE(QFile::exists(bank.bankPath())) << "no bank file made instead";
}
