/*
 * Classical item statistics for a marked paper. `analyse` matches each copy's results to the
 * paper's questions by type and number into a copies-by-questions grid with per-copy totals. It
 * ranks the copies to form top and bottom groups, then works out the paper's figures, each
 * question's figures and flags, and finally the reliability. `itemsOfPaper` and `paperStatistics`
 * read the paper and its marks from the store and feed `analyse`. `flaggedQuestions` runs
 * `paperStatistics` once per paper that is some question's latest, and keeps the `negative` and
 * `key?` flags. The text helpers format the figures for the table and the CSV.
 */
#include "results/ItemAnalysis.h"

#include "db/QuestionTypes.h"
#include "db/Store.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tolvane::results {

namespace {

// A wrong choice taken by fewer than this share of the copies draws no one.
constexpr double kDeadShare = 0.05;
// Facility thresholds for the `easy` and `hard` flags. Both comparisons are strict, so exactly
// 0.90 is not flagged easy.
constexpr double kEasyFacility = 0.90;
constexpr double kHardFacility = 0.20;
// The share of the copies in each of the top and bottom groups.
constexpr double kGroupShare = 0.27;

// An empty list gives 0 instead of dividing by zero.
double meanOf(const QList<double>& values) {
    return values.isEmpty() ? 0
                            : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

// The spread of the values about their mean, divided by n.
double varianceOf(const QList<double>& values) {
    // Example: the values 1 and 3 have mean 2, squared deviations 1 + 1 = 2, and variance 2 / 2 =
    // 1.
    const double mean = meanOf(values);
    double sum = 0;
    for (double v : values)
        sum += (v - mean) * (v - mean);
    return values.isEmpty() ? 0 : sum / values.size();
}

// A spread this small is none: sums of halves and whole marks leave only
// rounding below it.
bool isSpread(double variance) {
    return variance > 1e-12;
}

// Upper-cases the text and strips spaces, so "a c" becomes "AC" and keys and marks compare letter
// by letter.
QString letters(const QString& text) {
    QString upper = text.toUpper();
    upper.remove(QLatin1Char(' '));
    return upper;
}

} // namespace

PaperStatistics analyse(const QList<Item>& items, const QList<db::CopyResult>& copies) {
    PaperStatistics s;
    s.copies = int(copies.size());
    for (const Item& item : items)
        s.fullMark += item.mark;
    const int k = int(items.size());
    const int n = s.copies;

    // Maps each question's type and number to its place in `items`. If a key repeats, the later
    // item holds it.
    QHash<QPair<int, qint64>, int> itemOf;
    for (int i = 0; i < k; ++i)
        itemOf.insert({items[i].typeId, items[i].number}, i);
    // Each copy's mark and letters per question; a question without a
    // result has no entry.
    struct Answer {
        double mark = 0;
        QString marked;
        bool present = false;
    };
    // Every cell starts absent with mark 0, so a missing result adds nothing to a total.
    std::vector<std::vector<Answer>> answers(static_cast<size_t>(n),
                                             std::vector<Answer>(static_cast<size_t>(k)));
    QList<double> totals(n, 0.0);
    bool dichotomous = true;
    for (int c = 0; c < n; ++c)
        for (const db::QuestionResult& r : copies[c].questions) {
            const auto found = itemOf.constFind({r.typeId, r.number});
            if (found == itemOf.constEnd())
                continue;
            Answer& a = answers[size_t(c)][size_t(*found)];
            if (a.present)
                continue; // one result per question and copy
            a = {r.mark, letters(r.marked), true};
            totals[c] += r.mark;
            const int full = items[*found].mark;
            // One mark other than 0 or the full mark, within 1e-9, turns `dichotomous` off. For
            // example, 1 out of 2 does.
            if (std::abs(r.mark) > 1e-9 && std::abs(r.mark - full) > 1e-9)
                dichotomous = false;
        }
    s.totals = totals;

    // The copies ranked by total, ties by copy (set, then number): the top
    // group is the first of them, the bottom group the last.
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Highest total first. The stable sort and the tie-break on set, then copy number, give the
    // same groups on every run.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (totals[a] != totals[b])
            return totals[a] > totals[b];
        return std::make_pair(copies[a].sheetSet, copies[a].copy) <
               std::make_pair(copies[b].sheetSet, copies[b].copy);
    });
    QList<int> upper, lower;
    if (n >= 2) {
        // The epsilon keeps float error from rounding up one copy too many. 0.27 × 100 gives 27,
        // and 10 copies give ceil(2.7) = 3.
        s.groupSize = int(std::ceil(kGroupShare * n - 1e-9));
        upper = order.mid(0, s.groupSize);
        lower = order.mid(n - s.groupSize);
    }

    // The paper.
    const double totalVariance = varianceOf(totals);
    if (n == 0) {
        s.notes << QStringLiteral("No copy of this paper is marked: there are no figures.");
    } else {
        s.mean = meanOf(totals);
        QList<double> sorted = totals;
        std::sort(sorted.begin(), sorted.end());
        // An even count averages the middle two. Sorted totals 1, 2, 3, 5 give a median of (2 + 3)
        // / 2 = 2.5.
        s.median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        if (n == 1)
            s.notes << QStringLiteral("Only one copy is marked: spread, discrimination and "
                                      "reliability need two or more.");
        else {
            s.sd = std::sqrt(totalVariance);
            if (!isSpread(totalVariance))
                s.notes << QStringLiteral("Every copy has the same total: discrimination and "
                                          "reliability are undefined.");
            else if (k < 2)
                s.notes << QStringLiteral("The paper has one question: reliability needs two or "
                                          "more.");
        }
        // Per version, a count of copies and a sum of totals. Each version here has at least one
        // copy, so the division below is safe.
        QHash<int, QPair<int, double>> byVersion;
        for (int c = 0; c < n; ++c) {
            auto& v = byVersion[copies[c].version];
            ++v.first;
            v.second += totals[c];
        }
        QList<int> versions = byVersion.keys();
        std::sort(versions.begin(), versions.end());
        for (int v : versions)
            s.versions << VersionMean{v, byVersion[v].first,
                                      byVersion[v].second / byVersion[v].first};
    }

    // The questions.
    double itemVariances = 0;
    int place = 0;
    for (int i = 0; i < k; ++i) {
        const Item& item = items[i];
        QuestionStatistics q;
        q.question = ++place;
        q.item = item;
        // `x`, `rest` and `who` share indices: the mark, the total without that mark, and the
        // copy, for copies with a result only.
        QList<double> x, rest;
        QList<int> who;
        for (int c = 0; c < n; ++c) {
            const Answer& a = answers[size_t(c)][size_t(i)];
            if (!a.present)
                continue;
            x << a.mark;
            rest << totals[c] - a.mark;
            who << c;
        }
        q.n = int(x.size());
        // Over every copy, a missing result as 0, as the totals count it.
        {
            // Alpha needs the item variances over the same copies and zero-filled marks that the
            // totals use, so absent copies count here as 0.
            QList<double> all;
            for (int c = 0; c < n; ++c)
                all << answers[size_t(c)][size_t(i)].mark;
            itemVariances += varianceOf(all);
        }
        QStringList notes;
        if (q.n == 0) {
            notes << QStringLiteral("No copy has a result for it.");
        } else {
            const double mean = meanOf(x);
            const double variance = varianceOf(x);
            // Example: marks 2 and 4 on a question worth 4 give a facility of 3 / 4 = 0.75.
            if (item.mark > 0)
                q.facility = mean / item.mark;
            else
                notes << QStringLiteral("Its mark is 0: no facility.");
            if (q.n >= 2) {
                q.sd = std::sqrt(variance);
                const double restMean = meanOf(rest);
                const double restVariance = varianceOf(rest);
                double cov = 0;
                for (int j = 0; j < q.n; ++j)
                    cov += (x[j] - mean) * (rest[j] - restMean);
                cov /= q.n;
                // With one total for every copy, a question's mark and the
                // rest of the total only mirror each other.
                if (!isSpread(totalVariance))
                    notes << QStringLiteral("Every copy has the same total: discrimination is "
                                            "undefined.");
                else if (!isSpread(variance))
                    notes << QStringLiteral("Every copy has the same mark for it: discrimination "
                                            "is undefined.");
                else if (!isSpread(restVariance))
                    notes << QStringLiteral("The rest of every copy's total is the same: "
                                            "discrimination is undefined.");
                else {
                    // The correlation with the rest of the total, so the question's own mark does
                    // not inflate it. The checks above keep both variances positive.
                    q.discrimination = 100 * cov / std::sqrt(variance * restVariance);
                    // The largest covariance the same marks can have: both in
                    // the same order.
                    QList<double> xs = x, rs = rest;
                    // Sorting both lists pairs the smallest with the smallest. That pairing gives
                    // the largest covariance these marks allow, so efficiency is at most 100.
                    std::sort(xs.begin(), xs.end());
                    std::sort(rs.begin(), rs.end());
                    double most = 0;
                    for (int j = 0; j < q.n; ++j)
                        most += (xs[j] - mean) * (rs[j] - restMean);
                    most /= q.n;
                    if (most > 1e-12)
                        q.efficiency = 100 * cov / most;
                }
            } else {
                notes << QStringLiteral("One copy only: spread and discrimination need two or "
                                        "more.");
            }
        }
        // Facility in the top and bottom groups.
        const auto groupFacility = [&](const QList<int>& group) -> std::optional<double> {
            double sum = 0;
            int count = 0;
            for (int c : group) {
                const Answer& a = answers[size_t(c)][size_t(i)];
                if (a.present) {
                    sum += a.mark;
                    ++count;
                }
            }
            if (count == 0 || item.mark <= 0)
                return std::nullopt;
            return sum / count / item.mark;
        };
        // The groups exist only for two or more copies. Both groups need a result for the
        // difference to be set.
        if (!upper.isEmpty()) {
            const std::optional<double> top = groupFacility(upper);
            const std::optional<double> bottom = groupFacility(lower);
            if (top && bottom)
                q.upperLower = *top - *bottom;
        }
        // The choices of a multiple-choice question.
        if (item.typeId == 1 && q.n > 0) {
            const QString correct = letters(item.correct);
            // The letters listed run up to the highest of the stated choice count, the highest
            // right letter and the highest letter marked A to Z. With 4 choices and a copy marking
            // F, six are listed.
            int count = item.choiceCount;
            for (const QChar letter : correct)
                count = std::max(count, letter.unicode() - 'A' + 1);
            for (int c : who)
                for (const QChar letter : answers[size_t(c)][size_t(i)].marked)
                    if (letter >= QLatin1Char('A') && letter <= QLatin1Char('Z'))
                        count = std::max(count, letter.unicode() - 'A' + 1);
            const auto shareIn = [&](const QList<int>& group,
                                     QChar letter) -> std::optional<double> {
                int taking = 0, count = 0;
                for (int c : group) {
                    const Answer& a = answers[size_t(c)][size_t(i)];
                    if (!a.present)
                        continue;
                    ++count;
                    // A copy marking several letters counts for each of them, so a question's
                    // shares can add up to more than 1.
                    if (a.marked.contains(letter))
                        ++taking;
                }
                if (count == 0)
                    return std::nullopt;
                return double(taking) / count;
            };
            std::optional<double> rightInUpper;
            for (int l = 0; l < count; ++l) {
                ChoiceShare share;
                share.letter = QChar('A' + l);
                share.correct = correct.contains(share.letter);
                // `who` holds every copy with a result and `q.n > 0` here, so this share always
                // has a value.
                share.overall = *shareIn(who, share.letter);
                if (!upper.isEmpty()) {
                    share.upper = shareIn(upper, share.letter);
                    share.lower = shareIn(lower, share.letter);
                }
                // The smallest top-group share among the right letters.
                if (share.correct && share.upper)
                    rightInUpper =
                        rightInUpper ? std::min(*rightInUpper, *share.upper) : *share.upper;
                q.choices << share;
            }
            bool key = false, dead = false;
            for (const ChoiceShare& share : q.choices) {
                if (share.correct)
                    continue;
                // `key?` when a wrong letter draws more of the top group than the least-taken
                // right letter, for example 0.5 on C against 0.4 on A.
                if (rightInUpper && share.upper && *share.upper > *rightInUpper)
                    key = true;
                // `dead` when any wrong letter is marked by under 5% of the copies with a result.
                if (share.overall < kDeadShare)
                    dead = true;
            }
            if (key)
                q.flags << QString::fromLatin1(kFlagKey);
            if (dead)
                q.flags << QString::fromLatin1(kFlagDead);
        }
        if (q.discrimination && *q.discrimination < 0)
            q.flags << QString::fromLatin1(kFlagNegative);
        if (q.facility && *q.facility > kEasyFacility)
            q.flags << QString::fromLatin1(kFlagEasy);
        if (q.facility && *q.facility < kHardFacility)
            q.flags << QString::fromLatin1(kFlagHard);
        q.note = notes.join(QLatin1Char(' '));
        s.questions << q;
    }

    // Alpha = k / (k − 1) × (1 − sum of item variances / total variance). For k = 4, a sum of 3
    // and a total variance of 8, it is 4/3 × 0.625 ≈ 0.83.
    if (n >= 2 && k >= 2 && isSpread(totalVariance)) {
        s.alpha = double(k) / (k - 1) * (1 - itemVariances / totalVariance);
        s.kr20 = dichotomous;
        // Clamping at 0 keeps the square root defined when alpha is above 1.
        s.sem = std::sqrt(totalVariance) * std::sqrt(std::max(0.0, 1 - *s.alpha));
    }
    return s;
}

