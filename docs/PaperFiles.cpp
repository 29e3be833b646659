#include "docs/PaperFiles.h"

#include "core/MessageText.h"
#include "docs/PaperDocuments.h"
#include "docs/PaperVersions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::docs {

namespace {

// The word processor as the file writer hands it to the renderers: already
// connected, its documents kept hidden and left to the writer, which saves
// and closes them.
class HiddenWord : public WordApplication {
public:
    explicit HiddenWord(WordApplication& word) : m_word(word) {}
    void connect() override {}
    WordDocument& addDocument() override {
        m_last = &m_word.addDocument();
        return *m_last;
    }
    void setCheckSpellingAsYouType(bool on) override { m_word.setCheckSpellingAsYouType(on); }
    void setCheckGrammarAsYouType(bool on) override { m_word.setCheckGrammarAsYouType(on); }
    void setVisible(bool) override {}
    void disconnect() override {}

    // The document last added, taken over by the caller.
    WordDocument* take() { return std::exchange(m_last, nullptr); }

private:
    WordApplication& m_word;
    WordDocument* m_last = nullptr;
};

// Closes a document when it goes out of scope, whatever happened.
struct Closing {
    WordDocument* doc;
    ~Closing() {
        if (doc) {
            try {
                doc->close();
            } catch (...) {
            }
        }
    }
};

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// What a temporary file's name adds to the name of the file it becomes
// (".NAME.part-XXXXXX").
constexpr int kPartNameExtra = 12;

// Why a folder takes no more bytes: tries to write a little to the
// temporary file, then empties it again; 0 when it could.
int probeWrite(const QString& partPath) {
    const int fd = ::open(QFile::encodeName(partPath).constData(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0)
        return errno;
    static const QByteArray block(64 * 1024, '\0');
    int error = 0;
    if (::write(fd, block.constData(), size_t(block.size())) != block.size() || ::fsync(fd) != 0)
        error = errno ? errno : ENOSPC;
    (void)::ftruncate(fd, 0);
    ::close(fd);
    return error;
}

} // namespace

QString withoutSourceLocations(QString text) {
    // "could not write : at ./sfx2/source/doc/sfxbasemodel.cxx:3012" names
    // where in the office's own code the error arose, which helps nobody
    // who reads it.
    static const QRegularExpression location(
        QStringLiteral("\\s*(\\bat\\s+)?\\S*\\.(cxx|cpp|hxx|hpp|cc|c|h)(:\\d+)+"));
    text.remove(location);
    text = text.simplified();
    // What the location leaves behind: "could not write :".
    static const QRegularExpression dangling(QStringLiteral("\\s*[:;,]\\s*$"));
    text.remove(dangling);
    return text;
}

QString writeFailureText(const QString& path, const QString& officeText, int error) {
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("The disk that holds the folder %1 is full: %2 could not be "
                              "written. Make room there, or choose another folder.")
            .arg(folder, file.fileName());
    case EACCES:
    case EPERM:
        return QStringLiteral("You have no right to write in the folder %1: %2 could not be "
                              "written. Choose a folder of your own.")
            .arg(folder, file.fileName());
    case EROFS:
        return QStringLiteral("The folder %1 is on a disk that can only be read: %2 could not "
                              "be written. Choose another folder.")
            .arg(folder, file.fileName());
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("The folder %1 is gone: %2 could not be written.")
            .arg(folder, file.fileName());
    case ENAMETOOLONG:
        return QStringLiteral("The name of %1 is too long for a file in the folder %2; choose "
                              "a shorter name.")
            .arg(file.fileName(), folder);
    default:
        break;
    }
    const QString why = withoutSourceLocations(officeText);
    // The office's message names the file already when it is ours.
    if (why.contains(file.absoluteFilePath()) || why.contains(file.fileName()))
        return sentence(why);
    return why.isEmpty() ? QStringLiteral("The word processor could not write %1, and gave no "
                                          "reason.")
                               .arg(file.absoluteFilePath())
                         : QStringLiteral("The word processor could not write %1: %2")
                               .arg(file.absoluteFilePath(), sentence(why));
}

