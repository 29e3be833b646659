#include "options/BackupJob.h"

#include "core/IniFile.h"
#include "db/Database.h"
#include "db/ServerSessions.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/TestBank.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace tolvane;
using backup::JobOptions;
using backup::JobOutcome;

namespace {

using test::readFile;
using test::writeFile;

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// How many sessions other than psql's own are connected to the database
// under application names like `pattern`.
int sessions(const QString& uri, const QString& pattern) {
    return test::runPsql(uri,
                         QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                        "current_database() AND pid <> pg_backend_pid() AND "
                                        "application_name LIKE '%1'")
                             .arg(pattern))
        .toInt();
}

// A connection another program (an administrator's psql) holds open.
class HeldConnection {
public:
    HeldConnection(const QString& uri, const QString& application)
        : m_uri(uri), m_application(application) {
        QUrl url(uri);
        url.setQuery(QStringLiteral("application_name=") +
                     QString::fromUtf8(QUrl::toPercentEncoding(application)));
        m_psql.start("psql", {"-X", "-q", "-d", url.toString()});
        EXPECT_TRUE(m_psql.waitForStarted());
        EXPECT_TRUE(QTest::qWaitFor([&] { return sessions(m_uri, m_application) > 0; }, 30000));
    }
    // Runs statements on the held connection without waiting for them.
    void send(const QByteArray& statements) { m_psql.write(statements + '\n'); }
    ~HeldConnection() {
        m_psql.closeWriteChannel();
        m_psql.waitForFinished();
        EXPECT_TRUE(QTest::qWaitFor([&] { return sessions(m_uri, m_application) == 0; }, 30000));
    }

private:
    QString m_uri;
    QString m_application;
    QProcess m_psql;
};

// A data folder whose set.ini names a bank on the test server, with two
// questions and a document.
class ServerBackup : public ::testing::Test {
protected:
    std::unique_ptr<test::TestBank> bank;

    void SetUp() override {
        if (!test::PgTestDatabase::available())
            GTEST_SKIP() << test::PgTestDatabase::unavailableReason();
        bank = std::make_unique<test::TestBank>(test::BankKind::Server, false);
        // A document large and random enough that most of a dump is its
        // compressed data.
        sql("CREATE TABLE IF NOT EXISTS WJ (WJM text PRIMARY KEY, NR bytea, JYM text);"
            "INSERT INTO JianDaTi (TypeID, TM, DA, NY, CZ) VALUES "
            "(3, 'What is a noun?', 'A word for a thing.', 12, '1  Basics'),"
            "(3, 'What is a verb?', 'A word for a deed.', 12, '1  Basics');"
            "INSERT INTO WJ (WJM, NR, JYM) SELECT 'q1.doc', "
            "decode(string_agg(md5(i::text), '' ORDER BY i), 'hex'), 'sum' "
            "FROM generate_series(1, 16384) i");
        settings().write("bakup", "BakPath", dir() + "backups");
    }

    QString uri() const { return bank->serverUri(); }
    QString sql(const QString& statements) const { return test::runPsql(uri(), statements); }
    QString dir() const { return bank->dir(); }
    IniFile settings() const { return IniFile(dir() + "set.ini"); }
    void setServer(const QString& uri) { settings().write("database", "Server", uri); }

    JobOutcome run(const QByteArray& operation, const QString& label = QString()) {
        settings().write({{"bakup", "CZ", QString::fromLatin1(operation)}, {"bakup", "RQ", label}});
        JobOptions o;
        o.programDir = dir();
        o.waitSeconds = 1;
        return backup::runJob(o);
    }
    JobOutcome backupMade() {
        const JobOutcome made = run("0");
        EXPECT_TRUE(made.ok()) << messageOf(made).toStdString();
        return made;
    }

