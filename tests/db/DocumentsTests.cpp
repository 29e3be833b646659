// The documents and pictures of a bank, on both kinds of bank: Doc/ of a
// bank file, WJ and its cache on a server.
#include "db/DataModule.h"
#include "db/Documents.h"
#include "db/Query.h"
#include "tests/support/TestBank.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

using namespace tolvane;

namespace {

using test::readFile;
using test::writeFile;

// Each TEST_P of this fixture runs for every bank kind that TOLVANE_ON_BOTH_KINDS instantiates,
// and GetParam() passes that kind to TestBank.
class BankDocuments : public test::OnBothKinds {};

} // namespace

TOLVANE_ON_BOTH_KINDS(BankDocuments);

TEST_P(BankDocuments, AddedDocumentsAreFoundInAnyLetterCaseAndReadAsFiles) {
    test::TestBank bank(GetParam());
    db::Documents& docs = db::documents();
    EXPECT_EQ(docs.isServer(), bank.isServer());
    // The explicit length of 16 keeps the embedded NUL and 0xff in the array, so the test shows
    // that documents are stored and read as raw bytes.
    const QByteArray bytes("\x89PNG\r\n\x1a\n\0\xff tail", 16);
    docs.add("Circuit.png", bytes);
    // This document goes in through the test bank rather than through docs, and lookups through
    // docs still find it.
    bank.addDoc("q5.doc", "question five");

    EXPECT_TRUE(docs.exists("Circuit.png"));
    EXPECT_TRUE(docs.exists("CIRCUIT.PNG")) << "found whatever the letter case of its name";
    EXPECT_FALSE(docs.exists("gone.png"));
    EXPECT_EQ(docs.read("circuit.png").value_or("<none>"), bytes);
    EXPECT_EQ(docs.read("Q5.DOC").value_or("<none>"), QByteArray("question five"));
    // Names keep the letter case they were added with, even though lookups ignore case.
    EXPECT_EQ(docs.names(), QStringList({"Circuit.png", "q5.doc"}));

    // Whoever reads files (the renderer, the preview, the desktop) reads
    // them from the folder, byte for byte.
    const QString folder = docs.folder();
    EXPECT_EQ(folder, bank.docFolder());
    EXPECT_EQ(readFile(folder + "Circuit.png"), bytes);
    EXPECT_EQ(readFile(folder + "q5.doc"), QByteArray("question five"));
}

// Every name refused by isDocumentName is also refused by each entry point: exists and read answer
// no, and add and freeName throw DbError. This covers the empty name, dot names, both kinds of
// slash, absolute paths and embedded NUL. The last two checks show that nothing was stored in the
// bank or beside it.
TEST_P(BankDocuments, NamesThatCouldLeaveTheFolderAreNeverFoundNorStored) {
    test::TestBank bank(GetParam());
    db::Documents& docs = db::documents();
    docs.add("there.doc", "x");
    const QStringList refused{"",
                              ".",
                              "..",
                              "../there.doc",
                              "..\\there.doc",
                              "sub/there.doc",
                              "/etc/passwd",
                              QString("there.doc") + QChar(0)};
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(db::isDocumentName(name));
        EXPECT_FALSE(docs.exists(name));
        EXPECT_FALSE(docs.read(name).has_value());
        EXPECT_THROW(docs.add(name, "y"), db::DbError);
        EXPECT_THROW(docs.freeName(name, "y"), db::DbError);
    }
    EXPECT_EQ(docs.names(), QStringList{"there.doc"});
    EXPECT_FALSE(QFileInfo::exists(bank.dir() + "passwd"));
}

