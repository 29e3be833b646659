#pragma once

#include <QString>

namespace tolvane::test {

// Runs SQL through psql on the database `uri` names; returns psql's output
// (rows unaligned, fields joined with '|'). Fails the test on an error.
QString runPsql(const QString& uri, const QString& sql);

// A database of its own on the throwaway PostgreSQL server the test script
// starts (scripts/pg-test-server.sh, its URI in TOLVANE_TEST_PG_URI): made
// empty on construction, dropped with its connections on destruction.
class PgTestDatabase {
public:
    // Whether a test server was started; a suite of the server bank skips
    // its tests without one (GTEST_SKIP), saying how to start it.
    static bool available();
    static const char* unavailableReason();

    PgTestDatabase();
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    QString name() const { return m_name; }
    // postgresql://user@127.0.0.1:PORT/NAME
    QString uri() const { return m_uri; }
    // The URI of the server's maintenance database "postgres".
    static QString serverUri();

    // Runs SQL through psql on this database; returns psql's output (rows
    // unaligned, fields joined with '|'). Fails the test on an error.
    QString psql(const QString& sql) const;

private:
    QString m_name;
    QString m_uri;
};

} // namespace tolvane::test
