// The ODF text a run of pictures and formulas is sent to the office in, and
// the check of MathML that goes into it: one bad piece would spoil the
// whole run, so what the office reads must always be well-formed XML.
#include "docs/Formulas.h"
#include "docs/OdfText.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace tolvane::docs;

namespace {

const char kMath[] = "<math display=\"block\" xmlns=\"http://www.w3.org/1998/Math/MathML\">"
                     "<semantics><mfrac><mi>a</mi><mi>b</mi></mfrac></semantics></math>";

TEST(MathMLElement, OnlyOneWellFormedMathElementPasses) {
    const struct {
        QString mathml;
        bool ok;
    } cases[] = {
        {kMath, true},
        {"<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>&#x3b1;</mi></math>", true},
        {"", false},
        {"<math><mi>x</mi></math>", false}, // not MathML's namespace
        {"<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>x</mi>", false},
        {QString(kMath) + kMath, false},
        {QString(kMath) + "<x/>", false},
        {"<?xml version=\"1.0\"?>" + QString(kMath), false},
        {"<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>&nbsp;</mi></math>", false},
        {"<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><?pi x?></math>", false},
        {"<mathx xmlns=\"http://www.w3.org/1998/Math/MathML\"/>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isMathMLElement(c.mathml), c.ok) << c.mathml.toStdString();
}

TEST(OdfText, AnyTextMakesWellFormedContentThatKeepsItsCharacters) {
    QString hostile = QString::fromUtf8("a <b> & \"c\" ]]> \U0001D400 ");
    for (char16_t c = 0; c < 0x20; ++c)
        if (c != '\r')
            hostile += QChar(c);
    hostile += QChar(0xFFFE);
    WordFont font;
    font.name = "Odd \"<Font>\" & Co";
    const QList<OdfPiece> pieces{
        {OdfPiece::Kind::Text, hostile + "\r  lead", {}, 0, 0, false},
        {OdfPiece::Kind::Formula, kMath, {}, 0, 0, true},
        {OdfPiece::Kind::Picture, QString(), QByteArray("\x89PNG\0\1\2", 7), 1200, 800, false},
        {OdfPiece::Kind::Text, "\r", {}, 0, 0, false},
    };
    for (const bool atStart : {true, false}) {
        const QByteArray content = odfTextContent(pieces, font, atStart);
        QXmlStreamReader reader(content);
        QString text;
        int paragraphs = 0, frames = 0, spaces = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("p"))
                ++paragraphs;
            if (reader.isStartElement() && reader.name() == QLatin1String("frame"))
                ++frames;
            if (reader.isStartElement() && reader.name() == QLatin1String("s"))
                spaces += reader.attributes().value("text:c").isEmpty()
                              ? 1
                              : reader.attributes().value("text:c").toInt();
            if (reader.isCharacters() && !reader.isWhitespace())
                text += reader.text();
        }
        ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        // The hostile text, its two lead spaces of the next paragraph, the
        // displayed formula's paragraph, the paragraph after the picture
        // and the empty last one.
        EXPECT_EQ(paragraphs, 5);
        EXPECT_EQ(frames, 2);
        EXPECT_GE(spaces, 2);
        EXPECT_TRUE(text.contains(QString::fromUtf8("a <b> & \"c\" ]]>"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8("\U0001D400")));
    }
}

} // namespace
