/*
 * These tests cover the data module that opens the bank at start-up. It opens DB/TiKu.mdb relative
 * to the working directory, using a data source and key parsed from its connection string. When
 * the bank cannot be opened, it stores the reason in OpenError and shows no message of its own.
 * Nothing is created when the file is missing. DataModuleDestroy closes the connection, after
 * which queries throw DbError.
 */
#include "db/DataModule.h"
#include "db/Query.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestBank.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// SQLITE_HAS_CODEC must be set before the include so the SQLCipher header declares its encryption
// functions.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

using namespace tolvane;

TEST(DataModule, OpensTheBankBesideTheWorkingDirectory) {
    test::MessageRecorder messages;
    test::TestBank bank;
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(db::Zenlo_DM->OpenError.isEmpty());
    EXPECT_TRUE(db::Zenlo_DM->TiKu_ADOC.isOpen());
    EXPECT_EQ(db::TZenlo_DM::dataSourceOf(db::Zenlo_DM->ConnectionString), "DB/TiKu.mdb");
    EXPECT_EQ(db::TZenlo_DM::passwordOf(db::Zenlo_DM->ConnectionString), "40517263");
    db::Zenlo_DM->DataModuleDestroy();
    EXPECT_FALSE(db::Zenlo_DM->TiKu_ADOC.isOpen());
    db::Query q(&db::bank());
    q.setSql("SELECT 1");
    EXPECT_THROW(q.open(), db::DbError) << "a closed connection reports, not crashes";
}

TEST(DataModule, MissingFileAndWrongKeyAreReportedAndNothingIsCreated) {
    test::TestBank bank(false);
    {
        test::MessageRecorder messages;
        // The file is moved away and then moved back inside the block, so the later cases find it
        // again.
        QFile::rename("DB/TiKu.mdb", "DB/elsewhere.mdb");
        db::TZenlo_DM dm;
        // The module shows nothing itself: start-up shows what it reports.
        EXPECT_EQ(messages.count(), 0);
        EXPECT_TRUE(dm.OpenError.contains("Could not find file")) << dm.OpenError.toStdString();
        EXPECT_FALSE(dm.TiKu_ADOC.isOpen());
        EXPECT_FALSE(QFile::exists("DB/TiKu.mdb")) << "opening never makes an empty bank";
        QFile::rename("DB/elsewhere.mdb", "DB/TiKu.mdb");
    }
    {
        db::Connection wrong;
        EXPECT_THROW(wrong.open("DB/TiKu.mdb", "12345678"), db::DbError);
        EXPECT_FALSE(wrong.isOpen());
    }
    // Without the key the file is no database at all.
    sqlite3* raw = nullptr;
    // sqlite3_open_v2 reads nothing from the file, so opening without the key succeeds; the first
    // statement is what reports SQLITE_NOTADB.
    ASSERT_EQ(sqlite3_open_v2("DB/TiKu.mdb", &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr),
              SQLITE_NOTADB);
    sqlite3_close(raw);
    {
        // 4096 bytes of 'x' make a file that is neither a plain nor an encrypted database, and
        // opening it must still only set OpenError.
        QFile f("DB/TiKu.mdb");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, 'x'));
    }
    db::TZenlo_DM dm;
    EXPECT_FALSE(dm.OpenError.isEmpty());
    EXPECT_FALSE(dm.TiKu_ADOC.isOpen());
}
