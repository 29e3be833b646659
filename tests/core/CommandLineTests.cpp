// How every command-line program reads its arguments: what it takes, and the
// first thing it refuses in words the programs print.
#include "core/CommandLine.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

CommandLine exampleLine() {
    return CommandLine({{{"help", "h"}},
                        {{"dir"}, "DIR"},
                        {{"chapter"}, "CODE", true},
                        {{"output", "o"}, "FILE"},
                        {{"force"}}});
}

// What was read, in a line: the options set with their values, then the
// positional arguments.
QString readAs(const CommandLine& line) {
    QStringList parts;
    for (const char* name : {"help", "dir", "chapter", "output", "force"})
        if (line.isSet(name))
            parts << QStringLiteral("%1=%2").arg(name, line.values(name).join(','));
    parts << QStringLiteral("[%1]").arg(line.positional().join(','));
    return parts.join(' ');
}

} // namespace

TEST(CommandLine, ReadsOptionsAndRefusesTheFirstThingItCannotUse) {
    const struct {
        QStringList arguments;
        const char* expected; // what was read, or the message of the refusal
    } cases[] = {
        {{"--dir=X"}, "dir=X []"},
        {{"--dir", "X"}, "dir=X []"},
        {{"--dir="}, "dir= []"},
        // A value given apart is the next argument, whatever it looks like.
        {{"--dir", "-x"}, "dir=-x []"},
        {{"-o", "F", "-h"}, "help= output=F []"},
        {{"--output=F"}, "output=F []"},
        {{"--chapter", "1", "--chapter=2"}, "chapter=1,2 []"},
        {{"export", "--force", "--force", "f"}, "force= [export,f]"},
        {{"-", ""}, "[-,]"},
        {{"--", "--dir", "-o"}, "[--dir,-o]"},
        {{"--dir", "a", "--dir=b"}, "The option --dir is given twice."},
        {{"-o", "a", "--output", "b"}, "The option --output is given twice."},
        {{"--dir"}, "The option --dir needs a value."},
        {{"x", "-o"}, "The option -o needs a value."},
        {{"--force=yes"}, "The option --force takes no value."},
        {{"-h=1"}, "The option -h takes no value."},
        {{"--bogus=1"}, "Unknown option \"--bogus=1\"."},
        {{"-dir", "x"}, "Unknown option \"-dir\"."},
        {{"--o", "x"}, "Unknown option \"--o\"."},
        {{"-of"}, "Unknown option \"-of\"."},
        {{"--bogus", "--dir"}, "Unknown option \"--bogus\"."},
    };
    for (const auto& c : cases) {
        CommandLine line = exampleLine();
        const std::optional<CommandLineError> error = line.read(c.arguments);
        EXPECT_EQ((error ? error->message() : readAs(line)).toStdString(), c.expected)
            << c.arguments.join(' ').toStdString();
    }
}

TEST(CommandLine, TellsTheFirstOfSomeOptionsAsItWasGiven) {
    CommandLine line = exampleLine();
    ASSERT_FALSE(line.read({"list", "--force", "-o", "f", "--dir=d"}));
    EXPECT_EQ(line.firstGiven({"dir", "output"}), "-o");
    EXPECT_EQ(line.firstGiven({"chapter"}), "");
    ASSERT_EQ(line.given().size(), 3);
    EXPECT_TRUE(line.given()[2].valueInline);
    EXPECT_FALSE(line.given()[1].valueInline);
    EXPECT_FALSE(line.given()[0].takesValue);
}
