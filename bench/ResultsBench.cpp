// How fast the results of marked papers are turned into figures: the
// statistics of a paper of 100 questions marked on 2,000 copies and the
// window that shows them, and the difficulty of 100,000 questions proposed
// from 1,000 marked papers.
#include "db/Query.h"
#include "db/Schema.h"
#include "db/Store.h"
#include "results/Difficulty.h"
#include "results/ItemAnalysis.h"
#include "results/Stats_Form.h"

#include <QApplication>
#include <QPixmap>

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tolvane;

namespace {

// A deterministic spread of abilities and hardness, so that the figures are
// those of a real class (not all right, not all wrong).
struct Marks {
    unsigned next = 12345;
    double uniform() {
        next = next * 1103515245u + 12345u;
        return double((next >> 8) % 10000) / 10000;
    }
    bool right(int copy, int question) {
        const double ability = double(copy % 97) / 97;
        const double hardness = double(question % 13) / 13;
        return uniform() < 0.2 + 0.6 * ability * (1 - hardness) + 0.2 * (1 - hardness);
    }
};

constexpr int kQuestions = 100;
constexpr int kCopies = 2000;

// 80 multiple-choice questions of five choices (1 mark) and 20 written ones
// (5 marks).
QList<results::Item> paperItems() {
    QList<results::Item> items;
    for (int q = 0; q < kQuestions; ++q)
        items << (q < 80 ? results::Item{1, q + 1, 1, 5, "B", ""}
                         : results::Item{3, q + 1, 5, 0, "", ""});
    return items;
}

QList<db::CopyResult> paperCopies() {
    Marks marks;
    QList<db::CopyResult> copies;
    for (int c = 0; c < kCopies; ++c) {
        db::CopyResult copy;
        copy.sheetSet = 1;
        copy.copy = c + 1;
        copy.version = c % 4;
        for (int q = 0; q < kQuestions; ++q) {
            const bool right = marks.right(c, q);
            if (q < 80)
                copy.questions << db::QuestionResult{q + 1,
                                                     1,
                                                     q + 1,
                                                     right ? "B"
                                                           : QString(QChar('A' + (c + q) % 5)),
                                                     "B",
                                                     right ? 1.0 : 0.0,
                                                     db::ResultState::Read};
            else
                copy.questions << db::QuestionResult{
                    q + 1, 3, q + 1, "", "", right ? 5.0 : 2.0, db::ResultState::Read};
        }
        copies << copy;
    }
    return copies;
}

void PaperStatistics(benchmark::State& state) {
    const QList<results::Item> items = paperItems();
    const QList<db::CopyResult> copies = paperCopies();
    for (auto _ : state) {
        const results::PaperStatistics s = results::analyse(items, copies);
        benchmark::DoNotOptimize(s.alpha);
    }
}
BENCHMARK(PaperStatistics)->Unit(benchmark::kMillisecond);

// The same paper stored in a bank file once, for the benchmarks that read it
// back.
struct StoredPaper {
    QTemporaryDir dir;
    db::Connection connection;
    std::unique_ptr<db::Store> store;
    bool stored = false;
    StoredPaper() {
        connection.create(dir.path() + "/TiKu.mdb");
        db::createBank(connection);
        db::insertRequiredRows(connection);
        store = db::Store::of(connection);
        db::Paper paper;
        paper.identifier = "P";
        for (const results::Item& item : paperItems())
            paper.questions << db::PaperQuestion{item.typeId, int(item.number), item.mark};
        stored = store->savePapers({paper}) && store->saveCopyResults("P", paperCopies(), false);
    }
};
StoredPaper& storedPaper() {
    static StoredPaper paper;
    return paper;
}

// Where the time of the statistics from the bank goes: reading the 200,000
// marks alone.
void ReadMarkedCopies(benchmark::State& state) {
    StoredPaper& paper = storedPaper();
    if (!paper.stored) {
        state.SkipWithError("the paper could not be stored");
        return;
    }
    for (auto _ : state) {
        const QList<db::CopyResult> copies = paper.store->copyResults("P");
        benchmark::DoNotOptimize(copies.size());
    }
}
BENCHMARK(ReadMarkedCopies)->Unit(benchmark::kMillisecond);

// The statistics of the paper, its questions and marks read from the bank.
void PaperStatisticsFromBank(benchmark::State& state) {
    StoredPaper& paper = storedPaper();
    if (!paper.stored) {
        state.SkipWithError("the paper could not be stored");
        return;
    }
    for (auto _ : state) {
        const Outcome<results::PaperStatistics> s = results::paperStatistics(*paper.store, "P");
        benchmark::DoNotOptimize(s.ok());
    }
}
BENCHMARK(PaperStatisticsFromBank)->Unit(benchmark::kMillisecond);

// What the lecturer waits for after "Statistics...": the statistics from
// the bank, then the window built with its table and charts and drawn
// (offscreen, into a picture of its size).
void StatsWindowFromBank(benchmark::State& state) {
    StoredPaper& paper = storedPaper();
    if (!paper.stored) {
        state.SkipWithError("the paper could not be stored");
        return;
    }
    for (auto _ : state) {
        const Outcome<results::PaperStatistics> s = results::paperStatistics(*paper.store, "P");
        results::TStatsForm window("P", s.value());
        window.show();
        QApplication::processEvents();
        const QPixmap drawn = window.grab();
        benchmark::DoNotOptimize(drawn.width());
        state.PauseTiming();
        window.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(StatsWindowFromBank)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kBankQuestions = 100000;
constexpr int kPapers = 1000;
constexpr int kCopiesPerPaper = 30;

// 100,000 questions of two types, each in one of 1,000 papers of 100, each
// paper marked on 30 copies: 3,000,000 marks, stored a paper at a time as
// the marking stores them.
struct MarkedBank {
    QTemporaryDir dir;
    db::Connection connection;
    MarkedBank() {
        connection.create(dir.path() + "/TiKu.mdb");
        db::createBank(connection);
        db::insertRequiredRows(connection);
        connection.execScript("BEGIN");
        db::Query q(&connection);
        q.setSql("INSERT INTO XuanZeTi (TypeID, TM, A, B, C, D, DA, NY) VALUES (1, 'Q', 'a', "
                 "'b', 'c', 'd', 'B', 13)");
        for (int i = 0; i < kBankQuestions / 2; ++i)
            q.execSql();
        q.setSql("INSERT INTO JianDaTi (TypeID, TM, NY) VALUES (3, 'Q', 13)");
        for (int i = 0; i < kBankQuestions / 2; ++i)
            q.execSql();
        connection.execScript("COMMIT");
        const auto store = db::Store::of(connection);
        Marks marks;
        const int perType = kQuestions / 2;
        for (int p = 0; p < kPapers; ++p) {
            db::Paper paper;
            paper.identifier = QString("Paper %1").arg(p);
            for (int q = 0; q < kQuestions; ++q)
                paper.questions << db::PaperQuestion{
                    q < perType ? 1 : 3, 1 + p * perType + q % perType, q < perType ? 1 : 5};
            QList<db::CopyResult> copies;
            for (int c = 0; c < kCopiesPerPaper; ++c) {
                db::CopyResult copy;
                copy.sheetSet = 1;
                copy.copy = c + 1;
                for (int q = 0; q < kQuestions; ++q) {
                    const db::PaperQuestion& in = paper.questions[q];
                    const bool right = marks.right(c + p, q + p);
                    copy.questions << db::QuestionResult{q + 1,
                                                         in.typeId,
                                                         in.number,
                                                         "",
                                                         "",
                                                         in.typeId == 1 ? (right ? 1.0 : 0.0)
                                                                        : (right ? 5.0 : 1.5),
                                                         db::ResultState::Read};
                }
                copies << copy;
            }
            if (!store->savePapers({paper}) ||
                !store->saveCopyResults(paper.identifier, copies, false))
                throw std::runtime_error("the marked papers could not be stored");
        }
    }
};

void ProposeDifficulties(benchmark::State& state) {
    static MarkedBank bank;
    const auto store = db::Store::of(bank.connection);
    qint64 changes = 0;
    for (auto _ : state) {
        changes = results::proposeDifficulties(*store, results::DifficultyRules{}).size();
        benchmark::DoNotOptimize(changes);
    }
    state.counters["changes"] = double(changes);
}
BENCHMARK(ProposeDifficulties)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
