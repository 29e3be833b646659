/*
 * Keeps a bank's documents either as files in one folder or, for a server bank, as rows of WJ plus
 * a read-only local cache, choosing the path by whether a connection was kept (isServer). Lookups
 * check the pending pictures first, then WJ or the folder, always comparing names without regard
 * to case. A question with new pictures is written through writeWithDocuments: pendingIn picks the
 * pictures its texts show, stage runs inside the transaction, then commit, putInPlace and written,
 * while a failure rolls back and calls unstage. m_pending is filled only by addPicture on a server
 * bank and emptied by written.
 */
#include "db/Documents.h"

#include "core/AppPaths.h"
#include "core/Notation.h"
#include "core/WholeFile.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/Saving.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace tolvane::db {

namespace {

// An empty folder stays empty; "b/Doc" becomes "b/Doc/", so that m_folder + name is a path.
QString withSlash(QString dir) {
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// Tells an empty file from one that cannot be opened: both return empty bytes, but only the latter
// sets *ok to false.
QByteArray readFile(const QString& path, bool* ok = nullptr) {
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? file.readAll() : QByteArray();
}

// Hashes the file as it is read from the device; an unreadable or missing file gives an empty
// string, which never equals a checksum from WJ, so bringUpToDate fetches it again.
QString fileChecksum(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// Writes `bytes` to `path` whole or not at all.
void writeWhole(const QString& path, const QByteArray& bytes) {
    WholeFile out(path);
    // A short write counts as a failure, and commit is reached only after every byte was written.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw DbError(QStringLiteral("Could not write the document \"%1\": %2.")
                          .arg(path, out.errorString()));
}

// A file of a server bank's cache: read-only, so that a document opened
// from there is not edited in place (the next check against the bank would
// put the bank's bytes back over the edit).
void writeCached(const QString& path, const QByteArray& bytes) {
    // A file left read-only by an earlier writeCached must be made writable first, or writing over
    // it would fail.
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    writeWhole(path, bytes);
    // Read-only for everyone once written, whether the file is new or replaced.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

// Every name comparison of this store uses this, so "Fig.PNG" and "fig.png" are one document.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool isDocumentName(const QString& name) {
    // Rejects "", ".", "..", "a/b", "a\\b" and names with NUL, so that m_folder + name stays
    // inside the folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

QString documentChecksum(const QByteArray& bytes) {
    // Lower-case hex, 64 characters; bringUpToDate lower-cases WJ's value before comparing it with
    // fileChecksum.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

Documents::Documents(QString docFolder) : m_folder(withSlash(std::move(docFolder))) {}

Documents::Documents(Connection& connection, QString docFolder, QString cacheRoot)
    : m_folder(withSlash(std::move(docFolder))) {
    // Only a server connection is kept; for a bank file m_connection stays null and docFolder is
    // used.
    if (connection.isServer()) {
        m_connection = &connection;
        // A server bank ignores docFolder: its readable files live in the cache.
        m_folder = cacheFolderFor(connection.serverUri(), cacheRoot);
    }
}

QString Documents::location() const {
    return m_folder;
}

QString Documents::folder() {
    if (isServer())
        bringUpToDate();
    return m_folder;
}

bool Documents::exists(const QString& name) {
    if (!isDocumentName(name))
        return false;
    // A picture added by addPicture but not yet written already counts as present.
    for (const NewDocument& d : m_pending)
        if (sameName(d.name, name))
            return true;
    if (isServer()) {
        Query q(m_connection);
        q.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM WJ WHERE WJM=:name"));
        q.bindText(QStringLiteral("name"), name);
        q.open();
        return q.fieldInt(QStringLiteral("N")) > 0;
    }
    // An empty path from findInFolder means no such document.
    return !findInFolder(m_folder, name).isEmpty();
}

std::optional<QByteArray> Documents::read(const QString& name) {
    if (!isDocumentName(name))
        return std::nullopt;
    // Pending bytes win over anything in the bank or folder.
    for (const NewDocument& d : m_pending)
        if (sameName(d.name, name))
            return d.bytes;
    if (isServer()) {
        Query q(m_connection);
        q.setSql(QStringLiteral("SELECT NR FROM WJ WHERE WJM=:name"));
        q.bindText(QStringLiteral("name"), name);
        q.open();
        if (q.eof())
            return std::nullopt;
        return q.field(QStringLiteral("NR")).toByteArray();
    }
    const QString path = findInFolder(m_folder, name);
    if (path.isEmpty())
        return std::nullopt;
    bool ok = false;
    QByteArray bytes = readFile(path, &ok);
    // A file that is found but cannot be opened reads as no document.
    if (!ok)
        return std::nullopt;
    return bytes;
}

QString Documents::freeName(const QString& wanted, const QByteArray& bytes,
                            const QList<NewDocument>& reserved) {
    if (!isDocumentName(wanted))
        throw DbError(QStringLiteral("\"%1\" cannot name a document: a document has a bare file "
                                     "name, without a folder.")
                          .arg(wanted));
    // Splits at the last dot: "scan.tar.gz" gives base "scan.tar" and suffix "gz", so the second
    // try is "scan.tar-2.gz".
    const QString base = QFileInfo(wanted).completeBaseName();
    const QString suffix = QFileInfo(wanted).suffix();
    // Three answers: nothing for a free name, false when it holds these same bytes, true when it
    // holds other bytes; `reserved` is looked at before the bank.
    const auto taken = [&](const QString& name) -> std::optional<bool> {
        // Whether the name is taken by other bytes; nothing when it is free.
        for (const NewDocument& d : reserved)
            if (sameName(d.name, name))
                return d.bytes != bytes;
        // read() also counts the pending pictures, as the header promises.
        if (const auto held = read(name))
            return *held != bytes;
        return std::nullopt;
    };
    QString name = wanted;
    // Ends at the first name that is free or holds the same bytes: with "fig.png" holding other
    // bytes and "fig-2.png" the same ones, "fig-2.png" is returned without writing anything.
    for (int n = 2;; ++n) {
        const std::optional<bool> other = taken(name);
        if (!other || !*other)
            return name;
        name = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(
            suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    }
}

QString Documents::addPicture(const QString& fileName, const QByteArray& bytes) {
    const QFileInfo from(fileName);
    // The same bytes already in the bank: that document is the picture.
    const QString sum = documentChecksum(bytes);
    for (const NewDocument& d : m_pending)
        if (d.bytes == bytes)
            return d.name;
    if (isServer()) {
        Query same(m_connection);
        // The first row with this checksum is taken as the picture.
        same.setSql(QStringLiteral("SELECT WJM FROM WJ WHERE JYM=:sum"));
        same.bindText(QStringLiteral("sum"), sum);
        same.open();
        if (!same.eof())
            return same.fieldText(QStringLiteral("WJM"));
    } else {
        const QDir dir(m_folder);
        // Only files of exactly the picture's size are hashed, so a large folder is not read
        // whole.
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files))
            if (file.size() == bytes.size() && fileChecksum(file.filePath()) == sum)
                return file.fileName();
    }
    QString name = from.fileName();
    // Characters the notation cannot hold in a name become '_'.
    name.replace(QLatin1Char(']'), QLatin1Char('_'));
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    name = name.trimmed();
    // A name still unfit for the notation or for a document falls back to "picture." plus the
    // chosen file's suffix.
    if (!pictureNameProblem(name).isEmpty() || !isDocumentName(name))
        name = QStringLiteral("picture.") + from.suffix();
    // A taken name is never reused here: the same bytes were looked for
    // above, so any document of that name holds others.
    const QString base = QFileInfo(name).completeBaseName();
    const QString suffix = QFileInfo(name).suffix();
    // exists() counts pending pictures and the bank, in any letter case.
    for (int n = 2; exists(name); ++n)
        name = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(
            suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    // On a server bank this makes the cache folder.
    if (!QDir().mkpath(m_folder))
        throw DbError(QStringLiteral("Could not make the document folder \"%1\".").arg(m_folder));
    // A server bank's picture is readable by the preview at once, from the
    // cache, and written with its question.
    if (isServer()) {
        // The cache file is written before the picture is put into m_pending, so a failed write
        // leaves nothing pending.
        writeCached(m_folder + name, bytes);
        m_pending.append({name, bytes});
    } else {
        writeWhole(m_folder + name, bytes);
    }
    return name;
}

// Each pending picture is listed at most once, in m_pending's order; texts without "[image: " are
// not parsed for picture names.
QList<NewDocument> Documents::pendingIn(const QStringList& texts) const {
    QList<NewDocument> named;
    for (const NewDocument& d : m_pending) {
        for (const QString& text : texts) {
            bool shown = sameName(text, d.name);
            if (!shown && text.contains(QLatin1String("[image: ")))
                for (const QString& picture : pictureNames(text))
                    shown = shown || sameName(picture, d.name);
            if (shown) {
                named.append(d);
                // The first text that shows it is enough.
                break;
            }
        }
    }
    return named;
}

void Documents::written(const QList<NewDocument>& documents) {
    // Drops by name in any letter case, whatever bytes the written entry holds.
    for (const NewDocument& w : documents)
        m_pending.removeIf([&](const NewDocument& d) { return sameName(d.name, w.name); });
}

QString Documents::tempPathOf(const QString& name) const {
    // For "fig.png" in "/b/Doc/" this gives "/b/Doc/.fig.png.part": inside the same folder, so
    // putInPlace only renames.
    return m_folder + QLatin1Char('.') + name + QStringLiteral(".part");
}

void Documents::stage(const QList<NewDocument>& documents) {
    // Every name is checked before anything is written.
    for (const NewDocument& d : documents)
        if (!isDocumentName(d.name))
            throw DbError(QStringLiteral("\"%1\" cannot name a document.").arg(d.name));
    if (isServer()) {
        // writeRow returns quietly for a row with the same bytes and throws for other bytes under
        // the name.
        for (const NewDocument& d : documents)
            writeRow(d.name, d.bytes);
        return;
    }
    // The folder is made only when there is something to stage.
    if (!documents.isEmpty() && !QDir().mkpath(m_folder))
        throw DbError(QStringLiteral("Could not make the document folder \"%1\".").arg(m_folder));
    for (const NewDocument& d : documents) {
        QFile f(tempPathOf(d.name));
        // The error text is taken before close and unstage; unstage removes the temporary file of
        // every document of the list, those not yet written included.
        if (!f.open(QIODevice::WriteOnly) || f.write(d.bytes) != d.bytes.size() || !f.flush()) {
            const QString error = f.errorString();
            f.close();
            unstage(documents);
            throw DbError(QStringLiteral("Could not write the document \"%1\": %2.")
                              .arg(m_folder + d.name, error));
        }
    }
}

void Documents::unstage(const QList<NewDocument>& documents) noexcept {
    // A server bank has no temporary files: its WJ rows go with the rollback.
    if (isServer())
        return;
    for (const NewDocument& d : documents)
        QFile::remove(tempPathOf(d.name));
}

QStringList Documents::putInPlace(const QList<NewDocument>& documents) {
    QStringList failures;
    // The list stays empty for a server bank: a cache write that fails is dropped, since
    // bringUpToDate fetches any file whose checksum does not match.
    if (isServer()) {
        // The cache gets them now; should that fail, it fetches them when
        // next brought up to date.
        QDir().mkpath(m_folder);
        for (const NewDocument& d : documents) {
            try {
                writeCached(m_folder + d.name, d.bytes);
            } catch (const DbError&) {
            }
        }
        return failures;
    }
    for (const NewDocument& d : documents) {
        QFile part(tempPathOf(d.name));
        // A failed rename is reported, not thrown, because the rows naming the document are
        // committed already; its bytes stay in the .part file.
        if (!part.rename(m_folder + d.name))
            failures << QStringLiteral("The document \"%1\" could not be put into the document "
                                       "folder (%2); its question names it, and its contents "
                                       "are kept as \"%3\".")
                            .arg(d.name, part.errorString(), tempPathOf(d.name));
    }
    return failures;
}

void Documents::add(const QString& name, const QByteArray& bytes) {
    if (!isDocumentName(name))
        throw DbError(QStringLiteral("\"%1\" cannot name a document.").arg(name));
    if (isServer()) {
        // The row first, then the cache; putInPlace's list is ignored, as it is always empty for a
        // server bank.
        writeRow(name, bytes);
        putInPlace({{name, bytes}});
        return;
    }
    if (!QDir().mkpath(m_folder))
        throw DbError(QStringLiteral("Could not make the document folder \"%1\".").arg(m_folder));
    writeWhole(m_folder + name, bytes);
}

QStringList Documents::names() {
    if (isServer()) {
        QStringList out;
        Query q(m_connection);
        q.setSql(QStringLiteral("SELECT WJM FROM WJ ORDER BY WJM"));
        q.open();
        for (; !q.eof(); q.next())
            out << q.fieldText(QStringLiteral("WJM"));
        return out;
    }
    // Hidden and system files count as documents as well, sorted by name.
    return QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList Documents::copyFolderIn(const QString& docFolder) {
    if (!isServer())
        throw DbError(QStringLiteral("Only a bank on a server keeps its documents in the bank."));
    const QString from = withSlash(docFolder);
    QStringList copied;
    // A folder that does not exist gives an empty list, not an error.
    if (!QFileInfo(from).isDir())
        return copied; // a bank without documents
    const QStringList entries = QDir(from).entryList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : entries) {
        const QFileInfo info(from + name);
        // Real folders are skipped; a link to a folder is not, and then fails the isFile check
        // below.
        if (info.isDir() && !info.isSymLink())
            continue; // a folder holds no document a question can name
        if (!info.isFile())
            throw DbError(QStringLiteral("\"%1\" in the document folder is no file (or a link that "
                                         "leads nowhere); nothing was copied.")
                              .arg(info.filePath()));
        bool ok = false;
        const QByteArray bytes = readFile(info.filePath(), &ok);
        if (!ok)
            throw DbError(QStringLiteral("The document \"%1\" cannot be read; nothing was copied.")
                              .arg(info.filePath()));
        writeRow(name, bytes);
        copied << name;
    }
    return copied;
}

void Documents::writeRow(const QString& name, const QByteArray& bytes) {
    const QString sum = documentChecksum(bytes);
    Query q(m_connection);
    q.setSql(QStringLiteral("SELECT WJM, JYM FROM WJ WHERE WJM=:name"));
    q.bindText(QStringLiteral("name"), name);
    q.open();
    // An existing row with the same checksum is the same document, so writing it twice is
    // harmless; the case-insensitive compare accepts upper-case hex in JYM.
    if (!q.eof()) {
        // Someone else may have added the same name meanwhile: the same
        // bytes are that document; others are never overwritten.
        if (q.fieldText(QStringLiteral("JYM")).compare(sum, Qt::CaseInsensitive) == 0)
            return;
        throw DbError(QStringLiteral("The bank already holds another document named \"%1\" "
                                     "(added meanwhile from another computer?); nothing was "
                                     "written. Add the document again to give it a free name.")
                          .arg(q.fieldText(QStringLiteral("WJM"))));
    }
    Query insert(m_connection);
    insert.setSql(QStringLiteral("INSERT INTO WJ (WJM, NR, JYM) VALUES (:name, :bytes, :sum)"));
    insert.bindText(QStringLiteral("name"), name);
    insert.bindBlob(QStringLiteral("bytes"), bytes);
    insert.bindText(QStringLiteral("sum"), sum);
    insert.execSql();
}

void Documents::bringUpToDate() {
    if (!QDir().mkpath(m_folder))
        throw DbError(QStringLiteral("Could not make the document cache \"%1\".").arg(m_folder));
    Query list(m_connection);
    list.setSql(QStringLiteral("SELECT WJM, JYM FROM WJ"));
    list.open();
    QStringList stale;
    // The listing is read to its end and closed before any fetch, so only one result set is open
    // at a time.
    for (; !list.eof(); list.next()) {
        const QString name = list.fieldText(QStringLiteral("WJM"));
        // A row whose name could leave the folder is never written out.
        if (!isDocumentName(name))
            continue;
        const QString sum = list.fieldText(QStringLiteral("JYM")).toLower();
        // Checked against the checksum every time: a cached file changed or
        // cut short on this machine is never read as the document.
        if (fileChecksum(m_folder + name) != sum)
            stale << name;
    }
    list.close();
    Query fetch(m_connection);
    fetch.setSql(QStringLiteral("SELECT NR FROM WJ WHERE WJM=:name"));
    for (const QString& name : stale) {
        // The one fetch query is closed and rebound for each stale name.
        fetch.close();
        fetch.bindText(QStringLiteral("name"), name);
        fetch.open();
        // A row removed between the two queries is skipped; cached files that WJ no longer lists
        // are left as they are.
        if (fetch.eof())
            continue; // removed meanwhile
        writeCached(m_folder + name, fetch.field(QStringLiteral("NR")).toByteArray());
    }
}

void writeWithDocuments(Connection& connection, Documents& documents, const QStringList& texts,
                        const std::function<void()>& write) {
    // Pending pictures exist only on a server bank, so for a bank file this always takes the plain
    // path.
    const QList<NewDocument> pending = documents.pendingIn(texts);
    if (pending.isEmpty()) {
        write();
        return;
    }
    // Within a caller's transaction, the caller commits both. A save of its
    // own checks that its lecturer still exists, as every save does.
    std::optional<SaveTransaction> transaction;
    // A transaction is begun here only when the connection has none; otherwise the caller's is
    // used.
    if (!connection.inTransaction())
        transaction.emplace(connection);
    try {
        // Staging comes before `write` inside the try, so a failed stage is rolled back with the
        // question's statements.
        documents.stage(pending);
        write();
        if (transaction)
            transaction->commit();
    } catch (...) {
        if (transaction)
            transaction->rollback();
        // Temporary files are removed after the rollback; then the original exception is rethrown.
        documents.unstage(pending);
        throw;
    }
    // Only after committing here: inside a caller's transaction the documents stay pending until
    // the caller commits.
    if (transaction) {
        documents.putInPlace(pending);
        documents.written(pending);
    }
}

QString Documents::cacheFolderFor(const QString& serverUri, const QString& cacheRoot) {
    // The same bank whoever logs in to it: the user is no part of the name.
    QUrl url(serverUri);
    url.setUserInfo(QString());
    url.setQuery(QString());
    url.setFragment(QString());
    const QByteArray key = url.toString(QUrl::FullyEncoded).toUtf8();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    const QString root =
        cacheRoot.isEmpty()
            ? withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)) +
                  QStringLiteral("tolvane/banks")
            : cacheRoot;
    // With root "/c/tolvane/banks" the result is "/c/tolvane/banks/" + the 24 characters +
    // "/Doc/".
    return withSlash(root) + hash + QStringLiteral("/Doc/");
}

} // namespace tolvane::db
