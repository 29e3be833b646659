// The finder of pictures and formulas in stored texts, on a table of cases.
#include "core/Notation.h"


#include <gtest/gtest.h>

#include <algorithm>

using namespace tolvane;
using Kind = NotationPiece::Kind;

namespace {

// A compact form of the pieces: T"text" P"name" I"tex" D"tex" B"source".
QString describe(const QList<NotationPiece>& pieces) {
    QStringList out;
    for (const NotationPiece& p : pieces) {
        const char* tag = "T";
        switch (p.kind) {
        case Kind::Text:
            tag = "T";
            break;
        case Kind::Picture:
            tag = "P";
            break;
        case Kind::InlineFormula:
            tag = "I";
            break;
        case Kind::DisplayFormula:
            tag = "D";
            break;
        case Kind::Broken:
            tag = "B";
            break;
        }
        out << QString("%1\"%2\"").arg(QLatin1String(tag), p.content);
    }
    return out.join(' ');
}

struct Case {
    const char* text;
    const char* pieces;
};

const Case kCases[] = {
    {"", ""},
    {"plain text", "T\"plain text\""},
    // Prices and a lone dollar are text.
    {"costs $5 or $6", "T\"costs $5 or $6\""},
    {"$x$ stays", "T\"$x$ stays\""},
    {"a \\(x^2\\) b", "T\"a \" I\"x^2\" T\" b\""},
    {"\\[\\frac{1}{2}\\]", "D\"\\frac{1}{2}\""},
    {"$$\\sum_{i=1}^n i$$ and $3", "D\"\\sum_{i=1}^n i\" T\" and $3\""},
    {"see [image: A.png] here", "T\"see \" P\"A.png\" T\" here\""},
    {"[image:  b c.jpg ]", "P\"b c.jpg\""},
    // Escapes: the backslash goes, the characters stay.
    {"\\[image: x.png]", "T\"[image: x.png]\""},
    {"\\\\(x\\) and \\$$", "T\"\\(x\\) and $$\""},
    {"\\\\[", "T\"\\[\""},
    // A backslash that escapes nothing is text (Windows paths, C strings).
    {"C:\\temp\\n", "T\"C:\\temp\\n\""},
    // Braces: escaped ones do not count, a closing inside a group closes.
    {"\\(\\{a\\}\\)", "I\"\\{a\\}\""},
    {"\\(\\left( x \\right)\\)", "I\"\\left( x \\right)\""},
    {"\\(a \\\\ b\\)", "I\"a \\\\ b\""},
    // Broken notation: marked, the rest reads on.
    {"\\(x^{2\\) y", "B\"\\(x^{2\\)\" T\" y\""},
    {"\\(x}{\\)", "B\"\\(x}{\\)\""},
    {"a \\(x and $$y$$", "T\"a \" B\"\\(\" T\"x and \" D\"y\""},
    {"$$open", "B\"$$\" T\"open\""},
    {"\\( \\)", "B\"\\( \\)\""},
    {"\\(a \\(b\\) c\\)", "B\"\\(a \\(b\\)\" T\" c\\)\""},
    {"[image: nothing", "B\"[image:\" T\" nothing\""},
    {"[image: ../etc/passwd]", "B\"[image: ../etc/passwd]\""},
    {"[image: sub/a.png]", "B\"[image: sub/a.png]\""},
    {"[image: ..]", "B\"[image: ..]\""},
    {"[image: ]", "B\"[image: ]\""},
    {"[image: a\nb]", "B\"[image:\" T\" a\nb]\""},
    // The first closing ends a formula; pictures inside TeX are TeX.
    {"\\(a\\)\\(b\\)", "I\"a\" I\"b\""},
    {"\\(\\text{[image: x]}\\)", "I\"\\text{[image: x]}\""},
};

TEST(Notation, SplitsTheTableOfCases) {
    for (const Case& c : kCases) {
        const QString text = QString::fromUtf8(c.text);
        const QList<NotationPiece> pieces = splitNotation(text);
        EXPECT_EQ(describe(pieces).toStdString(), c.pieces) << "text: " << c.text;
        // The sources give the text back, whatever the pieces.
        QString joined;
        for (const NotationPiece& p : pieces)
            joined += p.source;
        EXPECT_EQ(joined, text) << "text: " << c.text;
    }
}

TEST(Notation, BrokenPiecesSayWhy) {
    const auto problem = [](const char* text) {
        for (const NotationPiece& p : splitNotation(QString::fromUtf8(text)))
            if (p.kind == Kind::Broken)
                return p.problem;
        return QString();
    };
    EXPECT_EQ(problem("\\(x"), "\\( has no closing \\)");
    EXPECT_EQ(problem("$$x"), "$$ has no closing $$");
    EXPECT_EQ(problem("\\(x{\\)"), "the braces { } of the formula do not pair up");
    EXPECT_TRUE(problem("[image: a/b.png]").contains("folder part"));
}

TEST(Notation, EscapingPlainTextReadsBackAsThatText) {
    const char* plains[] = {"plain",      "\\(not math\\)", "$$ 5 $$",  "$$$",
                            "[image: a]", "\\[image: a]",   "\\\\(",    "a\\",
                            "\\$$x",      "[image:",        "\\\\\\(x", "$"};
    for (const char* p : plains) {
        const QString plain = QString::fromUtf8(p);
        const QString escaped = escapeNotation(plain);
        EXPECT_FALSE(hasNotation(escaped)) << p;
        EXPECT_EQ(notationAsText(escaped), plain) << p;
    }
}

TEST(Notation, ListsPictureNamesAndLongTextsStayLinear) {
    EXPECT_EQ(pictureNames("[image: a.png] x \\([image: no]\\) [image: b.svg] [image: ../c]"),
              QStringList({"a.png", "b.svg"}));
    EXPECT_EQ(pictureNotation("q 1.png"), "[image: q 1.png]");
    // 200 formulas and a long unclosed one come back whole.
    QString many;
    for (int i = 0; i < 200; ++i)
        many += QString("\\(x_{%1}\\) ").arg(i);
    int formulas = 0;
    for (const NotationPiece& p : splitNotation(many))
        formulas += p.isFormula();
    EXPECT_EQ(formulas, 200);
    const QString open = "\\(" + QString("{").repeated(100000);
    EXPECT_EQ(splitNotation(open).size(), 2);

    // Many openings that never close: each is marked broken without the
    // rest of the text being walked again for it (64 KiB of them took
    // minutes, which the suite's time-out would have stopped).
    const struct {
        QString text;
        qsizetype broken;
    } unclosed[] = {
        {QString("\\(").repeated(100000), 100000},
        {QString("\\[").repeated(100000), 100000},
        {QString("\\(a \\\\)").repeated(50000), 50000},
        {QString("[image:").repeated(50000) + "\n[image: a.png]", 50000},
    };
    for (const auto& c : unclosed) {
        const QList<NotationPiece> pieces = splitNotation(c.text);
        EXPECT_EQ(std::count_if(pieces.begin(), pieces.end(),
                                [](const NotationPiece& p) { return p.kind == Kind::Broken; }),
                  c.broken)
            << c.text.left(20).toStdString();
    }
    EXPECT_EQ(pictureNames(QString("[image:").repeated(1000) + "[image: z.png]"), QStringList());
    EXPECT_EQ(pictureNames(QString("[image:").repeated(1000) + "\n[image: z.png]"),
              QStringList({"z.png"}));
}

} // namespace