    // As text a failure shows readably.
    std::string questions() const {
        return sql("SELECT string_agg(BH || ' ' || TM, '|' ORDER BY BH) FROM JianDaTi")
            .toStdString();
    }
    std::string documents() const {
        return sql("SELECT string_agg(WJM || ' ' || md5(NR), '|' ORDER BY WJM) FROM WJ")
            .toStdString();
    }
    // What a restore replaces: a question lost, another added, a document
    // changed.
    void changeTheBank() {
        sql("DELETE FROM JianDaTi WHERE TM = 'What is a verb?';"
            "INSERT INTO JianDaTi (TM) VALUES ('Later');"
            "UPDATE WJ SET NR = 'changed'");
    }
    QStringList backupFolders() const {
        return QDir(dir() + "backups")
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

} // namespace

TEST_F(ServerBackup, ABackupOfTheServerBankPutsBackALostQuestionAndItsDocuments) {
    const std::string savedQuestions = questions();
    const std::string savedDocuments = documents();
    const JobOutcome made = backupMade();
    ASSERT_TRUE(made.ok());

    IniFile s = settings();
    EXPECT_EQ(s.value("bakup", "num"), "1");
    EXPECT_EQ(s.value("bakupdian", "bak1"), made->label);
    const QString saved = s.value("bakupdir", "bak1");
    EXPECT_EQ(saved, dir() + "backups/" + backup::folderNameOf(made->label));
    EXPECT_EQ(QDir(saved).entryList(QDir::Files), QStringList{"bank.dump"});
    EXPECT_TRUE(readFile(saved + "/bank.dump").startsWith("PGDMP")) << "the server's custom format";
    EXPECT_EQ(backupFolders(), QStringList{backup::folderNameOf(made->label)})
        << "nothing left under its temporary name";
    EXPECT_FALSE(QFile::exists(dir() + "DB/TiKu.mdb")) << "no bank file beside a server bank";

    changeTheBank();
    const JobOutcome restored = run("1", made->label);
    ASSERT_TRUE(restored.ok()) << messageOf(restored).toStdString();
    EXPECT_EQ(questions(), savedQuestions);
    EXPECT_EQ(documents(), savedDocuments);
    db::Connection tolvane;
    EXPECT_NO_THROW(tolvane.openServer(uri())) << "Tolvane opens the restored bank";
    tolvane.close();
    EXPECT_EQ(sql("INSERT INTO JianDaTi (TypeID, TM, DA, NY, CZ) VALUES "
                  "(3, 'next', 'x', 12, '1') RETURNING BH"),
              "3")
        << "auto-numbers continue from where the backup left them";
    EXPECT_EQ(settings().value("bakup", "CZ"), "0");
    EXPECT_EQ(settings().value("bakup", "RQ"), "");
    EXPECT_EQ(settings().value("bakup", "num"), "1") << "a restore records nothing";
}

TEST_F(ServerBackup, ARestoreWaitsForNoOtherCopyOfTolvaneAndNamesTheirUsers) {
    const JobOutcome made = backupMade();
    ASSERT_TRUE(made.ok());
    changeTheBank();
    const std::string changed = questions();

    // Other programs (an administrator's psql) are no copies of Tolvane.
    HeldConnection admin(uri(), "psql");
    {
        db::Connection lecturer;
        lecturer.openServer(uri());
        lecturer.setSessionUser("lecturer");
        db::Connection atLogin; // a copy of Tolvane showing its login window
        atLogin.openServer(uri());
        const JobOutcome r = run("1", made->label);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(messageOf(r).startsWith("Restore refused:")) << messageOf(r).toStdString();
        EXPECT_TRUE(messageOf(r).contains("\"lecturer\"")) << messageOf(r).toStdString();
        EXPECT_TRUE(messageOf(r).contains("a copy not yet logged in"))
            << messageOf(r).toStdString();
        EXPECT_TRUE(messageOf(r).endsWith("Nothing was changed.")) << messageOf(r).toStdString();
        EXPECT_EQ(questions(), changed);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessions(uri(), "Tolvane%") == 0; }, 30000));
    const JobOutcome r = run("1", made->label);
    EXPECT_TRUE(r.ok()) << messageOf(r).toStdString();
    EXPECT_NE(questions(), changed);
}

