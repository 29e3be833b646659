/*
 * Turns the backup tool's arguments into an Arguments value. The first problem is reported in
 * a.error instead of being thrown, and the function returns at once with whatever fields it has
 * read so far. An operation comes from a positional han_backup, from --backup or from --restore;
 * every one given is counted, and unless --help is set exactly one is required.
 */
#include "tools/backup/CommandLine.h"

#include "core/CommandLine.h"

namespace tolvane::backup {

Arguments parseArguments(const QStringList& arguments) {
    Arguments a;
    // --restore may come twice only to be told that one operation is
    // enough, as with any two operations.
    CommandLine line({{{"help", "h"}},
                      {{"backup"}},
                      {{"restore"}, "LABEL", true},
                      {{"no-window"}}, // looked for before the application is made
                      {{"dir"}, "DIR"},
                      {{"wait"}, "SECONDS"}});
    // These three messages serve the reader's own missing-value error, the value checks below and
    // the check of the --wait number.
    const QString noLabel = QStringLiteral("--restore needs the label of a backup.");
    const QString noFolder = QStringLiteral("--dir needs a folder.");
    const QString noSeconds = QStringLiteral("--wait needs a number of seconds.");
    // Maps an option name without its dashes to its message; any name other than restore or dir
    // gets the --wait text.
    const auto missing = [&](const QString& name) {
        return name == QLatin1String("restore") ? noLabel
               : name == QLatin1String("dir")   ? noFolder
                                                : noSeconds;
    };
    // The argument of a missing value still carries its leading "--", which mid(2) strips, so
    // "--dir" becomes "dir". Other reader errors keep the reader's own message.
    if (const std::optional<CommandLineError> error = line.read(arguments)) {
        if (error->kind == CommandLineError::Kind::UnknownOption)
            a.error = QStringLiteral("Unknown argument \"%1\".").arg(error->argument);
        else if (error->kind == CommandLineError::Kind::MissingValue)
            a.error = missing(error->argument.mid(2));
        else
            a.error = error->message();
        return a;
    }
    // An option's value given apart never begins with "--": that is the
    // next option, and the value is missing. An empty one is missing too.
    for (const GivenOption& given : line.given())
        if (given.takesValue &&
            (given.value.isEmpty() ||
             (!given.valueInline && given.value.startsWith(QLatin1String("--"))))) {
            a.error = missing(given.name);
            return a;
        }
    // Every occurrence counts, so "han_backup han_backup" or two --restore options make 2 and are
    // refused below.
    int operations = 0;
    for (const QString& positional : line.positional()) {
        if (positional != QLatin1String("han_backup")) {
            a.error = QStringLiteral("Unknown argument \"%1\".").arg(positional);
            return a;
        }
        a.request.kind = Request::FromSettings;
        ++operations;
    }
    if (line.isSet(QStringLiteral("backup"))) {
        a.request.kind = Request::Backup;
        ++operations;
    }
    for (const QString& label : line.values(QStringLiteral("restore"))) {
        // A later --restore overwrites the request; this only matters until the count check
        // refuses more than one operation.
        a.request = {Request::Restore, label};
        ++operations;
    }
    // --help does not skip the checks above, so an unknown argument next to it is still an error,
    // and main then reports that error instead of the usage.
    a.help = line.isSet(QStringLiteral("help"));
    a.dir = line.value(QStringLiteral("dir"));
    if (line.isSet(QStringLiteral("wait"))) {
        bool ok = false;
        // toInt fails on text such as "1.5" or "abc"; 0 is accepted, negative numbers are not.
        a.waitSeconds = line.value(QStringLiteral("wait")).toInt(&ok);
        if (!ok || a.waitSeconds < 0) {
            a.error = noSeconds;
            return a;
        }
    }
    // With --help no operation is needed, so "--help" alone is accepted.
    if (!a.help) {
        if (operations == 0)
            a.error = QStringLiteral("Nothing to do: give han_backup, --backup or --restore.");
        else if (operations > 1)
            a.error = QStringLiteral("Give only one of han_backup, --backup and --restore.");
    }
    return a;
}

QString usageText() {
    return QStringLiteral(
        "Usage: BackUp.exe han_backup|--backup|--restore LABEL [--no-window] [--wait SECONDS]\n"
        "                  [--dir DIR]\n"
        "\n"
        "Backs up or restores the question bank DB/TiKu.mdb and the documents of Doc/.\n"
        "\n"
        "  han_backup        do what Tolvane asked for in set.ini: [bakup] CZ=0 a backup,\n"
        "                    CZ=1 a restore of the backup labelled RQ; the request is then\n"
        "                    cleared (CZ=0, RQ empty), so it is carried out once\n"
        "  --backup          make a new backup under BakPath and record it in set.ini\n"
        "                    (for a scheduled task)\n"
        "  --restore LABEL   put back the recorded backup labelled LABEL\n"
        "  --no-window       work without a window and print the outcome\n"
        "  --wait SECONDS    how long to wait for Tolvane to close the bank (default 60)\n"
        "  --dir DIR         the folder holding DB/, Doc/ and set.ini (default: the folder\n"
        "                    of this program when it holds DB/, else ~/.local/share/Tolvane)\n"
        "  --help            print this text\n"
        "\n"
        "A restore that was interrupted is finished or undone first. When set.ini names a\n"
        "bank on a PostgreSQL server ([database] Server=), a backup is that server's pg_dump\n"
        "of it and a restore puts it back with pg_restore in one transaction, refused while\n"
        "other copies of Tolvane are connected (package postgresql-client). The exit code is\n"
        "0 on success, 1 on any failure and 2 for a command line that makes no sense.\n");
}

} // namespace tolvane::backup
