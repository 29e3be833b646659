/*
 * Front end of the tolvane-makebank command. parseCommandLine turns the arguments into a
 * CommandLine that holds the MakeBankOptions. runMakeBank adds what the library takes from the
 * program, namely the server document store and a progress printer, then calls makeBank and prints
 * what was written. A command line that cannot be used gives status 2, and so does a makeBank
 * problem of kind Usage; other makeBank failures give 1. The report differs for a copy made with
 * --from, a new bank and a demo bank.
 */
#include "tools/makebank/MakeBankCommand.h"
#include "core/CommandLine.h"
#include "core/MessageText.h"
#include "db/Documents.h"

#include <QDir>

namespace tolvane::tools {

// The returned callable gives back the number of entries that copyFolderIn returns. Its Documents
// object is built with an empty folder, and the folder to read arrives as docDir.
bank::MakeBankOptions::ServerDocumentStore serverDocumentStore() {
    // Every file of the folder into the bank's table of documents, in the
    // transaction that writes the bank.
    return [](db::Connection& connection, const QString& docDir) {
        db::Documents documents(connection, QString());
        return int(documents.copyFolderIn(docDir).size());
    };
}

using bank::demoCourseName;
using bank::demoLecturerName;
using bank::demoLecturerPassword;
using bank::DemoSummary;
using bank::makeBank;

QString usageText() {
    return QStringLiteral(
        "Usage: tolvane-makebank [--dir DIR] [--admin NAME] [--password PW] [--demo] [--force]\n"
        "       tolvane-makebank --server URI [--admin NAME] [--password PW] [--demo] [--force]\n"
        "       tolvane-makebank --server URI --from DIR [--force]\n"
        "\n"
        "Writes a new question bank DIR/DB/TiKu.mdb for Zenlo: the tables, the rows the\n"
        "program needs and one administrator. With --server, a department's bank in the\n"
        "PostgreSQL database the URI names instead.\n"
        "\n"
        "  --dir DIR          the data folder (default: the folder of this program when\n"
        "                     it holds DB/, a portable copy; else ~/.local/share/Tolvane,\n"
        "                     or $XDG_DATA_HOME/Tolvane)\n"
        "  --admin NAME       the administrator's user name (default: admin)\n"
        "  --password PW      the administrator's password (default: admin)\n"
        "  --demo             also write a demo course, a lecturer \"lecturer\" with the\n"
        "                     password \"lecturer\", and the documents its questions quote\n"
        "                     into DIR/Doc (needs LibreOffice)\n"
        "  --force            replace an existing bank (and demo documents); if anything\n"
        "                     fails the old bank stays as it was\n"
        "  --server URI       write the bank into this PostgreSQL database, e.g.\n"
        "                     postgresql://user@host:5432/name?sslmode=require (no\n"
        "                     password in it: PGPASSWORD or ~/.pgpass give it); the\n"
        "                     database must exist, the user must own it\n"
        "  --from DIR         with --server: copy the bank file of the data folder DIR\n"
        "                     (its questions with their numbers, chapters, papers and\n"
        "                     their versions, users, usage history) instead of a new\n"
        "                     administrator\n"
        "  --office PROGRAM   the LibreOffice program that writes the demo documents\n"
        "                     (default: soffice)\n"
        "  -h, --help         show this text\n");
}

// defaultDir is used only when --dir is absent. A Failure of kind Usage is thrown for a reader
// error, for a positional argument, or for any rule broken below.
CommandLine parseCommandLine(const QStringList& arguments, const QString& defaultDir) {
    tolvane::CommandLine line({{{"help", "h"}},
                               {{"dir"}, "DIR"},
                               {{"admin"}, "NAME"},
                               {{"password"}, "PW"},
                               {{"server"}, "URI"},
                               {{"from"}, "DIR"},
                               {{"office"}, "PROGRAM"},
                               {{"demo"}},
                               {{"force"}}});
    if (const std::optional<CommandLineError> error = line.read(arguments))
        throw Failure(error->message(), Problem::Kind::Usage);
    if (const QStringList stray = line.positional(); !stray.isEmpty())
        throw Failure(QStringLiteral("Unexpected argument \"%1\".").arg(stray.first()),
                      Problem::Kind::Usage);
    CommandLine cl;
    cl.help = line.isSet(QStringLiteral("help"));
    cl.dirGiven = line.isSet(QStringLiteral("dir"));
    cl.options.dir = cl.dirGiven ? line.folder(QStringLiteral("dir")) : defaultDir;
    // An empty password is a password; only its absence means the default.
    cl.options.adminNameGiven = line.isSet(QStringLiteral("admin"));
    // A given name is taken as it is, even an empty one; an absent name leaves the value the
    // options already hold.
    if (cl.options.adminNameGiven)
        cl.options.adminName = line.value(QStringLiteral("admin"));
    cl.options.adminPasswordGiven = line.isSet(QStringLiteral("password"));
    if (cl.options.adminPasswordGiven)
        cl.options.adminPassword = line.value(QStringLiteral("password"));
    if (line.isSet(QStringLiteral("server"))) {
        cl.options.server = line.value(QStringLiteral("server"));
        // Whitespace alone, as in --server " ", counts as no URI and is refused.
        if (cl.options.server.trimmed().isEmpty())
            throw Failure(QStringLiteral("The option --server needs a connection URI."),
                          Problem::Kind::Usage);
    }
    // This is empty when --from is absent, which the check below relies on.
    cl.options.from = line.folder(QStringLiteral("from"));
    // Only a given --office replaces the program the options already hold.
    if (line.isSet(QStringLiteral("office")))
        cl.options.officeProgram = line.value(QStringLiteral("office"));
    cl.options.demo = line.isSet(QStringLiteral("demo"));
    cl.options.force = line.isSet(QStringLiteral("force"));
    // The --from rule is checked first, so "--from A --dir B" without --server reports that --from
    // needs --server.
    if (!cl.options.from.isEmpty() && cl.options.server.isEmpty())
        throw Failure(QStringLiteral("--from needs --server: it copies a bank file into a "
                                     "server's database."),
                      Problem::Kind::Usage);
    // Only an explicit --dir clashes with --server; cl.options.dir still holds defaultDir in that
    // case.
    if (!cl.options.server.isEmpty() && cl.dirGiven)
        throw Failure(QStringLiteral("--dir and --server name two places for the bank; give "
                                     "one of them."),
                      Problem::Kind::Usage);
    return cl;
}

// me prefixes every message on err; out gets the report and the usage text.
int runMakeBank(const QStringList& arguments, const QString& defaultDir, QTextStream& out,
                QTextStream& err) {
    const QString me = QStringLiteral("tolvane-makebank");
    CommandLine cl;
    try {
        cl = parseCommandLine(arguments, defaultDir);
    } catch (const Failure& e) {
        err << me << ": " << e.text() << "\n"
            << "Try \"" << me << " --help\".\n";
        err.flush();
        return 2;
    }
    if (cl.help) {
        out << usageText();
        out.flush();
        return 0;
    }

    // The default data folder of an installed program is made on first use;
    // a folder named with --dir must exist.
    if (!cl.dirGiven && cl.options.server.isEmpty())
        QDir().mkpath(cl.options.dir);
    // The documents of a server bank go to the server's document store; it
    // is handed over here, where the program is put together.
    cl.options.storeServerDocuments = serverDocumentStore();

    // Each progress line is flushed at once, so it shows while makeBank is still working.
    cl.options.onProgress = [&out](const QString& text) {
        out << text << "\n";
        out.flush();
    };
    const Outcome<MakeBankResult> made = makeBank(cl.options);
    if (!made) {
        err << me << ": " << sentence(made.message()) << "\n";
        err.flush();
        // A problem that makeBank reports as a usage error gets the same status 2 as a bad command
        // line.
        return made.problem().kind == Problem::Kind::Usage ? 2 : 1;
    }
    const MakeBankResult& r = made.value();

    const MakeBankOptions& o = cl.options;
    out << "Question bank written: " << r.bankPath << "\n";
    if (!o.from.isEmpty()) {
        out << "Copied from " << QDir::cleanPath(o.from) << ":";
        // Prints each table with its row count, separated by commas: [("users", 3), ("questions",
        // 40)] gives " users 3, questions 40". The comma is left out after any entry whose table
        // name equals that of the last entry.
        for (const auto& [table, rows] : r.copied)
            out << " " << table << " " << rows << (table == r.copied.last().first ? "" : ",");
        out << "\n";
        // A negative documentsStored means that no document store ran for the copy.
        if (r.documentsStored >= 0)
            out << "Documents stored: " << r.documentsStored << "\n";
        else
            out << "The documents of " << QDir::cleanPath(o.from)
                << "/Doc were not copied: this program has no document store for a server "
                   "bank.\n";
        out.flush();
        return 0;
    }
    // Absent options are marked as defaults. A given password is never printed; the default one
    // is.
    out << "Administrator: \"" << o.adminName << "\"" << (o.adminNameGiven ? "" : " (default)");
    if (o.adminPasswordGiven)
        out << ", with the password given\n";
    else
        out << ", password \"" << o.adminPassword << "\" (default; change it after logging in)\n";
    if (r.demo) {
        const DemoSummary& s = r.summary;
        out << "Demo course \"" << demoCourseName() << "\": " << s.chapters << " chapters, "
            << s.sections << " sections, " << s.totalQuestions() << " questions (multiple choice "
            << s.questions[1] << ", fill-in-blank " << s.questions[2] << ", type 3 "
            << s.questions[3] << ", type 4 " << s.questions[5] << ", type 5 " << s.questions[4]
            << ", type 6 " << s.questions[6] << ", matching " << s.questions[7] << "), " << s.papers
            << " saved papers\n";
        out << "Lecturer: \"" << demoLecturerName() << "\", password \"" << demoLecturerPassword()
            << "\"\n";
        // There are three cases: a server bank whose documents went to the store, a server bank
        // without a store (negative count), and a folder bank, whose count is the number of
        // documents written into docDir.
        if (r.server && r.documentsStored >= 0)
            out << "Documents stored in the bank: " << r.documentsStored << "\n";
        else if (r.server)
            out << "The demo documents were not stored: this program has no document store for "
                   "a server bank.\n";
        else
            out << "Documents written into " << r.docDir << ": " << r.documents.size() << "\n";
    }
    out.flush();
    return 0;
}

} // namespace tolvane::tools
