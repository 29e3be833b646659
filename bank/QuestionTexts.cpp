/*
 * Converts between the texts of the entry controls and a db::Question, in both directions.
 * questionOfTexts starts from Question::ofType and fills only the part that q.as<T>() finds for
 * that type. textsOfQuestion does the reverse, padding lists to the lengths the controls show.
 * Empty entries at the end are dropped on the way in and come back as padding on the way out.
 */
#include "bank/QuestionTexts.h"

#include "db/QuestionRules.h"

#include <algorithm>

namespace tolvane::bank {

namespace {

// The texts up to the last one that is filled, as the model keeps them.
QStringList upToLastFilled(QStringList texts) {
    // For example, {"a", "", "b", "", ""} becomes {"a", "", "b"}. Empty entries between filled
    // ones stay.
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return texts;
}

// `texts` at exactly `size` entries, missing ones empty.
QStringList padded(QStringList texts, int size) {
    while (texts.size() < size)
        texts << QString();
    // mid also cuts a longer list, so padded({"a"}, 3) gives {"a", "", ""} and
    // padded({"a","b","c"}, 2) gives {"a","b"}.
    return texts.mid(0, size);
}

} // namespace

db::Question questionOfTexts(int typeId, const QuestionTexts& texts, int count, int difficulty) {
    db::Question q = db::Question::ofType(typeId);
    q.text = texts.text;
    q.chapter = texts.chapter;
    q.difficulty = difficulty;
    if (auto* c = q.as<db::MultipleChoice>()) {
        // Choices beyond kMaxChoices are dropped before the trailing empty ones are removed.
        c->choices = upToLastFilled(padded(texts.choices, db::kMaxChoices));
        c->correctLetters = texts.answer;
    } else if (auto* f = q.as<db::FillInBlank>()) {
        // The blank count comes from the caller's count argument, not from texts.count.
        f->blankCount = count;
        f->blanks = upToLastFilled(padded(texts.blanks, db::kMaxBlanks));
    } else if (auto* w = q.as<db::WrittenAnswer>()) {
        w->answer = texts.answer;
    } else if (auto* d = q.as<db::DocumentedAnswer>()) {
        *d = {texts.answer, texts.answerDocument, texts.questionDocument};
    } else if (auto* s = q.as<db::SubQuestions>()) {
        s->subAnswerCount = count;
        s->questionDocument = texts.questionDocument;
        const QStringList answers = padded(texts.subAnswers, db::kMaxSubAnswers);
        const QStringList documents = padded(texts.subDocuments, db::kMaxSubAnswers);
        for (int k = 0; k < db::kMaxSubAnswers; ++k)
            s->subAnswers << db::SubAnswer{answers[k], documents[k]};
        // A trailing sub-answer is dropped only when both its answer and its document are empty.
        // One with only a document stays.
        while (!s->subAnswers.isEmpty() && s->subAnswers.last().answer.isEmpty() &&
               s->subAnswers.last().document.isEmpty())
            s->subAnswers.removeLast();
    } else if (auto* m = q.as<db::Matching>()) {
        // Every row as typed, even beyond what the bank holds: the check
        // refuses more than it can store rather than the rows being cut.
        const int rows = int(std::max(texts.items.size(), texts.itemAnswers.size()));
        for (int k = 0; k < rows; ++k)
            m->pairs << db::MatchPair{texts.items.value(k), texts.itemAnswers.value(k)};
        while (!m->pairs.isEmpty() && m->pairs.last().item.isEmpty() &&
               m->pairs.last().answer.isEmpty())
            m->pairs.removeLast();
        // Extra answers are neither padded nor cut, only stripped of empty entries at the end.
        m->extraAnswers = upToLastFilled(texts.extraAnswers);
    }
    return q;
}

QuestionTexts textsOfQuestion(const db::Question& q) {
    QuestionTexts texts;
    texts.text = q.text;
    texts.chapter = q.chapter;
    // Every list starts at full length, so a type that does not use it still shows empty boxes.
    texts.choices = padded({}, db::kMaxChoices);
    texts.blanks = padded({}, db::kMaxBlanks);
    texts.subAnswers = padded({}, db::kMaxSubAnswers);
    texts.subDocuments = padded({}, db::kMaxSubAnswers);
    if (const auto* c = q.as<db::MultipleChoice>()) {
        texts.choices = padded(c->choices, db::kMaxChoices);
        texts.answer = c->correctLetters;
        // A question with fewer choices still shows kMinChoices in the count box.
        texts.count = QString::number(std::max(int(c->choices.size()), db::kMinChoices));
    } else if (const auto* f = q.as<db::FillInBlank>()) {
        texts.blanks = padded(f->blanks, db::kMaxBlanks);
        texts.count = QString::number(f->blankCount);
    } else if (const auto* w = q.as<db::WrittenAnswer>()) {
        texts.answer = w->answer;
    } else if (const auto* d = q.as<db::DocumentedAnswer>()) {
        texts.answer = d->answer;
        texts.answerDocument = d->answerDocument;
        texts.questionDocument = d->questionDocument;
    } else if (const auto* s = q.as<db::SubQuestions>()) {
        // Sub-answers beyond kMaxSubAnswers have no box and are not shown.
        for (int k = 0; k < s->subAnswers.size() && k < db::kMaxSubAnswers; ++k) {
            texts.subAnswers[k] = s->subAnswers[k].answer;
            texts.subDocuments[k] = s->subAnswers[k].document;
        }
        texts.count = QString::number(s->subAnswerCount);
        texts.questionDocument = s->questionDocument;
    } else if (const auto* m = q.as<db::Matching>()) {
        for (const db::MatchPair& pair : m->pairs) {
            texts.items << pair.item;
            texts.itemAnswers << pair.answer;
        }
        // Both lists grow together, so they keep the same length as the pairs they came from.
        while (texts.items.size() < db::kMinMatchItems) {
            texts.items << QString();
            texts.itemAnswers << QString();
        }
        texts.extraAnswers = m->extraAnswers;
    }
    return texts;
}

} // namespace tolvane::bank
