// What the office is given of an SVG picture names no file and no address,
// runs nothing and cannot grow; what draws the picture stays.
#include "docs/SafeSvg.h"

#include <QElapsedTimer>
#include <QString>
#include <gtest/gtest.h>

using namespace tolvane::docs;

namespace {

// Wraps body in an svg root that declares the SVG and xlink namespaces and a fixed 40 by 20 size.
// before goes ahead of the root and holds a prolog, DOCTYPE or processing instruction.
QByteArray svg(const QByteArray& body, const QByteArray& before = {}) {
    return before +
           "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"40\" height=\"20\">" +
           body + "</svg>";
}

// The billion laughs: ten entities, each ten of the one before.
QByteArray laughs() {
    // For i = 1 the reference is &lol; because the previous number is left off; for i = 2 it is
    // &lol1;. So lol1 expands to 10 copies of lol and lol9 to 10^9.
    QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY lol \"lol\">";
    for (int i = 1; i <= 9; ++i)
        dtd += "<!ENTITY lol" + QByteArray::number(i) + " \"" +
               QByteArray("&lol" + (i == 1 ? QByteArray() : QByteArray::number(i - 1)) + ";")
                   .repeated(10) +
               "\">";
    dtd += "]>";
    // Only lol9 is referenced, from a text element. Expanding it would build about three billion
    // characters.
    return svg("<text>&lol9;</text>", dtd);
}

} // namespace

TEST(SafeSvg, WhatNamesAFileOrAnAddressOrRunsIsRemovedAndThePictureStays) {
    // Each case names content that must vanish (gone) and content that must survive (kept). An
    // empty kept skips the survival check, as for foreignObject and style, whose whole element may
    // be removed.
    const struct {
        const char* what;
        QByteArray body;
        QByteArray gone;        // must not be in the result
        QByteArray kept;        // must be
        QByteArray before = {}; // before the root
    } cases[] = {
        {"an image of a local file", "<image xlink:href=\"file:///home/me/secret.png\"/>", "secret",
         "<image"},
        {"an image by plain href", "<image href=\"/etc/passwd\" width=\"3\"/>", "passwd",
         "width=\"3\""},
        {"a use of another file", "<use xlink:href=\"http://evil.example/x.svg#a\"/>", "evil",
         "<use"},
        {"a nested SVG as data", "<image href=\"data:image/svg+xml;base64,PHN2Zy8+\"/>", "svg+xml",
         "<image"},
        {"a script", "<script>alert(1)</script><rect width=\"1\"/>", "alert", "<rect"},
        {"an event", "<rect onload=\"alert(1)\" width=\"2\"/>", "alert", "width=\"2\""},
        {"a foreign object", "<foreignObject><img src=\"file:///x\"/></foreignObject>",
         "file:", ""},
        {"a style that imports", "<style>@import url(http://evil.example/a.css);</style>", "evil",
         ""},
        {"a fill from elsewhere", "<rect fill=\"url(file:///x#g)\" stroke=\"red\"/>",
         "file:", "stroke=\"red\""},
        {"a style of escapes", "<rect style=\"fill:u\\72l(file:///x)\" stroke=\"red\"/>",
         "file:", "stroke=\"red\""},
        {"a base for fragments", "<g xml:base=\"file:///etc/\"><use href=\"#a\"/></g>", "/etc/",
         "href=\"#a\""},
        {"an animation setting a link", "<a><set attributeName=\"href\" to=\"file:///x\"/></a>",
         "file:", "<a"},
        {"a stylesheet instruction", "<rect/>", "evil", "<rect",
         "<?xml-stylesheet href=\"http://evil.example/s.css\"?>"},
    };
    for (const auto& c : cases) {
        // Each case must clean successfully: what is dangerous is stripped rather than the whole
        // picture refused.
        const auto cleaned = cleanSvg(svg(c.body, c.before));
        ASSERT_TRUE(cleaned.ok()) << c.what << ": " << cleaned.message().toStdString();
        const QByteArray out = cleaned.value();
        EXPECT_FALSE(out.contains(c.gone)) << c.what << ": " << out.toStdString();
        if (!c.kept.isEmpty()) {
            EXPECT_TRUE(out.contains(c.kept)) << c.what << ": " << out.toStdString();
        }
        // The root svg element must remain in every case.
        EXPECT_TRUE(out.contains("<svg")) << c.what;
        // Cleaning what was cleaned changes nothing.
        const auto again = cleanSvg(out);
        ASSERT_TRUE(again.ok()) << c.what;
        // Byte equality on the second pass means the first pass left nothing that a later pass
        // would still strip or rewrite.
        EXPECT_EQ(again.value(), out) << c.what;
    }
}