TEST_F(ServerBackup, ATableAnotherProgramHoldsMakesTheRestoreFailRatherThanWaitForEver) {
    const JobOutcome made = backupMade();
    ASSERT_TRUE(made.ok());
    changeTheBank();
    const std::string changed = questions();

    // The restore's session is found whatever name the URI gives.
    setServer(uri() + "?application_name=Tolvane%20admin");
    HeldConnection admin(uri(), "psql");
    admin.send("BEGIN; LOCK TABLE JianDaTi IN ACCESS SHARE MODE;");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return sql("SELECT count(*) FROM pg_locks WHERE relation = 'jiandati'::regclass AND "
                       "granted AND pid <> pg_backend_pid()") != "0";
        },
        30000));
    const JobOutcome r = run("1", made->label);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(messageOf(r).startsWith("Restore failed:")) << messageOf(r).toStdString();
    EXPECT_TRUE(messageOf(r).contains("was held by \"psql\"")) << messageOf(r).toStdString();
    EXPECT_TRUE(messageOf(r).endsWith("Nothing was changed.")) << messageOf(r).toStdString();
    EXPECT_EQ(questions(), changed);
    admin.send("ROLLBACK;");
}

TEST_F(ServerBackup, ADamagedOrForeignDumpLeavesTheBankAsItWas) {
    const JobOutcome made = backupMade();
    ASSERT_TRUE(made.ok());
    const QString dump = settings().value("bakupdir", "bak1") + "/bank.dump";
    const QByteArray good = readFile(dump);
    changeTheBank();
    const std::string questionsBefore = questions();
    const std::string documentsBefore = documents();

    QByteArray changedData = good;
    for (int i = good.size() * 3 / 5; i < good.size() * 3 / 5 + 64; ++i)
        changedData[i] = char(changedData[i] ^ 0x5a);
    QByteArray noBank;
    {
        test::PgTestDatabase empty;
        empty.psql("CREATE TABLE JianDaTi (TM text)");
        QTemporaryDir tmp;
        test::runProgram("pg_dump",
                         {"--format=custom", "--file=" + tmp.filePath("x"), empty.uri()});
        noBank = readFile(tmp.filePath("x"));
        ASSERT_FALSE(noBank.isEmpty());
    }

    const struct {
        const char* what;
        QByteArray file;
        const char* says; // the restore had begun ("failed") or not ("refused")
    } cases[] = {
        // The table of contents reads well: the server had begun.
        {"a dump cut short", good.left(good.size() - 4096), "Restore failed:"},
        {"a dump whose data changed", changedData, "Restore failed:"},
        {"no dump at all", "not a dump", "Restore refused:"},
        {"the dump of a database without a bank", noBank, "Restore refused:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dump, c.file);
        const JobOutcome r = run("1", made->label);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(messageOf(r).startsWith(c.says)) << messageOf(r).toStdString();
        EXPECT_TRUE(messageOf(r).endsWith("Nothing was changed.")) << messageOf(r).toStdString();
        EXPECT_EQ(questions(), questionsBefore);
        EXPECT_EQ(documents(), documentsBefore);
    }
    writeFile(dump, good);
    const JobOutcome r = run("1", made->label);
    EXPECT_TRUE(r.ok()) << messageOf(r).toStdString();
}

TEST_F(ServerBackup, AServerThatCannotBeUsedIsReportedAndNothingIsMadeOrChanged) {
    const JobOutcome made = backupMade();
    ASSERT_TRUE(made.ok());
    changeTheBank();
    const std::string before = questions();
    const QString withPassword = [&] {
        QUrl url(uri());
        url.setUserName("tolvane_pw");
        return url.toString();
    }();
    QUrl closed(uri());
    closed.setPort(1); // nothing listens there

    const struct {
        const char* what;
        QString uri;
        QByteArray password; // PGPASSWORD; empty: none
        const char* says;
    } cases[] = {
        {"a server that does not answer", closed.toString(), {}, "cannot be reached"},
        {"a wrong password", withPassword, "wrong", "refused the password of \"tolvane_pw\""},
        {"no password", withPassword, {}, "asks for the password of \"tolvane_pw\""},
        {"a password in set.ini",
         "postgresql://tolvane_pw:secret@127.0.0.1/x",
         {},
         "holds a password"},
        {"no URI", "host=127.0.0.1 dbname=x", {}, "is not a connection URI"},
        {"a URI that does not parse", "postgresql://[::1/x", {}, "not a valid connection URI"},
        {"an empty one", "", {}, "The server of the bank is empty"},
    };
    const ScopedEnv noPassFile("PGPASSFILE", "/nonexistent/pgpass");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ScopedEnv> password;
        if (!c.password.isEmpty())
            password = std::make_unique<ScopedEnv>("PGPASSWORD", c.password);
        setServer(c.uri);
        const JobOutcome b = run("0");
        EXPECT_FALSE(b.ok());
        EXPECT_TRUE(messageOf(b).startsWith("Backup failed:")) << messageOf(b).toStdString();
        EXPECT_TRUE(messageOf(b).contains(c.says)) << messageOf(b).toStdString();
        EXPECT_FALSE(messageOf(b).contains("secret")) << messageOf(b).toStdString();
        EXPECT_EQ(settings().value("bakup", "num"), "1");
        EXPECT_EQ(backupFolders(), QStringList{backup::folderNameOf(made->label)});

        const JobOutcome r = run("1", made->label);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(messageOf(r).contains(c.says)) << messageOf(r).toStdString();
        EXPECT_TRUE(messageOf(r).endsWith("Nothing was changed.")) << messageOf(r).toStdString();
        EXPECT_EQ(questions(), before);
    }
}

