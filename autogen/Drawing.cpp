/*
 * Draws question papers from the bank and builds the statistics and texts around a draw.
 * drawPapers() validates the request, opens one read snapshot and runs a Generation for paper A
 * and, when asked, a second one for paper B. Each Generation fills a pre-sized list slot by slot:
 * first by covering ticked sections with one question each, then by topping up each difficulty in
 * table order, and last by taking avoided questions by rank. Avoidance carries what a draw should
 * skip.
 */
#include "autogen/Drawing.h"

#include "papers/PaperSave.h"
#include "papers/UsageHistory.h"

#include "db/Store.h"
#include "results/ItemAnalysis.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

namespace tolvane::autogen {

// A paper's weight is the sum, over its questions, of (difficulty index + 1) times the mark of its
// type's row, using the difficulty stored now. For example, two medium questions (index 1) in a
// row with mark 5 weigh 2 × 2 × 5 = 20. Entries whose type has no row, numbers gone from their
// table and unknown difficulty codes add nothing.
qint64 drawnWeight(db::Connection& bank, const GeneratedTestList& test,
                   const GenerationRequest& request) {
    db::ReadSnapshot snapshot(bank);
    const auto store = db::Store::of(bank);
    // The difficulties of each type's questions in one read: a server
    // answers each statement over the network.
    std::array<QList<qint64>, db::kQuestionTypeCount> numbers;
    for (const GeneratedEntry& slot : test)
        if (const int r = db::questionTypePosition(slot.TypeID); r >= 0)
            numbers[size_t(r)] << slot.BH;
    // The sum is kept in 128 bits and clamped to the 64-bit range on return, so large marks times
    // many questions cannot overflow.
    __int128 weight = 0;
    for (int r = 0; r < int(db::kQuestionTypeCount); ++r) {
        if (numbers[size_t(r)].isEmpty())
            continue;
        const QHash<qint64, db::Store::Filing> filings =
            store->filingsOf(db::kQuestionTypes[size_t(r)].typeId, numbers[size_t(r)]);
        for (const qint64 number : std::as_const(numbers[size_t(r)])) {
            const auto filing = filings.constFind(number);
            if (filing == filings.constEnd())
                continue; // gone from its table
            if (const int d = db::difficultyOfCode(filing->difficulty); d >= 0)
                weight += __int128(d + 1) * request.rows[size_t(r)].mark;
        }
    }
    snapshot.end();
    return papers::clampTo64(weight);
}

QString markHint(const GenerationRequest& request) {
    // The difference is taken in 128 bits and clamped. A negative result means more marks are
    // allocated than the total.
    const qint64 left = papers::clampTo64(__int128(request.totalMark) - request.allocatedMarks());
    return QString::asprintf("Total %d Mark, %lld Mark left.", request.totalMark,
                             static_cast<long long>(left));
}

void ClockRandom::reseed() {
    std::random_device device;
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // The seed mixes two device values with the low and high 32 bits of the clock count.
    std::seed_seq seed{static_cast<unsigned>(device()), static_cast<unsigned>(device()),
                       static_cast<unsigned>(ticks), static_cast<unsigned>(ticks >> 32)};
    m_engine.seed(seed);
}

// The result lies in 0 to n - 1; n must be at least 1, because the distribution needs a non-empty
// range.
int ClockRandom::below(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(m_engine);
}

// Each position in turn is swapped with a position drawn from the whole vector, using only
// below(), so a scripted RandomSource gives a repeatable order. An empty vector is left as it is.
void shuffleCandidates(std::vector<int>& candidates, RandomSource& random) {
    const int n = static_cast<int>(candidates.size());
    for (int i = 0; i < n; ++i)
        std::swap(candidates[i], candidates[random.below(n)]);
}

BankStatistics countQuestions(db::Connection& bank) {
    BankStatistics counts{};
    const auto store = db::Store::of(bank);
    // The eighteen counts are of one state of the bank.
    db::ReadSnapshot snapshot(bank);
    for (int r = 0; r < int(db::kQuestionTypeCount); ++r)
        for (int d = 0; d < 3; ++d)
            counts[r][d] = int(
                store->countOfDifficulty(db::kQuestionTypes[r].typeId, db::kDifficultyCodes[d]));
    snapshot.end();
    return counts;
}

BankStatistics countRecentQuestions(db::Connection& bank, int papers) {
    BankStatistics counts{};
    // With no recent papers to look at, this returns all zeros without opening a snapshot.
    if (papers <= 0)
        return counts;
    db::ReadSnapshot snapshot(bank);
    const auto store = db::Store::of(bank);
    const papers::RecentUse recent = papers::RecentUse::ofLastPapers(bank, papers);
    std::array<QList<qint64>, db::kQuestionTypeCount> numbers;
    // A recent-use key holds the type id in its high 32 bits and the question number in its low
    // 32, read back as a signed 32-bit value. Keys of types with no row are dropped.
    for (auto it = recent.all().constBegin(); it != recent.all().constEnd(); ++it) {
        const int r = db::questionTypePosition(int(it.key() >> 32));
        if (r >= 0)
            numbers[size_t(r)] << qint32(quint32(it.key()));
    }
    for (int r = 0; r < int(db::kQuestionTypeCount); ++r) {
        if (numbers[size_t(r)].isEmpty())
            continue;
        const QHash<qint64, db::Store::Filing> filings =
            store->filingsOf(db::kQuestionTypes[size_t(r)].typeId, numbers[size_t(r)]);
        // Each question is counted once however many recent papers used it, and recently used
        // questions no longer in their table are not counted.
        for (const db::Store::Filing& filing : filings)
            if (const int d = db::difficultyOfCode(filing.difficulty); d >= 0)
                ++counts[size_t(r)][size_t(d)];
    }
    snapshot.end();
    return counts;
}

bool DrawOutcome::fellShort() const {
    for (const Shortfall* s : {&shortfall, &shortfallB})
        for (const auto& row : *s)
            for (const qint64 n : row)
                if (n > 0)
                    return true;
    return false;
}

// One part is built per short cell as "<count> <difficulty name> <type label>", in row then
// difficulty order, together with their sum. With nothing missing the result is an empty string,
// which callers test for.
QString shortfallText(const Shortfall& missing) {
    QStringList parts;
    qint64 total = 0;
    for (int r = 0; r < int(db::kQuestionTypeCount); ++r)
        for (int d = 0; d < 3; ++d)
            if (missing[r][d] > 0) {
                parts << QStringLiteral("%1 %2 %3")
                             .arg(missing[r][d])
                             .arg(QLatin1String(db::kDifficultyNames[d]),
                                  QLatin1String(db::kQuestionTypes[r].label));
                total += missing[r][d];
            }
    if (parts.isEmpty())
        return QString();
    return QStringLiteral("The question bank could not fill %1 of the places asked for, so the "
                          "paper is shorter than requested. Missing: %2.")
        .arg(total)
        .arg(parts.join(QStringLiteral(", ")));
}

QString DrawOptions::invalidValue() const {
    if (recentPapers < 0)
        return QStringLiteral("The number of recent papers whose questions are left out cannot "
                              "be negative.");
    // The overlap only matters with paper B, so an out-of-range value is accepted when paper B is
    // off.
    if (paperB && (overlapPercent < 0 || overlapPercent > 100))
        return QStringLiteral("The share of paper A's questions that paper B may hold must be "
                              "from 0 to 100 %.");
    return QString();
}

qint64 overlapLimit(qint64 questionsOfA, int overlapPercent) {
    // The percentage is clamped to 0..100 and the division rounds down: 7 questions at 30 % allow
    // 7 × 30 / 100 = 2.
    return questionsOfA * qBound(0, overlapPercent, 100) / 100;
}

QString reuseText(const ReusedPlaces& reused, int papers) {
    QStringList parts;
    qint64 total = 0;
    for (int r = 0; r < int(db::kQuestionTypeCount); ++r)
        for (int d = 0; d < 3; ++d)
            if (reused[r][d] > 0) {
                parts << QStringLiteral("%1 %2 %3")
                             .arg(reused[r][d])
                             .arg(QLatin1String(db::kDifficultyNames[d]),
                                  QLatin1String(db::kQuestionTypes[r].label));
                total += reused[r][d];
            }
    if (parts.isEmpty())
        return QString();
    // With a total of 3 and papers 2 this reads "3 places of the paper had to take a question used
    // in the last 2 papers, as no other question could fill them: ..."; singular words are used
    // when the total or the paper count is 1.
    return QStringLiteral("%1 %2 of the paper had to take a question used in the last %3 %4, "
                          "as no other question could fill %5: %6.")
        .arg(total)
        .arg(total == 1 ? QStringLiteral("place") : QStringLiteral("places"))
        .arg(papers)
        .arg(papers == 1 ? QStringLiteral("paper") : QStringLiteral("papers"))
        .arg(total == 1 ? QStringLiteral("it") : QStringLiteral("them"))
        .arg(parts.join(QStringLiteral(", ")));
}

namespace {

// Questions a draw would rather leave out, each with a rank: the higher the
// rank, the later it is taken. Of the capped ones at most `cap` may be
// taken at all.
struct Avoidance {
    // Keys are papers::questionKey(type id, number); reuse() takes lower ranks earlier.
    QHash<qint64, int> rank;
    // Capped questions that are taken count towards cap, not towards the reuse notice.
    QSet<qint64> capped;
    qint64 cap = 0;
    // Questions never taken.
    QSet<qint64> never;
};

// A generation that cannot go on: the lecturer is told why.
struct Refusal {
    QString text;
    QString caption;
};

// Fills one paper. The target list must already hold one empty entry per requested question,
// because take() writes by index. Sections used for covering are tracked per Generation, so paper
// B may cover the same sections as paper A.
class Generation {
public:
    // Walking the sections from the end lets the earliest index of a repeated text win in
    // m_firstSection; m_used keeps one flag per section, duplicates included.
    Generation(const GenerationRequest& request, const QStringList& sections, db::Store& store,
               RandomSource& random, DrawProgress& progress, GeneratedTestList& test,
               const Avoidance& avoid)
        : m_request(request), m_store(store), m_random(random), m_progress(progress), m_test(test),
          m_avoid(avoid), m_used(sections.size(), false) {
        // Only the first record of a text is ever compared.
        for (int i = sections.size() - 1; i >= 0; --i)
            m_firstSection.insert(sections[i], i);
    }