QString fileExtension(FileFormat format) {
    switch (format) {
    case FileFormat::Pdf:
        return QStringLiteral("pdf");
    case FileFormat::Odt:
        return QStringLiteral("odt");
    case FileFormat::Docx:
        return QStringLiteral("docx");
    }
    return QString();
}

std::optional<FileFormat> formatOfName(const QString& name) {
    for (const FileFormat f : {FileFormat::Pdf, FileFormat::Odt, FileFormat::Docx})
        if (name.compare(fileExtension(f), Qt::CaseInsensitive) == 0)
            return f;
    return std::nullopt;
}

QString fileStem(const QString& paperId) {
    QString stem;
    for (const QChar c : paperId) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c))
            stem += QLatin1Char('-');
        else
            stem += c;
    }
    while (!stem.isEmpty() && (stem.front() == QLatin1Char('.') || stem.front().isSpace()))
        stem.remove(0, 1);
    while (!stem.isEmpty() && (stem.back() == QLatin1Char('.') || stem.back().isSpace()))
        stem.chop(1);
    return stem.isEmpty() ? QStringLiteral("paper") : stem;
}

QList<PlannedFile> plannedFiles(const PaperFilesRequest& request) {
    const QString stem = request.stem.isEmpty() ? fileStem(request.paperId) : request.stem;
    const QDir folder(request.folder);
    QList<PlannedFile> files;
    const auto add = [&](PlannedFile::Kind kind, int version, const QString& name) {
        for (const FileFormat format : request.formats)
            files << PlannedFile{kind, version, format,
                                 folder.filePath(name + QLatin1Char('.') + fileExtension(format))};
    };
    const bool several = request.versions > 1;
    for (int v = 0; v < request.versions; ++v) {
        const QString base = several ? stem + QLatin1Char('-') + QChar(u'A' + v) : stem;
        if (request.paper)
            add(PlannedFile::Kind::Paper, v, base);
        if (request.answers)
            add(PlannedFile::Kind::Answers, v, base + QStringLiteral("-answers"));
    }
    if (request.key)
        add(PlannedFile::Kind::Key, 0, stem + QStringLiteral("-key"));
    return files;
}

void writeDocumentFile(WordDocument& doc, const QString& path, FileFormat format, bool overwrite) {
    const QFileInfo target(path);
    if (!overwrite && target.exists())
        throw Failure(QStringLiteral("The file %1 already exists; it was left as it is.")
                          .arg(target.absoluteFilePath()));
    // Hidden, in the same folder (a rename never crosses file systems),
    // and reserved, so no other writer takes the name meanwhile.
    QTemporaryFile part(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".part-XXXXXX"));
    if (!part.open())
        throw Failure(writeFailureText(target.absoluteFilePath(), part.errorString(), errno));
    part.close();
    const QString partPath = part.fileName();
    // The office says why in its own terms, if at all: what the folder says
    // to a write of ours (a full disk, no rights) is what the lecturer can
    // act on, for the file they asked for, not the temporary one.
    const auto failed = [&](const QString& officeText) {
        QString text = officeText;
        text.replace(partPath, target.absoluteFilePath());
        text.replace(QFileInfo(partPath).fileName(), target.fileName());
        return Failure(writeFailureText(target.absoluteFilePath(), text, probeWrite(partPath)));
    };
    try {
        doc.saveToFile(partPath, format);
    } catch (const Failure& e) {
        throw failed(e.text());
    }
    if (QFileInfo(partPath).size() == 0)
        throw failed(QStringLiteral("The word processor wrote nothing to %1.")
                         .arg(target.absoluteFilePath()));
    // A temporary file is private to its owner; the file written is not.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(partPath).constData(), 0666 & ~mask);
    const QByteArray from = QFile::encodeName(partPath);
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    if (overwrite) {
        if (std::rename(from.constData(), to.constData()) != 0)
            throw Failure(
                QStringLiteral("Cannot write %1: %2").arg(target.absoluteFilePath(), errnoText()));
    } else if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                           RENAME_NOREPLACE) != 0) {
        // A file that appeared meanwhile stays; so does one on a file
        // system that cannot rename without replacing, unless it is free.
        if (errno == EEXIST)
            throw Failure(QStringLiteral("The file %1 already exists; it was left as it is.")
                              .arg(target.absoluteFilePath()));
        if (errno != EINVAL || QFileInfo::exists(target.absoluteFilePath()) ||
            std::rename(from.constData(), to.constData()) != 0)
            throw Failure(
                QStringLiteral("Cannot write %1: %2").arg(target.absoluteFilePath(), errnoText()));
    }
    part.setAutoRemove(false);
}

