#pragma once

// The documents and pictures of a bank: the files its Type 4 and Type 6
// questions quote and the pictures its texts show ("[image: NAME]"). A
// bank file keeps them in the folder Doc/ beside it; a bank on a server
// keeps them in its table WJ (name, bytes, SHA-256 checksum), and each
// machine reads them from a cache folder of its own that is brought up to
// date against the checksums before anything reads it. Every reader and
// writer of documents goes through this store, whichever kind of bank is
// open.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tolvane::db {

class Connection;

// Whether `name` can name a document: a bare file name, not empty, not "."
// or "..", without a folder part or a NUL character. A name that cannot is
// never found and never stored, so that no name reaches a file outside the
// folder.
bool isDocumentName(const QString& name);

// The SHA-256 checksum of `bytes` in lower-case hex, as WJ keeps it.
QString documentChecksum(const QByteArray& bytes);

// A document to be added with the rows that name it.
struct NewDocument {
    QString name;
    QByteArray bytes;
};

class Documents {
public:
    // The documents of a bank file whose folder is `docFolder`.
    explicit Documents(QString docFolder);
    // The documents of the bank `connection` has open: `docFolder` for a
    // bank file; for a bank on a server, WJ and the cache under
    // `cacheRoot` (empty: the user's cache folder, see cacheFolderFor).
    Documents(Connection& connection, QString docFolder, QString cacheRoot = QString());
    Documents(const Documents&) = delete;
    Documents& operator=(const Documents&) = delete;

    bool isServer() const { return m_connection != nullptr; }

    // The folder in which the documents can be read as files, ending in
    // '/': Doc/ of a bank file; the cache of a server bank, brought up to
    // date first (a document missing there, or whose bytes do not match its
    // checksum, is fetched again). Throws DbError when the server cannot be
    // read.
    QString folder();
    // The same folder, without bringing it up to date: for messages.
    QString location() const;

    // Whether a document of this name, in any letter case, is in the bank
    // (or added by addPicture and not yet written).
    bool exists(const QString& name);
    // The bytes of the document of this name (any letter case), or nothing.
    std::optional<QByteArray> read(const QString& name);

    // The name under which `bytes` are kept when asked for `wanted`: `wanted`
    // itself when free or holding the same bytes, otherwise the name with
    // "-2", "-3" ... before its suffix, the first that is free or holds the
    // same bytes. The pending documents and `reserved` (documents about to
    // be added) count as in the bank.
    QString freeName(const QString& wanted, const QByteArray& bytes,
                     const QList<NewDocument>& reserved = {});

    // "Insert Picture...": a picture the lecturer chose (its file name and
    // bytes, checked to be a picture by the caller) into the bank, and the
    // name it has there. A document with the same bytes is reused;
    // otherwise the file's name, made fit for the notation, or a free name
    // beside it. A bank file gets the file in Doc/ at once. A server bank
    // keeps it pending (and readable in the cache) until the question that
    // shows it is written: pendingIn() then gives it to write in that
    // question's transaction. Raises DbError when it cannot be written.
    QString addPicture(const QString& fileName, const QByteArray& bytes);

    // The pending documents the texts show or name (any of `texts` equal to
    // a pending name, or showing it as a picture); always empty for a bank
    // file.
    QList<NewDocument> pendingIn(const QStringList& texts) const;
    // Forgets pending documents that have been written.
    void written(const QList<NewDocument>& documents);

    // Adding documents with the rows that name them, in three steps around
    // the transaction of those rows:
    //  - stage() within the transaction: a server bank writes the rows of WJ
    //    (rolled back with the transaction); a bank file writes each
    //    document beside Doc/ under a temporary name (".NAME.part"). Throws
    //    DbError after undoing what it staged.
    //  - unstage() when the transaction is rolled back: removes the
    //    temporary files. Never throws.
    //  - putInPlace() after the commit: renames the temporary files into
    //    Doc/ (a server bank also puts the bytes into its cache); returns a
    //    sentence for each that could not be, which stays under its
    //    temporary name.
    void stage(const QList<NewDocument>& documents);
    void unstage(const QList<NewDocument>& documents) noexcept;
    QStringList putInPlace(const QList<NewDocument>& documents);

    // Adds one document at once (its own transaction on a server, unless
    // the connection is in one), under `name` exactly. Throws DbError.
    void add(const QString& name, const QByteArray& bytes);

    // The names of every document of the bank, in name order.
    QStringList names();

    // Moving a bank file to a server (tolvane-makebank --from): adds every
    // file of `docFolder` (a bank file's Doc/; a link counts as the file it
    // leads to) to this server bank's WJ under its own name, one file at a
    // time, within the connection's transaction. Returns their names. Throws
    // DbError, naming the file, for one that cannot be read or that leads
    // nowhere, and on a bank file (whose documents stay files).
    QStringList copyFolderIn(const QString& docFolder);

    // The cache folder of a server bank on this machine: under `cacheRoot`
    // (empty: the user's cache folder, $XDG_CACHE_HOME or ~/.cache, then
    // "tolvane/banks"), a folder named by a hash of the bank's address
    // without the user, then "Doc/".
    static QString cacheFolderFor(const QString& serverUri, const QString& cacheRoot = QString());

private:
    QString tempPathOf(const QString& name) const;
    void writeRow(const QString& name, const QByteArray& bytes);
    void bringUpToDate();

    Connection* m_connection = nullptr;
    QString m_folder; // Doc/ of a bank file, or the cache of a server bank
    QList<NewDocument> m_pending;
};

// Runs `write` (the statements of one question on `connection`) together
// with the pending documents of `documents` that `texts` (the question's
// texts and document names) name, in one transaction: the question and its
// pictures are written all or not at all (without pending documents,
// `write` runs as it is). Rethrows what `write` throws,
// after the rollback. Within a transaction the caller has begun, the caller
// commits (and the documents stay pending).
void writeWithDocuments(Connection& connection, Documents& documents, const QStringList& texts,
                        const std::function<void()>& write);

} // namespace tolvane::db
