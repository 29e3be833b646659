/*
 * Checks the recording Word application and document that other tests render into. It covers four
 * things: paragraphs take the font in effect when they begin; a new document holds one empty
 * paragraph; an inserted file appears as a marker; and calls that fail, whether connect or any
 * call after disconnect, throw Failure. Every use starts with app.connect(). log() keeps one line
 * per call, in call order, and several assertions read it by position.
 */
#include "tests/support/RecordingWord.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane::docs;
using tolvane::Failure;

namespace {

// Builds a font that differs only in bold and size, so the expected paragraph lists compare fonts
// by those two values. The name is fixed, and italic and shadow are always false, as the logged
// font line shows.
WordFont font(bool bold, double size) {
    return WordFont{QStringLiteral("Times New Roman"), bold, false, false, size};
}

} // namespace

TEST(RecordingWord, ParagraphsCarryTheFontInEffectWhenTheyBegin) {
    RecordingWordApplication app;
    app.connect();
    RecordingWordDocument& doc = app.addDocument();
    doc.setCaption("Tolvane Test");
    app.setCheckSpellingAsYouType(false);
    app.setCheckGrammarAsYouType(false);
    doc.setLastSentenceFont(font(true, 22));
    doc.insertAfter("English Final Test\r");
    // "Course" begins after the first \r while the bold size-22 font is still set, so it keeps
    // that font too.
    doc.insertAfter("Course\r");
    doc.setLastSentenceFont(font(false, 14));
    doc.insertAfter(" \r");
    doc.setLastSentenceFont(font(false, 12));
    doc.insertAfterLastSentence("1. Part");
    doc.setLastSentenceFont(font(true, 30)); // mid-paragraph: the paragraph keeps its font
    // The first \r ends "1. Part one" in its size-12 font. The second \r ends an empty paragraph
    // that began after the size-30 font was set. The open paragraph after it also begins under
    // that font, which gives the two trailing empty entries of expected.
    doc.insertAfterLastSentence(" one\r\r");
    app.setVisible(true);
    app.disconnect();

    const QList<WordParagraph> expected{
        {"English Final Test", font(true, 22)}, {"Course", font(true, 22)}, {" ", font(false, 14)},
        {"1. Part one", font(false, 12)},       {"", font(true, 30)},       {"", font(true, 30)}};
    EXPECT_EQ(doc.paragraphs(), expected);
    EXPECT_EQ(doc.text(), "English Final Test\rCourse\r \r1. Part one\r\r");
    EXPECT_EQ(doc.caption(), "Tolvane Test");
    // All four setLastSentenceFont calls are counted, including the one that lands mid-paragraph
    // and changes no paragraph's font.
    EXPECT_EQ(doc.fontCalls().size(), 4);
    EXPECT_EQ(app.checkSpellingAsYouType(), false);
    EXPECT_EQ(app.checkGrammarAsYouType(), false);
    EXPECT_TRUE(app.isVisible());
    EXPECT_EQ(app.log().first(), "connect");
    // Entries 1 to 4 follow connect in the order the setters were called. Entry 5 is the first
    // font call, logged with every font field.
    EXPECT_EQ(app.log().mid(1, 4),
              (QStringList{"addDocument", "caption Tolvane Test", "spelling 0", "grammar 0"}));
    EXPECT_EQ(app.log()[5], "font Times New Roman bold 1 italic 0 shadow 0 size 22");
    // The log ends with setVisible and then disconnect, so nothing is recorded after
    // disconnecting.
    EXPECT_EQ(app.log().mid(app.log().size() - 2), (QStringList{"visible 1", "disconnect"}));
}

TEST(RecordingWord, NewDocumentHasOneEmptyParagraphInTheDefaultFont) {
    RecordingWordApplication app;
    app.connect();
    const RecordingWordDocument& doc = app.addDocument();
    // A fresh document already has one open paragraph in a default-constructed WordFont, so text()
    // is empty while paragraphs() is not.
    EXPECT_EQ(doc.paragraphs(), (QList<WordParagraph>{{"", WordFont()}}));
    EXPECT_EQ(doc.text(), "");
}

TEST(RecordingWord, InsertedFileStandsInTheTextAndAMissingOneFails) {
    QTemporaryDir dir;
    const QString path = dir.filePath("q1.doc");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("doc");
    f.close();

    RecordingWordApplication app;
    app.connect();
    RecordingWordDocument& doc = app.addDocument();
    doc.insertAfterLastSentence(" \r");
    doc.insertFileAfterLastSentence(path);
    doc.insertAfterLastSentence("\r");
    // fileMarker(path) is the text that stands in for the inserted file. Each \r around it comes
    // only from the inserted strings, because the file follows an ended paragraph.
    EXPECT_EQ(doc.text(), " \r" + RecordingWordDocument::fileMarker(path) + "\r");

    // After text, the file begins a paragraph of its own, as in the office.
    doc.insertAfterLastSentence("Text");
    doc.insertFileAfterLastSentence(path);
    doc.insertAfterLastSentence("After");
    // "Text" did not end in \r, so inserting the file first adds a \r before its marker. No \r
    // follows the marker, so "After" joins the marker's paragraph.
    EXPECT_EQ(doc.text(), " \r" + RecordingWordDocument::fileMarker(path) + "\rText\r" +
                              RecordingWordDocument::fileMarker(path) + "After");

    EXPECT_THROW(doc.insertFileAfterLastSentence(dir.filePath("missing.doc")), Failure);
    // The missing file threw and was not recorded. insertedFiles keeps only the two successful
    // inserts, the repeated path included.
    EXPECT_EQ(doc.insertedFiles(), (QStringList{path, path}));
}

TEST(RecordingWord, ConnectFailureAndCallsWhileDisconnected) {
    RecordingWordApplication app;
    EXPECT_THROW(app.addDocument(), Failure) << "nothing works before connect";
    app.setConnectFailure("Word is gone");
    try {
        app.connect();
        FAIL() << "connect should fail";
    } catch (const Failure& e) {
        EXPECT_EQ(e.text(), "Word is gone");
    }
    EXPECT_FALSE(app.isConnected());
    // A failed connect is logged as "connect failed" but is not counted, so connectCount stays 0.
    EXPECT_EQ(app.connectCount(), 0);

    // An empty QString clears the configured failure, so the next connect succeeds.
    app.setConnectFailure(QString());
    app.connect();
    RecordingWordDocument& doc = app.addDocument();
    doc.insertAfter("kept\r");
    app.disconnect();
    // After disconnect, both document and application calls throw. The failed calls add nothing to
    // the log, as the full log below shows.
    EXPECT_THROW(doc.insertAfter("late"), Failure);
    EXPECT_THROW(app.setVisible(true), Failure);
    EXPECT_EQ(doc.text(), "kept\r") << "the document stays readable";
    EXPECT_EQ(app.connectCount(), 1);
    EXPECT_EQ(app.disconnectCount(), 1);
    EXPECT_EQ(app.log(), (QStringList{"connect failed", "connect", "addDocument",
                                      "insertAfter kept\r", "disconnect"}));
}
