/*
 * Checks that bank::makeBank writes a complete, encrypted bank and that the tolvane-makebank
 * command line reads its options and maps outcomes to exit codes. The fixture tests call makeBank
 * on the options() of a fresh temporary folder and then reopen the file at bank() through rows()
 * to check its tables and rows. The MakeBankCommandLine tests call parseCommandLine and
 * runMakeBank directly, writing into string streams. The last test runs a copy of the built
 * program, so it depends on that program having been built.
 */
#include "bank/MakeBank.h"
#include "db/Passwords.h"
#include "db/Query.h"
#include "db/Schema.h"
#include "tests/support/TestBank.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToolRun.h"
#include "tools/makebank/MakeBankCommand.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace tolvane;
using bank::MakeBankOptions;

namespace {

using test::readFile;

// gtest builds a new fixture for every TEST_F, so each test starts from an empty temporary folder,
// and QTemporaryDir removes that folder when the fixture is destroyed.
class MakeBankTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString dir() const { return tmp.path(); }
    // This is where the tests expect makeBank to put the bank under dir(). Tests compare it with
    // result->bankPath and reopen it through rows().
    QString bank() const { return tmp.path() + QStringLiteral("/DB/TiKu.mdb"); }

    // Only dir is set, so every other option keeps the default of MakeBankOptions; tests change
    // single fields from here.
    MakeBankOptions options() const {
        MakeBankOptions o;
        o.dir = dir();
        return o;
    }