    // Draws every requested type into the sized test.
    void drawAll() {
        // Rows are drawn in db::kQuestionTypes order and take() writes consecutively, so each
        // type's questions lie together and any unfilled slots gather at the end of the list.
        for (int r = 0; r < int(db::kQuestionTypeCount); ++r)
            if (m_request.rows[r].requested() > 0)
                drawRow(r);
    }

    // Each cell is requested minus drawn. Every pass stops a difficulty at its request, so no
    // value goes below 0.
    Shortfall shortfall() const {
        Shortfall missing{};
        for (int r = 0; r < int(db::kQuestionTypeCount); ++r)
            for (int d = 0; d < 3; ++d)
                missing[r][d] = m_request.rows[r].counts[d] - m_drawn[r][d];
        return missing;
    }

    const ReusedPlaces& reused() const { return m_reused; }
    // How many of the capped questions were taken.
    qint64 cappedTaken() const { return m_cappedTaken; }

private:
    // The emptiness test skips building the key when nothing is avoided.
    bool avoids(int typeId, int number) const {
        return !m_avoid.rank.isEmpty() &&
               m_avoid.rank.contains(papers::questionKey(typeId, number));
    }

    bool leftOut(int typeId, int number) const {
        return !m_avoid.never.isEmpty() &&
               m_avoid.never.contains(papers::questionKey(typeId, number));
    }