Done checkFilesRequest(const PaperFilesRequest& request) {
    if (const std::optional<Problem> problem = versionCountProblem(request.versions))
        return *problem;
    if (request.formats.isEmpty())
        return Problem(QStringLiteral("Choose at least one format (PDF, ODT or DOCX)."));
    if (!request.paper && !request.answers && !request.key)
        return Problem(QStringLiteral("Choose what to write: the paper, its answers or the "
                                      "key."));
    if (!request.stem.isEmpty() && request.stem != fileStem(request.stem))
        return Problem(QStringLiteral("The name \"%1\" cannot be a file name; try \"%2\".")
                           .arg(request.stem, fileStem(request.stem)));
    const QFileInfo folder(request.folder);
    if (folder.exists() && !folder.isDir())
        return Problem(QStringLiteral("%1 is a file, not a folder: name the folder the files are "
                                      "written into.")
                           .arg(folder.absoluteFilePath()));
    if (!folder.isDir())
        return Problem(
            QStringLiteral("The folder %1 does not exist.").arg(folder.absoluteFilePath()));
    const QByteArray folderBytes = QFile::encodeName(folder.absoluteFilePath());
    if (::access(folderBytes.constData(), W_OK | X_OK) != 0)
        return Problem(QStringLiteral("The folder %1 cannot be written to: you have no right to "
                                      "write in it. Choose a folder of your own.")
                           .arg(folder.absoluteFilePath()));
    const QList<PlannedFile> files = plannedFiles(request);
    // A name longer than the folder's file system takes is refused here,
    // not by the office half-way.
    const long nameMax = ::pathconf(folderBytes.constData(), _PC_NAME_MAX);
    for (const PlannedFile& f : files) {
        const qsizetype bytes = QFile::encodeName(QFileInfo(f.path).fileName()).size();
        if (nameMax > 0 && bytes + kPartNameExtra > nameMax)
            return Problem(QStringLiteral("The name of the file %1 is too long: the folder %2 "
                                          "takes names of at most %3 bytes, this one has %4. "
                                          "Choose a shorter name.")
                               .arg(QFileInfo(f.path).fileName().left(60) + QStringLiteral("..."),
                                    folder.absoluteFilePath())
                               .arg(nameMax - kPartNameExtra)
                               .arg(bytes));
    }
    if (!request.overwrite)
        for (const PlannedFile& f : files)
            if (QFileInfo::exists(f.path))
                return Problem(QStringLiteral("The file %1 already exists; nothing was "
                                              "written. Choose another name or folder, or "
                                              "allow replacing files.")
                                   .arg(QFileInfo(f.path).absoluteFilePath()));
    return Done::done();
}

