/*
 * Works out the printed order of a question's choices or matching answers for one version of a
 * paper, and the answer key under that order. An order is a list whose entry i is the stored index
 * printed at place i. shuffledChoiceOrder and shuffledAnswerOrder make one from the caller's
 * generator; answerAfter, matchingColumn and matchingKey read a question through it. Choices that
 * name other choices stay in place, and a matching order that no longer fits its column gives way
 * to an alphabetical one.
 */
#include "docs/ChoiceShuffle.h"

#include "db/Paper.h"

#include <QRegularExpression>

#include <algorithm>

namespace tolvane::docs {

// Counts up from A: 0 gives A, 2 gives C.
QChar choiceLetter(int index) {
    return QChar(u'A' + index);
}

bool refersToOtherChoices(const QString& text) {
    // Blanks are collapsed, letters lowered and closing full stops or exclamation marks removed,
    // so "ALL of  the above." is tested as "all of the above".
    QString t = text.simplified().toLower();
    while (t.endsWith(QLatin1Char('.')) || t.endsWith(QLatin1Char('!')))
        t.chop(1);
    t = t.trimmed();
    static const QRegularExpression phrase(QStringLiteral(
        "^(all|none|both|neither)( of)?( the)? (above|these|them|others|other choices|"
        "answers|choices|options|of the above)$"));
    static const QRegularExpression alone(QStringLiteral("^(all|none|both|neither)$"));
    // Letters of choices joined: "a and b", "both a and c", "neither b nor d",
    // "a, b and c", "only a and b".
    static const QRegularExpression letters(
        QStringLiteral("^((both|neither|only|answers?|choices?|options?) )?[a-j]((, ?| and | or | "
                       "nor |, and |, or )[a-j])+( (are|is) (correct|right|true))?$"));
    return phrase.match(t).hasMatch() || alone.match(t).hasMatch() || letters.match(t).hasMatch();
}

QList<int> identityOrder(int count) {
    QList<int> order;
    for (int i = 0; i < count; ++i)
        order << i;
    return order;
}

QList<int> shuffledChoiceOrder(const QStringList& texts, bool shuffle, std::mt19937_64& random) {
    QList<int> order = identityOrder(int(texts.size()));
    if (!shuffle)
        return order;
    // Only choices that do not name others are shuffled; with fewer than two of them the loop
    // below does nothing and the stored order returns.
    QList<int> movable;
    for (int i = 0; i < texts.size(); ++i)
        if (!refersToOtherChoices(texts[i]))
            movable << i;
    // Fisher-Yates over the free places only.
    QList<int> moved = movable;
    for (int i = int(moved.size()) - 1; i > 0; --i) {
        std::uniform_int_distribution<int> pick(0, i);
        std::swap(moved[i], moved[pick(random)]);
    }
    // Each free place takes a shuffled free index: for A, B, C and "All of the above", moved {2,
    // 0, 1} gives order {2, 0, 1, 3}.
    for (int k = 0; k < movable.size(); ++k)
        order[movable[k]] = moved[k];
    return order;
}

QString answerAfter(const QString& answer, const QList<int>& order) {
    QString result;
    // With order {2, 0, 1}, "AB" finds A at place 1 and B at place 2, giving "BC". Lower case
    // counts; an inner space or a letter past the choices ends the loop early.
    for (const QChar c : answer.trimmed()) {
        const int stored = c.toUpper().unicode() - u'A';
        const int place = int(order.indexOf(stored));
        if (place < 0)
            return answer;
        result += choiceLetter(place);
    }
    std::sort(result.begin(), result.end());
    return result;
}

QList<int> shuffledAnswerOrder(int count, bool shuffle, std::mt19937_64& random) {
    if (!shuffle)
        return {};
    QList<int> order = identityOrder(count);
    // The same Fisher-Yates steps as shuffledChoiceOrder, over every answer.
    for (int i = count - 1; i > 0; --i) {
        std::uniform_int_distribution<int> pick(0, i);
        std::swap(order[i], order[pick(random)]);
    }
    return order;
}

QList<int> matchingOrder(const db::Matching& matching, const QList<int>& order) {
    const QStringList column = matching.answerColumn();
    const int count = int(column.size());
    // The given order is used only when it is an arrangement of 0 to count-1; an empty order fails
    // this unless the column is empty.
    if (order.size() == count) {
        QList<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        if (sorted == identityOrder(count))
            return order;
    }
    QList<int> alphabetical = identityOrder(count);
    std::stable_sort(alphabetical.begin(), alphabetical.end(), [&](int a, int b) {
        return column[a].trimmed().compare(column[b].trimmed(), Qt::CaseInsensitive) < 0;
    });
    return alphabetical;
}

QStringList matchingColumn(const db::Matching& matching, const QList<int>& order) {
    const QStringList stored = matching.answerColumn();
    QStringList printed;
    for (const int i : matchingOrder(matching, order))
        printed << stored[i];
    return printed;
}

QString matchingKey(const db::Matching& matching, const QList<int>& order) {
    const QList<int> printed = matchingOrder(matching, order);
    QStringList parts;
    // Each item's stored answer index is found in the printed order and lettered by its place
    // there.
    for (int item = 0; item < matching.pairs.size(); ++item)
        parts << QStringLiteral("%1 %2").arg(item + 1).arg(
            choiceLetter(int(printed.indexOf(matching.answerOf(item)))));
    return parts.join(QStringLiteral(", "));
}

QString orderText(const QList<int>& order) {
    return db::choiceOrderText(order);
}

QList<int> orderFromText(const QString& text) {
    return db::choiceOrderFromText(text);
}

} // namespace tolvane::docs
