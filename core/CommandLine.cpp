/*
 * Reads a command line in two passes. First, read() walks the arguments itself, matches each
 * against the declared options through find() and records every option given in m_given. It stops
 * at the first unknown option, value given to a flag, missing value or repeated value option. Only
 * then does QCommandLineParser parse the same arguments, and isSet(), value(), folder() and
 * positional() answer from the parser. Each read() starts m_given afresh, and message() puts an
 * error into the words the programs print.
 */
#include "core/CommandLine.h"

#include "core/Outcome.h"

namespace tolvane {

namespace {

const QString kDashes = QStringLiteral("--");

} // namespace

QString CommandLineError::message() const {
    switch (kind) {
    case Kind::UnknownOption:
        return QStringLiteral("Unknown option \"%1\".").arg(argument);
    case Kind::MissingValue:
        return QStringLiteral("The option %1 needs a value.").arg(argument);
    case Kind::UnexpectedValue:
        return QStringLiteral("The option %1 takes no value.").arg(argument);
    case Kind::GivenTwice:
        return QStringLiteral("The option %1 is given twice.").arg(argument);
    case Kind::Refused:
        return argument;
    }
    return argument;
}

CommandLine::CommandLine(const QList<CommandOption>& options) : m_options(options) {
    // "-o" and "-h" are names of their own, never letters run together.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Options after a positional argument still count as options, as they do in the walk of
    // read(), which looks at every argument up to "--".
    m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const CommandOption& o : options)
        m_parser.addOption(o.valueName.isEmpty()
                               ? QCommandLineOption(o.names)
                               : QCommandLineOption(o.names, QString(), o.valueName));
}

const CommandOption* CommandLine::find(const QString& spelled) const {
    // A one-letter name takes one dash, a longer one two: "-dir" and "--o"
    // are no options.
    const bool longName = spelled.startsWith(kDashes);
    const QString name = spelled.mid(longName ? 2 : 1);
    // For "--o" the name is "o" with two dashes, and for "-dir" it is "dir" with one; both give
    // nullptr, as do "--" and a lone "-", whose names are empty.
    if (name.isEmpty() || longName != (name.size() > 1))
        return nullptr;
    for (const CommandOption& o : m_options)
        if (o.names.contains(name))
            return &o;
    return nullptr;
}

std::optional<CommandLineError> CommandLine::read(const QStringList& arguments) {
    using Kind = CommandLineError::Kind;
    m_given.clear();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == kDashes)
            break; // the rest is positional
        // "-" alone (standard input) and anything without a dash in front is
        // a positional argument.
        if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-')))
            continue;
        // Only the first '=' splits: "--password=a=b" is spelled "--password" with the value
        // "a=b".
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString spelled = equals < 0 ? argument : argument.left(equals);
        const CommandOption* option = find(spelled);
        if (!option)
            return CommandLineError{Kind::UnknownOption, argument};
        // Kept under the option's first name, so "-o" and "--output" count as one option for the
        // repeat check and for firstGiven().
        GivenOption given{option->names.first(), spelled, !option->valueName.isEmpty()};
        if (!given.takesValue) {
            if (equals >= 0)
                return CommandLineError{Kind::UnexpectedValue, spelled};
        } else {
            // Flags skip this check, so "--force --force" passes.
            if (!option->repeatable)
                for (const GivenOption& earlier : std::as_const(m_given))
                    if (earlier.name == given.name)
                        return CommandLineError{Kind::GivenTwice, spelled};
            // A value given apart is the next argument, whatever it looks
            // like: "--password -dash-" gives the password "-dash-".
            given.valueInline = equals >= 0;
            if (given.valueInline)
                given.value = argument.mid(equals + 1);
            else if (i + 1 < arguments.size())
                given.value = arguments[++i];
            else
                return CommandLineError{Kind::MissingValue, spelled};
        }
        m_given << given;
    }
    // The parser wants the program's name first.
    if (!m_parser.parse(QStringList{QStringLiteral("program")} + arguments))
        return CommandLineError{Kind::Refused, m_parser.errorText()};
    // Reached only when both the walk above and the parser accepted every argument.
    return std::nullopt;
}

QString CommandLine::firstGiven(const QStringList& names) const {
    for (const GivenOption& given : m_given)
        if (names.contains(given.name))
            return given.spelled;
    return QString();
}

QString CommandLine::folder(const QString& name) const {
    const QString value = m_parser.value(name);
    // Set yet empty means "--dir=" or an empty next argument. An option not given at all returns
    // its empty value without a Failure.
    if (m_parser.isSet(name) && value.isEmpty())
        throw Failure(QStringLiteral("The option --%1 needs a folder.").arg(name),
                      Problem::Kind::Usage);
    return value;
}

} // namespace tolvane
