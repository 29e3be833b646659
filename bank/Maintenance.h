#pragma once

#include "bank/QuestionTexts.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tolvane::db {
class Query;
}

namespace tolvane::bank {

// The question bank maintenance window's work, apart from its controls: what
// a question or chapter row loads into, what an Update or Modify writes, the
// checks before it, and the opening of quoted documents.

// The seven question pages, by page index; the chapter page follows them.
constexpr int kQuestionPages = 7;
constexpr int kMatchingPage = 6;
constexpr int kChapterPage = 7;

// One question page: its table, the type code the table holds, its
// statements, its grid's titles and widths, and its success message.
struct QuestionPage {
    const char* table;
    int typeId;
    const char* select;
    const char* search;
    std::vector<std::pair<int, QString>> titles; // column position -> title
    std::vector<std::pair<int, int>> widths;     // column position -> characters
    const char* updated;
};
const QuestionPage& questionPage(int page);

// The chapter page's statements and titles.
extern const char kChapterSelect[];
extern const char kChapterSearch[];
std::vector<std::pair<int, QString>> chapterTitles();

// What a question page's editors hold, as shown and typed: the question's
// texts, its number (shown only, never written), the name of its type and
// the name of its difficulty. On the multiple-choice page the count is the
// number of choices, loaded as the number the question has and tested
// against them on Update.
struct QuestionEditors : QuestionTexts {
    QString number;
    QString typeName;
    QString difficultyName;
    // The question's variables as its "Variables" panel holds them; without
    // a panel (nothing set), an Update keeps the variables stored.
    std::optional<QList<db::Variable>> variables;
};

// Reads the question in the current row of `rows` (a result of the page's
// table) into the page's editors, looking the type and difficulty names up
// with `lookup`, and its variables from the bank. A lookup that finds
// nothing gives empty text; a null column gives 0 or empty text.
QuestionEditors loadQuestion(const db::Query& rows, db::Query& lookup, int page);

// How an Update ended: written, or refused with a message and nothing
// written.
struct UpdateResult {
    bool written = false;
    QString message;
    // Refused because another user changed or deleted the row since it was
    // shown: the rows were read again (showStoredRow), the editors are to
    // show the current row.
    bool stale = false;
};

// Writes the editors over the question in the current row of `rows`, or as
// a new question when there is none; the written row then shows in `rows`
// as stored, current. Required editors are tested first, in the page's order,
// then the rules every question follows (db/QuestionRules.h: the counted
// choices and the answer among them, the counts within their range, quoted
// documents in Doc/); a
// type box that names another type than the page's own is refused, since the
// question would stay in this table under a foreign type code. A type or
// difficulty that names no row, or a count that is no whole number, throws
// before anything is written, and a write that fails is undone, so that
// nothing of a failed Update is left pending on the row. The question is
// written through the bank's store in a save of its own, which a user
// removed meanwhile cannot make, and which refuses a question another user
// changed or deleted since it was read (stale, nothing overwritten).
UpdateResult updateQuestion(db::Query& rows, db::Query& lookup, int page,
                            const QuestionEditors& editors);

// Opens the page's statement on `rows`, or its search by chapter text.
void openPage(db::Query& rows, int page);
void searchPage(db::Query& rows, int page, const QString& chapter);

// A chapter row as the chapter page's edits show it.
struct ChapterEditors {
    QString id;
    QString code;
    QString name;
};
ChapterEditors loadChapter(const db::Query& rows);

// The message for an empty code or name, if any: Add and Modify word the
// empty name differently.
enum class ChapterAction { Add, Modify };
std::optional<QString> chapterBlank(ChapterAction action, const QString& code, const QString& name);

// Adds a chapter and lists the chapters again with the new one current.
void addChapter(db::Query& rows, const QString& code, const QString& name);
// Writes code and name into the current chapter row, or a new one when there
// is none; a failed write leaves nothing pending. A row another user changed
// or deleted since it was read is not written: the message says so, and the
// stored row is current (showStoredRow).
std::optional<QString> modifyChapter(db::Query& rows, const QString& code, const QString& name);

// Deletes the current row of a page (a question or a chapter) in a save of
// its own; a row another user changed or deleted since it was read is not
// deleted: the message says so, and the stored row is current.
std::optional<QString> deleteRow(db::Query& rows, int page);

// After a write refused because another user changed or deleted the row
// since it was read: reads the rows again (the same statement, the page or
// its search) and makes the stored row current, or leaves the first row
// current when it was deleted. Returns the message that says what happened.
enum class StaleWrite { Update, Delete };
QString showStoredRow(db::Query& rows, int page, StaleWrite write);
void searchChapters(db::Query& rows, const QString& code);

// Opens a quoted document, Doc/ and the name as typed, through the desktop.
// Returns the message to show: for an empty name, a name that is no file in
// Doc/, or a file the desktop has no program for; nothing when it opened.
std::optional<QString> openQuotedDocument(const QString& name);

} // namespace tolvane::bank
