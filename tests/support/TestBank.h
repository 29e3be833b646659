#pragma once

#include "db/DataModule.h"
#include "db/Query.h"
#include "tests/support/PgTestServer.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace tolvane::test {

class PgTestDatabase;

// Every row of a statement on a connection, its fields as text (a null as
// empty) joined with '|'.
QStringList rowsOf(db::Connection& connection, const QString& sql);

// The two kinds of bank a suite runs its cases on.
enum class BankKind { File, Server };
// "File" / "Server", for the names of parameterised cases.
const char* bankKindName(BankKind kind);
// Every kind: INSTANTIATE_TEST_SUITE_P(Banks, Suite, allBankKinds(), ...).
std::vector<BankKind> allBankKinds();

// A real encrypted bank in a temporary folder that stands in for the
// executable's directory: DB/TiKu.mdb with the schema, the required rows and
// an administrator "admin" / "admin" (its password stored hashed); Doc/
// exists. The working directory is
// the folder while it lives, and Zenlo_DM is open on it.
//
// Of kind Server, the bank is made on a fresh PgTestDatabase and the folder's
// set.ini names it in [database] Server=; DB/ holds no bank file then. A
// suite skips such cases without a test server:
// TOLVANE_SKIP_WITHOUT_SERVER(kind).
class TestBank {
public:
    explicit TestBank(bool openDataModule = true);
    explicit TestBank(BankKind kind, bool openDataModule = true);
    ~TestBank();

    BankKind kind() const { return m_kind; }
    bool isServer() const { return m_kind == BankKind::Server; }
    // The server bank's URI; empty for a file bank.
    QString serverUri() const;

    QString dir() const;              // with a trailing '/'
    QString bankPath() const;         // DB/TiKu.mdb in it
    db::Connection& connection();     // Zenlo_DM's connection
    void exec(const QString& sql);    // a statement without parameters
    qint64 count(const QString& sql); // first column of the first row
    QString text(const QString& sql); // first column of the first row
    // Every row of a statement, its fields as text joined with '|'.
    QStringList rows(const QString& sql);

    // Makes the bank refuse the rows inserted into `table` for which
    // `condition` (on NEW) holds, as a full disk would, until allowRows():
    // a trigger of the bank's kind.
    void refuseRows(const QString& table, const QString& condition);
    void allowRows(const QString& table);

    // Opens the same bank on another connection, as a second copy of the
    // program would.
    void connectAnother(db::Connection& other) const;

    // Adds a document: a file into Doc/, or a row of the server bank's WJ.
    void addDoc(const QString& name, const QByteArray& content = "doc");
    // Where the bank's documents are read as files: Doc/, or the server
    // bank's cache on this machine (under the folder's "cache").
    QString docFolder();

private:
    BankKind m_kind = BankKind::File;
    std::unique_ptr<PgTestDatabase> m_server;
    QTemporaryDir m_dir;
    QString m_oldCwd;
    QByteArray m_oldCache;
    bool m_hadCache = false;
    std::unique_ptr<db::TZenlo_DM> m_dm;
};

} // namespace tolvane::test

// Skips the current test when it needs a test server and none was started.
#define TOLVANE_SKIP_WITHOUT_SERVER(kind)                                                          \
    do {                                                                                           \
        if ((kind) == ::tolvane::test::BankKind::Server &&                                         \
            !::tolvane::test::PgTestDatabase::available())                                         \
            GTEST_SKIP() << ::tolvane::test::PgTestDatabase::unavailableReason();                  \
    } while (0)

#include <gtest/gtest.h>

namespace tolvane::test {

// A suite whose cases run on both kinds of bank: derive a fixture from it,
// build TestBank bank(GetParam()), and instantiate it with
// TOLVANE_ON_BOTH_KINDS(Fixture). Cases on a server skip without a test
// server.
class OnBothKinds : public ::testing::TestWithParam<BankKind> {
protected:
    void SetUp() override { TOLVANE_SKIP_WITHOUT_SERVER(GetParam()); }
};

} // namespace tolvane::test

#define TOLVANE_ON_BOTH_KINDS(Fixture)                                                             \
    INSTANTIATE_TEST_SUITE_P(Banks, Fixture, ::testing::ValuesIn(::tolvane::test::allBankKinds()), \
                             [](const ::testing::TestParamInfo<::tolvane::test::BankKind>& info) { \
                                 return std::string(::tolvane::test::bankKindName(info.param));    \
                             })
