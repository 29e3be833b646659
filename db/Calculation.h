#pragma once

// Questions with numbers of their own. A question declares variables
// (Question::variables); its texts use "{name}" for a variable's value and
// "{=formula}" for a value computed from them, "{=formula#2}" rounded to
// two decimals, "{=formula#3s}" to three significant figures (halves away
// from zero, as students round). Each printing draws the variables' values;
// the texts then print with them.
//
// Formulas are read by muparser with Moodle's set of functions and
// operators ("**" written "^"; "%" the remainder of whole numbers), never
// anything that reaches a file or a command, and of bounded length and
// depth. A draw whose formulas divide by zero or give no finite number, or
// that makes two choices print alike, is drawn again a bounded number of
// times before the question is refused.

#include "core/Outcome.h"
#include "db/Question.h"

#include <QMap>
#include <QRandomGenerator>
#include <QString>

#include <memory>
#include <vector>

namespace tolvane::db {

// The values drawn for a question's variables, by name.
using DrawnValues = QMap<QString, double>;

// Bounds of what a question may declare.
constexpr int kMaxFormulaLength = 1000;
constexpr int kMaxFormulaDepth = 50;
constexpr int kMaxVariables = 50;
constexpr int kMaxDecimals = 12;
constexpr int kMaxListedValues = 1000;
// How many draws of a question are tried before it is refused.
constexpr int kMaxDraws = 50;

// The value rounded half away from zero, as text: to `digits` decimals, or
// to `digits` significant figures. Decided on the value's first 15
// significant figures, so that 2.675 rounds to 2.68 though the double just
// below it is what the machine holds.
QString roundedText(double value, int digits, bool significant);
// A value as printed without a format: up to 15 significant figures, no
// trailing zeros, no exponent for values a person writes out.
QString plainNumberText(double value);

// Whether a question uses numbers of its own: it declares variables.
bool drawsNumbers(const Question& question);

// The formulas of one question, read once and evaluated for each draw.
class Calculation {
public:
    // Reads the question's variables and every formula of its texts. A
    // problem says what is wrong in words the entry window shows ("The
    // variable x has its minimum above its maximum").
    static Outcome<std::shared_ptr<const Calculation>> of(const Question& question);

    ~Calculation();
    Calculation(const Calculation&) = delete;
    Calculation& operator=(const Calculation&) = delete;

    // Draws values until the question prints (at most kMaxDraws draws);
    // the problem of the last draw tried when none does.
    Outcome<DrawnValues> draw(QRandomGenerator& random) const;
    // The question as printed with these values: every text filled in.
    // Refused when a formula fails, a value is missing or two choices
    // print alike.
    Outcome<Question> printed(const DrawnValues& values) const;
    // One formula (without braces) evaluated with these values.
    Outcome<double> evaluate(const QString& formula, const DrawnValues& values) const;

private:
    struct Private;
    explicit Calculation(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

// What is wrong with a question's variables and formulas, or an empty text:
// the check of the one question check and of an import.
QString calculationProblem(const Question& question);

// What is wrong with the blanks a fill-in-blank question answers by
// numbers (a blank it does not have, a tolerance below 0, a blank whose text
// is no number or formula), or an empty text.
QString blankNumbersProblem(const Question& question);

// The question's refusal, naming it: "Question 12 of the Multiple-choice
// questions: <problem>".
QString questionRefusal(const Question& question, const QString& problem);

} // namespace tolvane::db
