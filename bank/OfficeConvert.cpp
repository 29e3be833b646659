#include "bank/OfficeConvert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <csignal>
#include <unistd.h>

namespace tolvane::bank {

namespace {

// Ends whatever the office's run left behind: the launcher hands the work to
// a process of its own, which outlives a launcher that was killed. The run is
// a process group of its own (below), whose id is the launcher's, so the
// group is found even after the launcher has gone.
void endOfficeGroup(qint64 pid) {
    if (pid > 0 && ::kill(-static_cast<pid_t>(pid), 0) == 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
}

} // namespace

bool isOleCompoundFile(const QString& path) {
    static const char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0',
                                       '\xA1', '\xB1', '\x1A', '\xE1'};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(8) == QByteArray(kSignature, 8);
}

void convertToWord(const QString& officeProgram, const QStringList& sources, const QString& outDir,
                   const QString& profileDir, int timeoutMs) {
    if (sources.isEmpty())
        return;
    QStringList args{
        QStringLiteral("--headless"), QStringLiteral("--norestore"),
        QStringLiteral("-env:UserInstallation=") +
            QUrl::fromLocalFile(QDir(profileDir).absolutePath()).toString(QUrl::FullyEncoded),
        // Named filter: plain "doc" finds no export filter for
        // HTML, which the office opens as a web page.
        QStringLiteral("--convert-to"), QStringLiteral("doc:MS Word 97"),
        QStringLiteral("--outdir"), outDir};
    args += sources;

    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own: everything the office starts can be ended at once.
    office.setChildProcessModifier([] { ::setpgid(0, 0); });
    office.start(officeProgram, args);
    if (!office.waitForStarted(30000))
        throw Failure(QStringLiteral("Could not start the office program \"%1\" to write the "
                                     "demo documents (%2). Install LibreOffice Writer "
                                     "(Debian: libreoffice-writer-nogui) or leave out --demo.")
                          .arg(officeProgram, office.errorString()));
    const qint64 pid = office.processId();
    if (!office.waitForFinished(timeoutMs)) {
        // The group first, while the launcher still holds its id.
        endOfficeGroup(pid);
        office.kill();
        office.waitForFinished(5000);
        throw Failure(QStringLiteral("The office program \"%1\" did not finish writing the "
                                     "demo documents within %2 seconds.")
                          .arg(officeProgram)
                          .arg(timeoutMs / 1000));
    }
    // An office that failed may have left its worker running.
    endOfficeGroup(pid);
    const QString output = QString::fromLocal8Bit(office.readAll()).trimmed();
    if (office.exitStatus() != QProcess::NormalExit || office.exitCode() != 0)
        throw Failure(QStringLiteral("The office program \"%1\" failed writing the demo "
                                     "documents (exit code %2): %3")
                          .arg(officeProgram)
                          .arg(office.exitCode())
                          .arg(output));

    // The office reports some failures only on its output, with exit code 0.
    QStringList missing;
    for (const QString& source : sources) {
        const QString doc =
            QDir(outDir).filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".doc"));
        if (!isOleCompoundFile(doc))
            missing << QFileInfo(doc).fileName();
    }
    if (!missing.isEmpty())
        throw Failure(QStringLiteral("The office program \"%1\" did not write these demo "
                                     "documents as Word files: %2. Its output: %3")
                          .arg(officeProgram, missing.join(QStringLiteral(", ")), output));
}

} // namespace tolvane::bank
