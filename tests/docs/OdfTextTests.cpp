// The ODF text a run of pictures and formulas is sent to the office in, and
// the check of MathML that goes into it: one bad piece would spoil the
// whole run, so what the office reads must always be well-formed XML.
#include "docs/Formulas.h"
#include "docs/OdfText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

// What the office is given for the converter's MathML: the two things its
// formula editor would misread are rewritten, nothing else, and the result
// is still one MathML element.
TEST(OfficeReadableMathML, NamesBecomeTextAndFractionsStandInARowOfTheirOwn) {
    const QString m = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">%1</math>";
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"<mo>lim</mo><mo>+</mo><mo form=\"prefix\">sin</mo><mi>x</mi>",
         "<mtext>lim</mtext><mo>+</mo><mtext>sin</mtext><mi>x</mi>"},
        // One letter, a symbol, or a name that is not an operator: as it is.
        {"<mo>d</mo><mo>&#x2211;</mo><mi>lim</mi>", "<mo>d</mo><mo>&#x2211;</mo><mi>lim</mi>"},
        {"<mfrac><mi>a</mi><mi>x</mi></mfrac><mo>+</mo><mi>b</mi>",
         "<mrow><mfrac><mi>a</mi><mi>x</mi></mfrac><mspace width=\"0em\"/></mrow><mo>+</mo>"
         "<mi>b</mi>"},
        // Nested, and with attributes (a binomial's fraction without a line).
        {"<mfrac linethickness=\"0\"><mfrac><mn>1</mn><mn>2</mn></mfrac><mi>k</mi></mfrac>",
         "<mrow><mfrac linethickness=\"0\"><mrow><mfrac><mn>1</mn><mn>2</mn></mfrac><mspace "
         "width=\"0em\"/></mrow><mi>k</mi></mfrac><mspace width=\"0em\"/></mrow>"},
    };
    for (const auto& c : cases) {
        const QString out = officeReadableMathML(m.arg(c.in));
        EXPECT_EQ(out.toStdString(), m.arg(c.out).toStdString());
        EXPECT_TRUE(isMathMLElement(out)) << out.toStdString();
    }
}

// A formula's accents go to the editor as markers it keeps as text, and
// come back in its notation as the accents; a formula without accents, or
// a notation without markers, is left to the one drawing.
TEST(Accents, MarkedForTheEditorAndRestoredInItsNotation) {
    const QString m = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">%1</math>";
    const QString bar = QString::fromUtf8("\u203E");
    const QString hat = QString::fromUtf8("\u0302");
    // \hat{\bar{x}}_1, as the converter writes it: an accent within one.
    const QString nested =
        m.arg("<msub><mover><mover><mi>x</mi><mo accent=\"true\">" + bar +
              "</mo></mover><mo accent=\"true\">" + hat + "</mo></mover><mn>1</mn></msub>");
    const std::optional<QString> marked = accentsMarked(nested);
    ASSERT_TRUE(marked);
    EXPECT_TRUE(isMathMLElement(*marked)) << marked->toStdString();
    EXPECT_EQ(marked->toStdString(),
              m.arg("<msub><mrow><mtext>tolvanehataccent</mtext><mrow><mrow><mtext>"
                    "tolvanebaraccent</mtext><mrow><mi>x</mi></mrow></mrow></mrow></mrow>"
                    "<mn>1</mn></msub>")
                  .toStdString());
    // No accent, or an over-script that is none: nothing to mark.
    EXPECT_FALSE(accentsMarked(m.arg("<mi>x</mi>")));
    EXPECT_FALSE(accentsMarked(m.arg("<mover><mi>x</mi><mo>*</mo></mover>")));

    EXPECT_EQ(accentsRestored("{ \"tolvanehataccent\" { \"tolvanebaraccent\" x } } _ 1"),
              "{ hat { bar x } } _ 1");
    EXPECT_FALSE(accentsRestored("{ x + y }"));
    EXPECT_FALSE(accentsRestored("{ \"tolvaneaccent\" x }"));

    // The notation goes beside the MathML, escaped, and reads back.
    const QString noted = withNotation(m.arg("<semantics><mi>x</mi></semantics>"), "a < b & c");
    EXPECT_TRUE(isMathMLElement(noted)) << noted.toStdString();
    EXPECT_EQ(notationOf(noted.toUtf8()), "a < b & c");
    const QString wrapped = withNotation(m.arg("<mi>x</mi><mo>+</mo>"), "x +");
    EXPECT_TRUE(isMathMLElement(wrapped)) << wrapped.toStdString();
    EXPECT_EQ(notationOf(wrapped.toUtf8()), "x +");
    EXPECT_EQ(notationOf("<math xmlns=\"http://www.w3.org/1998/Math/MathML\"/>"), "");
}