    // Hidden entries are listed too, so a leftover hidden temporary file would make the
    // comparisons fail. A folder that does not exist gives an empty list.
    QStringList entries(const QString& sub) const {
        return QDir(dir() + '/' + sub)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Rows of a statement as "a|b|c" lines.
    QStringList rows(const QString& sql) {
        // A new connection is opened on each call, so every query reads what is on disk at that
        // moment, including after a forced replacement.
        db::Connection c;
        c.open(bank());
        return test::rowsOf(c, sql);
    }
};

TEST_F(MakeBankTest, WritesTheTablesTheRequiredRowsAndTheAdministrator) {
    MakeBankOptions o = options();
    o.adminName = QStringLiteral("dean");
    o.adminPassword = QStringLiteral("S3cret pw");
    const auto result = bank::makeBank(o);
    // ASSERT stops the test here, so the queries below never run against a bank that was not made.
    ASSERT_TRUE(result.ok()) << result.message().toStdString();
    // Both paths are cleaned so that doubled or trailing separators do not make equal paths
    // compare unequal.
    EXPECT_EQ(QDir::cleanPath(result->bankPath), QDir::cleanPath(bank()));

    // SQLite's own bookkeeping tables are left out, so only the bank's tables are compared.
    QStringList tables = rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                             "AND name NOT LIKE 'sqlite_%'"));
    // The thirteen tables and those kept beside them: versions of papers,
    // questions' variables and numbered blanks, matching questions, marked
    // copies and answer sheets.
    QStringList expected =
        db::tableNames() +
        QStringList{QStringLiteral("SJBB"),  QStringLiteral("BL"),       QStringLiteral("TKSZ"),
                    QStringLiteral("SJBL"),  QStringLiteral("PeiDuiTi"), QStringLiteral("SJJG"),
                    QStringLiteral("SJJGT"), QStringLiteral("SJTJ"),     QStringLiteral("DTK"),
                    QStringLiteral("DTKY"),  QStringLiteral("DTKB"),     QStringLiteral("DTKS")};
    // Both lists are sorted because sqlite_master gives no order that matches the expected list.
    tables.sort();
    expected.sort();
    EXPECT_EQ(tables, expected);

    // Each difficulty row pairs a number with a name; the paper tests rely on 12, 13 and 14
    // meaning Easy, Medium and Hard.
    EXPECT_EQ(rows(QStringLiteral("SELECT BH, NYD FROM NYD ORDER BY BH")),
              QStringList({"12|Easy", "13|Medium", "14|Hard"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT TypeID, TypeName FROM Type ORDER BY TypeID")),
              QStringList({"1|Multi-choice", "2|Fill-in-Blank", "3|Type 3", "4|Type 4", "5|Type 5",
                           "6|Type 6", "7|Matching"}));
    // The user management stores a permission's position in this result.
    const QStringList qx = rows(QStringLiteral("SELECT QXID FROM QX"));
    // Two rows; the administrator's QXID of 1 in the next check refers to the second.
    EXPECT_EQ(qx, QStringList({"0", "1"}));
    // Exactly one user row, the administrator named in the options.
    EXPECT_EQ(rows(QStringLiteral("SELECT UserName, QXID FROM YH")), QStringList({"dean|1"}));
    // value(0) gives an empty string if there is no row, so the checks below fail instead of
    // reading past the list.
    const QString stored = rows(QStringLiteral("SELECT Password FROM YH")).value(0);
    // The stored password must be a hash, not the plain text, and it must still match the password
    // given.
    EXPECT_TRUE(db::passwords::isHash(stored)) << stored.toStdString();
    EXPECT_TRUE(db::passwords::matches(stored, QStringLiteral("S3cret pw")));
    // The question, chapter and paper tables exist but start with no rows.
    for (const char* t : {"XuanZeTi", "TianKong", "JianDaTi", "YuanLiLunShu", "XiTongSheJi",
                          "XiTongCZ", "ZhangJie", "SJ", "SJT"})
        EXPECT_EQ(rows(QStringLiteral("SELECT 1 FROM %1").arg(QLatin1String(t))).size(), 0) << t;

    // Only the bank is left in DB/, and Doc/ is there for quoted documents.
    EXPECT_EQ(entries(QStringLiteral("DB")), QStringList({"TiKu.mdb"}));
    EXPECT_TRUE(QFileInfo(dir() + QStringLiteral("/Doc")).isDir());

    // Encrypted: no plain SQLite header, and another key does not open it.
    EXPECT_FALSE(readFile(bank()).startsWith("SQLite format 3"));
    // Opening with a different key must throw DbError rather than give a connection that reads
    // garbage.
    db::Connection wrong;
    EXPECT_THROW(wrong.open(bank(), QStringLiteral("12345678")), db::DbError);
}

TEST_F(MakeBankTest, RefusesAnExistingBankAndReplacesItOnlyWithForce) {
    // The first bank's bytes are kept so the refused attempt can be shown to have left the file
    // exactly as it was.
    ASSERT_TRUE(bank::makeBank(options()).ok());
    const QByteArray before = readFile(bank());
    ASSERT_FALSE(before.isEmpty());

    MakeBankOptions again = options();
    again.adminName = QStringLiteral("second");
    const auto refused = bank::makeBank(again);
    ASSERT_FALSE(refused.ok()) << "an existing bank was overwritten";
    EXPECT_TRUE(refused.message().contains(QStringLiteral("already exists")))
        << refused.message().toStdString();
    EXPECT_TRUE(refused.message().contains(QStringLiteral("--force")))
        << refused.message().toStdString();
    // Byte-for-byte equality shows the refusal wrote nothing, not even part of a bank.
    EXPECT_EQ(readFile(bank()), before);

    again.force = true;
    ASSERT_TRUE(bank::makeBank(again).ok());
    // A single row named "second" shows that the forced bank replaced the old users instead of
    // adding to them.
    EXPECT_EQ(rows(QStringLiteral("SELECT UserName FROM YH")), QStringList({"second"}));
    // No backup or temporary file is left beside the replaced bank.
    EXPECT_EQ(entries(QStringLiteral("DB")), QStringList({"TiKu.mdb"}));
}

// The demo's documents are made before the bank: an office that cannot run
// leaves no bank behind, and an old bank exactly as it was.
TEST_F(MakeBankTest, DemoWithoutAWorkingOfficeMakesNoBankAndKeepsTheOldOne) {
    MakeBankOptions demo = options();
    demo.demo = true;
    // This path is never created, so starting the office must fail.
    demo.officeProgram = dir() + QStringLiteral("/no-such-office");
    const auto failed = bank::makeBank(demo);
    ASSERT_FALSE(failed.ok()) << "no error without an office";
    EXPECT_TRUE(failed.message().contains(QStringLiteral("No bank was written")))
        << failed.message().toStdString();
    EXPECT_FALSE(QFileInfo::exists(bank()));
    // The failed demo also writes no documents.
    EXPECT_TRUE(entries(QStringLiteral("Doc")).isEmpty());

    // Second half: a bank now exists, and a forced demo that fails must not touch it.
    ASSERT_TRUE(bank::makeBank(options()).ok());
    const QByteArray before = readFile(bank());
    // Force gets past the already-exists refusal, so the failure that follows comes from the
    // office.
    demo.force = true;
    EXPECT_FALSE(bank::makeBank(demo).ok());
    EXPECT_EQ(readFile(bank()), before);
    EXPECT_EQ(entries(QStringLiteral("DB")), QStringList({"TiKu.mdb"}));
    EXPECT_TRUE(entries(QStringLiteral("Doc")).isEmpty());
}

TEST_F(MakeBankTest, DemoRefusesToReplaceDocumentsWithoutForce) {
    // A document the lecturer placed in Doc/ under a name the demo would write.
    QDir(dir()).mkpath(QStringLiteral("Doc"));
    QFile own(dir() + QStringLiteral("/Doc/sonnet18.doc"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("the lecturer's own file");
    own.close();

    MakeBankOptions demo = options();
    demo.demo = true;
    // The office path is unusable here too, so the test checks that the message names the clashing
    // file and not just that the call failed.
    demo.officeProgram = dir() + QStringLiteral("/no-such-office");
    const auto refused = bank::makeBank(demo);
    ASSERT_FALSE(refused.ok()) << "a document in Doc/ would have been replaced";
    EXPECT_TRUE(refused.message().contains(QStringLiteral("sonnet18.doc")))
        << refused.message().toStdString();
    // The lecturer's file keeps its own contents.
    EXPECT_EQ(readFile(own.fileName()), QByteArray("the lecturer's own file"));
    EXPECT_FALSE(QFileInfo::exists(bank()));
}

TEST_F(MakeBankTest, RejectsOptionsThatCannotMakeAUsableBank) {
    MakeBankOptions blank = options();
    // A name made only of spaces counts as blank.
    blank.adminName = QStringLiteral("  ");
    // Options that make no sense are a usage problem (exit 2 from the
    // command line); a folder that is not there is a plain failure.
    const auto kindOf = [](const MakeBankOptions& o) {
        // kindOf gives nullopt on success, so an options set that wrongly succeeds compares
        // unequal to any Kind and fails the expectation.
        const auto made = bank::makeBank(o);
        return made ? std::optional<Problem::Kind>() : std::optional(made.problem().kind);
    };
    EXPECT_EQ(kindOf(blank), Problem::Kind::Usage);

    MakeBankOptions clash = options();
    clash.demo = true;
    // The demo together with an administrator name is rejected as a usage error.
    clash.adminName = QStringLiteral("Lecturer");
    EXPECT_EQ(kindOf(clash), Problem::Kind::Usage);

    MakeBankOptions missing = options();
    missing.dir = dir() + QStringLiteral("/not/there");
    EXPECT_EQ(kindOf(missing), Problem::Kind::Failed);
    // makeBank does not create a missing folder, and it leaves no bank anywhere.
    EXPECT_FALSE(QFileInfo::exists(missing.dir));
    EXPECT_FALSE(QFileInfo::exists(bank()));
}

TEST(MakeBankCommandLine, ReadsOptionsAndRejectsBadArguments) {
    const QString def = QStringLiteral("/opt/tolvane");
    // With no arguments, dir comes from the default passed in, and the administrator's name and
    // password are both "admin". The Given flags stay false, so callers can tell a default from an
    // explicit "admin".
    auto cl = tools::parseCommandLine({}, def);
    EXPECT_EQ(cl.options.dir, def);
    EXPECT_EQ(cl.options.adminName, QStringLiteral("admin"));
    EXPECT_EQ(cl.options.adminPassword, QStringLiteral("admin"));
    EXPECT_FALSE(cl.options.adminNameGiven || cl.options.adminPasswordGiven || cl.options.demo ||
                 cl.options.force || cl.help);

    // Both "--opt value" and "--opt=value" are read, and a value that starts with a dash,
    // "-dash-", is taken as the password, not as an option.
    cl = tools::parseCommandLine({"--dir", "/srv/x", "--admin=boss", "--password", "-dash-",
                                  "--demo", "--force", "--office", "/usr/bin/soffice"},
                                 def);
    EXPECT_EQ(cl.options.dir, QStringLiteral("/srv/x"));
    EXPECT_EQ(cl.options.adminName, QStringLiteral("boss"));
    EXPECT_EQ(cl.options.adminPassword, QStringLiteral("-dash-"));
    EXPECT_TRUE(cl.options.adminNameGiven && cl.options.adminPasswordGiven);
    EXPECT_TRUE(cl.options.demo && cl.options.force);
    EXPECT_EQ(cl.options.officeProgram, QStringLiteral("/usr/bin/soffice"));
    // An empty password is a password.
    EXPECT_EQ(tools::parseCommandLine({"--password="}, def).options.adminPassword, QString(""));
    EXPECT_TRUE(tools::parseCommandLine({"-h"}, def).help);

    // Each bad command line is paired with a piece of text its message must contain.
    const struct {
        QStringList args;
        const char* says;
    } bad[] = {
        {{"--dir"}, "needs a value"},
        {{"--dir", ""}, "--dir"},
        {{"--admin", "a", "--admin", "b"}, "twice"},
        {{"--server", "postgresql://a/x", "--server=postgresql://b/y"}, "twice"},
        {{"--demo=yes"}, "takes no value"},
        {{"--frce"}, "Unknown option"},
        {{"-x"}, "Unknown option"},
        {{"stray"}, "Unexpected argument"},
    };
    // Every entry must throw Failure of kind Usage; if the parse returns instead, ADD_FAILURE
    // records the accepted arguments.
    for (const auto& b : bad) {
        try {
            tools::parseCommandLine(b.args, def);
            ADD_FAILURE() << "accepted " << b.args.join(' ').toStdString();
        } catch (const Failure& e) {
            EXPECT_EQ(e.kind(), Problem::Kind::Usage);
            EXPECT_TRUE(e.text().contains(QLatin1String(b.says)))
                << b.args.join(' ').toStdString() << ": " << e.what();
        }
    }
}

// The exit codes checked are 2 for usage, 1 for failure and 0 for success or help.
TEST(MakeBankCommandLine, ExitCodesAndMessages) {
    QTemporaryDir tmp;
    QString outText, errText;
    QTextStream out(&outText), err(&errText);

    EXPECT_EQ(tools::runMakeBank({"--bogus"}, tmp.path(), out, err), 2);
    EXPECT_TRUE(errText.contains(QStringLiteral("--bogus")));
    EXPECT_TRUE(errText.contains(QStringLiteral("--help")));
    // A usage error stops before anything is written into the folder.
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/DB")));

    // One pair of streams is shared across the runs, so text is cleared where a check must see
    // only the newest output.
    errText.clear();
    EXPECT_EQ(tools::runMakeBank({"--password", "pw"}, tmp.path(), out, err), 0)
        << errText.toStdString();
    // Tells which administrator it made; a password given is not echoed.
    EXPECT_TRUE(outText.contains(QStringLiteral("\"admin\" (default)"))) << outText.toStdString();
    EXPECT_FALSE(outText.contains(QStringLiteral("\"pw\""))) << outText.toStdString();

    // The same folder now holds a bank, so a plain second run fails with exit 1.
    EXPECT_EQ(tools::runMakeBank({}, tmp.path(), out, err), 1);
    EXPECT_TRUE(errText.contains(QStringLiteral("already exists"))) << errText.toStdString();

    outText.clear();
    EXPECT_EQ(tools::runMakeBank({"--help"}, tmp.path(), out, err), 0);
    EXPECT_TRUE(outText.startsWith(QStringLiteral("Usage: tolvane-makebank")));
}

// Without --dir the bank goes beside the program itself when its folder holds
// DB/ (a portable copy).
TEST(MakeBankProgram, WritesBesideItselfByDefault) {
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("DB")));
    // copyBuiltProgram gives an empty path when it cannot copy the program.
    const QString exe = test::copyBuiltProgram(QStringLiteral("tolvane-makebank"), tmp.path());
    ASSERT_FALSE(exe.isEmpty());

    test::ToolRun r = test::runProgram(exe, {});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QString bank = tmp.path() + QStringLiteral("/DB/TiKu.mdb");
    // The program prints the path of the bank it wrote.
    EXPECT_TRUE(r.out.contains(bank));
    db::Connection c;
    c.open(bank);
    db::Query q(&c);
    q.setSql(QStringLiteral("SELECT Password, QXID FROM YH WHERE UserName='admin'"));
    q.open();
    // eof here would mean there is no default administrator row.
    ASSERT_FALSE(q.eof());
    EXPECT_TRUE(
        db::passwords::matches(q.fieldText(QStringLiteral("Password")), QStringLiteral("admin")));
    EXPECT_EQ(q.fieldInt(QStringLiteral("QXID")), 1);

    // Running a second time in the same folder is refused because the bank now exists.
    r = test::runProgram(exe, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("already exists")));
}

} // namespace
