/*
 * Reads the difficulty thresholds from set.ini, grades a facility as easy, medium or hard, and
 * proposes and writes new difficulty codes. proposeDifficulties keeps the question records with a
 * facility and enough copies and compares each grade with the question's filed difficulty. It
 * lists only the questions whose grade differs. applyDifficulties writes such a list in one store
 * call, and difficultyName turns the three codes back into text.
 */
#include "results/Difficulty.h"

#include "core/IniFile.h"
#include "db/Store.h"

#include <algorithm>
#include <cmath>

namespace tolvane::results {

namespace {

// These are the three codes the grading returns; they are compared with each filing's difficulty
// and written back by applyDifficulties.
constexpr int kEasy = 12;
constexpr int kMedium = 13;
constexpr int kHard = 14;

} // namespace

Outcome<DifficultyRules> difficultyRules(const QString& settingsFile) {
    DifficultyRules rules;
    const IniFile ini(settingsFile);
    const QString section = QStringLiteral("difficulty");
    // A missing key leaves the default in place. A present key must parse as a number from 0 to 1,
    // or the whole read fails with a problem naming the key and its text.
    const auto ratio = [&](const QString& key, double& value) -> std::optional<Problem> {
        if (!ini.contains(section, key))
            return std::nullopt;
        const QString text = ini.value(section, key);
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok || v < 0 || v > 1)
            return Problem(QStringLiteral("set.ini [difficulty] %1 must be a number from 0 to 1, "
                                          "not \"%2\".")
                               .arg(key, text));
        value = v;
        return std::nullopt;
    };
    if (auto p = ratio(QStringLiteral("easy"), rules.easyFrom))
        return *p;
    if (auto p = ratio(QStringLiteral("hard"), rules.hardBelow))
        return *p;
    // The check comes after both keys are read, so defaults and set values are compared alike.
    if (rules.hardBelow > rules.easyFrom)
        return Problem(QStringLiteral("set.ini [difficulty] hard (%1) must not be above easy (%2).")
                           .arg(rules.hardBelow)
                           .arg(rules.easyFrom));
    const QString copiesKey = QStringLiteral("min-copies");
    if (ini.contains(section, copiesKey)) {
        const QString text = ini.value(section, copiesKey);
        bool ok = false;
        const int v = text.toInt(&ok);
        if (!ok || v < 1)
            return Problem(QStringLiteral("set.ini [difficulty] min-copies must be a whole number "
                                          "of 1 or more, not \"%1\".")
                               .arg(text));
        rules.minCopies = v;
    }
    return rules;
}

// Example: with easy 0.7 and hard 0.3, a facility of 0.7 is easy, 0.29 is hard and 0.5 is medium.
// A facility exactly equal to hard counts as medium.
int difficultyOfFacility(double facility, const DifficultyRules& rules) {
    if (facility >= rules.easyFrom)
        return kEasy;
    if (facility < rules.hardBelow)
        return kHard;
    return kMedium;
}

QList<DifficultyChange> proposeDifficulties(db::Store& store, const DifficultyRules& rules) {
    const QHash<QPair<int, qint64>, QuestionRecord> records = questionRecords(store);
    QHash<int, QList<qint64>> judged;
    for (const QuestionRecord& r : records)
        if (r.facility && r.copies >= rules.minCopies)
            judged[r.typeId] << r.number;
    QList<DifficultyChange> changes;
    QList<int> types = judged.keys();
    // Types and then numbers are sorted, so the changes come out in a fixed order whatever the
    // hash order.
    std::sort(types.begin(), types.end());
    for (int typeId : types) {
        QList<qint64>& numbers = judged[typeId];
        std::sort(numbers.begin(), numbers.end());
        const QHash<qint64, db::Store::Filing> filings = store.filingsOf(typeId, numbers);
        for (qint64 number : numbers) {
            const auto filing = filings.constFind(number);
            // A judged question with no filing in the store is left out of the changes.
            if (filing == filings.constEnd())
                continue;
            const QuestionRecord& r = records[{typeId, number}];
            const int to = difficultyOfFacility(*r.facility, rules);
            if (to != filing->difficulty)
                changes << DifficultyChange{r, filing->difficulty, to};
        }
    }
    return changes;
}

Done applyDifficulties(db::Store& store, const QList<DifficultyChange>& changes) {
    QList<db::Store::DifficultyCode> codes;
    codes.reserve(changes.size());
    for (const DifficultyChange& c : changes)
        codes << db::Store::DifficultyCode{c.record.typeId, c.record.number, c.to};
    return store.setDifficulties(codes);
}

QString difficultyName(int code) {
    switch (code) {
    case kEasy:
        return QStringLiteral("Easy");
    case kMedium:
        return QStringLiteral("Medium");
    case kHard:
        return QStringLiteral("Hard");
    }
    // A code other than the three is shown as its number.
    return QString::number(code);
}

} // namespace tolvane::results