std::optional<QList<Item>> itemsOfPaper(db::Store& store, const QString& paper) {
    const std::optional<db::Paper> saved = store.paper(paper);
    if (!saved)
        return std::nullopt;
    // The paper's order: sections by type as the paper prints them.
    const QList<db::VersionQuestion> inSections = store.paperInSections(paper);
    // The numbers are grouped by type so the bank is read once per type, not once per question.
    QHash<int, QList<qint64>> numbers;
    for (const db::VersionQuestion& q : inSections)
        numbers[q.typeId] << q.number;
    QHash<int, QHash<qint64, db::Question>> questions;
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        questions.insert(it.key(), store.questions(it.key(), it.value()));
    QList<Item> items;
    for (const db::VersionQuestion& q : inSections) {
        Item item;
        item.typeId = q.typeId;
        item.number = q.number;
        item.mark = int(q.mark);
        const auto found = questions[q.typeId].constFind(q.number);
        // A question the bank no longer holds keeps an empty text, no choice count and no key.
        // `paperStatistics` may then supply the key.
        if (found != questions[q.typeId].constEnd()) {
            item.text = found->text;
            if (const db::MultipleChoice* choice = found->as<db::MultipleChoice>()) {
                item.choiceCount = int(choice->choices.size());
                item.correct = choice->correctLetters;
            }
        }
        items << item;
    }
    return items;
}

