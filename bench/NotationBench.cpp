// Pictures and formulas in a paper: a saved paper of 100 questions, each
// with two formulas in its text and one in its answer, every fifth with a
// picture of about 300 KB, written with its answers into a headless
// LibreOffice. The first print converts every formula (an empty cache);
// the next ones find them in the cache. Also the converter alone: one run
// for all formulas against one run per formula.
#include "core/BrokenPipes.h"
#include "core/Messages.h"
#include "core/Progress.h"
#include "db/Query.h"
#include "db/Schema.h"
#include "docs/Formulas.h"
#include "docs/LibreOffice.h"
#include "docs/PaperDocuments.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <iostream>

using namespace tolvane;
using namespace tolvane::docs;

namespace {

// TOLVANE_BENCH_FORMULAS sets another count, to see how the time grows.
const int kManyFormulas = qEnvironmentVariableIntValue("TOLVANE_BENCH_FORMULAS") > 0
                              ? qEnvironmentVariableIntValue("TOLVANE_BENCH_FORMULAS")
                              : 5000;

QString questionText(int i) {
    QString text = QString("Question %1: given \\(\\frac{a_{%1}}{b+%1}\\) and the sum").arg(i);
    text += QString("\\[\\sum_{k=1}^{%1} k^2 = \\frac{n(n+1)(2n+1)}{6}\\]").arg(i);
    if (i % 5 == 0)
        text += QString(" look at [image: p%1.png] first").arg(i);
    return text + ", what follows?";
}

QString answerText(int i) {
    return QString("It is \\(x_{%1} = \\sqrt{%1} \\pm \\alpha\\).").arg(i);
}

struct Setup {
    QTemporaryDir dir;
    QString docDir;
    db::Connection connection;
    OfficeOptions options;
    std::shared_ptr<OfficeProcess> started;
    int cacheRuns = 0;

    Setup() {
        docDir = dir.path() + "/Doc/";
        QDir().mkpath(docDir);
        // Noise does not compress: 320 x 320 pixels make about 300 KB.
        QImage noise(320, 320, QImage::Format_RGB32);
        QRandomGenerator random(21);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate() | 0xff000000u);
        connection.create(dir.path() + "/TiKu.mdb");
        db::createSchema(connection);
        db::insertRequiredRows(connection);
        connection.execScript("BEGIN");
        exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('P', 'admin', 'Medium')", {});
        for (int i = 1; i <= 100; ++i) {
            if (i % 5 == 0)
                noise.save(docDir + QString("p%1.png").arg(i));
            exec("INSERT INTO JianDaTi (BH, TypeID, TM, DA, NY, CZ) VALUES (:BH, 3, :TM, :DA, 12, "
                 "'1')",
                 {{"BH", i}, {"TM", questionText(i)}, {"DA", answerText(i)}});
            exec("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('P', 3, :BH, 1)", {{"BH", i}});
        }
        // One question of 5,000 formulas, each its own.
        QString many = "Compute";
        for (int k = 1; k <= kManyFormulas; ++k)
            many += QString(" \\(x_{%1}^{2} + \\frac{%1}{y}\\),").arg(k);
        exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('F', 'admin', 'Medium')", {});
        exec("INSERT INTO JianDaTi (BH, TypeID, TM, DA, NY, CZ) VALUES (1001, 3, :TM, 'So.', 12, "
             "'1')",
             {{"TM", many + " end."}});
        exec("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('F', 3, 1001, 1)", {});
        connection.execScript("COMMIT");

        options.pipeName = QString("tolvane_bench_%1").arg(QCoreApplication::applicationPid());
        options.headless = true;
        options.profileDir = dir.path() + "/profile";
        LibreOfficeApplication office(options);
        office.connect();
        started = office.startedOffice();
        office.disconnect();
    }
    ~Setup() {
        setFormulaCacheDir(QString());
        LibreOfficeApplication::terminateOffice(options);
        if (started)
            started->waitForExit(20000);
    }

    void exec(const QString& sql, const QMap<QString, QVariant>& values) {
        db::Query q(&connection);
        q.setSql(sql);
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it.value().typeId() == QMetaType::Int)
                q.bindInt(it.key(), it.value().toInt());
            else
                q.bindText(it.key(), it.value().toString());
        }
        q.execSql();
    }

    // A cache of its own: empty for a first print.
    void freshCache() { setFormulaCacheDir(dir.path() + QString("/cache%1").arg(++cacheRuns)); }
};

Setup* g_setup = nullptr;

Setup& setup() {
    if (!g_setup)
        g_setup = new Setup;
    return *g_setup;
}

