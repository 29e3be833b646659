/*
 * Runs SQL through the psql command-line tool and gives each test a database of its own on the
 * test server. The constructor names the database, creates it through the server URI and derives
 * its own URI. The destructor drops it through the server URI, forcing off any connections still
 * open.
 */
#include "tests/support/PgTestServer.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QUrl>

namespace tolvane::test {

namespace {

QString withDatabase(const QString& uri, const QString& name) {
    QUrl url(uri);
    url.setPath(QLatin1Char('/') + name);
    return url.toString();
}

} // namespace

QString runPsql(const QString& uri, const QString& sql) {
    // -X skips the user's psqlrc, -A and -t give unaligned rows without headers, and ON_ERROR_STOP
    // makes a failing statement end with a nonzero status.
    const ToolRun r =
        runProgram(QStringLiteral("psql"),
                   {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                    QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                    QStringLiteral("-d"), uri, QStringLiteral("-c"), sql});
    if (r.status != 0) {
        ADD_FAILURE() << "psql failed on " << sql.toStdString() << ": " << r.err.toStdString();
        // The failure is non-fatal, so the caller goes on with an empty result.
        return QString();
    }
    return r.out.trimmed();
}

bool PgTestDatabase::available() {
    return !qEnvironmentVariableIsEmpty("TOLVANE_TEST_PG_URI");
}

const char* PgTestDatabase::unavailableReason() {
    return "no test server: scripts/test.sh starts one, or run "
           "scripts/pg-test-server.sh start DIR and set TOLVANE_TEST_PG_URI";
}

QString PgTestDatabase::serverUri() {
    return qEnvironmentVariable("TOLVANE_TEST_PG_URI");
}

PgTestDatabase::PgTestDatabase() {
    // The process id and a random number in base 36 keep names apart when test processes run side
    // by side.
    m_name = QStringLiteral("t_%1_%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(QRandomGenerator::global()->generate64(), 0, 36);
    runPsql(serverUri(), QStringLiteral("CREATE DATABASE %1").arg(m_name));
    m_uri = withDatabase(serverUri(), m_name);
}

PgTestDatabase::~PgTestDatabase() {
    runPsql(serverUri(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
}

QString PgTestDatabase::psql(const QString& sql) const {
    return runPsql(m_uri, sql);
}

} // namespace tolvane::test
