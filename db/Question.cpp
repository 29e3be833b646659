/*
 * Translates between the Question model and the flat column maps of a question table, and answers
 * queries about a model's texts and documents. questionColumnNames lists each type's columns,
 * questionColumns flattens a question into a map keyed by those names, and questionFromColumnMap
 * rebuilds a question from such a map, dropping trailing empty entries and recording null columns
 * in unsetColumns. Equality goes through questionColumns, so a body counts only as far as its
 * columns hold it. Column names for choices, blanks and matching come from QuestionRules, and
 * stored multiple-choice fields are judged there through choiceQuestionOf.
 */
#include "db/Question.h"

#include "db/QuestionRules.h"

namespace tolvane::db {

namespace {

// A null value and an absent column both read as an empty text here, so an empty result cannot
// tell them apart; questionFromColumnMap keeps the nulls apart in unsetColumns before calling
// this.
QString textOf(const QMap<QString, QVariant>& columns, const QString& name) {
    const QVariant v = columns.value(name);
    return v.isNull() ? QString() : v.toString();
}

// A count as a row holds it: an integer, or its text in a row an older copy
// wrote; what is no whole number reads 0, as the check then says.
int countOf(const QMap<QString, QVariant>& columns, const QString& name) {
    return columns.value(name).toString().trimmed().toInt();
}

// The texts up to the last one that is filled.
QStringList upToLastFilled(QStringList texts) {
    // Gaps before the last filled text are kept, so ["a", "", "b", "", ""] becomes ["a", "", "b"];
    // the check can then report the gap. An all-empty list becomes empty.
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return texts;
}

// Sub-answer columns are counted from 1: subAnswerColumn(2) gives W2DA and subDocumentColumn(2)
// gives W2DABG.
QString subAnswerColumn(int k) {
    return QStringLiteral("W%1DA").arg(k);
}
QString subDocumentColumn(int k) {
    return QStringLiteral("W%1DABG").arg(k);
}

} // namespace

// Codes 3 and 5 share the WrittenAnswer body. An unknown code sets typeId to 0 and leaves the body
// as a default-constructed variant, which std::variant makes a MultipleChoice.
Question Question::ofType(int typeId) {
    Question q;
    q.typeId = typeId;
    switch (typeId) {
    case 1:
        q.body = MultipleChoice{};
        break;
    case 2:
        q.body = FillInBlank{};
        break;
    case 3:
    case 5:
        q.body = WrittenAnswer{};
        break;
    case 4:
        q.body = DocumentedAnswer{};
        break;
    case 6:
        q.body = SubQuestions{};
        break;
    case 7:
        q.body = Matching{};
        break;
    default:
        q.typeId = 0;
        break;
    }
    return q;
}

// Only documented-answer and Type 6 bodies quote documents. The question document comes first,
// then the answer document or each sub-answer's document in sub-answer order; other kinds give an
// empty list.
QStringList Question::quotedDocuments() const {
    QStringList names;
    const auto add = [&](const QString& name) {
        if (!name.isEmpty())
            names << name;
    };
    if (const auto* d = as<DocumentedAnswer>()) {
        add(d->questionDocument);
        add(d->answerDocument);
    } else if (const auto* s = as<SubQuestions>()) {
        add(s->questionDocument);
        for (const SubAnswer& a : s->subAnswers)
            add(a.document);
    }
    return names;
}

namespace {

// Two answers a student could not tell apart: the bank compares texts
// trimmed, without regard to case.
bool sameAnswer(const QString& a, const QString& b) {
    // For example, " Fruit" and "fruit" count as the same answer, while "fruits" does not.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Returns the first alike entry, so with duplicates the earlier place wins; -1 when none is alike.
int placeOf(const QStringList& column, const QString& answer) {
    for (int i = 0; i < column.size(); ++i)
        if (sameAnswer(column[i], answer))
            return i;
    return -1;
}

} // namespace

// Pair answers are merged by sameAnswer, keeping the first spelling met, but the extra answers are
// appended as they are. For pairs apple→"fruit", pear→"Fruit ", carrot→"vegetable" and extra
// "mineral", the column is ["fruit", "vegetable", "mineral"].
QStringList Matching::answerColumn() const {
    QStringList column;
    for (const MatchPair& p : pairs)
        if (placeOf(column, p.answer) < 0)
            column << p.answer;
    return column + extraAnswers;
}

// The column is rebuilt on each call. In the example above, answerOf(1) looks up "Fruit " and
// finds place 0; an index outside pairs gives -1.
int Matching::answerOf(int item) const {
    if (item < 0 || item >= pairs.size())
        return -1;
    return placeOf(answerColumn(), pairs[item].answer);
}

// Document names are not printed texts, so a documented answer contributes only its answer, and a
// Type 6 question only its sub-answers.
QStringList Question::printedTexts() const {
    QStringList texts{text};
    if (const auto* c = as<MultipleChoice>())
        texts += c->choices;
    else if (const auto* f = as<FillInBlank>())
        texts += f->blanks;
    else if (const auto* w = as<WrittenAnswer>())
        texts << w->answer;
    else if (const auto* d = as<DocumentedAnswer>())
        texts << d->answer;
    else if (const auto* s = as<SubQuestions>())
        for (const SubAnswer& a : s->subAnswers)
            texts << a.answer;
    else if (const auto* m = as<Matching>()) {
        for (const MatchPair& p : m->pairs)
            texts << p.item;
        texts += m->answerColumn();
    }
    return texts;
}

// Body contents are compared through their stored columns. BlankNumber settings have no column, so
// they are compared separately, and only when both sides are fill-in-blank. unsetColumns is never
// compared.
bool operator==(const Question& a, const Question& b) {
    return a.typeId == b.typeId && a.number == b.number && a.text == b.text &&
           a.chapter == b.chapter && a.difficulty == b.difficulty && a.variables == b.variables &&
           questionColumns(a) == questionColumns(b) &&
           (!a.as<FillInBlank>() || !b.as<FillInBlank>() ||
            a.as<FillInBlank>()->numbers == b.as<FillInBlank>()->numbers);
}

// Type 7 lists CZ before NY and type 6 puts NY and CZ before its sub-answer columns, unlike the
// other types; an unknown type gives no columns, so questionFromColumns then reads nothing.
QStringList questionColumnNames(int typeId) {
    const QStringList head{QStringLiteral("TM")};
    const QStringList filed{QStringLiteral("NY"), QStringLiteral("CZ")};
    switch (typeId) {
    case 1:
        return head + choiceColumns() + QStringList{QStringLiteral("DA")} + filed;
    case 2: {
        QStringList blanks;
        for (int k = 1; k <= kMaxBlanks; ++k)
            blanks << blankColumn(k);
        return head + blanks + QStringList{QStringLiteral("YTS")} + filed;
    }
    case 3:
    case 5:
        return head + QStringList{QStringLiteral("DA")} + filed;
    case 4:
        return head + QStringList{QStringLiteral("DA")} + filed +
               QStringList{QStringLiteral("DABG"), QStringLiteral("TMBG")};
    case 6: {
        QStringList subs;
        for (int k = 1; k <= kMaxSubAnswers; ++k)
            subs << subAnswerColumn(k) << subDocumentColumn(k);
        return head + filed + subs + QStringList{QStringLiteral("WTS"), QStringLiteral("TMBG")};
    }
    case 7: {
        QStringList items, answers, extras;
        for (int k = 1; k <= kMaxMatchItems; ++k)
            items << matchItemColumn(k);
        for (int k = 1; k <= kMaxMatchItems; ++k)
            answers << matchAnswerColumn(k);
        for (int k = 1; k <= kMaxExtraAnswers; ++k)
            extras << extraAnswerColumn(k);
        return head + QStringList{QStringLiteral("CZ"), QStringLiteral("NY")} + items + answers +
               extras;
    }
    default:
        return {};
    }
}

// Every capped list is padded to its maximum with empty texts and cut beyond it, so each column of
// the type appears in the map. Choices past kMaxChoices, for example, are silently dropped, which
// is why questionProblem checks matching sizes before calling this.
QMap<QString, QVariant> questionColumns(const Question& q) {
    QMap<QString, QVariant> columns;
    columns.insert(QStringLiteral("TM"), q.text);
    columns.insert(QStringLiteral("CZ"), q.chapter);
    columns.insert(QStringLiteral("NY"), q.difficulty);
    if (const auto* c = q.as<MultipleChoice>()) {
        for (int i = 0; i < kMaxChoices; ++i)
            columns.insert(choiceLetter(i), c->choices.value(i));
        columns.insert(QStringLiteral("DA"), c->correctLetters);
    } else if (const auto* f = q.as<FillInBlank>()) {
        for (int k = 1; k <= kMaxBlanks; ++k)
            columns.insert(blankColumn(k), f->blanks.value(k - 1));
        columns.insert(QStringLiteral("YTS"), f->blankCount);
    } else if (const auto* w = q.as<WrittenAnswer>()) {
        columns.insert(QStringLiteral("DA"), w->answer);
    } else if (const auto* d = q.as<DocumentedAnswer>()) {
        columns.insert(QStringLiteral("DA"), d->answer);
        columns.insert(QStringLiteral("DABG"), d->answerDocument);
        columns.insert(QStringLiteral("TMBG"), d->questionDocument);
    } else if (const auto* s = q.as<SubQuestions>()) {
        for (int k = 1; k <= kMaxSubAnswers; ++k) {
            const SubAnswer a = s->subAnswers.value(k - 1);
            columns.insert(subAnswerColumn(k), a.answer);
            columns.insert(subDocumentColumn(k), a.document);
        }
        columns.insert(QStringLiteral("WTS"), s->subAnswerCount);
        columns.insert(QStringLiteral("TMBG"), s->questionDocument);
    } else if (const auto* m = q.as<Matching>()) {
        for (int k = 1; k <= kMaxMatchItems; ++k) {
            const MatchPair p = m->pairs.value(k - 1);
            columns.insert(matchItemColumn(k), p.item);
            columns.insert(matchAnswerColumn(k), p.answer);
        }
        for (int k = 1; k <= kMaxExtraAnswers; ++k)
            columns.insert(extraAnswerColumn(k), m->extraAnswers.value(k - 1));
    }
    return columns;
}

// Rebuilds the body from the columns of its kind. Each list is cut after its last filled entry,
// but gaps before it stay, so the check can report them.
Question questionFromColumnMap(int typeId, qint64 number, const QMap<QString, QVariant>& columns) {
    Question q = Question::ofType(typeId);
    q.number = number;
    // Only null values are recorded; a column missing from the map is neither listed here nor
    // distinguished from an empty one below.
    for (auto it = columns.begin(); it != columns.end(); ++it)
        if (it->isNull())
            q.unsetColumns << it.key();
    q.text = textOf(columns, QStringLiteral("TM"));
    q.chapter = textOf(columns, QStringLiteral("CZ"));
    // A null or non-numeric NY reads as 0, which is none of the three difficulty codes.
    q.difficulty = columns.value(QStringLiteral("NY")).toInt();
    if (auto* c = q.as<MultipleChoice>()) {
        QStringList choices;
        for (int i = 0; i < kMaxChoices; ++i)
            choices << textOf(columns, choiceLetter(i));
        c->choices = upToLastFilled(choices);
        c->correctLetters = textOf(columns, QStringLiteral("DA"));
    } else if (auto* f = q.as<FillInBlank>()) {
        QStringList blanks;
        for (int k = 1; k <= kMaxBlanks; ++k)
            blanks << textOf(columns, blankColumn(k));
        f->blanks = upToLastFilled(blanks);
        // A count that is no whole number, such as "two", becomes 0, leaving the check to report
        // the question.
        f->blankCount = countOf(columns, QStringLiteral("YTS"));
    } else if (auto* w = q.as<WrittenAnswer>()) {
        w->answer = textOf(columns, QStringLiteral("DA"));
    } else if (auto* d = q.as<DocumentedAnswer>()) {
        d->answer = textOf(columns, QStringLiteral("DA"));
        d->answerDocument = textOf(columns, QStringLiteral("DABG"));
        d->questionDocument = textOf(columns, QStringLiteral("TMBG"));
    } else if (auto* s = q.as<SubQuestions>()) {
        QList<SubAnswer> subs;
        for (int k = 1; k <= kMaxSubAnswers; ++k)
            subs << SubAnswer{textOf(columns, subAnswerColumn(k)),
                              textOf(columns, subDocumentColumn(k))};
        // A trailing sub-answer is dropped only when both its answer and its document are empty;
        // one with just a document is kept.
        while (!subs.isEmpty() && subs.last().answer.isEmpty() && subs.last().document.isEmpty())
            subs.removeLast();
        s->subAnswers = subs;
        s->subAnswerCount = countOf(columns, QStringLiteral("WTS"));
        s->questionDocument = textOf(columns, QStringLiteral("TMBG"));
    } else if (auto* m = q.as<Matching>()) {
        QList<MatchPair> pairs;
        for (int k = 1; k <= kMaxMatchItems; ++k)
            pairs << MatchPair{textOf(columns, matchItemColumn(k)),
                               textOf(columns, matchAnswerColumn(k))};
        while (!pairs.isEmpty() && pairs.last().item.isEmpty() && pairs.last().answer.isEmpty())
            pairs.removeLast();
        m->pairs = pairs;
        QStringList extras;
        for (int k = 1; k <= kMaxExtraAnswers; ++k)
            extras << textOf(columns, extraAnswerColumn(k));
        m->extraAnswers = upToLastFilled(extras);
    }
    return q;
}

// Blank and sub-answer fields take an index counted from 1: Blank with index 3 gives K3. A value
// outside the enum falls through to an empty name.
QString storedFieldName(QuestionField field, int index) {
    switch (field) {
    case QuestionField::Text:
        return QStringLiteral("TM");
    case QuestionField::Answer:
        return QStringLiteral("DA");
    case QuestionField::BlankCount:
        return QStringLiteral("YTS");
    case QuestionField::Blank:
        return blankColumn(index);
    case QuestionField::SubAnswerCount:
        return QStringLiteral("WTS");
    case QuestionField::SubAnswer:
        return subAnswerColumn(index);
    }
    return QString();
}

// A field counts as holding a value unless its column was null in the stored row, so a question
// built in the program, with no unsetColumns, holds every field.
bool holdsValue(const Question& question, QuestionField field, int index) {
    return !question.unsetColumns.contains(storedFieldName(field, index));
}

// Only choices that are in the list are written to the map; the rest read as empty there. Gaps
// kept by questionFromColumnMap become empty choices, which choiceQuestionOf reports as a filled
// choice after an empty one.
ChoiceQuestion choiceQuestionOf(const MultipleChoice& choice) {
    QMap<QString, QVariant> columns;
    for (int i = 0; i < choice.choices.size() && i < kMaxChoices; ++i)
        columns.insert(choiceLetter(i), choice.choices[i]);
    columns.insert(QStringLiteral("DA"), choice.correctLetters);
    return choiceQuestionOf(columns);
}

// Empty when the stored choices and answer pass choiceQuestionOf's rules; otherwise the reason it
// gives.
QString storedChoiceProblem(const MultipleChoice& choice) {
    return choiceQuestionOf(choice).problem;
}

} // namespace tolvane::db