void paperAndAnswers(benchmark::State& state, bool firstPrint, bool answersToo) {
    Setup& s = setup();
    NullProgress progress;
    const auto store = db::Store::of(s.connection);
    AnswerLines answers;
    if (!firstPrint) {
        s.freshCache();
        LibreOfficeApplication office(s.options);
        (void)renderSavedPaper(office, progress, *store, "P", 100, s.docDir, answers);
        (void)renderAnswers(office, progress, &answers, s.docDir);
    }
    for (auto _ : state) {
        if (firstPrint) {
            state.PauseTiming();
            s.freshCache();
            state.ResumeTiming();
        }
        LibreOfficeApplication office(s.options);
        if (answersToo) {
            if (firstPrint) {
                // The answers' formulas not yet converted: the paper's
                // rendering is left out of the time.
                state.PauseTiming();
                (void)renderSavedPaper(office, progress, *store, "P", 100, s.docDir, answers);
                state.ResumeTiming();
            }
            (void)renderAnswers(office, progress, &answers, s.docDir);
        } else {
            (void)renderSavedPaper(office, progress, *store, "P", 100, s.docDir, answers);
        }
    }
}

void PaperFirstPrint(benchmark::State& state) {
    paperAndAnswers(state, true, false);
}
void PaperConverted(benchmark::State& state) {
    paperAndAnswers(state, false, false);
}
void AnswersConverted(benchmark::State& state) {
    paperAndAnswers(state, false, true);
}

// The answers of a first print: each answer's formula is its own, not yet
// converted when the paper was.
void AnswersFirstPrint(benchmark::State& state) {
    Setup& s = setup();
    NullProgress progress;
    const auto store = db::Store::of(s.connection);
    AnswerLines answers;
    for (auto _ : state) {
        state.PauseTiming();
        s.freshCache();
        {
            LibreOfficeApplication office(s.options);
            (void)renderSavedPaper(office, progress, *store, "P", 100, s.docDir, answers);
        }
        // The answers' formulas are their own, not yet converted.
        state.ResumeTiming();
        LibreOfficeApplication office(s.options);
        (void)renderAnswers(office, progress, &answers, s.docDir);
    }
}

// One question of 5,000 formulas, on a first print (an empty cache: each
// formula converted and drawn once) and again (every formula found in the
// cache).
void ManyFormulas(benchmark::State& state, bool firstPrint) {
    Setup& s = setup();
    NullProgress progress;
    const auto store = db::Store::of(s.connection);
    AnswerLines answers;
    if (!firstPrint) {
        s.freshCache();
        LibreOfficeApplication office(s.options);
        (void)renderSavedPaper(office, progress, *store, "F", 100, s.docDir, answers);
    }
    for (auto _ : state) {
        if (firstPrint) {
            state.PauseTiming();
            s.freshCache();
            state.ResumeTiming();
        }
        LibreOfficeApplication office(s.options);
        const auto written =
            renderSavedPaper(office, progress, *store, "F", 100, s.docDir, answers);
        if (!written)
            state.SkipWithError(written.message().toStdString().c_str());
        else if (!written->notationProblems.isEmpty())
            state.SkipWithError(written->notationProblems.first().toStdString().c_str());
    }
    state.counters["formulas"] = kManyFormulas;
}
void ManyFormulasFirstPrint(benchmark::State& state) {
    ManyFormulas(state, true);
}
void ManyFormulasConverted(benchmark::State& state) {
    ManyFormulas(state, false);
}

// The converter alone, TeX to MathML: all 300 formulas of the paper in one
// run, and 20 of them in a run each.
void ConverterOneRun(benchmark::State& state) {
    QStringList tex;
    for (int i = 1; i <= 100; ++i)
        tex << QString("\\frac{a_{%1}}{b+%1}").arg(i) << QString("x_{%1} = \\sqrt{%1}").arg(i)
            << QString("\\sum_{k=1}^{%1} k^2").arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(texToMathML(tex));
    state.counters["formulas"] = double(tex.size());
}

void ConverterRunEach(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 1; i <= 20; ++i)
            benchmark::DoNotOptimize(texToMathML({QString("\\frac{a_{%1}}{b+%1}").arg(i)}));
    state.counters["formulas"] = 20;
}

BENCHMARK(ConverterOneRun)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ConverterRunEach)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PaperFirstPrint)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PaperConverted)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(AnswersFirstPrint)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(AnswersConverted)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ManyFormulasFirstPrint)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ManyFormulasConverted)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    tolvane::ignoreBrokenPipes();
    QCoreApplication app(argc, argv);
    setMessageHandler([](const MessageRequest& m) {
        std::cerr << m.text.toStdString() << '\n';
        return QMessageBox::Ok;
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete g_setup;
    return 0;
}
