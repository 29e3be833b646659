// A text put into a message where a sentence ends: one full stop, never two.
#include "core/MessageText.h"

#include <gtest/gtest.h>

using namespace tolvane;

// Trailing whitespace is dropped, and one full stop is added unless the text already ends in ".",
// "!" or "?". So "database is locked \n" becomes "database is locked.", and whitespace alone
// becomes empty. A closing quote still gets a stop.
TEST(MessageText, ASentenceEndsWithOneStop) {
    const struct {
        const char* text;
        const char* ended;
    } cases[] = {
        {"No such file or directory", "No such file or directory."},
        {"Premature end of document.", "Premature end of document."},
        {"database is locked \n", "database is locked."},
        {"File quoted by question not exist!", "File quoted by question not exist!"},
        {"Delete it?", "Delete it?"},
        {"Initializing parameters...", "Initializing parameters..."},
        {"the file \"a.txt\"", "the file \"a.txt\"."},
        {"", ""},
        {" \n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sentence(c.text).toStdString(), c.ended) << c.text;
}
