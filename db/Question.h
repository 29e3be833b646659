#pragma once

// A question of the bank as the rest of the program sees it: one variant per
// kind of question, its fields named in words. Only the stores (Store.h) know
// the tables and columns a question is kept in; everything above db/ reads and
// writes questions as this model.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <variant>

namespace tolvane::db {

class Documents;

// The answer of a several-answer question whose right response is to mark
// no choice at all. Stored as DA "-": no letter, so a copy of the program
// that knows no such question prints it as it is and never takes it for a
// right choice.
inline const QString& noChoiceAnswer() {
    static const QString answer = QStringLiteral("-");
    return answer;
}

// Multiple choice: two to ten choices, A to J, and the correct letters, one
// or several in alphabetical order with nothing between them ("AC"), or
// noChoiceAnswer() when no choice is right.
struct MultipleChoice {
    // As stored, from A on, up to the last that is filled (a row an older
    // copy wrote may leave a gap; the check says so).
    QStringList choices;
    QString correctLetters;
    bool noChoiceIsRight() const { return correctLetters == noChoiceAnswer(); }
};

// A blank answered by a number: the blank's text gives the number (or the
// formula of it), this how far an answer may be from it and its unit.
struct BlankNumber {
    enum class Tolerance {
        Absolute,  // within `tolerance` of the number
        Relative,  // within `tolerance` times the number
        Geometric, // between number / (1 + tolerance) and number * (1 + tolerance)
    };
    double tolerance = 0;
    Tolerance kind = Tolerance::Absolute;
    QString unit;
    friend bool operator==(const BlankNumber& a, const BlankNumber& b) {
        return a.tolerance == b.tolerance && a.kind == b.kind && a.unit == b.unit;
    }
};

// Fill-in-blank: the answers of its blanks, one to ten.
struct FillInBlank {
    // The number of blanks the question says it has.
    int blankCount = 1;
    // The answers of blanks 1, 2, ... as stored, up to the last filled.
    QStringList blanks;
    // The blanks answered by a number, by blank (from 1).
    QMap<int, BlankNumber> numbers = {};
};

// "Type 3" and "Type 4": a question answered in writing, with the model
// answer.
struct WrittenAnswer {
    QString answer;
};

// "Type 5": a written answer that may quote a question document and an
// answer document (bare names of the documents folder).
struct DocumentedAnswer {
    QString answer;
    QString answerDocument;
    QString questionDocument;
};

// One sub-question's answer of a "Type 6" question and its answer document.
struct SubAnswer {
    QString answer;
    QString document;
    friend bool operator==(const SubAnswer& a, const SubAnswer& b) {
        return a.answer == b.answer && a.document == b.document;
    }
};

// "Type 6": up to five sub-questions, each with its answer and answer
// document, and a question document.
struct SubQuestions {
    // The number of sub-questions the question says it has.
    int subAnswerCount = 1;
    // Sub-answers 1, 2, ... as stored, up to the last with anything in it.
    QList<SubAnswer> subAnswers;
    QString questionDocument;
};

// One item of a matching question and the answer it matches.
struct MatchPair {
    QString item;
    QString answer;
    friend bool operator==(const MatchPair& a, const MatchPair& b) {
        return a.item == b.item && a.answer == b.answer;
    }
};

// Matching: two to ten items, each with the answer it matches, and up to ten
// extra answers that match no item. The answers and the extra answers make
// one column, which each version of a paper shuffles and letters A, B, ...
struct Matching {
    // Items 1, 2, ... as stored, up to the last with anything in it.
    QList<MatchPair> pairs;
    // As stored, up to the last that is filled.
    QStringList extraAnswers;
    // The answer column as stored: the pairs' answers, each once (two items
    // may match one answer, as "apple" and "pear" both match "fruit"), then
    // the extra ones.
    QStringList answerColumn() const;
    // The place in the answer column of the answer item `item` (from 0)
    // matches, or -1 for no such item.
    int answerOf(int item) const;
};

// A variable of a question with numbers of its own: each printing draws its
// value, from its range or from its list of values.
struct Variable {
    enum class Spread {
        Uniform,    // every value of the range as likely
        LogUniform, // every order of magnitude of the range as likely
    };
    QString name;
    double minimum = 0;
    double maximum = 0;
    // The value is drawn with this many decimals.
    int decimals = 0;
    Spread spread = Spread::Uniform;
    // When not empty, the value is one of these instead of the range (an
    // imported question's data set); every list of a question is drawn at
    // the same place.
    QList<double> values = {};
    friend bool operator==(const Variable& a, const Variable& b) {
        return a.name == b.name && a.minimum == b.minimum && a.maximum == b.maximum &&
               a.decimals == b.decimals && a.spread == b.spread && a.values == b.values;
    }
};

using QuestionBody = std::variant<MultipleChoice, FillInBlank, WrittenAnswer, DocumentedAnswer,
                                  SubQuestions, Matching>;

struct Question {
    // The type code (1 multiple choice, 2 fill-in-blank, 3 "Type 3",
    // 5 "Type 4", 4 "Type 5", 6 "Type 6", 7 matching); with `number` the question's
    // identity in the bank.
    int typeId = 0;
    // Its number within its type; 0 for a question not yet stored.
    qint64 number = 0;
    QString text;
    // The chapter it is filed under, as its chapter item text ("5.1  Data
    // types"), the text the chapter trees show.
    QString chapter;
    // 12 easy, 13 medium, 14 hard.
    int difficulty = 12;
    QuestionBody body;
    // Its variables, used in its texts as {name} and {=formula}; none for
    // a question whose texts print as they are.
    QList<Variable> variables = {};
    // The columns its stored row holds no value in (null): a row an older
    // copy wrote may leave a text unset, which the printed documents tell
    // from an empty one (holdsValue). Only the stores fill it; it is neither
    // compared nor written.
    QStringList unsetColumns = {};

