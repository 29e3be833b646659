#include "docs/PaperVersions.h"

#include "db/Calculation.h"
#include "db/Query.h"
#include "db/QuestionRules.h"
#include "db/QuestionTypes.h"
#include "db/Schema.h"
#include "db/Store.h"
#include "docs/ChoiceShuffle.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <array>

namespace tolvane::docs {

namespace {

using QuestionKey = std::tuple<int, qint64, qint64>;

QList<QuestionKey> sortedKeys(const QList<VersionQuestion>& questions) {
    QList<QuestionKey> keys;
    for (const VersionQuestion& q : questions)
        keys << QuestionKey(q.typeId, q.number, q.mark);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The size of the answer column of the paper's matching questions, by
// number.
QHash<qint64, int> answerColumnSizes(db::Store& store, const QList<VersionQuestion>& saved) {
    QList<qint64> numbers;
    for (const VersionQuestion& q : saved)
        if (q.typeId == 7)
            numbers << q.number;
    QHash<qint64, int> sizes;
    if (numbers.isEmpty())
        return sizes;
    for (const db::Question& q : store.questions(7, numbers))
        if (const auto* m = q.as<db::Matching>())
            sizes.insert(q.number, int(m->answerColumn().size()));
    return sizes;
}

// The choice texts of the paper's multiple-choice questions, by number.
QHash<qint64, QStringList> choiceTexts(db::Store& store, const QList<VersionQuestion>& saved) {
    QList<qint64> numbers;
    for (const VersionQuestion& q : saved)
        if (q.typeId == 1)
            numbers << q.number;
    const QHash<qint64, db::Question> found = store.questions(1, numbers);
    QHash<qint64, QStringList> texts;
    // A question gone from the bank prints as missing: nothing to order.
    for (const qint64 number : numbers) {
        const auto it = found.constFind(number);
        const db::MultipleChoice* choice =
            it == found.constEnd() ? nullptr : it->as<db::MultipleChoice>();
        texts.insert(number, choice ? db::choiceQuestionOf(db::questionColumns(*it)).choices
                                    : QStringList());
    }
    return texts;
}

// The values of the versions' questions with numbers of their own: those
// kept with the paper while they still print, the others drawn now. Tells
// whether any was drawn; a question that cannot be drawn refuses the paper.
Outcome<bool> drawNumbers(db::Store& store, const QString& paperId, QList<PaperVersion>& versions,
                          std::mt19937_64& random) {
    QHash<int, QList<qint64>> numbers;
    for (const VersionQuestion& q : versions.first().questions)
        numbers[q.typeId] << q.number;
    QHash<QPair<int, qint64>, std::shared_ptr<const db::Calculation>> calculations;
    QHash<QPair<int, qint64>, db::Question> questions;
    for (auto it = numbers.begin(); it != numbers.end(); ++it)
        for (const db::Question& q : store.questions(it.key(), it.value())) {
            if (!db::drawsNumbers(q))
                continue;
            const auto calculation = db::Calculation::of(q);
            if (!calculation)
                return Problem(db::questionRefusal(q, calculation.message()));
            calculations.insert({q.typeId, q.number}, *calculation);
            questions.insert({q.typeId, q.number}, q);
        }
    if (calculations.isEmpty())
        return false;
    const db::Store::KeptValues kept = store.keptValues(paperId);
    const std::array<quint32, 2> seed{quint32(random()), quint32(random())};
    QRandomGenerator generator(seed.data(), qsizetype(seed.size()));
    bool drawn = false;
    for (PaperVersion& v : versions)
        for (VersionQuestion& q : v.questions) {
            const QPair<int, qint64> key{q.typeId, q.number};
            const auto calculation = calculations.value(key);
            if (!calculation)
                continue;
            const QMap<QString, double> before = kept.value(v.index).value(key);
            if (!before.isEmpty() && calculation->printed(before)) {
                q.values = before;
                continue;
            }
            const auto values = calculation->draw(generator);
            if (!values)
                return Problem(db::questionRefusal(questions.value(key), values.message()));
            q.values = *values;
            drawn = true;
        }
    return drawn;
}

} // namespace

std::optional<Problem> versionCountProblem(int count) {
    if (count >= 1 && count <= kMaxVersions)
        return std::nullopt;
    return Problem(QStringLiteral("A paper has 1 to %1 versions (A to Z); %2 were asked for.")
                       .arg(kMaxVersions)
                       .arg(count));
}

Outcome<QList<VersionQuestion>> savedQuestions(db::Connection& bank, const QString& paperId) {
    const auto store = db::Store::of(bank);
    if (!store->paper(paperId))
        return Problem(QStringLiteral("There is no saved paper \"%1\".").arg(paperId));
    const QList<VersionQuestion> questions = store->paperInSections(paperId);
    if (questions.isEmpty())
        return Problem(QStringLiteral("The paper \"%1\" holds no question.").arg(paperId));
    return questions;
}

PaperVersion makeVersion(const QList<VersionQuestion>& saved, int index, bool shuffleChoices,
                         const QHash<qint64, QStringList>& choices, std::mt19937_64& random,
                         const QHash<qint64, int>& answerColumns) {
    PaperVersion v;
    v.index = index;
    v.questions = saved;
    if (index == 0)
        return v;
    v.shuffledChoices = shuffleChoices;
    // Sections stay where they are: shuffle each run of one type.
    for (int begin = 0; begin < v.questions.size();) {
        int end = begin;
        while (end < v.questions.size() && v.questions[end].typeId == v.questions[begin].typeId)
            ++end;
        for (int i = end - 1; i > begin; --i) {
            std::uniform_int_distribution<int> pick(begin, i);
            std::swap(v.questions[i], v.questions[pick(random)]);
        }
        begin = end;
    }
    for (VersionQuestion& q : v.questions)
        if (q.typeId == 1)
            q.choiceOrder = shuffledChoiceOrder(choices.value(q.number), shuffleChoices, random);
        else if (q.typeId == 7)
            q.choiceOrder =
                shuffledAnswerOrder(answerColumns.value(q.number), shuffleChoices, random);
    return v;
}

Outcome<QList<PaperVersion>> paperVersions(db::Connection& bank, const QString& paperId, int count,
                                           bool shuffleChoices) {
    std::random_device device;
    std::mt19937_64 random((quint64(device()) << 32) ^ device());
    return paperVersions(bank, paperId, count, shuffleChoices, random);
}

Outcome<QList<PaperVersion>> paperVersions(db::Connection& bank, const QString& paperId, int count,
                                           bool shuffleChoices, std::mt19937_64& random) {
    if (const std::optional<Problem> problem = versionCountProblem(count))
        return *problem;
    const Outcome<QList<VersionQuestion>> read = savedQuestions(bank, paperId);
    if (!read)
        return read.problem();
    const QList<VersionQuestion>& saved = read.value();
    const auto store = db::Store::of(bank);
    const QList<QuestionKey> savedKeys = sortedKeys(saved);
    QHash<qint64, QStringList> choices;
    QHash<qint64, int> answerColumns;
    bool choicesRead = false;
    // The versions from what the paper keeps now: those kept while they
    // still fit, the others made (`made`), and the numbers drawn. Tells
    // whether any numbers were drawn.
    const auto build = [&](QList<PaperVersion>& versions,
                           QList<PaperVersion>& made) -> Outcome<bool> {
        versions = {makeVersion(saved, 0, false, {}, random)};
        made.clear();
        const QHash<int, PaperVersion> kept =
            count > 1 ? store->keptVersions(paperId) : QHash<int, PaperVersion>();
        for (int index = 1; index < count; ++index) {
            const auto found = kept.constFind(index);
            if (found != kept.constEnd() && found->shuffledChoices == shuffleChoices &&
                sortedKeys(found->questions) == savedKeys) {
                versions << *found;
                continue;
            }
            if (!choicesRead) {
                choices = choiceTexts(*store, saved);
                answerColumns = answerColumnSizes(*store, saved);
                choicesRead = true;
            }
            const PaperVersion v =
                makeVersion(saved, index, shuffleChoices, choices, random, answerColumns);
            made << v;
            versions << v;
        }
        return drawNumbers(*store, paperId, versions, random);
    };

    if (count > 1)
        db::ensureAddedTables(bank);
    // Read first: a paper whose versions and numbers are all kept is only
    // read, which a bank that cannot be written allows.
    const std::mt19937_64 before = random;
    QList<PaperVersion> versions, made;
    Outcome<bool> drawn = build(versions, made);
    if (!drawn)
        return drawn.problem();
    if (made.isEmpty() && !*drawn)
        return versions;
    // Something to keep: read again and replaced under the bank's write
    // lock, taken before the first read. Two renders of one paper at once
    // (two terminals) then wait for each other; two readers that both
    // went on to write would leave one failing on the other's lock.
    random = before;
    db::ensureAddedTables(bank);
    bank.beginWrite();
    db::Transaction transaction(bank, db::Transaction::Begun{});
    drawn = build(versions, made);
    if (!drawn)
        return drawn.problem();
    if (!made.isEmpty())
        store->keepVersions(paperId, made);
    if (*drawn)
        store->keepValues(paperId, versions);
    transaction.commit();
    return versions;
}

} // namespace tolvane::docs
