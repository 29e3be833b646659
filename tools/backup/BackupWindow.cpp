/*
 * Shows a backup or restore job while it runs on a worker thread, and then its outcome. start()
 * gives runJob a copy of the options whose progress callback, like the end of the job, is queued
 * back to the window's thread, so progress() and finish() touch the widgets only there. finish()
 * stores the outcome, sets m_finished, enables both buttons and emits done(); until then
 * closeEvent ignores every close. The Start button launches a program from m_tolvaneDir detached
 * and closes the window when that succeeds.
 */
#include "tools/backup/BackupWindow.h"

#include "core/AppPaths.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace tolvane::backup {

BackupWindow::BackupWindow(const JobOptions& options, const Request& request, QWidget* parent)
    : QDialog(parent), m_options(options), m_request(request), m_tolvaneDir(options.programDir) {
    setObjectName(QStringLiteral("BackupWindow"));
    setWindowTitle(QStringLiteral("Tolvane Backup"));

    Status_L = new QLabel(QStringLiteral("Starting..."), this);
    Status_L->setObjectName(QStringLiteral("Status_L"));
    Status_L->setWordWrap(true);
    QFont f = Status_L->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    Status_L->setFont(f);
    Log_Memo = new QPlainTextEdit(this);
    Log_Memo->setObjectName(QStringLiteral("Log_Memo"));
    Log_Memo->setReadOnly(true);
    Start_Btn = new QPushButton(QStringLiteral("Start Tolvane"), this);
    Start_Btn->setObjectName(QStringLiteral("Start_Btn"));
    Close_Btn = new QPushButton(QStringLiteral("Close"), this);
    Close_Btn->setObjectName(QStringLiteral("Close_Btn"));
    // Both buttons stay disabled until finish(). With auto-default off, Enter cannot press either
    // one, and each is at least as wide as its text plus 40 pixels.
    for (QPushButton* b : {Start_Btn, Close_Btn}) {
        b->setEnabled(false);
        b->setAutoDefault(false);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 40);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Start_Btn);
    buttons->addWidget(Close_Btn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Status_L);
    // Stretch factor 1 gives the log all the extra height when the window grows.
    layout->addWidget(Log_Memo, 1);
    layout->addLayout(buttons);
    resize(560, 320);

    connect(Start_Btn, &QPushButton::clicked, this, [this] { startTolvane(); });
    connect(Close_Btn, &QPushButton::clicked, this, [this] { close(); });
}

// The worker is joined before it is deleted, because Qt aborts when a running QThread is
// destroyed; m_thread is null when start() was never called.
BackupWindow::~BackupWindow() {
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void BackupWindow::start() {
    JobOptions options = m_options;
    // The job calls this on the worker thread; the text is copied into a call that is queued to
    // the window's thread.
    options.onProgress = [this](const QString& text) {
        QMetaObject::invokeMethod(
            this, [this, text] { progress(text); }, Qt::QueuedConnection);
    };
    // The lambda holds its own copies of the options and the request, so the worker reads no
    // member of the window while it runs.
    m_thread = QThread::create([this, options, request = m_request] {
        const JobOutcome result = runJob(options, request);
        QMetaObject::invokeMethod(
            this, [this, result] { finish(result); }, Qt::QueuedConnection);
    });
    m_thread->start();
}

void BackupWindow::progress(const QString& text) {
    Status_L->setText(text);
    Log_Memo->appendPlainText(text);
}

void BackupWindow::finish(const JobOutcome& result) {
    m_result = result;
    m_finished = true;
    Status_L->setText(result ? QStringLiteral("Done.") : QStringLiteral("Failed."));
    Status_L->setStyleSheet(result ? QStringLiteral("color: darkgreen;")
                                   : QStringLiteral("color: darkred;"));
    Log_Memo->appendPlainText(QString());
    Log_Memo->appendPlainText(messageOf(result));
    Start_Btn->setEnabled(true);
    Close_Btn->setEnabled(true);
    Start_Btn->setFocus();
    emit done();
}

void BackupWindow::startTolvane() {
    const QString dir = m_tolvaneDir;
    const QString program = QDir(dir).absoluteFilePath(QStringLiteral("Zenlo"));
    // When the launch fails, the message box is shown and the window stays open, so Close can
    // still be used.
    if (!QProcess::startDetached(program, {}, dir)) {
        QMessageBox::critical(this, windowTitle(),
                              QStringLiteral("Tolvane \"%1\" could not be started.")
                                  .arg(QDir::toNativeSeparators(program)));
        return;
    }
    close();
}

void BackupWindow::closeEvent(QCloseEvent* event) {
    // The bank must not be left half-copied: the window waits for the work.
    if (!m_finished) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace tolvane::backup