    // Each take advances the progress by one step, which matches the step count set in
    // drawPapers().
    void take(int typeId, int number) {
        m_test[m_next++] = GeneratedEntry{typeId, number};
        m_progress.advance(1);
    }

    void drawRow(int r) {
        const db::QuestionType& row = db::kQuestionTypes[r];
        const QLatin1String type(row.label);
        const RowRequest& quota = m_request.rows[r];
        std::array<int, 3>& drawn = m_drawn[r];

        m_progress.setOperation(
            QStringLiteral("Drawing %1 questions covering unrepeated chapters...").arg(type));

        // A type with no questions at all refuses the whole draw rather than just falling short.
        const std::optional<std::pair<qint64, qint64>> numbers = m_store.numberRange(row.typeId);
        if (!numbers)
            throw Refusal{QStringLiteral("The question bank holds no %1 questions, so the test "
                                         "cannot be generated. Set the %1 counts to 0, or add "
                                         "%1 questions first.")
                              .arg(type),
                          QStringLiteral("No questions")};
        const auto [minBH, maxBH] = *numbers;
        // Every number from min to max is a candidate, gaps included; a gap is skipped later when
        // no filing is found for it. Refusing ranges above kMaxCandidates bounds the candidate
        // vector.
        const qint64 range = maxBH - minBH + 1;
        if (range > kMaxCandidates)
            throw Refusal{QStringLiteral("The %1 questions are numbered from %2 to %3, too wide "
                                         "a range to draw from.")
                              .arg(type)
                              .arg(minBH)
                              .arg(maxBH),
                          QStringLiteral("Question numbers")};

        std::vector<int> candidates;
        if (range > 0) {
            candidates.resize(static_cast<size_t>(range));
            for (qint64 i = 0; i < range; ++i)
                candidates[i] = static_cast<int>(minBH + i);
            m_random.reseed();
            shuffleCandidates(candidates, m_random);
        }

        // Covering: each checked section gives at most one question to the
        // whole paper.
        qint64 covering = 0;
        QSet<int> taken;
        for (const int number : candidates) {
            // The covering pass ends once the row's whole request is met, counting all
            // difficulties together.
            if (covering == quota.requested())
                break;
            // Left for the places nothing else can fill.
            if (avoids(row.typeId, number) || leftOut(row.typeId, number))
                continue;
            const std::optional<db::Store::Filing> filing = m_store.filingOf(row.typeId, number);
            if (!filing)
                continue;
            const int d = db::difficultyOfCode(filing->difficulty);
            // Unknown difficulty codes and difficulties already full are skipped, so covering
            // never overdraws a difficulty.
            if (d < 0 || drawn[d] >= quota.counts[d])
                continue;
            if (!filing->chapter)
                continue;
            // The question's chapter text must equal a ticked section's text exactly. An unticked
            // section or one already used by any row of this paper rejects the question.
            const auto section = m_firstSection.constFind(*filing->chapter);
            if (section == m_firstSection.constEnd() || m_used[section.value()])
                continue;
            ++drawn[d];
            take(row.typeId, number);
            taken.insert(number);
            m_used[section.value()] = true;
            ++covering;
        }
        if (covering >= quota.requested())
            return;

        // Redeeming: the rest of each difficulty from the whole table, in
        // table order, chapters regardless.
        m_progress.setOperation(
            QStringLiteral(
                "Not enough questions for unrepeated chapters, redeeming %1 questions...")
                .arg(type));
        for (int d = 0; d < 3; ++d) {
            if (drawn[d] >= quota.counts[d])
                continue;
            // The questions left out, in table order.
            std::vector<std::pair<int, int>> avoided; // rank, number
            // The numbers come in table order. Questions already taken while covering are skipped
            // through `taken`, so no question appears twice on the paper.
            for (const qint64 stored :
                 m_store.numbersOfDifficulty(row.typeId, db::kDifficultyCodes[d])) {
                const int number = static_cast<int>(stored);
                if (taken.contains(number) || leftOut(row.typeId, number))
                    continue;
                if (avoids(row.typeId, number)) {
                    avoided.emplace_back(
                        m_avoid.rank.value(papers::questionKey(row.typeId, number)), number);
                    continue;
                }
                take(row.typeId, number);
                taken.insert(number);
                if (++drawn[d] == quota.counts[d])
                    break;
            }
            // Only avoided questions remain to fill what the table could not; left-out questions
            // are never used.
            if (drawn[d] < quota.counts[d])
                reuse(r, d, avoided, taken);
        }
    }