Outcome<PaperStatistics> paperStatistics(db::Store& store, const QString& paper) {
    std::optional<QList<Item>> items = itemsOfPaper(store, paper);
    if (!items)
        return Problem(QStringLiteral("No saved paper is called \"%1\".").arg(paper));
    const QList<db::CopyResult> copies = store.copyResults(paper);
    // A question the bank no longer holds keeps the key it was marked by:
    // the first copy's that has one, found in one pass over the marks.
    QHash<qint64, QList<Item*>> keyless;
    for (Item& item : *items)
        if (item.correct.isEmpty() && item.typeId == 1)
            keyless[item.number] << &item;
    // The loop stops as soon as every keyless number is filled. `take` removes the number, so
    // later copies cannot overwrite it.
    for (auto c = copies.cbegin(); c != copies.cend() && !keyless.isEmpty(); ++c)
        for (const db::QuestionResult& r : c->questions)
            if (r.typeId == 1 && !r.correct.isEmpty())
                for (Item* item : keyless.take(r.number))
                    item->correct = r.correct;
    return analyse(*items, copies);
}

QSet<QPair<int, qint64>> flaggedQuestions(db::Store& store) {
    using Key = QPair<int, qint64>;
    QSet<Key> flagged;
    const QList<db::Store::ResultSums> sums = store.resultSums();
    if (sums.isEmpty())
        return flagged;
    // Papers are listed in the order they were saved.
    QHash<QString, int> savedAt;
    const QList<db::Paper> saved = store.papers();
    for (int i = 0; i < saved.size(); ++i)
        savedAt.insert(saved[i].identifier.toLower(), i);
    struct Latest {
        int savedAt = -1;
        QString paper;
    };
    QHash<Key, Latest> latest;
    for (const db::Store::ResultSums& s : sums) {
        const int at = savedAt.value(s.paper.toLower(), -1);
        if (s.n <= 0 || s.mark <= 0 || at < 0)
            continue; // no longer in that paper, or the paper is gone
        Latest& l = latest[{s.typeId, s.number}];
        // A higher index is a later save, so the last saved paper holding the question wins.
        if (at > l.savedAt)
            l = Latest{at, s.paper};
    }
    // Each paper's statistics once, for the questions it is the latest of.
    QHash<QString, QSet<Key>> judgedBy;
    // Inverting the map means each paper's statistics are computed once, however many questions it
    // is latest for.
    for (auto it = latest.cbegin(); it != latest.cend(); ++it)
        judgedBy[it->paper].insert(it.key());
    for (auto it = judgedBy.cbegin(); it != judgedBy.cend(); ++it) {
        const Outcome<PaperStatistics> statistics = paperStatistics(store, it.key());
        // A paper whose statistics cannot be read contributes no flags.
        if (!statistics)
            continue;
        for (const QuestionStatistics& q : statistics->questions) {
            const Key key{q.item.typeId, q.item.number};
            // Only questions this paper is the latest for are judged by it; an older paper's flags
            // are ignored.
            if (it->contains(key) && (q.flags.contains(QLatin1String(kFlagNegative)) ||
                                      q.flags.contains(QLatin1String(kFlagKey))))
                flagged.insert(key);
        }
    }
    return flagged;
}

