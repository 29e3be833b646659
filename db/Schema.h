#pragma once

#include "db/Database.h"

#include <QString>
#include <QStringList>

namespace tolvane::db {

// The thirteen tables of a question bank, in the order their columns are
// stored. The choices E to J and the blanks K6 to K10 come last in their
// tables, as the upgrade of a bank made earlier adds them
// (db/QuestionRules.h).
QStringList schemaStatements();
QStringList tableNames();
// The tables of the question types, in the order of kQuestionTypes: the
// first six of the thirteen, then those added since (PeiDuiTi).
QStringList questionTables();

// Indexes on the difficulty of every question table: the bank statistics
// and the drawing select a type's questions of one difficulty, which
// without them reads (and decrypts) the whole table each time. Rows of one
// difficulty still come in table order.
QStringList indexStatements();
// Adds those of them a bank made earlier lacks. A bank that cannot be
// written (read-only, in use) is left as it is: it only answers slower.
void ensureIndexes(Connection& connection);

// Tables later versions of the program keep beside the thirteen: SJBB, the
// versions of saved papers (each version's order of questions and each
// question's order of choices, kept explicitly so that printing a version
// again always gives the same paper and key). Made by createSchema, and
// added to a bank made earlier by ensureAddedTables, which raises DbError
// when the bank cannot be written.
QStringList addedTableStatements();
void ensureAddedTables(Connection& connection);
// Among them, the matching questions' table PeiDuiTi and its index.
QStringList matchingTableStatements();
// Writes the row of table Type of each question type the bank lacks (a
// bank made before a type was added); part of ensureAddedTables.
void ensureTypeRows(Connection& connection);
// Among them, the results of marked copies: SJJG a row per copy, SJJGT a
// row per question of a copy.
QStringList resultTableStatements();
// Among them, the tables of printed answer sheets (DTK, DTKY, DTKB, DTKS).
QStringList sheetTableStatements();

// The table that marks a server's database as holding a bank, with the
// version of the layout that made it.
inline const char kBankMarkerTable[] = "TolvaneBank";

// The highest number a table's auto-number has given so far (0 for none):
// a deleted question's number is never given again.
qint64 lastAutoNumber(Connection& connection, const QString& table);
// After rows were written with explicit numbers, the next auto-number of
// each question table and of the chapters comes after the highest stored
// (and after every number given before, as it did).
void syncAutoNumbers(Connection& connection);
// Sets the highest number a table's auto-number has given (a copy keeps
// the numbers of questions deleted before it, never to be given again).
void setAutoNumber(Connection& connection, const QString& table, qint64 last);
// The names of a table's columns, in order (empty for no such table).
QStringList tableColumns(Connection& connection, const QString& table);
// Whether the connection's database holds a question bank.
bool holdsBank(Connection& connection);

// Tables only a bank on a server has: WJ, the documents and pictures that a
// bank file keeps in its folder Doc/ (WJM the name, NR the bytes, JYM their
// SHA-256 checksum in hex; db/Documents.h).
QStringList serverTableStatements();
QStringList serverTableNames();

// Makes an empty bank in the connection's database: on a server, the
// extension and collation its tables use, the tables, the login's functions
// (db/Passwords.h), and last the marker that says a bank is there.
void createBank(Connection& connection);

// Writes the schema and the rows the program depends on (difficulties,
// question types, permissions) into an empty bank.
void createSchema(Connection& connection);
void insertRequiredRows(Connection& connection);

// A chapter's item text, as chapter lists and trees show it and a question's
// CZ stores it: the code, two spaces, the name.
QString chapterItemText(const QString& code, const QString& name);

// The permission names as this bank maker stores them.
QString permissionName(int qxid);

} // namespace tolvane::db
