// The documents of a bank file moved into a department's bank with
// tolvane-makebank --from, and the exchange program reading them there.
#include "db/Documents.h"
#include "db/Query.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/TestBank.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/InProcessTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

using test::exchange;
using test::makebank;
using test::readFile;
using test::ToolRun;

class ServerDocumentsTool : public ::testing::Test {
protected:
    void SetUp() override { TOLVANE_SKIP_WITHOUT_SERVER(test::BankKind::Server); }
};

} // namespace

TEST_F(ServerDocumentsTool, FromAFileBankEveryDocumentGoesInAndBothExportTheSameWithThem) {
    test::TestBank file;
    const QByteArray picture("\x89PNG\r\n\x1a\n\0\xff picture", 18);
    file.addDoc("circuit.png", picture);
    file.addDoc("Letter.doc", "a letter");
    file.addDoc("unused.txt", "kept all the same");
    file.exec("INSERT INTO JianDaTi (TypeID, TM, DA, NY, CZ) VALUES (3, 'See [image: "
              "circuit.png]', 'a', 12, '')");
    file.exec("INSERT INTO XiTongSheJi (TypeID, TM, DA, NY, CZ, TMBG, DABG) VALUES (4, 'Read', "
              "'a', 12, '', 'letter.doc', '')");

    test::PgTestDatabase database;
    const ToolRun r = makebank({"--server", database.uri(), "--from", file.dir()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Documents stored: 3")) << r.out.toStdString();
    EXPECT_EQ(database.psql("SELECT WJM || ' ' || JYM FROM WJ ORDER BY WJM"),
              QStringList({"circuit.png " + db::documentChecksum(picture),
                           "Letter.doc " + db::documentChecksum("a letter"),
                           "unused.txt " + db::documentChecksum("kept all the same")})
                  .join('\n'));

    // Exported with their documents, both banks give the same file.
    QTemporaryDir serverDir;
    QFile ini(serverDir.path() + "/set.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[database]\nServer=" + database.uri().toUtf8() + "\n");
    ini.close();
    const QString a = serverDir.path() + "/file.xml";
    const QString b = serverDir.path() + "/server.xml";
    ToolRun e = exchange({"export", "--dir", file.dir(), "--format", "moodle", "-o", a});
    ASSERT_EQ(e.status, 0) << e.err.toStdString();
    e = exchange({"export", "--dir", serverDir.path(), "--format", "moodle", "-o", b});
    ASSERT_EQ(e.status, 0) << e.err.toStdString();
    EXPECT_FALSE(e.out.contains("Not embedded")) << e.out.toStdString();
    EXPECT_TRUE(readFile(b).contains(picture.toBase64()));
    EXPECT_EQ(readFile(a), readFile(b));
}

TEST_F(ServerDocumentsTool, ADocumentThatCannotBeReadLeavesNoBankBehind) {
    test::TestBank file;
    file.addDoc("a.doc", "a");
    ASSERT_TRUE(QFile::link(file.dir() + "Doc/gone.doc", file.dir() + "Doc/b.doc"));
    test::PgTestDatabase database;
    const ToolRun r = makebank({"--server", database.uri(), "--from", file.dir()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("b.doc")) << r.err.toStdString();
    EXPECT_EQ(database.psql("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                            "'public'"),
              "0");
}
