#include "app/Startup.h"

#include "app/Enter.h"
#include "app/FirstStart_Form.h"
#include "core/AppPaths.h"
#include "core/Handler.h"
#include "core/IniFile.h"
#include "core/Messages.h"
#include "core/RateProcess_Form.h"
#include "db/DataModule.h"
#include "db/Saving.h"
#include "options/BackupJob.h"
#include "widgets/WheelGuard.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

namespace tolvane {

namespace {

// Ends the program once the window has first been painted, after saying so
// on standard output: how long start-up takes is measured from the command
// to that line.
class QuitWhenPainted : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            std::fputs(kLoginWindowShown, stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }
};

} // namespace

bool parseLocaleDecimal(const QString& text, QChar separator, double* value) {
    int i = 0;
    const int n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    const int intStart = i;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        ++i;
    int digits = i - intStart;
    if (i < n && text[i] == separator) {
        ++i;
        const int fracStart = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        digits += i - fracStart;
    }
    if (digits == 0 || i != n)
        return false;
    QString plain = text;
    plain.replace(separator, QLatin1Char('.'));
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

bool checkWordProcessor(docs::WordVersionProbe& probe, QChar separator) {
    bool created = false;
    try {
        created = probe.create();
    } catch (const std::exception&) {
        created = false;
    }
    if (!created) {
        showMessage(QStringLiteral("This programme requires Microsoft Office Word!"),
                    QStringLiteral("Word not installed"), MsgIcon::Error);
        return false;
    }
    QString version;
    try {
        version = probe.version();
    } catch (const std::exception& e) {
        probe.release();
        errorMessage(QString::fromUtf8(e.what()));
        return false;
    }
    // The word processor is not left running, whatever its version.
    try {
        probe.quit();
    } catch (const std::exception&) {
    }
    probe.release();

    double number = 0;
    if (!parseLocaleDecimal(version, separator, &number)) {
        errorMessage(QStringLiteral("'%1' is not a valid floating point value").arg(version));
        return false;
    }
    if (number < 10.0) {
        showMessage(QStringLiteral("Word version too old, Work XP or above required!"),
                    QStringLiteral("Word version too old"), MsgIcon::Error);
        return false;
    }
    return true;
}

bool recoverInterruptedRestore() {
    const backup::RecoveryOutcome recovery = backup::recoverRestoreAtStart(AppPaths::dataDir());
    if (!recovery) {
        errorMessage(recovery.message());
        return false;
    }
    if (const std::optional<backup::Recovered>& recovered = recovery.value())
        plainMessage(recovered->message);
    return true;
}

bool ensureBank() {
    if (AppPaths::isPortable() || QFileInfo::exists(AppPaths::bankFile()))
        return true;
    // A department's bank named in set.ini is on its server: there is no
    // file to make, and the opening says what is wrong with the name.
    const IniFile ini(AppPaths::settingsFileIn(AppPaths::dataDir()));
    if (ini.contains(QString::fromLatin1(databaseini::kSection),
                     QString::fromLatin1(databaseini::kServer)))
        return true;
    TFirstStart_F first(AppPaths::dataDir());
    return first.exec() == QDialog::Accepted;
}

std::unique_ptr<db::TZenlo_DM> openDataModule() {
    auto dataModule = std::make_unique<db::TZenlo_DM>();
    // A server that asks for a password gets it from the login window.
    if (!dataModule->OpenError.isEmpty() &&
        dataModule->OpenReason != db::DbError::Reason::PasswordNeeded)
        errorMessage(dataModule->OpenError);
    return dataModule;
}

int runApplication() {
    // In every window, the first-start one too, the wheel scrolls a page and
    // edits only the control that has the focus.
    widgets::guardWheels(*qApp);
    // An interrupted restore is set right first: it may have left no bank
    // in place for a moment, which must not be taken for a first start.
    if (!recoverInterruptedRestore())
        return 1;
    // A portable copy with no bank goes on to the missing-bank message; an
    // installed one offers to make its first bank.
    if (!ensureBank())
        return 0;
    QDir::setCurrent(AppPaths::dataDir());

    auto dataModule = openDataModule();
    db::Zenlo_DM = dataModule.get();
    setHandlerFailureHook([](const std::exception& failure) {
        if (db::Zenlo_DM)
            db::giveUpLostTransaction(db::Zenlo_DM->TiKu_ADOC, failure);
    });
    auto enter = std::make_unique<TEnter_Form>();
    Enter_Form = enter.get();
    auto progress = std::make_unique<TRateProcess_F>();
    RateProcess_F = progress.get();

    std::unique_ptr<QuitWhenPainted> quitWhenPainted;
    if (qEnvironmentVariableIsSet(kQuitWhenShownVariable)) {
        quitWhenPainted = std::make_unique<QuitWhenPainted>();
        enter->installEventFilter(quitWhenPainted.get());
    }
    enter->show();
    const int code = QApplication::exec();
    quitWhenPainted.reset();

    RateProcess_F = nullptr;
    progress.reset();
    Enter_Form = nullptr;
    enter.reset();
    setHandlerFailureHook(nullptr);
    db::Zenlo_DM = nullptr;
    dataModule.reset();
    return code;
}

} // namespace tolvane
