#include "tools/backup/CommandLine.h"

#include "core/ArgumentScanner.h"

#include <stdexcept>

namespace tolvane::backup {

namespace {

// What the shared reader refuses, turned into the command line's error.
class ArgumentError : public std::runtime_error {
public:
    explicit ArgumentError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

} // namespace

Arguments parseArguments(const QStringList& arguments) {
    Arguments a;
    int operations = 0;
    bool dirGiven = false, waitGiven = false;
    ArgumentScanner<ArgumentError> scan(arguments);
    try {
        // An option's value given apart never begins with "--": that is the
        // next option, and the value is missing.
        const auto valueOf = [&](bool* given, const QString& missing) {
            const bool inlineValue = scan.argument().contains(QLatin1Char('='));
            const QString value = scan.value(given);
            if (!inlineValue && value.startsWith(QLatin1String("--")))
                throw ArgumentError(missing);
            return value;
        };
        while (scan.next()) {
            const QString arg = scan.name();
            if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
                scan.noValue();
                a.help = true;
            } else if (arg == QLatin1String("han_backup")) {
                a.request.kind = Request::FromSettings;
                ++operations;
            } else if (arg == QLatin1String("--backup")) {
                scan.noValue();
                a.request.kind = Request::Backup;
                ++operations;
            } else if (arg == QLatin1String("--restore")) {
                const QString missing = QStringLiteral("--restore needs the label of a backup.");
                a.request = {Request::Restore, valueOf(nullptr, missing)};
                ++operations;
            } else if (arg == QLatin1String("--no-window")) {
                // Looked for before the application is made, which it decides.
                scan.noValue();
            } else if (arg == QLatin1String("--dir")) {
                const QString missing = QStringLiteral("--dir needs a folder.");
                a.dir = valueOf(&dirGiven, missing);
                if (a.dir.isEmpty())
                    throw ArgumentError(missing);
            } else if (arg == QLatin1String("--wait")) {
                bool ok = false;
                a.waitSeconds =
                    valueOf(&waitGiven, QStringLiteral("--wait needs a number of seconds."))
                        .toInt(&ok);
                if (!ok || a.waitSeconds < 0)
                    throw ArgumentError(QStringLiteral("--wait needs a number of seconds."));
            } else {
                throw ArgumentError(
                    QStringLiteral("Unknown argument \"%1\".").arg(scan.argument()));
            }
        }
    } catch (const ArgumentError& e) {
        a.error = QString::fromStdString(e.what());
        return a;
    }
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
