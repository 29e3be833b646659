// A department's bank on a local PostgreSQL server: the drawing, the bank
// statistics and moving a bank file with --from, against the same bank as
// bench_draw. Needs a server: TOLVANE_TEST_PG_URI as for the tests
// (scripts/pg-test-server.sh start DIR); without it nothing is measured.
#include "autogen/Drawing.h"
#include "autogen/DrawingMessages.h"
#include "bank/MakeBank.h"
#include "bench/BigBank.h"
#include "core/Messages.h"
#include "core/Progress.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace tolvane;
using namespace tolvane::autogen;

namespace {

constexpr int kQuestions = 100000;
constexpr int kSavedPapers = 1000;
constexpr int kMovedQuestions = 10000;

QString serverUri() {
    return qEnvironmentVariable("TOLVANE_TEST_PG_URI");
}

// A database of its own on the server, dropped at the end.
struct Database {
    QString name;
    QString uri;
    Database() {
        name = QString("bench_%1_%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::global()->generate() % 100000);
        db::Connection admin;
        admin.connectServer(serverUri());
        admin.execScript("CREATE DATABASE " + name);
        QUrl url(serverUri());
        url.setPath('/' + name);
        uri = url.toString();
    }
    ~Database() {
        db::Connection admin;
        admin.connectServer(serverUri());
        admin.execScript("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    }
};

// The bank of bench_draw, made as a file and moved onto the server.
struct ServerBank {
    QTemporaryDir dir;
    Database database;
    db::Connection connection;
    QStringList sections;
    ServerBank() {
        QDir(dir.path()).mkpath("DB");
        {
            db::Connection file;
            file.create(dir.path() + "/DB/TiKu.mdb");
            sections = bench::fillBigBank(file, kQuestions, kSavedPapers);
        }
        bank::MakeBankOptions o;
        o.server = database.uri;
        o.from = dir.path();
        if (const auto made = bank::makeBank(o); !made)
            throw std::runtime_error(made.message().toStdString());
        connection.openServer(database.uri);
    }
};

ServerBank& bank() {
    static ServerBank b;
    return b;
}

GenerationRequest hundredQuestions() {
    GenerationRequest request;
    request.totalMark = 100;
    for (int r = 0; r < 6; ++r) {
        request.rows[r].counts = r < 2 ? std::array<int, 3>{8, 8, 4} : std::array<int, 3>{5, 5, 5};
        request.rows[r].mark = 1;
    }
    return request;
}

void draw(benchmark::State& state, const DrawOptions& options) {
    ServerBank& b = bank();
    ClockRandom random;
    NullProgress progress;
    GeneratedTestList test;
    GeneratedTestList testB;
    const QStringList sections = b.sections.mid(0, 450);
    for (auto _ : state) {
        if (!generateTest(hundredQuestions(), sections, b.connection, random, progress, test,
                          options, testB))
            state.SkipWithError("the generation was refused");
        benchmark::DoNotOptimize(test.data());
    }
    state.counters["questions"] = test.size();
}

// A paper of 100 questions of all six types and difficulties from 450 of
// the 500 sections.
void ServerDrawPaper(benchmark::State& state) {
    draw(state, DrawOptions{});
}
BENCHMARK(ServerDrawPaper)->Unit(benchmark::kMillisecond);

// The same, leaving out the questions of the last 20 saved papers.
void ServerDrawLeavingOutRecent(benchmark::State& state) {
    DrawOptions options;
    options.recentPapers = 20;
    draw(state, options);
}
BENCHMARK(ServerDrawLeavingOutRecent)->Unit(benchmark::kMillisecond);

// The statistics page: its eighteen counts.
void ServerBankStatistics(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(countQuestions(bank().connection));
}
BENCHMARK(ServerBankStatistics)->Unit(benchmark::kMillisecond);

// The same counts of the questions of the last 20 saved papers.
void ServerRecentStatistics(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(countRecentQuestions(bank().connection, 20));
}
BENCHMARK(ServerRecentStatistics)->Unit(benchmark::kMillisecond);

// tolvane-makebank --server --from of a bank file of 10,000 questions and
// 100 saved papers, into a database that holds a bank already (--force).
void ServerMoveBank(benchmark::State& state) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("DB");
    {
        db::Connection file;
        file.create(dir.path() + "/DB/TiKu.mdb");
        bench::fillBigBank(file, kMovedQuestions, 100);
    }
    Database database;
    bank::MakeBankOptions o;
    o.server = database.uri;
    o.from = dir.path();
    o.force = true;
    for (auto _ : state)
        if (const auto made = bank::makeBank(o); !made)
            state.SkipWithError(made.message().toUtf8().constData());
}
BENCHMARK(ServerMoveBank)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (serverUri().isEmpty()) {
        std::fprintf(stderr, "bench_server: no server; start one with scripts/pg-test-server.sh "
                             "start DIR and set TOLVANE_TEST_PG_URI to the URI it prints\n");
        return 0;
    }
    setMessageHandler([](const MessageRequest&) { return QMessageBox::Ok; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
