// How long the lecturer waits from the command to the login window: the
// built Zenlo started as a portable copy (a folder holding it and its bank),
// timed until it says that the login window has been painted. The program
// then ends by itself; its ending is not timed.
//
// The window system is the one in QT_QPA_PLATFORM, offscreen unless that is
// set (QT_QPA_PLATFORM=xcb with a DISPLAY measures a real X server).
#include "app/Startup.h"
#include "bank/MakeBank.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>

namespace {

// A portable copy: the program beside DB/ holding a new bank.
struct PortableCopy {
    QTemporaryDir dir;
    QString program;

    PortableCopy() {
        tolvane::bank::MakeBankOptions options;
        options.dir = dir.path();
        if (const auto made = tolvane::bank::makeBank(options); !made)
            throw std::runtime_error(made.message().toStdString());
        program = dir.filePath(QStringLiteral("Zenlo"));
        if (!QFile::copy(QStringLiteral(TOLVANE_BIN_DIR "/Zenlo"), program))
            throw std::runtime_error("cannot copy " TOLVANE_BIN_DIR "/Zenlo");
    }
};

void StartToLoginWindow(benchmark::State& state) {
    static PortableCopy copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(tolvane::kQuitWhenShownVariable), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QByteArray shown(tolvane::kLoginWindowShown);

    for (auto _ : state) {
        QProcess zenlo;
        zenlo.setProcessEnvironment(env);
        zenlo.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        zenlo.start(copy.program, {});
        QByteArray out;
        while (!out.contains(shown) && zenlo.waitForReadyRead(30000))
            out += zenlo.readAllStandardOutput();
        const qint64 ns = timer.nsecsElapsed();
        if (!out.contains(shown)) {
            zenlo.kill();
            zenlo.waitForFinished();
            state.SkipWithError("Zenlo did not show its login window");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(ns * 1e-9).count());
        if (!zenlo.waitForFinished(30000) || zenlo.exitCode() != 0) {
            state.SkipWithError("Zenlo did not end after showing its login window");
            break;
        }
    }
}
BENCHMARK(StartToLoginWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
