// Making a department's bank on a server: new, demo-free, or moved from a
// bank file with --from, and what the command refuses.
#include "bank/DemoCourse.h"
#include "db/Passwords.h"
#include "db/Query.h"
#include "db/Schema.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/TestBank.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/InProcessTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

using test::exchange;
using test::makebank;
using test::readFile;
using test::rowsOf;
using test::ToolRun;

class ServerMakeBank : public ::testing::Test {
protected:
    void SetUp() override { TOLVANE_SKIP_WITHOUT_SERVER(test::BankKind::Server); }
};

} // namespace

TEST_F(ServerMakeBank, MakesABankAndReplacesOneOnlyWithForce) {
    test::PgTestDatabase database;
    ToolRun r = makebank({"--server", database.uri(), "--admin", "dean", "--password", "pw"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(database.uri())) << r.out.toStdString();
    {
        db::Connection c;
        c.openServer(database.uri());
        EXPECT_EQ(rowsOf(c, "SELECT UserName, QXID FROM YH"), QStringList{"dean|1"});
        const QString stored = rowsOf(c, "SELECT Password FROM YH").value(0);
        EXPECT_TRUE(db::passwords::isHash(stored) && db::passwords::matches(stored, "pw"))
            << stored.toStdString();
        EXPECT_EQ(rowsOf(c, "SELECT COUNT(*) FROM NYD"), QStringList{"3"});
        c.execScript("INSERT INTO JianDaTi (TypeID, TM) VALUES (3, 'kept')");
    }

    r = makebank({"--server", database.uri()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("already holds a question bank")) << r.err.toStdString();
    EXPECT_EQ(database.psql("SELECT TM FROM JianDaTi"), "kept") << "left as it was";

    r = makebank({"--server", database.uri(), "--force"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(database.psql("SELECT COUNT(*) FROM JianDaTi"), "0");
    EXPECT_EQ(database.psql("SELECT UserName FROM YH"), "admin");
}

TEST_F(ServerMakeBank, RefusesWhatCannotMakeABankAndWritesNothing) {
    test::PgTestDatabase database;
    QUrl closed(database.uri());
    closed.setPort(1);
    QTemporaryDir noBank;
    struct Case {
        QStringList arguments;
        int status;
        const char* says;
    } cases[] = {
        {{"--server", "host=x dbname=y"}, 1, "not a connection URI"},
        {{"--server", "postgresql://u:secret@127.0.0.1/x"}, 1, "holds a password"},
        {{"--server", closed.toString()}, 1, "Cannot connect"},
        {{"--server", database.uri(), "--from", noBank.path()}, 1, "Cannot read the bank"},
        {{"--from", noBank.path()}, 2, "needs --server"},
        {{"--server", database.uri(), "--from", noBank.path(), "--demo"}, 2, "--demo"},
        {{"--server", database.uri(), "--from", noBank.path(), "--admin", "x"}, 2, "--admin"},
        {{"--server", database.uri(), "--dir", noBank.path()}, 2, "one of them"},
        {{"--server"}, 2, "--server"},
    };
    for (const auto& c : cases) {
        const ToolRun r = makebank(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("secret")) << r.err.toStdString();
    }
    EXPECT_EQ(database.psql("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                            "'public'"),
              "0");
    const ToolRun help = makebank({"--help"});
    EXPECT_TRUE(help.out.contains("--from DIR")) << help.out.toStdString();
}

TEST_F(ServerMakeBank, FromAFileBankCopiesEverythingSoBothExportTheSame) {
    // A file bank with a course, papers and their versions, users, and a
    // question deleted after the last was added (its number is never given
    // again).
    test::TestBank file;
    const bank::DemoSummary summary = bank::writeDemoCourse(file.connection());
    ASSERT_GT(summary.totalQuestions(), 0);
    file.exec("INSERT INTO SJBB (SJDH, BB, XH, TypeID, BH, FZ, XX, HH) SELECT SJDH, 1, rowid, "
              "TypeID, BH, FZ, '', 0 FROM SJT");
    const qint64 lastChoice = file.count("SELECT MAX(BH) FROM XuanZeTi");
    file.exec(QString("DELETE FROM XuanZeTi WHERE BH = %1").arg(lastChoice));
    file.exec("DELETE FROM JianDaTi WHERE BH = 2");
    // A user an earlier copy stored, the password as typed.
    file.exec("INSERT INTO YH (UserName, Password, QXID) VALUES ('old', 'typed', 0)");
    const QStringList fileUsers = file.rows("SELECT * FROM YH");
    const QStringList filePapers = file.rows("SELECT * FROM SJ");
    const QStringList fileVersions = file.rows("SELECT * FROM SJBB");

    test::PgTestDatabase database;
    ToolRun r = makebank({"--server", database.uri(), "--from", file.dir()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("XuanZeTi")) << r.out.toStdString();

    // A data folder that names the server.
    QTemporaryDir serverDir;
    QFile ini(serverDir.path() + "/set.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[database]\nServer=" + database.uri().toUtf8() + "\n");
    ini.close();

    for (const char* format : {"moodle", "gift"}) {
        const QString a = serverDir.path() + "/file." + format;
        const QString b = serverDir.path() + "/server." + format;
        ToolRun e = exchange(
            {"export", "--dir", file.dir(), "--format", format, "--no-documents", "-o", a});
        ASSERT_EQ(e.status, 0) << e.err.toStdString();
        e = exchange(
            {"export", "--dir", serverDir.path(), "--format", format, "--no-documents", "-o", b});
        ASSERT_EQ(e.status, 0) << e.err.toStdString();
        EXPECT_FALSE(readFile(a).isEmpty());
        EXPECT_EQ(readFile(a), readFile(b)) << format;
    }

    db::Connection server;
    server.openServer(database.uri());
    // The users come over as they were, their passwords hashed: those
    // hashed already unchanged.
    const QStringList serverUsers = rowsOf(server, "SELECT * FROM YH");
    ASSERT_EQ(serverUsers.size(), fileUsers.size());
    for (int i = 0; i < fileUsers.size(); ++i) {
        const QStringList was = fileUsers[i].split('|'), is = serverUsers[i].split('|');
        SCOPED_TRACE(was[0].toStdString());
        EXPECT_EQ(is[0], was[0]);
        EXPECT_EQ(is[2], was[2]);
        EXPECT_TRUE(db::passwords::isHash(is[1])) << is[1].toStdString();
        if (was[0] == "old") {
            EXPECT_TRUE(db::passwords::matches(is[1], "typed"));
        } else {
            EXPECT_EQ(is[1], was[1]);
        }
    }
    EXPECT_EQ(rowsOf(server, "SELECT * FROM SJ"), filePapers) << "in the order they were saved";
    EXPECT_EQ(rowsOf(server, "SELECT * FROM SJBB"), fileVersions);
    for (const QString& table : db::tableNames())
        if (table != "YH") {
            EXPECT_EQ(rowsOf(server, "SELECT * FROM " + table), file.rows("SELECT * FROM " + table))
                << table.toStdString();
        }

    // New numbers come after every number the file bank gave.
    server.execScript("INSERT INTO XuanZeTi (TypeID, TM) VALUES (1, 'new')");
    EXPECT_EQ(rowsOf(server, "SELECT BH FROM XuanZeTi WHERE TM = 'new'"),
              QStringList{QString::number(lastChoice + 1)});
    server.execScript("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('99', 'new')");
    EXPECT_EQ(rowsOf(server, "SELECT ID FROM ZhangJie WHERE ZJ = '99'"),
              QStringList{QString::number(file.count("SELECT MAX(ID) FROM ZhangJie") + 1)});
    server.close();

    // Copying again is refused, then replaces the bank with --force.
    r = makebank({"--server", database.uri(), "--from", file.dir()});
    EXPECT_EQ(r.status, 1);
    r = makebank({"--server", database.uri(), "--from", file.dir(), "--force"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(database.psql("SELECT COUNT(*) FROM XuanZeTi WHERE TM = 'new'"), "0");
}
