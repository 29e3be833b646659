// Questions with numbers of their own: the values of every version of a
// paper of 100 calculated questions drawn (alone, and as paperVersions()
// draws and keeps them in a bank file), and an import of 10,000 Moodle
// calculated questions.
#include "db/Calculation.h"
#include "db/Schema.h"
#include "db/Store.h"
#include "docs/PaperVersions.h"
#include "exchange/BankExchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

using namespace tolvane;

namespace {

// A calculated multiple-choice question: three variables, four choices, a
// text quoting them.
db::Question calculated(int i) {
    db::Question q = db::Question::ofType(1);
    q.text =
        QString("Question %1: a body of {m} kg moves at {v} m/s for {t} s. Its momentum?").arg(i);
    *q.as<db::MultipleChoice>() = {{"{=m*v#3s}", "{=m*v*t#3s}", "{=m*v/t#3s}", "{=0.5*m*v^2#3s}"},
                                   "A"};
    // None of the variables has a list of values, so each is drawn from its range; v alone is
    // drawn log-uniformly, between 0.1 and 300.
    q.variables = {{"m", 0.5, 20, 1, db::Variable::Spread::Uniform, {}},
                   {"v", 0.1, 300, 2, db::Variable::Spread::LogUniform, {}},
                   {"t", 2, 60, 0, db::Variable::Spread::Uniform, {}}};
    q.chapter = "1";
    return q;
}

// Each iteration runs 100 questions × 26 versions, which is 2600 draws and prints. The fixed seed
// makes every run draw the same sequence.
void DrawValues(benchmark::State& state) {
    QList<db::Question> questions;
    for (int i = 0; i < 100; ++i)
        questions << calculated(i);
    QRandomGenerator random(1);
    for (auto _ : state) {
        for (const db::Question& q : questions) {
            // The calculation is built once per question, outside the loop over versions.
            const auto calculation = *db::Calculation::of(q);
            for (int version = 0; version < 26; ++version) {
                const auto values = calculation->draw(random);
                benchmark::DoNotOptimize(calculation->printed(*values));
            }
        }
    }
}
BENCHMARK(DrawValues)->Unit(benchmark::kMillisecond);

// Members are destroyed in reverse order, so the connection closes before the temporary directory
// and its bank file are removed.
struct Bank {
    QTemporaryDir dir;
    db::Connection c;
    Bank() {
        QDir(dir.path()).mkpath("Doc");
        c.create(dir.path() + "/TiKu.mdb");
        db::createSchema(c);
        db::insertRequiredRows(c);
    }
};

// One saved paper "P" holds the 100 calculated questions, each as type 1 with a mark of 1.
void PaperVersions26(benchmark::State& state) {
    Bank bank;
    const auto store = db::Store::of(bank.c);
    db::Paper paper;
    paper.identifier = "P";
    paper.creator = "admin";
    paper.difficulty = "Easy";
    for (int i = 0; i < 100; ++i)
        paper.questions << db::PaperQuestion{1, int(store->addQuestion(calculated(i))), 1};
    (void)store->savePapers({paper});
    std::mt19937_64 random(1);
    for (auto _ : state) {
        // The rows a previous iteration left in SJBB and SJBL are deleted outside the timing, so
        // each iteration starts from the same bank.
        state.PauseTiming();
        bank.c.execScript("DELETE FROM SJBB; DELETE FROM SJBL");
        state.ResumeTiming();
        benchmark::DoNotOptimize(docs::paperVersions(bank.c, "P", 26, true, random).ok());
    }
}
BENCHMARK(PaperVersions26)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each question names its variables a and b. Only a lists dataset items, three of them, and the
// question number appears in the name, the text and the answer formula.
QByteArray moodleFile(int questions) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
    for (int i = 0; i < questions; ++i)
        xml += QString(R"(<question type="calculated"><name><text>q%1</text></name>
<questiontext format="html"><text>Question %1: {a} times {b}?</text></questiontext>
<answer fraction="100"><text>{a}*{b} + %1</text><tolerance>0.01</tolerance><tolerancetype>1</tolerancetype>
<correctanswerformat>1</correctanswerformat><correctanswerlength>2</correctanswerlength></answer>
<dataset_definitions>
<dataset_definition><name><text>a</text></name><distribution><text>uniform</text></distribution>
<minimum><text>1</text></minimum><maximum><text>10</text></maximum><decimals><text>1</text></decimals>
<itemcount>3</itemcount><dataset_items><dataset_item><number>1</number><value>1.5</value></dataset_item>
<dataset_item><number>2</number><value>2.5</value></dataset_item><dataset_item><number>3</number><value>7.1</value></dataset_item></dataset_items></dataset_definition>
<dataset_definition><name><text>b</text></name><distribution><text>uniform</text></distribution>
<minimum><text>2</text></minimum><maximum><text>9</text></maximum><decimals><text>0</text></decimals></dataset_definition>
</dataset_definitions></question>
)")
                   .arg(i)
                   .toUtf8();
    return xml + "</quiz>\n";
}

void ImportCalculated(benchmark::State& state) {
    const QByteArray data = moodleFile(10000);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh bank is built and destroyed outside the timing, so only importFile() is
        // measured.
        auto bank = std::make_unique<Bank>();
        state.ResumeTiming();
        const Outcome<exchange::ImportReport> r = exchange::importFile(
            bank->c, bank->dir.path() + "/Doc/", data, exchange::ImportOptions{});
        benchmark::DoNotOptimize(r);
        // A failed import, or one that took fewer or more than 10000 questions, marks the
        // benchmark as failed rather than reporting its time.
        if (!r || r.value().total() != 10000)
            state.SkipWithError("questions were left out");
        state.PauseTiming();
        bank.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(ImportCalculated)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // The application object exists for the whole run, before any benchmark uses Qt.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