// freeName returns the wanted name when it is free, or when the document already under that name
// (in any letter case) holds the same bytes; the caller's spelling is kept ("GRAPH.png").
// Otherwise it counts -2, -3 and so on before the extension. It skips names held by other bytes in
// the bank or in the reserved list of documents not yet written, and reuses a reserved name whose
// bytes match. Trace: "three" finds graph.png = one and graph-2.png = two, so it gets graph-3.png,
// or graph-4.png once graph-3.png is reserved for "four". A name without an extension gets the
// suffix at its end.
TEST_P(BankDocuments, AFreeNameReusesTheSameBytesAndNumbersOthers) {
    test::TestBank bank(GetParam());
    db::Documents& docs = db::documents();
    docs.add("graph.png", "one");
    docs.add("graph-2.png", "two");
    struct Case {
        const char* wanted;
        QByteArray bytes;
        QList<db::NewDocument> reserved;
        const char* name;
    };
    const Case cases[] = {
        {"new.png", "any", {}, "new.png"},
        {"graph.png", "one", {}, "graph.png"},
        {"GRAPH.png", "one", {}, "GRAPH.png"},
        {"graph.png", "two", {}, "graph-2.png"},
        {"graph.png", "three", {}, "graph-3.png"},
        {"graph.png", "three", {{"graph-3.png", "four"}}, "graph-4.png"},
        {"graph.png", "four", {{"graph-3.png", "four"}}, "graph-3.png"},
        {"notes", "x", {{"notes", "y"}}, "notes-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(docs.freeName(c.wanted, c.bytes, c.reserved), QString(c.name));
    }
}

TEST_P(BankDocuments, APictureReusesTheDocumentWithItsBytesAndOtherwiseGetsAFreeFitName) {
    test::TestBank bank(GetParam());
    db::Documents& docs = db::documents();
    // addPicture first looks for any document with the same bytes and returns its name whatever
    // name was asked for. Otherwise it replaces characters such as ']' and ':' with '_' and takes
    // a free name, as freeName does.
    EXPECT_EQ(docs.addPicture("circuit.png", "red"), "circuit.png");
    EXPECT_EQ(docs.addPicture("other name.png", "red"), "circuit.png") << "the same bytes";
    EXPECT_EQ(docs.addPicture("circuit.png", "blue"), "circuit-2.png");
    EXPECT_EQ(docs.addPicture("a]b:c.png", "green"), "a_b_c.png");
    // Readable by the preview at once, on either kind.
    EXPECT_EQ(readFile(docs.folder() + "circuit-2.png"), QByteArray("blue"));
    EXPECT_TRUE(docs.exists("circuit-2.png"));

    // A bank file has them in Doc/ at once; a server bank writes them with
    // the question that shows them, and only those.
    const QList<db::NewDocument> pending =
        docs.pendingIn({"See [image: circuit-2.png] and [image: a_b_c.png]"});
    if (bank.isServer()) {
        ASSERT_EQ(pending.size(), 2);
        EXPECT_EQ(bank.count("SELECT COUNT(*) FROM WJ"), 0);
        EXPECT_EQ(docs.pendingIn({"circuit.png"}).size(), 1) << "a quoted document's name";
        EXPECT_TRUE(docs.pendingIn({"no pictures"}).isEmpty());
    } else {
        EXPECT_TRUE(pending.isEmpty());
        EXPECT_EQ(QDir(bank.dir() + "Doc").entryList(QDir::Files),
                  QStringList({"a_b_c.png", "circuit-2.png", "circuit.png"}));
    }
}

// writeWithDocuments runs the callback and writes the documents that the texts mention in one
// transaction. When the callback throws, neither the question row nor any WJ row remains, the
// picture is still pending, and the connection is left outside any transaction. On success, WJ
// holds the name with documentChecksum of its bytes.
TEST_P(BankDocuments, AQuestionAndItsPictureAreWrittenAllOrNothing) {
    test::TestBank bank(GetParam());
    db::Documents& docs = db::documents();
    const QString name = docs.addPicture("circuit.png", "png bytes");
    const QString tm = "See [image: " + name + "]";
    // The failing call lists NoSuchColumn where the succeeding call lists CZ; everything else
    // about the insert is the same.
    const auto insert = [&](const QString& columns) {
        db::Query q(&bank.connection());
        q.setSql("INSERT INTO JianDaTi (" + columns + ") VALUES (3, :TM, 'a', 12, '1')");
        q.bindText("TM", tm);
        q.execSql();
    };

    // The question's row cannot be written: its picture is not either.
    EXPECT_THROW(db::writeWithDocuments(bank.connection(), docs, {tm},
                                        [&] { insert("TypeID, TM, DA, NY, NoSuchColumn"); }),
                 db::DbError);
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM JianDaTi"), 0);
    if (bank.isServer()) {
        EXPECT_EQ(bank.count("SELECT COUNT(*) FROM WJ"), 0);
        EXPECT_EQ(docs.pendingIn({tm}).size(), 1) << "still to be written with the question";
    }
    EXPECT_FALSE(bank.connection().inTransaction());

    db::writeWithDocuments(bank.connection(), docs, {tm},
                           [&] { insert("TypeID, TM, DA, NY, CZ"); });
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM JianDaTi"), 1);
    EXPECT_TRUE(docs.pendingIn({tm}).isEmpty());
    if (bank.isServer()) {
        EXPECT_EQ(bank.rows("SELECT WJM, JYM FROM WJ"),
                  QStringList{"circuit.png|" + db::documentChecksum("png bytes")});
    }
    // Another copy of the program reads it from the bank.
    db::Connection other;
    bank.connectAnother(other);
    // A second Documents on its own connection has no pending state shared with docs, so its read
    // shows only what the bank stored.
    db::Documents theirs(other, bank.dir() + "Doc/");
    EXPECT_EQ(theirs.read(name).value_or("<none>"), QByteArray("png bytes"));
}

TEST(ServerDocumentCache, AFileChangedOrLostOnThisMachineIsFetchedAgain) {
    TOLVANE_SKIP_WITHOUT_SERVER(test::BankKind::Server);
    test::TestBank bank(test::BankKind::Server);
    bank.addDoc("circuit.png", "the picture");
    bank.addDoc("q5.doc", "the question");
    QTemporaryDir cache;
    // With no Doc folder and a cache root, folder() builds a folder for this bank under the root,
    // filled from WJ. Files come out read-only.
    db::Documents docs(bank.connection(), QString(), cache.path());
    const QString folder = docs.folder();
    EXPECT_TRUE(folder.startsWith(cache.path() + "/"));
    EXPECT_TRUE(folder.endsWith("/Doc/"));
    EXPECT_EQ(readFile(folder + "circuit.png"), QByteArray("the picture"));
    // Read-only: a document opened from the cache is not edited in place.
    EXPECT_FALSE(QFileInfo(folder + "circuit.png").permissions() &
                 (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));

    // Bytes changed in place (the same size), a file cut short, a file lost:
    // by someone who made the files writable first.
    for (const char* name : {"circuit.png", "q5.doc"})
        QFile::setPermissions(folder + name, QFile::ReadOwner | QFile::WriteOwner);
    writeFile(folder + "circuit.png", "the pixture");
    writeFile(folder + "q5.doc", "the");
    // Each call to folder() compares the cached files with the bank and writes out again any file
    // that differs, even at the same size, any file cut short and any file that is gone. The
    // folder's path stays the same.
    EXPECT_EQ(docs.folder(), folder);
    EXPECT_EQ(readFile(folder + "circuit.png"), QByteArray("the picture"));
    EXPECT_EQ(readFile(folder + "q5.doc"), QByteArray("the question"));
    QFile::remove(folder + "q5.doc");
    docs.folder();
    EXPECT_EQ(readFile(folder + "q5.doc"), QByteArray("the question"));

    // A document changed in the bank by another computer comes down too.
    bank.exec("UPDATE WJ SET NR = 'new bytes', JYM = '" + db::documentChecksum("new bytes") +
              "' WHERE WJM = 'q5.doc'");
    docs.folder();
    EXPECT_EQ(readFile(folder + "q5.doc"), QByteArray("new bytes"));
}

TEST(ServerDocumentCache, ARowWhoseNameWouldLeaveTheCacheIsNeverWrittenOut) {
    TOLVANE_SKIP_WITHOUT_SERVER(test::BankKind::Server);
    test::TestBank bank(test::BankKind::Server);
    QTemporaryDir cache;
    // These rows are written with plain SQL, so they bypass isDocumentName. The cache must skip
    // them: the folder stays empty, nothing appears beside it, and exists answers no.
    for (const char* name : {"../escaped.png", "sub/escaped.png", ".."})
        bank.exec(QString("INSERT INTO WJ (WJM, NR, JYM) VALUES ('%1', 'x', '%2')")
                      .arg(name, db::documentChecksum("x")));
    db::Documents docs(bank.connection(), QString(), cache.path());
    const QString folder = docs.folder();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_FALSE(QFileInfo::exists(folder + "../escaped.png"));
    EXPECT_FALSE(docs.exists("../escaped.png"));
}

TEST(ServerDocumentCache, EachBankHasItsFolderWhoeverLogsIn) {
    const QString root = "/tmp/cache";
    // The cache folder depends on the server and the database, not on the user or on options after
    // '?'. Different users of one bank therefore share one folder, while another database or host
    // gets its own.
    const QString a =
        db::Documents::cacheFolderFor("postgresql://ann@db.example:5432/course", root);
    EXPECT_TRUE(a.startsWith(root + "/"));
    EXPECT_TRUE(a.endsWith("/Doc/"));
    EXPECT_EQ(db::Documents::cacheFolderFor("postgresql://bob@db.example:5432/course", root), a);
    EXPECT_EQ(db::Documents::cacheFolderFor(
                  "postgresql://bob@db.example:5432/course?sslmode=require", root),
              a);
    EXPECT_NE(db::Documents::cacheFolderFor("postgresql://ann@db.example:5432/other", root), a);
    EXPECT_NE(db::Documents::cacheFolderFor("postgresql://ann@db2.example:5432/course", root), a);
}

// copyFolderIn writes every file of a folder into WJ with its checksum inside the caller's
// transaction and returns the names in order. A subfolder is passed over, and a link is stored
// with its target's bytes.
TEST(ServerDocumentCopy, EveryFileOfAFoldersDocGoesIntoTheBankWithItsChecksum) {
    TOLVANE_SKIP_WITHOUT_SERVER(test::BankKind::Server);
    test::TestBank bank(test::BankKind::Server);
    QTemporaryDir from;
    writeFile(from.filePath("q5.doc"), "question five");
    writeFile(from.filePath("circuit.png"), QByteArray("\0\x01\x02", 3));
    QDir(from.path()).mkpath("folder");
    ASSERT_TRUE(QFile::link(from.filePath("q5.doc"), from.filePath("link.doc")));

    db::Documents docs(bank.connection(), QString());
    {
        db::Transaction t(bank.connection());
        EXPECT_EQ(docs.copyFolderIn(from.path()),
                  QStringList({"circuit.png", "link.doc", "q5.doc"}));
        t.commit();
    }
    EXPECT_EQ(bank.rows("SELECT WJM, JYM FROM WJ ORDER BY WJM"),
              QStringList({"circuit.png|" + db::documentChecksum(QByteArray("\0\x01\x02", 3)),
                           "link.doc|" + db::documentChecksum("question five"),
                           "q5.doc|" + db::documentChecksum("question five")}));
    EXPECT_EQ(docs.read("circuit.png").value_or("<none>"), QByteArray("\0\x01\x02", 3));

    // A link that leads nowhere stops the copy, naming it; the caller's
    // transaction then takes nothing.
    QTemporaryDir broken;
    writeFile(broken.filePath("a.doc"), "a");
    ASSERT_TRUE(QFile::link(broken.filePath("gone.doc"), broken.filePath("b.doc")));
    db::Connection other;
    bank.connectAnother(other);
    db::Documents into(other, QString());
    // WJ is emptied outside the transaction first. After the rollback an empty table shows that
    // any file copied before the failure was taken back too.
    other.execScript("DELETE FROM WJ");
    db::Transaction t(other);
    try {
        into.copyFolderIn(broken.path());
        FAIL() << "a link that leads nowhere was copied";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.text().contains("b.doc")) << e.text().toStdString();
    }
    t.rollback();
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM WJ"), 0);

    // A bank file keeps its documents as files.
    test::TestBank file(test::BankKind::File, false);
    db::Connection fileConnection;
    file.connectAnother(fileConnection);
    db::Documents fileDocs(fileConnection, file.dir() + "Doc/");
    // A bank file keeps its documents in Doc/, so copying a folder into it throws DbError.
    EXPECT_THROW(fileDocs.copyFolderIn(from.path()), db::DbError);
}
