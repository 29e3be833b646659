/*
 * Sets up a real bank for a test, in a temporary folder or on a fresh test-server database. The
 * constructor builds the schema and first rows, then points the working directory, executable
 * directory and, for a server bank, the cache at the folder. The destructor undoes these in
 * reverse. Helper queries run on the data module's connection, and triggers simulate a full disk.
 */
#include "tests/support/TestBank.h"

#include "core/AppPaths.h"
#include "core/IniFile.h"
#include "db/Documents.h"
#include "db/Schema.h"
#include "tests/support/PgTestServer.h"

#include <QDir>
#include <QFile>

namespace tolvane::test {

const char* bankKindName(BankKind kind) {
    return kind == BankKind::Server ? "Server" : "File";
}

std::vector<BankKind> allBankKinds() {
    return {BankKind::File, BankKind::Server};
}

QStringList rowsOf(db::Connection& connection, const QString& sql) {
    db::Query q(&connection);
    q.setSql(sql);
    q.open();
    QStringList out;
    // By position, not by name: a statement may give two columns one name.
    for (; !q.eof(); q.next()) {
        QStringList fields;
        for (int i = 0; i < q.columnNames().size(); ++i)
            fields << db::Query::displayText(q.value(q.currentRow(), i));
        out << fields.join('|');
    }
    return out;
}

TestBank::TestBank(bool openDataModule) : TestBank(BankKind::File, openDataModule) {}

// The setup runs in this order: make the folders, build the bank on its own connection, redirect
// the paths, then open the data module.
TestBank::TestBank(BankKind kind, bool openDataModule) : m_kind(kind) {
    const QString root = m_dir.path();
    QDir(root).mkpath(QStringLiteral("DB"));
    QDir(root).mkpath(QStringLiteral("Doc"));
    {
        db::Connection c;
        if (kind == BankKind::Server) {
            m_server = std::make_unique<PgTestDatabase>();
            c.connectServer(m_server->uri());
            // set.ini lives in the folder that the override below makes the executable's
            // directory.
            IniFile(root + QStringLiteral("/set.ini"))
                .write(QString::fromLatin1(databaseini::kSection),
                       QString::fromLatin1(databaseini::kServer), m_server->uri());
        } else {
            c.create(root + QStringLiteral("/DB/TiKu.mdb"));
        }
        // Required rows go in after the schema that holds them.
        db::createBank(c);
        db::insertRequiredRows(c);
        // Stored as the program stores it: the hash of "admin", made once
        // here, since every bank would otherwise pay for making it.
        c.execScript(QStringLiteral("INSERT INTO YH (UserName, Password, QXID) VALUES ('admin', "
                                    "'$argon2id$v=19$m=65536,t=2,p=1$PYpEGW6jx3c6F5xqlRRnzw$phN/"
                                    "g40c/w5+2nlRgMDSkevQiWLzUL2sKNobMbrYr/s', 1)"));
    }
    // A server bank's documents are cached in the folder, not in the
    // user's cache.
    if (kind == BankKind::Server) {
        // Both whether the variable was set and its value are kept, so the destructor can restore
        // an empty-but-set variable or unset it.
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        m_hadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    }
    // The caller's working directory is saved before the change and restored in the destructor.
    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(root);
    AppPaths::setExeDirOverride(root);
    if (openDataModule) {
        // The global pointer is set only while this object owns the data module.
        m_dm = std::make_unique<db::TZenlo_DM>();
        db::Zenlo_DM = m_dm.get();
    }
}

TestBank::~TestBank() {
    // The data module goes first, while the working directory and overrides it was opened under
    // are still in place.
    m_dm.reset();
    db::Zenlo_DM = nullptr;
    AppPaths::setExeDirOverride(QString());
    QDir::setCurrent(m_oldCwd);
    if (m_kind == BankKind::Server) {
        if (m_hadCache)
            qputenv("XDG_CACHE_HOME", m_oldCache);
        else
            qunsetenv("XDG_CACHE_HOME");
    }
    // The server's database is dropped last, after every connection to it.
    m_server.reset();
}

QString TestBank::serverUri() const {
    return m_server ? m_server->uri() : QString();
}

QString TestBank::dir() const {
    return m_dir.path() + '/';
}
QString TestBank::bankPath() const {
    return dir() + QStringLiteral("DB/TiKu.mdb");
}

db::Connection& TestBank::connection() {
    return db::bank();
}

void TestBank::exec(const QString& sql) {
    db::Query q(&connection());
    q.setSql(sql);
    q.execSql();
}

qint64 TestBank::count(const QString& sql) {
    db::Query q(&connection());
    q.setSql(sql);
    q.open();
    // This reads row 0, so the statement must give at least one row.
    return q.value(0, 0).toLongLong();
}

QString TestBank::text(const QString& sql) {
    db::Query q(&connection());
    q.setSql(sql);
    q.open();
    return db::Query::displayText(q.value(0, 0));
}

QStringList TestBank::rows(const QString& sql) {
    return rowsOf(connection(), sql);
}

void TestBank::refuseRows(const QString& table, const QString& condition) {
    if (isServer()) {
        // The server bank needs a function for its trigger. CREATE OR REPLACE lets several tables
        // share it.
        exec(QStringLiteral("CREATE OR REPLACE FUNCTION test_refuse() RETURNS trigger LANGUAGE "
                            "plpgsql AS $f$ BEGIN RAISE EXCEPTION 'disk is full'; END $f$"));
        // The trigger is named refuse_<table>, which allowRows drops by the same name, so one
        // refusal can be active per table.
        exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 FOR EACH ROW WHEN (%2) "
                            "EXECUTE FUNCTION test_refuse()")
                 .arg(table, condition));
    } else {
        exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 WHEN %2 BEGIN SELECT "
                            "RAISE(ABORT, 'disk is full'); END")
                 .arg(table, condition));
    }
}

void TestBank::allowRows(const QString& table) {
    exec(isServer() ? QStringLiteral("DROP TRIGGER refuse_%1 ON %1").arg(table)
                    : QStringLiteral("DROP TRIGGER refuse_%1").arg(table));
}

void TestBank::connectAnother(db::Connection& other) const {
    // A server bank is opened by its URI and a file bank by its path, each on the caller's
    // connection.
    if (m_server)
        other.openServer(m_server->uri());
    else
        other.open(bankPath());
}

void TestBank::addDoc(const QString& name, const QByteArray& content) {
    // A server bank stores the document as a row, added through its own connection to the bank's
    // URI.
    if (m_server) {
        db::Connection c;
        c.openServer(m_server->uri());
        db::Documents(c, QString()).add(name, content);
        return;
    }
    QFile f(dir() + QStringLiteral("Doc/") + name);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

QString TestBank::docFolder() {
    // A server bank's folder is the cache derived from its URI, which lies under the folder
    // because the constructor redirected XDG_CACHE_HOME.
    return m_server ? db::Documents::cacheFolderFor(m_server->uri())
                    : dir() + QStringLiteral("Doc/");
}

} // namespace tolvane::test
