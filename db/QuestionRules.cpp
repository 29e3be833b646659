/*
 * Holds the bank's question rules and the column-naming helpers they share with the model.
 * questionProblem checks a question's columns, either as a map from a window or exchange or as a
 * Question flattened by questionColumns. It checks control characters first, then the rules of the
 * type: choices and answer letters, counted blanks or sub-answers, quoted documents, or matching
 * items and answers. choiceQuestionOf judges a stored multiple-choice row without refusing it, so
 * printed answers can show its problem. addedColumnStatements, ensureQuestionColumns and
 * upgradeBank add the later choice and blank columns to an existing bank.
 */
#include "db/QuestionRules.h"

#include "core/ControlCharacters.h"
#include "db/Calculation.h"
#include "db/Database.h"
#include "db/Documents.h"
#include "db/Query.h"
#include "db/Question.h"
#include "db/Schema.h"

#include <QRegularExpression>

#include <algorithm>

namespace tolvane::db {

namespace {

// A null value and an absent column both read as an empty text.
QString textOf(const QMap<QString, QVariant>& fields, const QString& column) {
    const QVariant v = fields.value(column);
    return v.isNull() ? QString() : v.toString();
}

// A count as the windows hold it (text) or the exchange does (a number); text
// that is no whole number was refused before the check.
int countOf(const QMap<QString, QVariant>& fields, const QString& column) {
    // A value that is no whole number becomes 0 here; so does an absent column.
    return fields.value(column).toString().trimmed().toInt();
}

// For example, ("Choice C", ending) gives "Choice C cannot be blank" followed by the ending.
QString blankMessage(const QString& what, const QString& ending) {
    return QStringLiteral("%1 cannot be blank").arg(what) + ending;
}

// Returns the first problem found, in the order: choice count, blank choices within the count,
// filled choices beyond it, then the answer.
std::optional<QString> choiceProblem(const QMap<QString, QVariant>& fields,
                                     const QuestionCheck& check) {
    QStringList choices;
    for (const QString& c : choiceColumns())
        choices << textOf(fields, c);
    // A negative choiceCount means the count is taken from the choices themselves; otherwise the
    // caller's count is used.
    int count = check.choiceCount;
    if (count < 0) {
        // As many as are filled from A on; a filled choice after an empty one
        // is a gap in the list.
        int last = -1;
        for (int i = 0; i < kMaxChoices; ++i)
            if (!choices[i].isEmpty())
                last = i;
        // With A, B, C and E filled and D empty, last is 4 and the count is 5, so D is reported
        // blank below. With only A filled the count is raised to kMinChoices, so B is reported.
        count = std::max(last + 1, kMinChoices);
    } else if (count < kMinChoices || count > kMaxChoices) {
        return QStringLiteral("\"No. of choices\" must be %1 to %2")
                   .arg(kMinChoices)
                   .arg(kMaxChoices) +
               check.ending;
    }
    for (int i = 0; i < count; ++i)
        if (choices[i].isEmpty())
            return blankMessage(QStringLiteral("Choice ") + choiceLetter(i), check.ending);
    // Reached only with a given count: a count of 4 with E filled gives "Choice E is filled, but
    // the question has 4 choices (A to D)".
    for (int i = count; i < kMaxChoices; ++i)
        if (!choices[i].isEmpty())
            return QStringLiteral("Choice %1 is filled, but the question has %2 choices (A to %3)")
                       .arg(choiceLetter(i))
                       .arg(count)
                       .arg(choiceLetter(count - 1)) +
                   check.ending;
    const QString answer = textOf(fields, QStringLiteral("DA"));
    if (answer.isEmpty())
        return blankMessage(QStringLiteral("Answer"), check.ending);
    // The no-choice answer is accepted only when the check allows it, and it is never passed to
    // answerIndexes, which would refuse it.
    if (answer == noChoiceAnswer()) {
        if (check.allowNoChoice)
            return std::nullopt;
        return QStringLiteral("The answer \"%1\" says that no choice is right; it is stored only "
                              "for a question asked for as one")
                   .arg(answer) +
               check.ending;
    }
    if (!answerIndexes(answer, count))
        return QStringLiteral("The answer \"%1\" must be one or more of the letters A to %2, in "
                              "alphabetical order with nothing between them")
                   .arg(answer, choiceLetter(count - 1)) +
               check.ending;
    return std::nullopt;
}

// The counted answers of a fill-in-blank or Type 6 question: the count within
// its range and, when asked, answers 1 to the count filled (answer 1 alone for
// a count of 0 or less).
std::optional<QString> countedProblem(const QMap<QString, QVariant>& fields,
                                      const QuestionCheck& check, const QString& countColumn,
                                      int max, const QString& what, const QString& unit,
                                      const QString& countName, const QString& missing,
                                      QString (*answerColumn)(int)) {
    // A count that is no whole number reads 0 and so passes the maximum.
    const int count = countOf(fields, countColumn);
    if (count > max)
        return QStringLiteral("A %1 question holds at most %2 %3; \"%4\" is %5")
                   .arg(what)
                   .arg(max)
                   .arg(unit, countName)
                   .arg(count) +
               check.ending;
    if (!check.requireCountedAnswers)
        return std::nullopt;
    // A YTS of "3" requires K1 to K3 to be filled; "0", a negative count or an unreadable one
    // requires K1 alone. The missing message is returned as the caller gave it.
    const int required = count >= 1 ? count : 1;
    for (int i = 1; i <= required; ++i)
        if (textOf(fields, answerColumn(i)).isEmpty())
            return missing;
    return std::nullopt;
}

QString subAnswerColumn(int k) {
    return QStringLiteral("W%1DA").arg(k);
}

// A matching question: items 1 to the last one filled, each with its
// answer; extra answers without a gap; and no extra answer alike another
// answer of the column (a student could not tell which letter is meant).
// Items may share an answer, which the column then holds once. Answers are
// compared as the bank compares texts: trimmed, without regard to case.
std::optional<QString> matchingProblem(const QMap<QString, QVariant>& fields,
                                       const QuestionCheck& check) {
    // last is the highest item number with an item or an answer filled, so a lone answer Y3 makes
    // item 3 count and then fails as "Item 3 cannot be blank".
    int last = 0;
    for (int k = 1; k <= kMaxMatchItems; ++k)
        if (!textOf(fields, matchItemColumn(k)).isEmpty() ||
            !textOf(fields, matchAnswerColumn(k)).isEmpty())
            last = k;
    if (last < kMinMatchItems)
        return QStringLiteral("A matching question needs at least %1 items, each with its answer")
                   .arg(kMinMatchItems) +
               check.ending;
    QStringList column;
    QStringList named; // what each answer of the column is called
    const auto alike = [](const QString& a, const QString& b) {
        return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
    };
    // Items up to last must have both parts; pair answers alike one already in the column are not
    // added again, since items may share an answer.
    for (int k = 1; k <= last; ++k) {
        if (textOf(fields, matchItemColumn(k)).isEmpty())
            return blankMessage(QStringLiteral("Item %1").arg(k), check.ending);
        if (textOf(fields, matchAnswerColumn(k)).isEmpty())
            return blankMessage(QStringLiteral("The answer of item %1").arg(k), check.ending);
        const QString answer = textOf(fields, matchAnswerColumn(k));
        if (std::none_of(column.cbegin(), column.cend(),
                         [&](const QString& a) { return alike(a, answer); })) {
            column << answer;
            named << QStringLiteral("the answer of item %1").arg(k);
        }
    }
    // The column's pair answers end here; only the extras after them are checked for likeness
    // below.
    const qsizetype pairAnswers = column.size();
    int lastExtra = 0;
    for (int k = 1; k <= kMaxExtraAnswers; ++k)
        if (!textOf(fields, extraAnswerColumn(k)).isEmpty())
            lastExtra = k;
    // An empty extra answer before the last filled one is a gap: Z1 empty with Z2 filled fails on
    // extra answer 1.
    for (int k = 1; k <= lastExtra; ++k) {
        if (textOf(fields, extraAnswerColumn(k)).isEmpty())
            return blankMessage(QStringLiteral("Extra answer %1").arg(k), check.ending);
        column << textOf(fields, extraAnswerColumn(k));
        named << QStringLiteral("extra answer %1").arg(k);
    }
    // For example, two items that both match "fruit", with no extra answer, leave a column of one.
    if (column.size() < 2)
        return QStringLiteral("Every item of this matching question matches the same answer and "
                              "there is no other; a student would have nothing to choose from") +
               check.ending;
    // Each extra answer is compared with every earlier entry, pair answers and extras alike; pair
    // answers need no check among themselves, having been merged above. Y1 "Fruit" and Z1 " fruit"
    // give "The answer of item 1 and extra answer 1 are alike ("fruit")".
    for (qsizetype j = pairAnswers; j < column.size(); ++j)
        for (qsizetype i = 0; i < j; ++i)
            if (alike(column[i], column[j])) {
                QString first = named[i];
                // Capitalises the first label so the message starts a sentence: "the answer of
                // item 1" becomes "The answer of item 1".
                first[0] = first[0].toUpper();
                return QStringLiteral("%1 and %2 are alike (\"%3\"); every answer a student "
                                      "chooses from must differ")
                           .arg(first, named[j], column[j].trimmed()) +
                       check.ending;
            }
    return std::nullopt;
}

std::optional<QString> documentProblem(int typeId, const QMap<QString, QVariant>& fields,
                                       const QuestionCheck& check) {
    // Document names are checked only when the check has a Documents to look them up in, and only
    // for types 4 and 6; an empty name is never looked up.
    if (!check.documents || (typeId != 4 && typeId != 6))
        return std::nullopt;
    const auto missing = [&](const QString& column) {
        const QString name = textOf(fields, column);
        return !name.isEmpty() && !check.documents->exists(name);
    };
    if (missing(QStringLiteral("TMBG")))
        return QStringLiteral("File quoted by question not exist!");
    if (typeId == 4) {
        if (missing(QStringLiteral("DABG")))
            return QStringLiteral("File quoted by answer not exist!");
        return std::nullopt;
    }
    // Every sub-answer document column is checked, up to kMaxSubAnswers, whatever the question's
    // count says; the first missing one is reported.
    for (int k = 1; k <= kMaxSubAnswers; ++k)
        if (missing(QStringLiteral("W%1DABG").arg(k)))
            return QStringLiteral("File quoted by answer %1 not exist!").arg(k);
    return std::nullopt;
}

// What a field is called in a message.
QString fieldName(const QString& column) {
    // The sub-answer pattern takes a single digit, so it matches W1DA to W9DA only.
    static const QRegularExpression blank(QStringLiteral("^K(\\d+)$"));
    static const QRegularExpression sub(QStringLiteral("^W(\\d)DA$"));
    static const QRegularExpression matching(QStringLiteral("^([XYZ])(\\d+)$"));
    if (column == QLatin1String("TM"))
        return QStringLiteral("The question text");
    if (column == QLatin1String("DA"))
        return QStringLiteral("The answer");
    if (column == QLatin1String("CZ"))
        return QStringLiteral("The chapter");
    if (column.size() == 1 && choiceColumns().contains(column))
        return QStringLiteral("Choice ") + column;
    if (const auto m = blank.match(column); m.hasMatch())
        return QStringLiteral("Blank ") + m.captured(1);
    if (const auto m = sub.match(column); m.hasMatch())
        return QStringLiteral("Answer ") + m.captured(1);
    if (const auto m = matching.match(column); m.hasMatch())
        return (m.captured(1) == QLatin1String("X")   ? QStringLiteral("Item ")
                : m.captured(1) == QLatin1String("Y") ? QStringLiteral("The answer of item ")
                                                      : QStringLiteral("Extra answer ")) +
               m.captured(2);
    // Columns matching none of the names above, such as TMBG, DABG or W1DABG, are all called a
    // document name.
    return QStringLiteral("A document name");
}

} // namespace

std::optional<QString> controlCharacterProblem(const QMap<QString, QVariant>& fields,
                                               const QString& ending) {
    // The question text first, as the lecturer reads the question.
    QStringList columns = fields.keys();
    // The remaining columns follow in the map's key order.
    if (columns.removeOne(QStringLiteral("TM")))
        columns.prepend(QStringLiteral("TM"));
    for (const QString& column : columns) {
        const QVariant& v = fields[column];
        // Only string values are scanned, so counts or difficulties held as numbers are skipped.
        if (v.typeId() != QMetaType::QString)
            continue;
        if (const auto at = firstControlCharacter(v.toString()))
            return QStringLiteral("%1 holds a control character (%2) at line %3, column %4; "
                                  "only tab and newline may stand in a text")
                       .arg(fieldName(column), controlCharacterName(at->character))
                       .arg(at->line)
                       .arg(at->column) +
                   ending;
    }
    return std::nullopt;
}

std::optional<QString> controlCharacterProblem(const Question& question) {
    return controlCharacterProblem(questionColumns(question), QString());
}

// No range check: index 2 gives "C", and the caller keeps the index below kMaxChoices.
QString choiceLetter(int index) {
    return QString(QChar('A' + index));
}

QStringList choiceColumns() {
    QStringList columns;
    for (int i = 0; i < kMaxChoices; ++i)
        columns << choiceLetter(i);
    return columns;
}

QString blankColumn(int number) {
    return QStringLiteral("K%1").arg(number);
}

QString matchItemColumn(int k) {
    return QStringLiteral("X%1").arg(k);
}

QString matchAnswerColumn(int k) {
    return QStringLiteral("Y%1").arg(k);
}

QString extraAnswerColumn(int k) {
    return QStringLiteral("Z%1").arg(k);
}

QStringList addedColumnStatements(bool server) {
    // Both column types compare text without regard to case: citext on the server, NOCASE on the
    // file database.
    const QString type = server ? QStringLiteral("citext") : QStringLiteral("TEXT COLLATE NOCASE");
    QStringList statements;
    // Only choices from the fifth (E) and blanks from the sixth (K6) on are added; the earlier
    // columns are taken to exist already.
    for (int i = 4; i < kMaxChoices; ++i)
        statements
            << QStringLiteral("ALTER TABLE XuanZeTi ADD COLUMN %1 %2").arg(choiceLetter(i), type);
    for (int k = 6; k <= kMaxBlanks; ++k)
        statements
            << QStringLiteral("ALTER TABLE TianKong ADD COLUMN %1 %2").arg(blankColumn(k), type);
    return statements;
}

// Adds whichever of the added columns a bank lacks, in one transaction. A DbError from the ALTER
// statements is caught and the transaction is not committed; a failure listing the columns is not
// caught here and reaches the caller.
void ensureQuestionColumns(Connection& connection) {
    auto has = [&](const QString& table, const QString& column) {
        for (const QString& name : tableColumns(connection, table))
            if (name.compare(column, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QStringList missing;
    const QStringList statements = addedColumnStatements(connection.isServer());
    for (const QString& statement : statements) {
        // The statement words are read by position, so this relies on every statement from
        // addedColumnStatements keeping the form "ALTER TABLE table ADD COLUMN column type", with
        // single spaces.
        const QStringList words = statement.split(' ');
        // ALTER TABLE <table> ADD COLUMN <column> ...
        if (!has(words.at(2), words.at(5)))
            missing << statement;
    }
    // Nothing is opened when every column already exists.
    if (missing.isEmpty())
        return;
    try {
        Transaction transaction(connection);
        for (const QString& statement : missing)
            connection.execLiteral(statement);
        transaction.commit();
    } catch (const DbError&) {
    }
}

void upgradeBank(Connection& connection) {
    try {
        ensureQuestionColumns(connection);
    } catch (const DbError&) {
        // A bank whose columns cannot even be listed reports that itself
        // when it is used.
    }
    // Indexes are ensured even when the column step failed.
    ensureIndexes(connection);
}

// Letters must be capital and strictly increasing within the first choiceCount choices (capped at
// kMaxChoices). With 4 choices, "AC" gives [0, 2], while "CA", "AA", "E", "a" and the empty text
// give nothing. The no-choice answer "-" also gives nothing, so callers test it first.
std::optional<QList<int>> answerIndexes(const QString& letters, int choiceCount) {
    if (letters.isEmpty())
        return std::nullopt;
    QList<int> indexes;
    for (const QChar c : letters) {
        const int i = c.unicode() - 'A';
        if (i < 0 || i >= std::min(choiceCount, kMaxChoices))
            return std::nullopt;
        if (!indexes.isEmpty() && i <= indexes.last())
            return std::nullopt; // out of order, or twice
        indexes << i;
    }
    return indexes;
}

// Order and duplicates in the input do not matter: [2, 0, 2] gives "AC".
QString answerLetters(const QList<int>& indexes) {
    QList<int> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QString letters;
    for (int i : sorted)
        letters += choiceLetter(i);
    return letters;
}

// "AC" prints as "A, C" and the no-choice answer as "none"; other text is split letter by letter
// unchecked, and an empty answer gives an empty text.
QString formatAnswerLetters(const QString& letters) {
    if (letters == noChoiceAnswer())
        return QStringLiteral("none");
    QStringList parts;
    for (const QChar c : letters)
        parts << QString(c);
    return parts.join(QStringLiteral(", "));
}

// An answer that breaks the rules is printed as stored, together with the reason, rather than
// being refused.
QString ChoiceQuestion::printedAnswer() const {
    if (valid())
        return formatAnswerLetters(answer);
    return QStringLiteral("[stored answer \"%1\": %2]").arg(answer, problem);
}

// Unlike choiceProblem, this never takes a count from the caller, and it accepts the no-choice
// answer without asking whether it is allowed. It records the first problem, leaving problem empty
// otherwise.
ChoiceQuestion choiceQuestionOf(const QMap<QString, QVariant>& columns) {
    ChoiceQuestion q;
    q.answer = textOf(columns, QStringLiteral("DA"));
    int end = kMaxChoices;
    // Choices are read from A until the first empty one, which ends the list.
    for (int i = 0; i < kMaxChoices; ++i) {
        const QString text = textOf(columns, choiceLetter(i));
        if (text.isEmpty()) {
            end = i;
            break;
        }
        q.choices << text;
    }
    // A filled choice after that end is a gap: A and B filled, C empty and D filled gives "choice
    // D is filled after the empty choice C", keeping choices A and B.
    for (int i = end + 1; i < kMaxChoices; ++i)
        if (!textOf(columns, choiceLetter(i)).isEmpty()) {
            q.problem = QStringLiteral("choice %1 is filled after the empty choice %2")
                            .arg(choiceLetter(i), choiceLetter(end));
            return q;
        }
    // The answer is judged only when the list has at least kMinChoices choices.
    const int count = int(q.choices.size());
    if (count < kMinChoices)
        q.problem = QStringLiteral("the question has fewer than two choices");
    else if (!answerIndexes(q.answer, count) && q.answer != noChoiceAnswer())
        q.problem = QStringLiteral("not one or more of the letters A to %1 in alphabetical order")
                        .arg(choiceLetter(count - 1));
    return q;
}

// Reads only the choice and DA columns the row has, so a table without the added choice columns
// reads them as empty.
ChoiceQuestion readChoiceQuestion(const Query& row) {
    QMap<QString, QVariant> columns;
    const QStringList read = choiceColumns() << QStringLiteral("DA");
    for (const QString& c : read)
        if (row.columnIndex(c) >= 0)
            columns.insert(c, row.field(c));
    return choiceQuestionOf(columns);
}

std::optional<QString> questionProblem(int typeId, const QMap<QString, QVariant>& fields,
                                       const QuestionCheck& check) {
    // Control characters are checked first for every type, so types 3 and 5 and unknown codes get
    // this check alone.
    if (auto p = controlCharacterProblem(fields, check.ending))
        return p;
    switch (typeId) {
    case 1:
        return choiceProblem(fields, check);
    case 2:
        if (auto p = countedProblem(fields, check, QStringLiteral("YTS"), kMaxBlanks,
                                    QStringLiteral("fill-in-blank"), QStringLiteral("blanks"),
                                    QStringLiteral("No. of blank"),
                                    QStringLiteral("Answer missing for Blank"), blankColumn))
            return p;
        return std::nullopt;
    case 6:
        // Type 6 checks its counted sub-answers first and its documents only when those pass.
        if (auto p = countedProblem(fields, check, QStringLiteral("WTS"), kMaxSubAnswers,
                                    QStringLiteral("Type 6"), QStringLiteral("sub-questions"),
                                    QStringLiteral("No. of question"),
                                    QStringLiteral("Answer missing!"), subAnswerColumn))
            return p;
        return documentProblem(typeId, fields, check);
    case 4:
        return documentProblem(typeId, fields, check);
    case 7:
        return matchingProblem(fields, check);
    default:
        return std::nullopt;
    }
}

// Returns the first problem found: the matching sizes, then the column rules, then the variables
// and formulas, then the numbered blanks.
std::optional<QString> questionProblem(const Question& question, const QuestionCheck& check) {
    // What the columns cannot hold is refused before it is cut to them.
    if (const auto* m = question.as<Matching>()) {
        // These sizes are checked on the model because questionColumns would silently cut the
        // lists to the columns.
        if (m->pairs.size() > kMaxMatchItems)
            return QStringLiteral("A matching question holds at most %1 items; this one has %2")
                       .arg(kMaxMatchItems)
                       .arg(m->pairs.size()) +
                   check.ending;
        if (m->extraAnswers.size() > kMaxExtraAnswers)
            return QStringLiteral(
                       "A matching question holds at most %1 extra answers; this one has %2")
                       .arg(kMaxExtraAnswers)
                       .arg(m->extraAnswers.size()) +
                   check.ending;
    }
    // The column rules run on questionColumns, so lists are already padded or cut to their maxima.
    if (auto problem = questionProblem(question.typeId, questionColumns(question), check))
        return problem;
    // A question with numbers of its own: its variables, formulas and
    // numbered blanks.
    QString problem = calculationProblem(question);
    // An empty text from either check means it found nothing; the numbered-blank check runs only
    // when the calculation check passes.
    if (problem.isEmpty())
        problem = blankNumbersProblem(question);
    if (!problem.isEmpty())
        return problem + check.ending;
    return std::nullopt;
}

} // namespace tolvane::db