TEST(SafeSvg, FragmentsEmbeddedRastersAndTheDrawingAreKept) {
    // Every reference here points inside the picture (#g, #r) or is an inline PNG in a data URI,
    // and the text holds an escaped <. All of these must come through as written.
    const QByteArray body =
        "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient>"
        "</defs><rect id=\"r\" fill=\"url(#g)\" style=\"stroke: url( '#g' )\" width=\"5\"/>"
        "<use xlink:href=\"#r\"/><image href=\"data:image/png;base64,iVBORw0KGgo=\"/>"
        "<text x=\"1\">a &lt; b</text>";
    // The DOCTYPE has a public identifier and a system address but declares no entities. It is
    // removed, and the picture is still accepted.
    const auto cleaned =
        cleanSvg(svg(body, "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                           "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">"));
    ASSERT_TRUE(cleaned.ok()) << cleaned.message().toStdString();
    const QByteArray out = cleaned.value();
    // The kept strings are matched verbatim, including the spaces and quotes inside url( '#g' ),
    // so the cleaner must leave such style text as written.
    for (const QByteArray& kept :
         {QByteArray("fill=\"url(#g)\""), QByteArray("stroke: url( '#g' )"),
          QByteArray("xlink:href=\"#r\""), QByteArray("data:image/png;base64"),
          QByteArray("a &lt; b"), QByteArray("stop-color=\"red\"")})
        EXPECT_TRUE(out.contains(kept)) << kept.toStdString() << " in " << out.toStdString();
    // The DOCTYPE names an address: it goes.
    EXPECT_FALSE(out.contains("DOCTYPE")) << out.toStdString();
}

TEST(SafeSvg, EntitiesBrokenFilesAndHugeOnesAreRefusedAtOnceSayingWhy) {
    // The loop runs from 0 to kMaxSvgElements inclusive, giving kMaxSvgElements + 1 empty g
    // elements. With the outer g and the root, the document holds kMaxSvgElements + 3 elements.
    QByteArray many = "<g>";
    for (int i = 0; i <= kMaxSvgElements; ++i)
        many += "<g/>";
    many += "</g>";
    const struct {
        const char* what;
        QByteArray svg;
        const char* why;
    } cases[] = {
        {"the billion laughs", laughs(), "entities"},
        {"an external entity",
         svg("<text>&x;</text>", "<!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"),
         "entities"},
        {"an entity in UTF-16",
         QByteArray("\xFF\xFE", 2) +
             [] {
                 // The external-entity declaration is written as UTF-16 code units behind a
                 // little-endian byte-order mark. The entity check therefore cannot rely on the
                 // input being single-byte text.
                 const QString s = QString::fromLatin1(
                     "<!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><svg>&x;</svg>");
                 return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
             }(),
         "entities"},
        {"not well-formed", "<svg><g></svg>", "no well-formed XML"},
        {"no svg", "<html/>", "no svg element"},
        {"too many elements", svg(many), "more than"},
        {"too many bytes", svg(QByteArray(kMaxSvgBytes, ' ')), "too large"},
    };
    for (const auto& c : cases) {
        // Every refusal must come back within five seconds, so each limit has to act before the
        // input is fully expanded or walked.
        QElapsedTimer timer;
        timer.start();
        const auto cleaned = cleanSvg(c.svg);
        EXPECT_LT(timer.elapsed(), 5000) << c.what;
        // If cleaning wrongly succeeds, the first 200 bytes of its output are shown.
        ASSERT_FALSE(cleaned.ok()) << c.what << ": " << cleaned.value().left(200).toStdString();
        // Each message must contain its case's reason word and also begin with the shared "the SVG
        // picture" prefix.
        EXPECT_TRUE(cleaned.message().contains(QLatin1String(c.why)))
            << c.what << ": " << cleaned.message().toStdString();
        EXPECT_TRUE(cleaned.message().startsWith("the SVG picture")) << c.what;
    }
}
