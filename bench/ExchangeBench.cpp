// Question exchange with a course of realistic size: 10,000 questions of all
// six types (question and answer texts of 400 characters) over 50 sections.
#include "db/Query.h"
#include "db/QuestionTypes.h"
#include "db/Schema.h"
#include "exchange/BankExchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace tolvane;

namespace {

// Type i % 6 + 1 cycles through all six types: 10,000 is 6 × 1,666 + 4, so types 1 to 4 get 1,667
// questions each and types 5 and 6 get 1,666.
constexpr int kQuestions = 10000;

// One bank in a temporary folder, with its schema and required rows and a Doc folder beside the
// bank file; QTemporaryDir removes the folder, and the bank with it, when the Bank is destroyed.
struct Bank {
    QTemporaryDir dir;
    db::Connection c;
    Bank() {
        // The Doc folder is made before any export or import is given docDir().
        QDir(dir.path()).mkpath("Doc");
        c.create(dir.path() + "/TiKu.mdb");
        db::createSchema(c);
        db::insertRequiredRows(c);
    }
    // The path ends in a slash, so callers append file names to it directly.
    QString docDir() const { return dir.path() + "/Doc/"; }

    // Fills the bank inside one BEGIN … COMMIT, so the whole load is committed once rather than
    // row by row.
    void fill(int questions) {
        c.execScript("BEGIN");
        db::Query chapter(&c);
        chapter.setSql("INSERT INTO ZhangJie (ZJ, ZJName) VALUES (:ZJ, :N)");
        // Ten chapters with five sections each make 60 ZhangJie rows: a chapter's code is its
        // number ("3") and a section's is chapter.section ("3.2").
        for (int ch = 1; ch <= 10; ++ch) {
            chapter.bindText("ZJ", QString::number(ch));
            chapter.bindText("N", QString("Chapter %1").arg(ch));
            chapter.execSql();
            for (int s = 1; s <= 5; ++s) {
                chapter.bindText("ZJ", QString("%1.%2").arg(ch).arg(s));
                chapter.bindText("N", QString("Section %1").arg(s));
                chapter.execSql();
            }
        }
        // The 380 padding characters plus the short prefix bring each question and answer text to
        // about 400 characters.
        const QString long400(380, 'x');
        db::Query q(&c);
        for (int i = 0; i < questions; ++i) {
            const int type = i % 6 + 1;
            const QString tm = QString("Question %1 ____ ").arg(i) + long400;
            const QString da = QString("Answer %1 ").arg(i) + long400;
            // The first arg fills %1 and the second fills both %2: for i = 13 this gives "4.4
            // Section 4". Since i % 5 is (i % 10) % 5, section numbers stay within 1 to 5.
            const QString cz = QString("%1.%2  Section %2").arg(i % 10 + 1).arg(i % 5 + 1);
            switch (type) {
            case 1:
                // Half the questions with six choices, a tenth with several
                // correct ones.
                q.setSql("INSERT INTO XuanZeTi(TypeID,TM,A,B,C,D,E,F,DA,CZ,NY) "
                         "VALUES(1,:TM,'alpha','beta','gamma','delta',:E,:F,:CA,:CZ,:NY)");
                // i / 6 counts the earlier questions of this type, so successive multiple-choice
                // questions alternate between six choices and four.
                if (i / 6 % 2 == 0) {
                    q.bindText("E", "epsilon");
                    q.bindText("F", "zeta");
                } else {
                    q.bindNull("E");
                    q.bindNull("F");
                }
                // Every tenth multiple-choice question (i / 6 a multiple of 10) gets the
                // two-letter answer "AC".
                q.bindText("CA", i / 6 % 10 == 0 ? "AC" : "C");
                break;
            case 2:
                q.setSql("INSERT INTO TianKong(TypeID,TM,K1,K2,K3,K4,K5,YTS,NY,CZ) "
                         "VALUES(2,:TM,'one','two',NULL,NULL,NULL,:YTS,:NY,:CZ)");
                // A fill-in question has i % 6 == 1, so i % 12 is 1 or 7: half of them get 1 and
                // half get 2.
                q.bindInt("YTS", i % 12 == 1 ? 1 : 2);
                break;
            case 4:
                q.setSql("INSERT INTO XiTongSheJi(TypeID,TM,DA,NY,CZ,DABG,TMBG) "
                         "VALUES(4,:TM,:DA,:NY,:CZ,'','')");
                break;
            case 6:
                q.setSql("INSERT INTO XiTongCZ(TypeID,TM,NY,CZ,W1DA,W2DA,W3DA,WTS,TMBG) "
                         "VALUES(6,:TM,:NY,:CZ,:DA,'second','third',3,'')");
                break;
            default:
                // Types 3 and 5 share this plain insert, with the table taken from
                // db::questionTable.
                q.setSql(QString("INSERT INTO %1(TypeID,TM,DA,NY,CZ) VALUES(%2,:TM,:DA,:NY,:CZ)")
                             .arg(db::questionTable(type))
                             .arg(type));
            }
            // The values every type uses are bound after the branch has set this type's statement.
            q.bindText("TM", tm);
            q.bindText("DA", da);
            q.bindText("CZ", cz);
            // NY cycles through 12, 13 and 14 as i goes on.
            q.bindInt("NY", 12 + i % 3);
            q.execSql();
        }
        c.execScript("COMMIT");
    }
};

// The bank is built and filled once, outside the loop, so only exportBank is timed. Arg 0 exports
// Moodle XML and Arg 1 GIFT.
void Export(benchmark::State& state) {
    Bank bank;
    bank.fill(kQuestions);
    exchange::ExportOptions options;
    options.format = state.range(0) ? exchange::Format::Gift : exchange::Format::MoodleXml;
    qint64 bytes = 0;
    for (auto _ : state) {
        const exchange::ExportReport r = exchange::exportBank(bank.c, bank.docDir(), options);
        // Only the last iteration's size reaches the counter, which is reported in MB of 10^6
        // bytes.
        bytes = r.data.size();
        benchmark::DoNotOptimize(r.data.data());
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
// Three fixed iterations, since each export walks all 10,000 questions.
BENCHMARK(Export)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading the file and writing every question into an empty bank.
void Import(benchmark::State& state) {
    // The source is filled and exported once; every iteration imports that same data.
    Bank source;
    source.fill(kQuestions);
    exchange::ExportOptions options;
    options.format = state.range(0) ? exchange::Format::Gift : exchange::Format::MoodleXml;
    const QByteArray data = exchange::exportBank(source.c, source.docDir(), options).data;
    for (auto _ : state) {
        // Building the empty target bank is kept out of the timing, so only importFile is
        // measured.
        state.PauseTiming();
        auto target = std::make_unique<Bank>();
        state.ResumeTiming();
        const Outcome<exchange::ImportReport> r =
            exchange::importFile(target->c, target->docDir(), data, exchange::ImportOptions{});
        if (!r)
            state.SkipWithError(r.message().toUtf8().constData());
        else
            benchmark::DoNotOptimize(r->total());
        // Destroying the target, which removes its temporary folder, is also left out of the
        // timing.
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(Import)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A second import of the same file: every question is found already there.
void ImportAgain(benchmark::State& state) {
    // Here the data is imported back into the bank it came from, with the default export options.
    Bank bank;
    bank.fill(kQuestions);
    const QByteArray data = exchange::exportBank(bank.c, bank.docDir(), {}).data;
    for (auto _ : state) {
        // Each iteration imports into the same bank again; the benchmark keeps the size of
        // leftOut.
        const Outcome<exchange::ImportReport> r =
            exchange::importFile(bank.c, bank.docDir(), data, exchange::ImportOptions{});
        if (!r)
            state.SkipWithError(r.message().toUtf8().constData());
        else
            benchmark::DoNotOptimize(r->leftOut.size());
    }
}
BENCHMARK(ImportAgain)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// A QCoreApplication exists before any benchmark runs, for the Qt classes they use.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
