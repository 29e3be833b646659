#pragma once

#include <QString>

#include <array>
#include <cstddef>

namespace tolvane::db {

// The question types in the order the windows list them and a paper sets
// out its sections (type codes 1, 2, 3, 5, 4, 6, 7), with every name the program
// gives them. The names differ from place to place as the lecturer has always
// seen them; they are kept here side by side so that none drifts.
struct QuestionType {
    int typeId;           // TypeID in table Type and in the question rows
    const char* table;    // the table of its questions
    const char* typeName; // its TypeName in table Type, as a new bank stores it
    const char* label;    // the type as the drawing, the documents and the usage history name it
    const char* heading;  // a paper's section heading, before its count and marks
    const char* manualCaption;  // the manual page's type button
    const char* manualRowLabel; // the manual page's Test Setup row
    const char* exchangeLabel;  // the import and export windows and reports
};
// How many there are: every list of something per type has this size.
constexpr std::size_t kQuestionTypeCount = 7;
extern const std::array<QuestionType, kQuestionTypeCount> kQuestionTypes;
// The highest type code: a list by type code has this size plus one.
constexpr int kHighestTypeCode = 7;

// The place of a type code in that order, or -1 for none.
int questionTypePosition(int typeId);
// The table of a type code, or an empty text for none.
QString questionTable(int typeId);

// The difficulties easy, medium and hard, in the order every request and
// every pass takes them, and their codes (NY, the rows of NYD) in the bank.
constexpr std::array<int, 3> kDifficultyCodes{12, 13, 14};
// Their names in messages, on command lines and in exchanged files' tags.
constexpr std::array<const char*, 3> kDifficultyNames{"easy", "medium", "hard"};
// The difficulty (0 easy, 1 medium, 2 hard) of a code, or -1 for a code that
// is none of the three.
int difficultyOfCode(qint64 code);

} // namespace tolvane::db