FormulaLook sampleLook(int i) {
    return FormulaLook{1813 + i,
                       566,
                       -413 - i,
                       "application/x-openoffice-gdimetafile;windows_formatname=\"GDIMetaFile\"",
                       QByteArray("VCLMTF picture ") + QByteArray::number(i),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>x</mi>"
                       "<annotation encoding=\"StarMath 5.0\">x</annotation></math>"};
}

// A formula drawn before goes as a stored object with its picture, at its
// size and offset; the package reads back as the looks that went in, which
// is how the office's own document is read.
TEST(OdfText, AFormulaDrawnBeforeGoesAsAStoredObjectAndReadsBackAsItsLook) {
    QList<OdfPiece> pieces{{OdfPiece::Kind::Text, "Lead ", {}, 0, 0, false}};
    for (int i = 0; i < 3; ++i) {
        OdfPiece formula{OdfPiece::Kind::Formula, kMath, {}, 0, 0, i == 1};
        formula.look = sampleLook(i);
        formula.name = QString("f%1").arg(i);
        pieces << formula;
    }
    OdfPiece fresh{OdfPiece::Kind::Formula, kMath, {}, 0, 0, false};
    fresh.name = "fresh";
    pieces << fresh;

    const OdfText text = odfText(pieces, std::nullopt, true);
    EXPECT_TRUE(text.content.contains("svg:y=\"-4.13mm\" svg:width=\"18.13mm\""))
        << text.content.toStdString();
    // Three objects: their folder, content and picture each; the fresh
    // formula goes inline as its MathML.
    EXPECT_EQ(text.files.size(), 9);
    EXPECT_TRUE(text.content.contains(QByteArray("<draw:object>") + kMath));

    const std::optional<QHash<QString, QByteArray>> files = unzipped(odfTextPackage(text), 1 << 20);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->value("mimetype"), "application/vnd.oasis.opendocument.text");
    EXPECT_EQ(files->value("Formula2/content.xml"), sampleLook(1).object);
    EXPECT_EQ(files->value("ObjectReplacements/Formula3"), sampleLook(2).picture);

    const QHash<QString, FormulaLook> looks = formulaLooks(odfTextPackage(text));
    ASSERT_EQ(looks.size(), 3) << looks.keys().join(' ').toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(looks.value(QString("f%1").arg(i)) == sampleLook(i)) << i;
}

TEST(OdfText, APackageThatIsNoneOrTooLargeGivesNothing) {
    EXPECT_FALSE(unzipped("not a zip file at all", 1 << 20));
    EXPECT_TRUE(formulaLooks("not a zip file at all").isEmpty());
    OdfText big;
    big.content = QByteArray(100000, 'x');
    const QByteArray package = odfTextPackage(big);
    EXPECT_TRUE(unzipped(package, 200000));
    // What the zip says of its files' sizes is held against the limit
    // before anything is read.
    EXPECT_FALSE(unzipped(package, 50000));
    // A cut package is no package.
    EXPECT_FALSE(unzipped(package.left(package.size() / 2), 1 << 20));
}

// The looks kept on disk: read back by a later run, and only for the
// settings they were drawn under; a damaged file is drawn again rather
// than printed.
TEST(FormulaCache, ALookIsKeptForItsSettingsAndADamagedOneIsDrawnAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setFormulaCacheDir(dir.path());
    FormulaCache first;
    EXPECT_FALSE(first.look("x^2", "office 7.4"));
    first.keepLook("x^2", "office 7.4", sampleLook(0));
    first.keepLook("y^2", "office 7.4", sampleLook(1));

    FormulaCache later;
    const std::optional<FormulaLook> kept = later.look("x^2", "office 7.4");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(*kept == sampleLook(0));
    EXPECT_FALSE(later.look("x^2", "office 7.5"));
    EXPECT_FALSE(later.look("x^3", "office 7.4"));

    const QStringList files = QDir(dir.path()).entryList({"*.look"});
    ASSERT_EQ(files.size(), 2);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        file.resize(0);
        file.seek(0);
        // One cut short, the other with a size of its own.
        file.write(name == files[0] ? bytes.left(bytes.size() - 3) : bytes + "more");
    }
    FormulaCache damaged;
    EXPECT_FALSE(damaged.look("x^2", "office 7.4"));
    EXPECT_FALSE(damaged.look("y^2", "office 7.4"));
    setFormulaCacheDir(QString());
}

} // namespace
