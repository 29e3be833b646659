#pragma once

#include "core/Progress.h"
#include "db/Query.h"
#include "db/QuestionNumbers.h"
#include "db/QuestionTypes.h"
#include "papers/GeneratedTest.h"
#include "papers/GenerationRequest.h"

#include <QString>
#include <QStringList>

#include <array>
#include <random>
#include <vector>

namespace tolvane::autogen {

// The difficulties in the order every request and every pass takes them:
// indexes of db::kDifficultyCodes.
enum Difficulty { Easy = 0, Medium = 1, Hard = 2 };

// The hint on the mark edits: the total mark and the marks not yet given
// out (negative when more are given out than the total).
QString markHint(const GenerationRequest& request);

// The most questions one paper may ask for.
constexpr qint64 kMaxPaperQuestions = 10000;
// The widest range of question numbers a type may span to be drawn from.
constexpr qint64 kMaxCandidates = db::kWidestNumberRange;

// The random draws of a generation.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Called before each candidate list is shuffled.
    virtual void reseed() = 0;
    // A whole number drawn uniformly from 0 to n - 1 (n > 0).
    virtual int below(int n) = 0;
};

// Reseeded from the system's entropy and a high-resolution clock each time,
// so that two generations within the same second draw independently.
class ClockRandom : public RandomSource {
public:
    void reseed() override;
    int below(int n) override;

private:
    std::mt19937_64 m_engine;
};

// Shuffles a candidate list: every position, first to last, is swapped with
// a position drawn uniformly from the whole list.
void shuffleCandidates(std::vector<int>& candidates, RandomSource& random);

// What a generation shows while it works.
using DrawProgress = Progress;

// The bank statistics: questions per setup row and difficulty.
using BankStatistics = std::array<std::array<int, 3>, db::kQuestionTypeCount>;
// Counts them in `bank`, one count per row and difficulty.
BankStatistics countQuestions(db::Connection& bank);
// Of those, the ones the last `papers` saved papers hold (none for 0).
BankStatistics countRecentQuestions(db::Connection& bank, int papers);

// The difficulty weight of the questions a drawn paper holds, as it is
// saved: each filled place adds its mark in `request` once for an easy
// question, twice for a medium one and three times for a hard one, by the
// question's own difficulty, read from `bank`. Places the bank could not fill
// are not saved and add nothing, nor does a question gone from its table.
// For a paper the bank filled this is the request's weight.
qint64 drawnWeight(db::Connection& bank, const GeneratedTestList& test,
                   const GenerationRequest& request);

// Questions the bank could not supply, per setup row and difficulty.
using Shortfall = std::array<std::array<qint64, 3>, db::kQuestionTypeCount>;
// The message for a paper that stayed short, or an empty string.
QString shortfallText(const Shortfall& missing);

// What a generation asks beyond the request. With the defaults it draws
// one paper and knows nothing of the saved ones.
struct DrawOptions {
    // Questions of the papers saved last are taken only where no other
    // question can fill a place, the least recently used first; 0 is off.
    int recentPapers = 0;
    // Also draw paper B to the same request, preferring questions not in
    // paper A and sharing at most this share of A's questions.
    bool paperB = false;
    int overlapPercent = 30;
    // Leave out, even where nothing else can fill a place, the questions
    // the statistics of their latest marked paper flag negative or key?.
    bool skipFlagged = false;

    // A sentence naming a value out of its range, or an empty string.
    QString invalidValue() const;
};

// Places per setup row and difficulty that had to take a question the draw
// would rather have left out.
using ReusedPlaces = std::array<std::array<qint64, 3>, db::kQuestionTypeCount>;
// The message for places that reused a question of the last `papers`
// papers, or an empty string.
QString reuseText(const ReusedPlaces& reused, int papers);

// The most of paper A's `questionsOfA` questions paper B may share.
qint64 overlapLimit(qint64 questionsOfA, int overlapPercent);

// One thing a drawing has to tell the lecturer, in the order it is told:
// an error box or an information box with its caption, or a plain message.
struct DrawNotice {
    enum class Kind { Error, Information, Plain };
    QString text;
    QString caption;
    Kind kind = Kind::Error;
};

// What a drawing came to. The windows show its notices as boxes; the
// command line prints them.
struct DrawOutcome {
    bool generated = false;
    QList<DrawNotice> notices;
    // The questions the bank could not supply to paper A and paper B.
    Shortfall shortfall{};
    Shortfall shortfallB{};
    bool fellShort() const;
};

// One generation: checks the request, draws each requested type from the
// bank into `test` (covering the checked sections first, then redeeming the
// shortfall in table order) and shows its progress. `sections` are the texts
// of the checked sections in the tree's order. The questions are read
// through the store of `bank`, in one read snapshot. Paper B, when `options`
// ask for it, goes to `testB`, which is emptied otherwise; a paper A short of
// questions leaves B to the same rules. When nothing is generated, `test`
// is empty, the progress has been closed and the outcome's notice says why.
DrawOutcome drawPapers(const GenerationRequest& request, const QStringList& sections,
                       db::Connection& bank, RandomSource& random, DrawProgress& progress,
                       GeneratedTestList& test, const DrawOptions& options,
                       GeneratedTestList& testB);
// The same on the bank of the queries the command line holds.
inline DrawOutcome drawPapers(const GenerationRequest& request, const QStringList& sections,
                              db::Query& /*rangeQuery*/, db::Query& drawQuery, RandomSource& random,
                              DrawProgress& progress, GeneratedTestList& test,
                              const DrawOptions& options, GeneratedTestList& testB) {
    return drawPapers(request, sections, *drawQuery.connection(), random, progress, test, options,
                      testB);
}

} // namespace tolvane::autogen