TEST_F(ServerBackup, TheProgramNamesTheClientPackageWhenTheServersToolsAreMissing) {
    const auto runProgram = [&](const QStringList& args, const QString& path, QString* out) {
        test::ToolOptions options;
        if (!path.isNull())
            options.environment.insert("PATH", path);
        const test::ToolRun r =
            test::runProgram(test::builtProgram("BackUp.exe"),
                             args + QStringList{"--no-window", "--dir", dir()}, options);
        *out = r.output();
        return r.status;
    };
    QString out;
    ASSERT_EQ(runProgram({"--backup"}, {}, &out), 0) << out.toStdString();
    const QString label = settings().value("bakupdian", "bak1");
    changeTheBank();
    const std::string changed = questions();

    QTemporaryDir emptyPath;
    for (const QStringList& args : {QStringList{"--backup"}, QStringList{"--restore", label}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_EQ(runProgram(args, emptyPath.path(), &out), 1) << out.toStdString();
        EXPECT_TRUE(out.contains("install the package postgresql-client")) << out.toStdString();
        EXPECT_FALSE(out.contains("damaged")) << out.toStdString();
        EXPECT_EQ(settings().value("bakup", "num"), "1");
        EXPECT_EQ(questions(), changed);
    }
    EXPECT_EQ(runProgram({"--restore", label}, {}, &out), 0) << out.toStdString();
    EXPECT_NE(questions(), changed);
}

TEST(ServerSessionNames, ACopyOfTolvaneIsToldFromOtherPrograms) {
    // The server keeps printable ASCII only: the rest of a name is encoded,
    // and every name comes back as it was.
    const struct {
        const char* user;
        const char* application;
    } names[] = {
        {"lecturer", "Tolvane lecturer"},     {"Ann Smith", "Tolvane Ann Smith"}, {"", "Tolvane"},
        {"\xc3\x9cnal", "Tolvane %C3%9Cnal"}, {"50%", "Tolvane 50%25"},
    };
    for (const auto& n : names) {
        const QString user = QString::fromUtf8(n.user);
        EXPECT_EQ(db::applicationNameFor(user), n.application);
        EXPECT_EQ(db::tolvaneUserOf(n.application), user) << n.application;
    }
    for (const char* other : {db::kBackupApplicationName, "Tolvanex", "psql", ""})
        EXPECT_EQ(db::tolvaneUserOf(other), std::nullopt) << other;
}