namespace {

// Writes the files of a request that has been checked; throws what stops it.
WrittenFiles writeCheckedFiles(WordApplication& word, Progress& progress, db::Connection& bank,
                               const PaperFilesRequest& request, const QString& docDir,
                               const QList<PaperVersion>& versions) {
    const QList<PlannedFile> files = plannedFiles(request);

    // What the folder held before: an office that dies while it writes
    // leaves its lock and scratch files behind, which are then removed.
    const QDir folderDir(request.folder);
    const QStringList before =
        folderDir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    progress.start();
    progress.setOperation(QStringLiteral("Writing the files......"));
    progress.setSteps(int(files.size()));
    WrittenFiles result;
    QStringList& written = result.paths;
    HiddenWord hidden(word);
    NullProgress quiet;
    const auto questions = db::Store::of(bank);
    try {
        // Each document is rendered once and written in every format.
        int at = 0;
        AnswerLines answers;
        int answersOf = -1; // the version whose answers `answers` holds
        while (at < files.size()) {
            const PlannedFile& first = files[at];
            const QString label =
                request.versions > 1 ? versionLabel(versions[first.version]) : QString();
            std::optional<Rendered> rendered;
            if (first.kind == PlannedFile::Kind::Paper) {
                rendered = renderPaperVersion(hidden, quiet, *questions, versions[first.version],
                                              docDir, answers, label);
                answersOf = first.version;
            } else if (first.kind == PlannedFile::Kind::Answers) {
                // The answers follow the version's own order, as its paper
                // collected them (rendered here when the paper is not
                // written, and then what did not print in it is no matter).
                if (answersOf != first.version) {
                    const Rendered paper = renderPaperVersion(
                        hidden, quiet, *questions, versions[first.version], docDir, answers, label);
                    answersOf = first.version;
                    Closing paperDoc{hidden.take()};
                    if (!paper)
                        rendered = paper;
                }
                if (!rendered)
                    rendered = renderAnswers(hidden, quiet, &answers, docDir, label);
            } else {
                rendered =
                    renderVersionKey(hidden, quiet, *questions, versions, docDir, request.paperId);
            }
            Closing doc{hidden.take()};
            if (!rendered->ok() || !doc.doc)
                throw Failure(
                    QStringLiteral("The document for %1 could not be made.").arg(first.path));
            if (const QStringList& lines = rendered->value().notationProblems; !lines.isEmpty())
                result.notationProblems << lines;
            for (; at < files.size() && files[at].kind == first.kind &&
                   files[at].version == first.version;
                 ++at) {
                progress.setOperation(
                    QStringLiteral("Writing %1......").arg(QFileInfo(files[at].path).fileName()));
                writeDocumentFile(*doc.doc, files[at].path, files[at].format, request.overwrite);
                written << QFileInfo(files[at].path).absoluteFilePath();
                progress.advance(1);
            }
        }
    } catch (...) {
        // All of them or none: a set with a version missing would be
        // handed out as complete.
        // A document whose rendering failed is hidden: left open, it would
        // stay in the lecturer's office where nobody can see or close it.
        Closing unfinished{hidden.take()};
        for (const QString& path : std::as_const(written))
            QFile::remove(path);
        static const QRegularExpression officeLeftovers(
            QStringLiteral("^(\\.~lock\\..*\\.part-.*#|lu[0-9a-z]+\\.tmp)$"));
        for (const QString& name :
             folderDir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (!before.contains(name) && officeLeftovers.match(name).hasMatch())
                QFile::remove(folderDir.filePath(name));
        progress.abort();
        throw;
    }
    progress.finish();
    return result;
}

} // namespace

Outcome<WrittenFiles> writePaperFiles(WordApplication& word, Progress& progress,
                                      db::Connection& bank, const PaperFilesRequest& request,
                                      const QString& docDir) {
    if (Done checked = checkFilesRequest(request); !checked)
        return checked.problem();
    const Outcome<QList<PaperVersion>> versions =
        paperVersions(bank, request.paperId, request.versions, request.shuffleChoices);
    if (!versions)
        return versions.problem();
    return outcomeOf(
        [&] { return writeCheckedFiles(word, progress, bank, request, docDir, versions.value()); });
}

} // namespace tolvane::docs
