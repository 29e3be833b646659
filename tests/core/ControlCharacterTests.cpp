// Texts shown on a terminal: control characters by name, text as it is.
#include "core/ControlCharacters.h"
#include "core/TerminalOutput.h"

#include <QTemporaryFile>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tolvane;

TEST(TerminalOutput, ControlCharactersReachATerminalByNameAndAFileUnchanged) {
    const struct {
        QByteArray given;
        QByteArray shown;
    } cases[] = {
        {"plain \xc3\xa9t\xc3\xa9\ttab\nline\r\n", "plain \xc3\xa9t\xc3\xa9\ttab\nline\r\n"},
        {"\x1b]0;owned\x07title", "<U+001B>]0;owned<U+0007>title"},
        {QByteArray("nul\0end", 7), "nul<U+0000>end"},
        {"csi \xc2\x9b"
         "2J and \xef\xbb\xbf kept",
         "csi <U+009B>2J and \xef\xbb\xbf kept"},
        {"lone\rreturn\x7f", "lone<U+000D>return<U+007F>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminalSafeBytes(c.given), c.shown) << c.given.toStdString();

    // Through the device the programs print with: safe when asked for, the
    // bytes as given to a file that is no terminal.
    for (const bool always : {true, false}) {
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        FILE* stream = fdopen(dup(file.handle()), "w");
        ASSERT_NE(stream, nullptr);
        {
            TerminalOutput device(stream, always);
            QTextStream out(&device);
            out << "Q1 \x1b[31mred\n";
        }
        std::fclose(stream);
        file.seek(0);
        EXPECT_EQ(file.readAll(), always ? "Q1 <U+001B>[31mred\n" : "Q1 \x1b[31mred\n");
    }
}
