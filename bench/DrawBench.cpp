// How fast a paper is drawn from a bank of a size a department may reach
// after years: 100,000 questions over 500 sections, texts of 400
// characters, and 1,000 saved papers of 100 questions each.
#include "autogen/Drawing.h"
#include "autogen/DrawingMessages.h"
#include "bench/BigBank.h"
#include "core/Messages.h"
#include "core/Progress.h"
#include "db/Query.h"
#include "db/Schema.h"
#include "papers/UsageHistory.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tolvane;
using namespace tolvane::autogen;

namespace {

constexpr int kQuestions = 100000;
constexpr int kSavedPapers = 1000;

struct BigBank {
    QTemporaryDir dir;
    db::Connection connection;
    QStringList sections;
    BigBank() {
        connection.create(dir.path() + "/TiKu.mdb");
        sections = bench::fillBigBank(connection, kQuestions, kSavedPapers);
    }
    static QString paperId(int p) { return bench::bigBankPaperId(p); }
};

BigBank& bank() {
    static BigBank b;
    return b;
}

void draw(benchmark::State& state, const GenerationRequest& request, const QStringList& sections,
          const DrawOptions& options = DrawOptions{}) {
    BigBank& b = bank();
    ClockRandom random;
    NullProgress progress;
    GeneratedTestList test;
    GeneratedTestList testB;
    for (auto _ : state) {
        if (!generateTest(request, sections, b.connection, random, progress, test, options, testB))
            state.SkipWithError("the generation was refused");
        benchmark::DoNotOptimize(test.data());
    }
    state.counters["questions"] = test.size();
    state.counters["paperB"] = testB.size();
}

// A paper of 100 questions of all six types and difficulties.
GenerationRequest hundredQuestions() {
    GenerationRequest request;
    request.totalMark = 100;
    for (int r = 0; r < 6; ++r) {
        request.rows[r].counts = r < 2 ? std::array<int, 3>{8, 8, 4} : std::array<int, 3>{5, 5, 5};
        request.rows[r].mark = 1;
    }
    return request;
}

// From 450 of the 500 sections.
void DrawPaper(benchmark::State& state) {
    draw(state, hundredQuestions(), bank().sections.mid(0, 450));
}
BENCHMARK(DrawPaper)->Unit(benchmark::kMillisecond);

// The same, leaving out the questions of the last 20 saved papers.
void DrawLeavingOutRecent(benchmark::State& state) {
    DrawOptions options;
    options.recentPapers = int(state.range(0));
    draw(state, hundredQuestions(), bank().sections.mid(0, 450), options);
}
BENCHMARK(DrawLeavingOutRecent)->Arg(20)->Unit(benchmark::kMillisecond);

// Papers A and B, B sharing at most 30 % of A's questions; the second
// also leaves out the last 20 papers.
void DrawPair(benchmark::State& state) {
    DrawOptions options;
    options.recentPapers = int(state.range(0));
    options.paperB = true;
    options.overlapPercent = 30;
    draw(state, hundredQuestions(), bank().sections.mid(0, 450), options);
}
BENCHMARK(DrawPair)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);

// The last use of one question, as the maintenance window and the manual
// page show it for each selected question.
void QuestionLastUse(benchmark::State& state) {
    int bh = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(papers::questionUse(bank().connection, 1, bh));
        bh = bh % 1000 + 1;
    }
}
BENCHMARK(QuestionLastUse)->Unit(benchmark::kMillisecond);

// "Compare" on two saved papers.
void ComparePapers(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            papers::comparePapers(bank().connection, BigBank::paperId(10), BigBank::paperId(990)));
}
BENCHMARK(ComparePapers)->Unit(benchmark::kMillisecond);

// A request the bank cannot fill: three sections for fifteen questions a
// type, so every covering pass walks every number of its table, and more
// easy multiple-choice questions than the bank holds.
void DrawUnfillable(benchmark::State& state) {
    GenerationRequest request;
    request.totalMark = 0;
    for (int r = 0; r < 6; ++r)
        request.rows[r].counts = {5, 5, 5};
    request.rows[0].counts[Easy] = 6000;
    draw(state, request, bank().sections.mid(0, 3));
}
BENCHMARK(DrawUnfillable)->Unit(benchmark::kMillisecond);

// Opening the page: the eighteen counts of the bank statistics.
void BankStatisticsCounts(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(countQuestions(bank().connection));
}
BENCHMARK(BankStatisticsCounts)->Unit(benchmark::kMillisecond);

// The same on a bank just opened, as on the first visit of the page.
void BankStatisticsFirstVisit(benchmark::State& state) {
    const QString path = bank().connection.path();
    for (auto _ : state) {
        state.PauseTiming();
        db::Connection fresh;
        fresh.open(path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(countQuestions(fresh));
    }
}
BENCHMARK(BankStatisticsFirstVisit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The draws end with messages for the lecturer; nobody reads them here.
    setMessageHandler([](const MessageRequest&) { return QMessageBox::Ok; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
