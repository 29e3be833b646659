#pragma once

#include "db/Query.h"
#include "db/QuestionTypes.h"

#include <QString>
#include <QStringList>

#include <array>

namespace tolvane::papers {

// The part the manual page's controls of each question type are named by
// (XZT_FRBtn, XZT_SE, ...), in the order of db::kQuestionTypes, which gives
// each type's table, its name in the bank and the page's captions.
extern const std::array<const char*, db::kQuestionTypeCount> kManualNameParts;

// The statement that shows the grid's titles and no row.
// A server is given the grid's titles quoted, as spelled, and the rows in
// the order of their numbers, as a bank file gives them.
db::Sql emptyBrowseStatement();
// The statements that list a table's questions of one section (its text
// compared as the bank compares text, without regard to letter case), or of
// one chapter with its sections: chapter 1 holds the questions whose chapter
// code is 1 or begins with "1." (or "1," where the decimal separator is a
// comma), never those of chapters 10 to 19. The chapter statement takes the
// code as `char` and its length plus one as `num`.
db::Sql browseSectionStatement(const QString& table);
db::Sql browseChapterStatement(const QString& table);
// The filter texts of a section node and of a chapter node: the node's text
// trimmed, and the chapter code the node's text begins with.
QString sectionFilter(const QString& nodeText);
QString chapterFilter(const QString& nodeText);

// The marks of the paper being assembled, as the Test Setup holds them.
struct ManualMarks {
    std::array<int, db::kQuestionTypeCount> counts{};
    std::array<int, db::kQuestionTypeCount> marks{};
    int total = 100;
};

// A message for the lecturer: text and caption, with an error icon.
struct MarkProblem {
    QString text;
    QString caption;
    bool isEmpty() const { return text.isEmpty(); }
};
// The first thing wrong with the marks: a row with questions and no mark,
// then a total that is not the sum of count times mark (computed so that no
// pair of values can wrap it), then a negative mark or total. Empty when
// the marks are right.
MarkProblem checkManualMarks(const ManualMarks& marks);

// A paper's difficulty weight from its questions' difficulty names and
// marks: easy marks once, medium twice, hard three times, any other name
// not at all. Held at the limits of 64 bits.
qint64 manualWeight(const QStringList& difficulties, const QList<int>& marks);

} // namespace tolvane::papers