    // An empty question of a type, its body of the type's kind. A type code
    // that is none of kQuestionTypes gives a question whose typeId is 0.
    static Question ofType(int typeId);

    // The body as its kind, or null when the question is of another kind.
    template <typename Kind> const Kind* as() const { return std::get_if<Kind>(&body); }
    template <typename Kind> Kind* as() { return std::get_if<Kind>(&body); }

    // Every document the question quotes, question documents first; empty
    // names left out.
    QStringList quotedDocuments() const;
    // Every printed text of the question: its text, then its choices, blanks,
    // answer or sub-answers, or its items then its answer column.
    QStringList printedTexts() const;
};

bool operator==(const Question& a, const Question& b);
inline bool operator!=(const Question& a, const Question& b) {
    return !(a == b);
}

// A question's fields as the columns of its table hold them (TM, A..J, DA,
// K1..K10, YTS, W1DA.., WTS, TMBG, DABG, X1..X10, Y1..Y10, Z1..Z10, CZ, NY;
// not BH and TypeID), and
// back. Only the stores and the question check use them.
QMap<QString, QVariant> questionColumns(const Question& question);
// `field` gives a column's stored value by name (a null QVariant for a
// column the table lacks).
template <typename FieldOf> Question questionFromColumns(int typeId, qint64 number, FieldOf field);
Question questionFromColumnMap(int typeId, qint64 number, const QMap<QString, QVariant>& columns);
// The columns of a type's table that a question of it fills, in their
// stored order (the added choices and blanks at the end).
QStringList questionColumnNames(int typeId);

// A field of a question that the printed documents need a stored value in.
enum class QuestionField { Text, Answer, BlankCount, Blank, SubAnswerCount, SubAnswer };
// Whether the question's stored row holds a value in the field (`index`
// from 1 for a blank or a sub-answer); a question made in the program
// holds one in every field.
bool holdsValue(const Question& question, QuestionField field, int index = 0);
// The field's name in the bank, for a message about a stored row ("TM").
QString storedFieldName(QuestionField field, int index = 0);

// What the answer documents and versions need of a multiple-choice
// question's stored fields: why its row breaks the rules (an answer that
// names no choice, a filled choice after an empty one), or nothing.
QString storedChoiceProblem(const MultipleChoice& choice);

template <typename FieldOf> Question questionFromColumns(int typeId, qint64 number, FieldOf field) {
    QMap<QString, QVariant> columns;
    for (const QString& name : questionColumnNames(typeId))
        columns.insert(name, field(name));
    return questionFromColumnMap(typeId, number, columns);
}

} // namespace tolvane::db
