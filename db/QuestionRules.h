#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tolvane::db {

class Connection;
class Query;
struct Question;

// What a question of each type may hold, and the one check of its fields that
// question entry, maintenance, the exchange and the documents all apply.

constexpr int kMinChoices = 2;
constexpr int kMaxChoices = 10;      // choices A to J
constexpr int kMaxBlanks = 10;       // blanks K1 to K10
constexpr int kMaxSubAnswers = 5;    // sub-questions of a Type 6 question
constexpr int kMinMatchItems = 2;    // items X1.. of a matching question
constexpr int kMaxMatchItems = 10;   // X1 to X10, their answers Y1 to Y10
constexpr int kMaxExtraAnswers = 10; // answers Z1 to Z10 that match no item

// The letter of choice `index` (0 is "A") and its column.
QString choiceLetter(int index);
// "A" to "J".
QStringList choiceColumns();
// "K1" to "K10".
QString blankColumn(int number);
// A matching question's item k ("X1"), its answer ("Y1"), and extra answer
// k ("Z1"), from 1.
QString matchItemColumn(int k);
QString matchAnswerColumn(int k);
QString extraAnswerColumn(int k);

// The columns this release added to a bank: the choices E to J of multiple
// choice and the blanks K6 to K10 of fill-in-blank. They stand at the end of
// their rows, so that a bank made earlier and one made now have the same
// column positions, and an earlier copy of the program, which names the
// columns it reads, still reads every question.
// On a server the column's type is citext, which compares as a file's
// TEXT COLLATE NOCASE does.
QStringList addedColumnStatements(bool server = false);
// Adds the columns a bank made earlier lacks, all in one transaction. A bank
// that cannot be written is left as it is: it still reads as before, and a
// question with more choices or blanks cannot be stored in it.
void ensureQuestionColumns(Connection& connection);
// Everything a bank made by an earlier copy lacks: the columns, then the
// difficulty indexes.
void upgradeBank(Connection& connection);

// Answer letters of a multiple-choice question: one letter, or several in
// alphabetical order with nothing between them ("AC").
//
// The 0-based indexes of `letters`, or nothing when they break that rule or
// name a choice beyond `choiceCount`.
std::optional<QList<int>> answerIndexes(const QString& letters, int choiceCount = kMaxChoices);
QString answerLetters(const QList<int>& indexes); // sorted, no separators
// The letters as the answers print them: "AC" as "A, C"; noChoiceAnswer()
// as "none".
QString formatAnswerLetters(const QString& letters);

// A multiple-choice question as the rest of the program needs it: its choices
// from A on, up to the first empty one, and its answer letters as stored.
struct ChoiceQuestion {
    QStringList choices;
    QString answer;
    // Why the stored row breaks the rules (an answer that names no choice, a
    // filled choice after an empty one), or nothing.
    QString problem;
    bool valid() const { return problem.isEmpty(); }
    // The answer line of the answer document: the letters ("A, C"), or for a
    // row that breaks the rules what is stored, said as such.
    QString printedAnswer() const;
};
// From a row of XuanZeTi (columns a bank made earlier lacks read as empty).
ChoiceQuestion readChoiceQuestion(const Query& row);
// From column values by name.
ChoiceQuestion choiceQuestionOf(const QMap<QString, QVariant>& columns);
// From a question of the model.
struct MultipleChoice;
ChoiceQuestion choiceQuestionOf(const MultipleChoice& choice);

// The one check of a question's fields. `fields` holds the columns by name
// (TM, A..J, DA, K1..K10, YTS, W1DA..., WTS, TMBG, DABG, W1DABG..., X1..,
// Y1.., Z1..); counts
// may be integers or their text.
class Documents;

struct QuestionCheck {
    // The number of choices the lecturer chose; -1: as many as are filled.
    int choiceCount = -1;
    // Whether the counted blanks and sub-answers must all be filled (question
    // entry and the exchange), or only the counts are held to their range
    // (maintenance, which stores what the lecturer corrects).
    bool requireCountedAnswers = true;
    // When set, every quoted document must be among these documents.
    Documents* documents = nullptr;
    // Appended to each message: maintenance's messages end in "!".
    QString ending;
    // Whether a multiple-choice question may have no right choice (its
    // answer noChoiceAnswer()): only when the lecturer or the file said so,
    // never for an answer left out by mistake.
    bool allowNoChoice = false;
};
// The first rule the fields break, as the message for the lecturer, or
// nothing when they may be stored.
std::optional<QString> questionProblem(int typeId, const QMap<QString, QVariant>& fields,
                                       const QuestionCheck& check = {});
// The first control character but tab and newline in a text field, named
// with its field, line and column; part of questionProblem, and on its own
// for a reader that checks a question's decoded texts.
std::optional<QString> controlCharacterProblem(const QMap<QString, QVariant>& fields,
                                               const QString& ending);
std::optional<QString> controlCharacterProblem(const Question& question);
// The same check of a question of the model.
std::optional<QString> questionProblem(const Question& question, const QuestionCheck& check = {});

} // namespace tolvane::db