QString ratioText(const std::optional<double>& value) {
    return value ? QString::number(*value, 'f', 2) : QString();
}

QString percentText(const std::optional<double>& value) {
    // Rounds to the nearest whole number, so 42.5 is written 43.
    return value ? QString::number(std::lround(*value)) : QString();
}

QString statisticsCsv(const PaperStatistics& s) {
    QString csv = QStringLiteral(
        "question,type,number,n,facility,discrimination,upper_lower,sd,efficiency,flags,"
        "choices\n");
    for (const QuestionStatistics& q : s.questions) {
        QStringList choices;
        for (const ChoiceShare& c : q.choices)
            choices << QStringLiteral("%1%2=%3/%4/%5")
                           .arg(c.letter)
                           .arg(c.correct ? QStringLiteral("*") : QString())
                           .arg(ratioText(c.overall), ratioText(c.upper), ratioText(c.lower));
        csv += QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,")
                   .arg(q.question)
                   .arg(q.item.typeId)
                   .arg(q.item.number)
                   .arg(q.n)
                   .arg(ratioText(q.facility), percentText(q.discrimination),
                        ratioText(q.upperLower), ratioText(q.sd), percentText(q.efficiency));
        csv += q.flags.join(QLatin1Char(' ')) + QLatin1Char(',') + choices.join(QLatin1Char(' ')) +
               QLatin1Char('\n');
    }
    // The paper's figures: a row each, named in the second column.
    const auto row = [&](const QString& name, const QString& value) {
        // The eight empty fields pad each paper row to the header's eleven columns.
        csv += QStringLiteral("paper,%1,%2,,,,,,,,\n").arg(name, value);
    };
    row(QStringLiteral("copies"), QString::number(s.copies));
    row(QStringLiteral("full_mark"), QString::number(s.fullMark));
    row(QStringLiteral("mean"), ratioText(s.mean));
    row(QStringLiteral("median"), ratioText(s.median));
    row(QStringLiteral("sd"), ratioText(s.sd));
    // The reliability row is named `kr20` when every mark was 0 or full, and `alpha` otherwise.
    row(s.kr20 ? QStringLiteral("kr20") : QStringLiteral("alpha"), ratioText(s.alpha));
    row(QStringLiteral("sem"), ratioText(s.sem));
    for (const VersionMean& v : s.versions)
        row(QStringLiteral("mean_version_%1").arg(QChar('A' + v.version)), ratioText(v.mean));
    return csv;
}

} // namespace tolvane::results