    // Fills what is still short of difficulty d with the questions left
    // out, the least avoided first (for recent papers: the least recently
    // used), in table order among equals.
    void reuse(int r, int d, std::vector<std::pair<int, int>>& avoided, QSet<int>& taken) {
        const int typeId = db::kQuestionTypes[r].typeId;
        std::stable_sort(avoided.begin(), avoided.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::array<int, 3>& drawn = m_drawn[r];
        for (const auto& [rank, number] : avoided) {
            // Once cap capped questions have been taken, across all rows of this paper, further
            // capped ones are passed over. The loop goes on, so an uncapped question of higher
            // rank can still fill the place. For example, with cap 2 and three of paper A's
            // questions avoided, the third is skipped.
            const bool capped = m_avoid.capped.contains(papers::questionKey(typeId, number));
            if (capped && m_cappedTaken >= m_avoid.cap)
                continue;
            take(typeId, number);
            taken.insert(number);
            if (capped)
                ++m_cappedTaken;
            else
                ++m_reused[r][d];
            if (++drawn[d] == m_request.rows[r].counts[d])
                break;
        }
    }

    const GenerationRequest& m_request;
    db::Store& m_store;
    RandomSource& m_random;
    DrawProgress& m_progress;
    GeneratedTestList& m_test;
    const Avoidance& m_avoid;
    // Maps a section text to its first index in the section list.
    QHash<QString, int> m_firstSection;
    std::vector<bool> m_used;
    // Counts questions taken per row and difficulty across all three passes.
    std::array<std::array<int, 3>, db::kQuestionTypeCount> m_drawn{};
    ReusedPlaces m_reused{};
    qint64 m_cappedTaken = 0;
    // The next slot of m_test to write.
    int m_next = 0;
};

} // namespace

DrawOutcome drawPapers(const GenerationRequest& request, const QStringList& sections,
                       db::Connection& bank, RandomSource& random, DrawProgress& progress,
                       GeneratedTestList& test, const DrawOptions& options,
                       GeneratedTestList& testB) {
    DrawOutcome outcome;
    // Every refusal appends an error notice and returns the outcome without setting generated.
    // Both lists are cleared before any check, so a refused draw leaves them empty.
    const auto refuse = [&outcome](const QString& text, const QString& caption) {
        outcome.notices << DrawNotice{text, caption, DrawNotice::Kind::Error};
        return outcome;
    };
    test.clear();
    testB.clear();
    if (const QString negative = request.negativeValue(); !negative.isEmpty()) {
        return refuse(negative, QStringLiteral("Invalid request"));
    }
    if (const QString invalid = options.invalidValue(); !invalid.isEmpty()) {
        return refuse(invalid, QStringLiteral("Invalid request"));
    }
    const qint64 requested = request.requestedCount();
    // Paper B draws as many questions again, so the steps double; the count is cut to the int
    // range the progress accepts.
    const qint64 steps = options.paperB ? 2 * requested : requested;

    progress.start();
    progress.setOperation(QStringLiteral("Initializing parameters..."));
    progress.setSteps(static_cast<int>(qMin<qint64>(steps, std::numeric_limits<int>::max())));

    if (!request.marksAddUp()) {
        progress.abort();
        return refuse(
            QStringLiteral("Sum of individual marks not equal to Total mark, Please re-enter "
                           "individual marks!"),
            QStringLiteral("Total mark inconsistency"));
    }
    if (requested > kMaxPaperQuestions) {
        progress.abort();
        return refuse(
            QStringLiteral("A paper can hold at most %1 questions; %2 were asked for. Please "
                           "ask for fewer.")
                .arg(kMaxPaperQuestions)
                .arg(requested),
            QStringLiteral("Invalid request"));
    }

    // Paper A is sized to the request with empty entries, and any slot the Generation cannot fill
    // stays empty.
    test.fill(GeneratedEntry{}, static_cast<int>(requested));
    // Paper A leaves out the questions of the last papers; paper B also
    // those of paper A, of which it takes only up to the limit, and last.
    Avoidance avoidA;
    Avoidance avoidB;
    int recentPapers = 0;
    std::optional<Generation> generation;
    std::optional<Generation> generationB;
    try {
        // One read transaction for the whole draw: the thousands of lookups
        // see one state of the bank and skip taking and checking its lock
        // one by one. It ends before events are processed again, so nothing
        // the lecturer writes meanwhile can fall into it.
        db::ReadSnapshot snapshot(bank);
        const auto store = db::Store::of(bank);
        const papers::RecentUse history =
            papers::RecentUse::ofLastPapers(bank, options.recentPapers);
        recentPapers = history.paperCount();
        avoidA.rank = history.all();
        // Flagged questions are never taken, not even to fill a shortfall.
        if (options.skipFlagged)
            for (const auto& [typeId, number] : results::flaggedQuestions(*store))
                avoidA.never.insert(papers::questionKey(typeId, int(number)));
        // The Generations live in optionals declared outside the try, so their shortfall and reuse
        // counts can be read after the snapshot ends.
        generation.emplace(request, sections, *store, random, progress, test, avoidA);
        generation->drawAll();
        if (options.paperB) {
            testB.fill(GeneratedEntry{}, static_cast<int>(requested));
            // Paper B avoids everything paper A avoids. In addition, each question placed on paper
            // A gets rank recentPapers + 1, replacing any recent rank, and counts against the cap.
            // Only filled entries count, so a short paper A yields fewer capped questions.
            avoidB.rank = avoidA.rank;
            avoidB.never = avoidA.never;
            for (const GeneratedEntry& entry : std::as_const(test)) {
                if (!entry.isFilled())
                    continue;
                const qint64 key = papers::questionKey(entry.TypeID, entry.BH);
                avoidB.rank.insert(key, recentPapers + 1);
                avoidB.capped.insert(key);
            }
            // For example, a paper A of 10 questions with 30 % overlap lets paper B take at most 3
            // of them.
            avoidB.cap = overlapLimit(avoidB.capped.size(), options.overlapPercent);
            generationB.emplace(request, sections, *store, random, progress, testB, avoidB);
            generationB->drawAll();
        }
        snapshot.end();
    } catch (const Refusal& refusal) {
        // A partly drawn paper must never pass for a generated one.
        test.clear();
        testB.clear();
        progress.abort();
        return refuse(refusal.text, refusal.caption);
    } catch (...) {
        // Any other exception clears both lists and aborts the progress in the same way before
        // propagating.
        test.clear();
        testB.clear();
        progress.abort();
        throw;
    }

    progress.finish();
    outcome.generated = true;
    // The success notice comes first, then the shortfall, reuse and flagged notices for paper A,
    // then one combined notice for paper B.
    outcome.shortfall = generation->shortfall();
    outcome.notices << DrawNotice{QStringLiteral("Test paper successfully generated!"),
                                  QStringLiteral("Successful"), DrawNotice::Kind::Information};
    if (const QString shortText = shortfallText(generation->shortfall()); !shortText.isEmpty())
        outcome.notices << DrawNotice{shortText, QString(), DrawNotice::Kind::Plain};
    if (const QString reused = reuseText(generation->reused(), recentPapers); !reused.isEmpty())
        outcome.notices << DrawNotice{reused, QString(), DrawNotice::Kind::Plain};
    // The count covers every flagged question left out of the pool, not only those that would have
    // been drawn.
    if (!avoidA.never.isEmpty())
        outcome.notices << DrawNotice{
            QStringLiteral("%1 %2 flagged negative or key? by %3 latest results %4 left out.")
                .arg(avoidA.never.size())
                .arg(avoidA.never.size() == 1 ? QStringLiteral("question")
                                              : QStringLiteral("questions"))
                .arg(avoidA.never.size() == 1 ? QStringLiteral("its") : QStringLiteral("their"))
                .arg(avoidA.never.size() == 1 ? QStringLiteral("was") : QStringLiteral("were")),
            QString(), DrawNotice::Kind::Plain};
    if (generationB) {
        QStringList parts;
        // This reads, for example, "Paper B shares 2 of the 10 questions of paper A (at most 3
        // allowed).". Paper B's own shortfall and reuse texts follow, separated by blank lines.
        parts << QStringLiteral("Paper B shares %1 of the %2 %3 of paper A (at most %4 allowed).")
                     .arg(generationB->cappedTaken())
                     .arg(avoidB.capped.size())
                     .arg(avoidB.capped.size() == 1 ? QStringLiteral("question")
                                                    : QStringLiteral("questions"))
                     .arg(avoidB.cap);
        if (const QString shortText = shortfallText(generationB->shortfall()); !shortText.isEmpty())
            parts << QStringLiteral("Paper B: ") + shortText;
        if (const QString reused = reuseText(generationB->reused(), recentPapers);
            !reused.isEmpty())
            parts << QStringLiteral("Paper B: ") + reused;
        outcome.shortfallB = generationB->shortfall();
        outcome.notices << DrawNotice{parts.join(QStringLiteral("\n\n")), QString(),
                                      DrawNotice::Kind::Plain};
    }
    return outcome;
}

} // namespace tolvane::autogen
