/*
 * Makes a new question bank, either as a bank file in a data folder or inside a server's database.
 * makeBank wraps writeBank, which hands any request naming a server to makeServerBank. For a file,
 * writeBank checks the options, converts the demo documents to Word in a temporary folder, and
 * writes the whole bank into a temporary file in one transaction, then reads it back. It then puts
 * each document in place by copy and rename, and renames the temporary file over the bank last. On
 * a server, one transaction drops (with --force), creates and fills the bank, either by copying a
 * bank file or with fresh rows, stores the documents and commits. Each refusal is a Failure whose
 * message says what was left as it was.
 */
#include "bank/MakeBank.h"

#include "bank/OfficeConvert.h"
#include "core/AppPaths.h"
#include "core/MessageText.h"
#include "db/BankFolder.h"
#include "db/Passwords.h"
#include "db/Query.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <system_error>

namespace tolvane::bank {

namespace {

// Goes through QFile::encodeName, the encoding Qt itself uses for file names, so non-ASCII names
// reach std::filesystem as Qt would pass them.
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Replaces `to` with `from` in one step, so a reader sees the old file or the
// new one and never a mixture.
bool replaceFile(const QString& from, const QString& to, QString* error) {
    // The error_code overload of rename never throws: a failure only returns false, and `error`
    // gets the system's text only when a pointer is given.
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (ec && error)
        *error = QString::fromLocal8Bit(ec.message().c_str());
    return !ec;
}

// A bank file and whatever the database engine may have left beside it.
void removeBankFile(const QString& path) {
    // The empty suffix removes the bank file itself, and the others remove the journal and
    // write-ahead files beside it. A file that is not there only makes remove return false, which
    // is ignored.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// All three checks throw a Usage failure before anything is touched. Only the file route calls
// this; makeServerBank repeats the name checks itself and needs no folder.
void validate(const MakeBankOptions& o) {
    if (o.dir.isEmpty())
        throw Failure(QStringLiteral("No data folder given."), Problem::Kind::Usage);
    if (o.adminName.trimmed().isEmpty())
        throw Failure(QStringLiteral("The administrator's name must not be empty."),
                      Problem::Kind::Usage);
    // The login offers user names; one name for two users could never log in
    // as the second.
    if (o.demo && o.adminName.compare(demoLecturerName(), Qt::CaseInsensitive) == 0)
        throw Failure(QStringLiteral("The administrator cannot be called \"%1\" in a demo bank: "
                                     "that is the demo lecturer's name.")
                          .arg(demoLecturerName()),
                      Problem::Kind::Usage);
}

// Writes the demo documents as Word files into `stageDir`; returns their paths.
QStringList stageDocuments(const MakeBankOptions& o, const QString& stageDir) {
    // Sources, converted files and the office profile each get their own subfolder of the stage.
    // The returned paths lie in `out`, in demoDocuments() order, and writeBank pairs them by index
    // with that same list.
    const QString srcDir = stageDir + QStringLiteral("/src");
    const QString outDir = stageDir + QStringLiteral("/out");
    const QString profileDir = stageDir + QStringLiteral("/profile");
    QDir().mkpath(srcDir);
    QDir().mkpath(outDir);
    QDir().mkpath(profileDir);

    QStringList sources;
    QStringList staged;
    for (const DemoDocument& d : demoDocuments()) {
        // completeBaseName drops only the last suffix, e.g. "intro.v2.docx" gives the source
        // "src/intro.v2.html".
        const QString base = QFileInfo(d.fileName).completeBaseName();
        const QString source = srcDir + '/' + base + QStringLiteral(".html");
        QFile f(source);
        // A failed open or a failed write both throw, naming the file and using the same QFile's
        // error text.
        if (!f.open(QIODevice::WriteOnly) || f.write(d.html.toUtf8()) < 0)
            throw Failure(QStringLiteral("Could not write \"%1\": %2")
                              .arg(source, sentence(f.errorString())));
        sources << source;
        staged << outDir + '/' + d.fileName;
    }
    // One conversion call for every source. The staged list assumes each result lands in `out`
    // under its document's own file name.
    convertToWord(o.officeProgram, sources, outDir, profileDir, o.officeTimeoutMs);
    return staged;
}

void insertAdministrator(db::Connection& c, const MakeBankOptions& o) {
    db::Query q(&c);
    // QXID 1 is the value writeBankFile's read-back demands of the administrator. The password is
    // stored only as its hash.
    q.setSql(QStringLiteral("INSERT INTO YH (UserName, Password, QXID) VALUES (:Name, :Pw, 1)"));
    q.bindText(QStringLiteral("Name"), o.adminName);
    q.bindText(QStringLiteral("Pw"), db::passwords::hash(o.adminPassword));
    q.execSql();
}

// The inner scope closes the writing connection before `check` opens the file afresh, so the
// read-back sees only what reached the file. Any throw here makes writeBank delete the temporary
// file.
DemoSummary writeBankFile(const QString& path, const MakeBankOptions& o) {
    DemoSummary summary;
    {
        db::Connection c;
        c.create(path);
        // One transaction: quick, and the file holds all of it or nothing.
        c.execScript(QStringLiteral("BEGIN"));
        db::createSchema(c);
        db::insertRequiredRows(c);
        insertAdministrator(c, o);
        if (o.demo)
            summary = writeDemoCourse(c);
        c.execScript(QStringLiteral("COMMIT"));
    }
    // Read it back the way the program will, before it takes the old bank's
    // place.
    db::Connection check;
    check.open(path);
    db::Query q(&check);
    q.setSql(QStringLiteral("SELECT QXID FROM YH WHERE UserName=:Name"));
    q.bindText(QStringLiteral("Name"), o.adminName);
    q.open();
    // A missing row (eof) and a row with another QXID are both refused the same way.
    if (q.eof() || q.fieldInt(QStringLiteral("QXID")) != 1)
        throw Failure(QStringLiteral("The new bank does not read back its administrator."));
    return summary;
}

// Every table a bank keeps: the thirteen, the ones kept beside them, and
// whatever else the schema statements make (the server's marker among them).
QStringList bankTables() {
    // Each added statement is squeezed to single spaces and split into words, and the word after
    // TABLE is taken as the name. In "CREATE TABLE IF NOT EXISTS Foo(id ...)" that word is IF, so
    // the name is three words further on, "Foo(id". It is cut at '(' to give "Foo". A name already
    // listed, in any case, is not added twice.
    QStringList tables = db::tableNames();
    for (const QString& statement : db::addedTableStatements()) {
        const QStringList words = statement.simplified().split(' ');
        const int at = words.indexOf(QStringLiteral("TABLE"));
        if (at >= 0 && at + 1 < words.size()) {
            QString name = words.at(at + 1);
            if (name.compare(QLatin1String("IF"), Qt::CaseInsensitive) == 0 &&
                at + 4 < words.size())
                name = words.at(at + 4);
            name = name.section('(', 0, 0);
            if (!tables.contains(name, Qt::CaseInsensitive))
                tables << name;
        }
    }
    return tables;
}

// Copies every row of the bank file `source` into the new bank `target`,
// table by table in stored order (which the server keeps as its rowid), with
// their numbers; then the auto-numbers go on after the highest number each
// table of the file has ever given.
QList<QPair<QString, int>> copyFileBank(db::Connection& source, db::Connection& target,
                                        const MakeBankOptions& o) {
    QList<QPair<QString, int>> copied;
    for (const QString& table : bankTables()) {
        // Every source column must have a place in the target. One that does not throws before
        // this table is read, so no table with a lost column is ever partly copied.
        const QStringList from = db::tableColumns(source, table);
        if (from.isEmpty())
            continue; // a bank made before the table was
        const QStringList into = db::tableColumns(target, table);
        QStringList columns;
        for (const QString& column : from)
            if (into.contains(column, Qt::CaseInsensitive))
                columns << column;
            else
                throw Failure(
                    QStringLiteral("The column %1.%2 of the bank file has no place in the new "
                                   "bank; nothing was copied.")
                        .arg(table, column));
        if (o.onProgress)
            o.onProgress(QStringLiteral("Copying %1...").arg(table));
        db::Query read(&source);
        // Columns are listed in the source's order, which is also the order of the placeholders
        // and bindings below. ORDER BY rowid keeps the stored order.
        read.setSql(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(columns.join(','), table));
        read.open();
        // Rows go in batches: one statement per row would spend its time
        // waiting for the server's answers.
        constexpr int kBatch = 100;
        db::Query write(&target);
        const int total = read.recordCount();
        // For 250 rows the batches start at 0, 100 and 200 with counts 100, 100 and 50, so the
        // last statement carries 50 tuples. Placeholder v<r>_<c> takes read.value(first + r, c).
        // For an empty table the loop never runs and no INSERT is sent.
        for (int first = 0; first < total; first += kBatch) {
            const int count = std::min(kBatch, total - first);
            QStringList rows;
            for (int r = 0; r < count; ++r) {
                QStringList marks;
                for (int c = 0; c < columns.size(); ++c)
                    marks << QStringLiteral(":v%1_%2").arg(r).arg(c);
                rows << '(' + marks.join(',') + ')';
            }
            write.setSql(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                             .arg(table, columns.join(','), rows.join(',')));
            // The statement text changes between batches and the last one may be shorter, so no
            // binding from the previous batch is carried over.
            write.clearParams();
            for (int r = 0; r < count; ++r)
                for (int c = 0; c < columns.size(); ++c)
                    write.bindValue(QStringLiteral("v%1_%2").arg(r).arg(c),
                                    read.value(first + r, c));
            write.execSql();
        }
        copied << qMakePair(table, total);
    }
    // syncAutoNumbers first aligns the counters with the copied rows. Then for the question tables
    // and ZhangJie the file's own last given number wins when it is higher. If the file gave 40
    // but its highest remaining row is 35, the next number is 41, and numbers of deleted rows are
    // never handed out again.
    db::syncAutoNumbers(target);
    for (const QString& table : db::questionTables() + QStringList{QStringLiteral("ZhangJie")}) {
        const qint64 given = db::lastAutoNumber(source, table);
        if (given > db::lastAutoNumber(target, table))
            db::setAutoNumber(target, table, given);
    }
    return copied;
}

QString serverHint(const db::DbError& e) {
    // Only a missing password earns the hint about where to give it; any other error keeps its own
    // text.
    if (e.reason() == db::DbError::Reason::PasswordNeeded)
        return sentence(e.text()) + QStringLiteral(" Give it in PGPASSWORD or in ~/.pgpass.");
    return sentence(e.text());
}

MakeBankResult makeServerBank(const MakeBankOptions& o) {
    // Every option check throws before the source is opened or the server contacted. --from takes
    // the users from the copied bank, so it is refused with --demo, --admin or --password.
    if (const QString problem = db::serverUriProblem(o.server); !problem.isEmpty())
        throw Failure(sentence(problem) + QStringLiteral(" Nothing was written."));
    if (!o.from.isEmpty() && o.demo)
        throw Failure(QStringLiteral("--from copies a bank; it cannot be given with --demo."),
                      Problem::Kind::Usage);
    if (!o.from.isEmpty() && (o.adminNameGiven || o.adminPasswordGiven))
        throw Failure(QStringLiteral("--from copies the users of the bank; --admin and "
                                     "--password do not apply."),
                      Problem::Kind::Usage);
    if (o.adminName.trimmed().isEmpty())
        throw Failure(QStringLiteral("The administrator's name must not be empty."),
                      Problem::Kind::Usage);
    if (o.demo && o.adminName.compare(demoLecturerName(), Qt::CaseInsensitive) == 0)
        throw Failure(QStringLiteral("The administrator cannot be called \"%1\" in a demo bank: "
                                     "that is the demo lecturer's name.")
                          .arg(demoLecturerName()),
                      Problem::Kind::Usage);

    MakeBankResult result;
    result.server = true;
    result.demo = o.demo;

    db::Connection source;
    QString sourceDocs;
    if (!o.from.isEmpty()) {
        // The source bank is opened before the server is reached, so a missing folder or
        // unreadable file fails with the server untouched.
        if (!QFileInfo(o.from).isDir())
            throw Failure(QStringLiteral("The data folder \"%1\" does not exist.")
                              .arg(QDir::cleanPath(o.from)));
        const QString file =
            QDir::cleanPath(QDir(o.from).absoluteFilePath(QLatin1String(datafolder::kBankFile)));
        try {
            source.open(file);
        } catch (const db::DbError& e) {
            throw Failure(QStringLiteral("Cannot read the bank to copy: %1 Nothing was written.")
                              .arg(sentence(e.text())));
        }
        sourceDocs =
            QDir::cleanPath(QDir(o.from).absoluteFilePath(QLatin1String(datafolder::kDocFolder)));
    }

    // The stage lives until the function returns, so `sourceDocs`, which points into it for a
    // demo, still exists when storeServerDocuments runs before the commit.
    std::unique_ptr<QTemporaryDir> stage;
    if (o.demo) {
        stage = std::make_unique<QTemporaryDir>();
        if (!stage->isValid())
            throw Failure(QStringLiteral("Could not make a temporary folder: %1")
                              .arg(sentence(stage->errorString())));
        if (o.onProgress)
            o.onProgress(
                QStringLiteral("Writing the demo documents with %1...").arg(o.officeProgram));
        try {
            const QStringList staged = stageDocuments(o, stage->path());
            if (!staged.isEmpty())
                sourceDocs = QFileInfo(staged.first()).absolutePath();
        } catch (const Failure& e) {
            throw Failure(sentence(e.text()) + QStringLiteral(" No bank was written."));
        }
    }

    db::Connection c;
    try {
        c.connectServer(o.server);
    } catch (const db::DbError& e) {
        throw Failure(serverHint(e) + QStringLiteral(" Nothing was written."));
    }
    // For a server the result's bank path is the server URI. `where` is the name the messages use.
    result.bankPath = c.serverUri();
    const QString where = c.displayName();
    try {
        // This test sits inside the try, so an error from holdsBank itself gets the "Could not
        // write" wording.
        if (db::holdsBank(c) && !o.force)
            throw Failure(QStringLiteral("The database %1 already holds a question bank. It "
                                         "was left as it is; give --force to replace it.")
                              .arg(where));
        db::Transaction transaction(c);
        // The drops run inside the transaction. The list covers the bank's tables, the server's
        // own tables and the marker table, and CASCADE takes their dependent objects too.
        if (o.force)
            for (const QString& table : bankTables() + db::serverTableNames() +
                                            QStringList{QLatin1String(db::kBankMarkerTable)})
                c.execScript(QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE").arg(table));
        db::createBank(c);
        // A copy brings its own numbers, which copyFileBank has already aligned. A fresh bank
        // aligns its counters after the rows go in.
        if (!o.from.isEmpty()) {
            result.copied = copyFileBank(source, c, o);
            // A bank file made before a question type was added lacks its
            // row.
            db::ensureTypeRows(c);
            // A bank file an earlier copy made keeps its passwords as typed.
            db::hashPlainPasswords(c);
        } else {
            db::insertRequiredRows(c);
            insertAdministrator(c, o);
            if (o.demo)
                result.summary = writeDemoCourse(c);
            db::syncAutoNumbers(c);
        }
        // Documents are stored only when the caller gave a store function and there is a folder to
        // read. This happens inside the same transaction, before the commit.
        if (o.storeServerDocuments && !sourceDocs.isEmpty()) {
            if (o.onProgress)
                o.onProgress(QStringLiteral("Storing the documents..."));
            result.documentsStored = o.storeServerDocuments(c, sourceDocs);
        }
        transaction.commit();
    } catch (const std::exception& e) {
        // The maker's own refusals go out as they are; anything else, the
        // bank's own errors included, says where it failed.
        if (dynamic_cast<const Failure*>(&e) && !dynamic_cast<const db::DbError*>(&e))
            throw;
        throw Failure(QStringLiteral("Could not write the question bank into %1: %2 Nothing "
                                     "was changed.")
                          .arg(where, sentence(e.what())));
    }
    result.docDir = sourceDocs;
    return result;
}

MakeBankResult writeBank(const MakeBankOptions& o) {
    // A server request goes its own way, and --from is refused without one, all before the file
    // checks.
    if (!o.server.isEmpty())
        return makeServerBank(o);
    if (!o.from.isEmpty())
        throw Failure(QStringLiteral("--from needs --server: it copies a bank file into a "
                                     "server's database."),
                      Problem::Kind::Usage);
    validate(o);
    const QDir dir(o.dir);
    // The data folder must already exist; only its subfolders are made below.
    if (!QFileInfo(o.dir).isDir())
        throw Failure(
            QStringLiteral("The data folder \"%1\" does not exist.").arg(QDir::cleanPath(o.dir)));

    MakeBankResult result;
    result.bankPath = QDir::cleanPath(dir.absoluteFilePath(QLatin1String(datafolder::kBankFile)));
    result.docDir = QDir::cleanPath(dir.absoluteFilePath(QLatin1String(datafolder::kDocFolder)));
    result.demo = o.demo;
    const QFileInfo bankInfo(result.bankPath);
    // A path that exists but is no file, such as a folder, is refused even with --force.
    if (bankInfo.exists() && !bankInfo.isFile())
        throw Failure(QStringLiteral("\"%1\" exists and is not a file; nothing was written.")
                          .arg(result.bankPath));
    if (bankInfo.exists() && !o.force)
        throw Failure(QStringLiteral("A question bank already exists at \"%1\". It was left "
                                     "as it is; give --force to replace it.")
                          .arg(result.bankPath));

    // Without --force, any demo document already in the document folder stops the run before the
    // office is started.
    const QList<DemoDocument> documents = o.demo ? demoDocuments() : QList<DemoDocument>();
    if (!o.force) {
        QStringList present;
        for (const DemoDocument& d : documents)
            if (QFileInfo::exists(result.docDir + '/' + d.fileName))
                present << d.fileName;
        if (!present.isEmpty())
            throw Failure(QStringLiteral("These demo documents already exist in \"%1\": %2. "
                                         "Nothing was written; give --force to replace them.")
                              .arg(result.docDir, present.join(QStringLiteral(", "))));
    }

    // Added to every later failure message, and only when an old bank exists.
    const QString keptOld =
        bankInfo.exists() ? QStringLiteral(" The old bank was left as it was.") : QString();

    // The documents come first: when the office is missing or fails, no bank
    // is made, and an old one stays as it was.
    // Sources, converted documents and the office's private profile all live
    // here and go with it.
    std::unique_ptr<QTemporaryDir> stage;
    QStringList staged;
    if (o.demo) {
        stage = std::make_unique<QTemporaryDir>();
        if (!stage->isValid())
            throw Failure(QStringLiteral("Could not make a temporary folder: %1")
                              .arg(sentence(stage->errorString())));
        try {
            if (o.onProgress)
                o.onProgress(
                    QStringLiteral("Writing the demo documents with %1...").arg(o.officeProgram));
            staged = stageDocuments(o, stage->path());
        } catch (const Failure& e) {
            throw Failure(sentence(e.text()) + QStringLiteral(" No bank was written.") + keptOld);
        }
    }

    // The subfolders are made only after staging succeeded, so a failed conversion leaves the data
    // folder untouched.
    for (const char* sub : {datafolder::kBankFolder, datafolder::kDocFolder})
        if (!dir.mkpath(QLatin1String(sub)))
            throw Failure(QStringLiteral("Could not make the folder \"%1\".")
                              .arg(dir.absoluteFilePath(QLatin1String(sub))));

    // The name is the bank path, a dot, the process id and ".new", e.g. "<bank>.4711.new", in the
    // same folder, so the final rename stays within one file system. A leftover with the same name
    // is removed first.
    const QString temp =
        QStringLiteral("%1.%2.new").arg(result.bankPath).arg(QCoreApplication::applicationPid());
    removeBankFile(temp);
    try {
        result.summary = writeBankFile(temp, o);
    } catch (const std::exception& e) {
        removeBankFile(temp);
        throw Failure(
            QStringLiteral("Could not write the question bank %1: %2%3")
                .arg(QDir::toNativeSeparators(result.bankPath), sentence(e.what()), keptOld));
    }

    // Each staged document is copied to a hidden ".<name>.part" beside its target and renamed over
    // it in one step. On a failure, the part and the temporary bank are removed, and documents
    // already put in place before it stay. Without a demo, `staged` is empty and nothing is
    // copied.
    for (int i = 0; i < staged.size(); ++i) {
        const QString target = result.docDir + '/' + documents[i].fileName;
        const QString part =
            result.docDir + QStringLiteral("/.") + documents[i].fileName + QStringLiteral(".part");
        QFile::remove(part);
        QString error;
        if (!QFile::copy(staged[i], part) || !replaceFile(part, target, &error)) {
            QFile::remove(part);
            removeBankFile(temp);
            throw Failure(QStringLiteral("Could not write the document \"%1\"%2. No bank was "
                                         "written.%3")
                              .arg(target, error.isEmpty() ? QString() : ": " + error, keptOld));
        }
        result.documents << documents[i].fileName;
    }

    QString error;
    // The bank is replaced last, after the documents it refers to are in place. A failed rename
    // removes the temporary file and leaves any old bank as it was.
    if (!replaceFile(temp, result.bankPath, &error)) {
        removeBankFile(temp);
        throw Failure(QStringLiteral("Could not put the new bank in place at \"%1\": %2.%3")
                          .arg(result.bankPath, error, keptOld));
    }
    return result;
}

} // namespace

// Whatever outcomeOf lets through as an exception is caught here and turned into a Problem
// carrying its what() text.
Outcome<MakeBankResult> makeBank(const MakeBankOptions& options) {
    try {
        return outcomeOf([&] { return writeBank(options); });
    } catch (const std::exception& e) {
        // Beyond the maker's own failures (a library's, memory running out):
        // still an outcome to show, never an exception through a window.
        return Problem(QString::fromUtf8(e.what()));
    }
}

} // namespace tolvane::bank
