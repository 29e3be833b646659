#pragma once

// Every command-line program reads its arguments the same way, through
// QCommandLineParser: "--name value" or "--name=value" for a long name, "-o
// value" for a one-letter one (no bundled letters), options and positional
// arguments in any order, only positional ones after "--". Help is an option
// like any other: the program prints its own usage on standard output and
// keeps its exit codes (the parser's showHelp() would exit by itself).
//
// The parser takes "-dir" and "--o" as well and lets a value option be given
// any number of times; the arguments are walked once more beforehand, the way
// the parser walks them, to refuse those and to tell what went wrong in words
// the programs print.

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolvane {

// One option: its names without dashes ("output", "o"); a value name makes
// it take a value. A value option may be given once unless repeatable; a
// flag may be given again, which changes nothing.
struct CommandOption {
    QStringList names;
    QString valueName = {};
    bool repeatable = false;
};

// The first thing of a command line that could not be used, in the order of
// the arguments.
struct CommandLineError {
    enum class Kind {
        UnknownOption,   // `argument` is the argument as given ("--bogus=1")
        MissingValue,    // `argument` is the option as given ("--dir", "-o")
        UnexpectedValue, // a value given to a flag ("--force=yes"): the option
        GivenTwice,      // a value option that may be given once: the option
        Refused,         // anything else the parser refused: its own words
    };
    Kind kind = Kind::UnknownOption;
    QString argument;

    // "Unknown option "--bogus".", "The option --dir needs a value.",
    // "The option --force takes no value.", "The option --dir is given
    // twice."
    QString message() const;
};

// One time an option was given, in the order of the arguments.
struct GivenOption {
    QString name;    // the option's first name
    QString spelled; // as given, without any "=value" ("-o", "--output")
    bool takesValue = false;
    QString value = {};       // empty for a flag
    bool valueInline = false; // given after "=" rather than as the next argument
};

class CommandLine {
public:
    explicit CommandLine(const QList<CommandOption>& options);

    // Reads `arguments` (without the program's name).
    std::optional<CommandLineError> read(const QStringList& arguments);

    // By any of the option's names.
    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    // The last value given (empty when none).
    QString value(const QString& name) const { return m_parser.value(name); }
    QStringList values(const QString& name) const { return m_parser.values(name); }
    QStringList positional() const { return m_parser.positionalArguments(); }
    // The value of an option that names a folder; a Usage Failure ("The
    // option --NAME needs a folder.") when it is given empty.
    QString folder(const QString& name) const;

    // Every option given, in order.
    const QList<GivenOption>& given() const { return m_given; }
    // The first of the options `names` (by their first names) that was
    // given, as spelled; empty when none was.
    QString firstGiven(const QStringList& names) const;

private:
    const CommandOption* find(const QString& argument) const;

    QCommandLineParser m_parser;
    QList<CommandOption> m_options;
    QList<GivenOption> m_given;
};

} // namespace tolvane
