// The address of a department's bank: read once, by the client library's
// parser, and refused when it would lead elsewhere than it says.
#include "db/BankFolder.h"
#include "db/Database.h"
#include "db/ServerAddress.h"

#include <QtGlobal>

#include <gtest/gtest.h>

using namespace tolvane;

TEST(ServerAddress, RefusesEveryParameterThatChangesTheTargetOrItsSecurity) {
    struct Case {
        const char* uri;
        const char* says; // nullptr: accepted
    } cases[] = {
        {"postgresql://teacher@db.example.org:5432/banka?sslmode=verify-full", nullptr},
        {"postgresql://db.example.org/banka?sslrootcert=/etc/ca.crt&connect_timeout=5", nullptr},
        // What the address does not give, its query may.
        {"postgresql:///banka?host=/var/run/postgresql&port=5433", nullptr},
        {"postgresql://db.example.org?dbname=banka", nullptr},
        {"postgresql://db.example.org/banka?user=teacher", nullptr},
        {"postgresql://db.example.org/banka?channel_binding=require", nullptr},
        // What the address gives, its query may not change.
        {"postgresql://db.example.org/banka?dbname=bankc", "\"dbname\" in its query"},
        {"postgresql://db.example.org/banka?db%6Eame=bankc", "\"dbname\" in its query"},
        {"postgresql://db.example.org/banka?host=evil.example.org", "\"host\" in its query"},
        {"postgresql://db.example.org/banka?hostaddr=10.0.0.9", "\"hostaddr\" in its query"},
        {"postgresql://db.example.org:5432/banka?port=6543", "\"port\" in its query"},
        {"postgresql://teacher@db.example.org/banka?user=postgres", "\"user\" in its query"},
        // Twice: the library takes the last, silently.
        {"postgresql://db/banka?sslmode=verify-full&sslmode=disable", "\"sslmode\" twice"},
        {"postgresql://db/banka?sslmode=verify-full&ssl=true", "\"sslmode\" twice"},
        {"postgresql://db/banka?connect_timeout=5&connect_timeout=6", "\"connect_timeout\" twice"},
        // Security and files of the machine.
        {"postgresql://db/banka?options=-c%20search_path%3Devil", "\"options\" in its query"},
        {"postgresql://db/banka?passfile=/tmp/p", "\"passfile\" in its query"},
        {"postgresql://db/banka?service=other", "\"service\" in its query"},
        {"postgresql://db/banka?sslkey=/tmp/k", "\"sslkey\" in its query"},
        {"postgresql://db/banka?sslcert=/tmp/c", "\"sslcert\" in its query"},
        {"postgresql://db/banka?channel_binding=disable", "\"channel_binding\" in its query"},
        {"postgresql://db/banka?requiressl=0", "\"requiressl\" in its query"},
        {"postgresql://db/banka?replication=database", "\"replication\" in its query"},
        // What the client library itself refuses, in its words.
        {"postgresql://db/banka?nonsense=1", "not a valid connection URI"},
        {"postgresql://db/banka?pass%77ord=secret", "holds a password"},
        {"postgresql://teacher:sec%zzret@db/banka", "holds a password"},
        {"postgresql://db/banka?sslmode=verify-full&dbname", "not a valid connection URI"},
    };
    for (const Case& c : cases) {
        const Outcome<db::ServerAddress> read = db::readServerAddress(QString::fromUtf8(c.uri));
        if (!c.says) {
            EXPECT_TRUE(read) << c.uri << ": " << read.message().toStdString();
            continue;
        }
        ASSERT_FALSE(read) << c.uri;
        EXPECT_TRUE(read.message().contains(QString::fromUtf8(c.says)))
            << c.uri << ": " << read.message().toStdString();
        EXPECT_FALSE(read.message().contains("secret")) << read.message().toStdString();
        EXPECT_EQ(db::serverUriProblem(QString::fromUtf8(c.uri)), read.message());
    }
}

TEST(ServerAddress, AnSslmodeWeakerThanThisMachineDemandsIsRefused) {
    qputenv("PGSSLMODE", "verify-full");
    const Outcome<db::ServerAddress> weaker =
        db::readServerAddress("postgresql://db/banka?sslmode=require");
    const Outcome<db::ServerAddress> same =
        db::readServerAddress("postgresql://db/banka?sslmode=verify-full");
    qunsetenv("PGSSLMODE");
    ASSERT_FALSE(weaker);
    EXPECT_TRUE(weaker.message().contains("sslmode=require")) << weaker.message().toStdString();
    EXPECT_TRUE(same) << same.message().toStdString();
}

TEST(ServerAddress, MessagesNameTheTargetTheConnectionUses) {
    for (const char* variable : {"PGUSER", "PGHOST", "PGHOSTADDR", "PGPORT"})
        qunsetenv(variable);
    // The target as the library read it, a database given in the query too.
    const struct {
        const char* uri;
        const char* target;
    } targets[] = {
        {"postgresql://teacher@db.example.org:5433/banka", "teacher@db.example.org:5433/banka"},
        {"postgresql://db.example.org?dbname=bankc", "db.example.org/bankc"},
        {"postgresql:///banka?host=/var/run/postgresql", "the local server/banka"},
        {"postgresql://db.example.org/bank%20a", "db.example.org/bank a"},
    };
    for (const auto& t : targets) {
        const Outcome<db::ServerAddress> read = db::readServerAddress(t.uri);
        ASSERT_TRUE(read) << t.uri << ": " << read.message().toStdString();
        EXPECT_EQ(read->target(), t.target);
    }
    // What the address leaves out comes from the environment, as the
    // client library takes it.
    qputenv("PGPORT", "6543");
    qputenv("PGUSER", "lecturer");
    const Outcome<db::ServerAddress> bare = db::readServerAddress("postgresql://db.example.org/b");
    const QString target = bare ? bare->target() : bare.message();
    qunsetenv("PGPORT");
    qunsetenv("PGUSER");
    EXPECT_EQ(target, "lecturer@db.example.org:6543/b");
    // A server that is not there: the message names where it was looked for.
    db::Connection c;
    try {
        c.openServer("postgresql://127.0.0.1:1?dbname=bankc&connect_timeout=2");
        ADD_FAILURE() << "nothing listens on port 1";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().startsWith("Cannot connect to the bank on 127.0.0.1:1/bankc: "))
            << e.text().toStdString();
    }
}
