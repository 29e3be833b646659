#pragma once

// The chapter codes of table ZhangJie read as numbers and put in tree order:
// plain code shared by the chapter trees of the windows and by the question
// exchange, which runs without windows.

#include <QList>
#include <QLocale>
#include <QString>

namespace tolvane::db {

class Query;

// One row of table ZhangJie: the chapter code ZJ and the name ZJName.
struct ChapterRow {
    QString code;
    QString name;
};

// One node of a chapter tree, in tree order.
struct ChapterNode {
    QString text;         // the code in its shortest decimal form, two spaces, the name
    bool section = false; // a section goes under the most recent chapter
};

// The code read as a decimal number with the locale's decimal separator.
// Throws std::runtime_error naming the code when it is not one.
double chapterNumber(const QString& code, const QLocale& locale = QLocale());

// The number in its shortest decimal form, in plain digits with the locale's
// separator: 3 -> "3", 3.10 -> "3.1".
QString chapterNumberText(double number, const QLocale& locale = QLocale());

// The nodes the rows make: every code is converted first (a malformed one
// throws before anything else is done), the rows are put in order by a
// selection sort on the number, and each is written back in shortest form. A
// node whose number has a fraction is a section.
QList<ChapterNode> chapterNodes(const QList<ChapterRow>& rows, const QLocale& locale = QLocale());

// Opens table ZhangJie on the query and returns its rows in stored order (a
// null reads as empty text).
QList<ChapterRow> readChapterRows(db::Query& table);

} // namespace tolvane::db
