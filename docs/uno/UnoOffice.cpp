// The office driven through UNO: the implementation behind the front classes
// of LibreOffice.h. It is built as a module of its own (tolvane_uno) and
// loaded at run time, so that only this module needs the UNO libraries.
#include "docs/OfficeBridge.h"
#include "docs/uno/UnoSession.h"

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XContentEnumerationAccess.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameReplace.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/document/XEmbeddedObjectSupplier.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/io/SequenceInputStream.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/linguistic2/LinguProperties.hpp>
#include <com/sun/star/linguistic2/XLinguProperties.hpp>
#include <com/sun/star/style/TabAlign.hpp>
#include <com/sun/star/style/TabStop.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <QFile>
#include <QScopeGuard>
#include <QSize>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace tolvane::docs::uno {

using css::uno::Any;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// Builds one named UNO argument. The name goes through createFromAscii, so it must be plain ASCII.
// Used for the configuration node path, the load and store arguments, the picture descriptor query
// and the package reader's arguments.
css::beans::PropertyValue property(const char* name, const Any& value) {
    css::beans::PropertyValue p;
    p.Name = rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// Configuration paths and key names. The grammar node and its IsAutoCheck key are read by
// grammarAutoCheck and written by setGrammarAutoCheck. The product node gives ooSetupVersion, and
// recordVersionSeen compares it with ooSetupLastVersion.
const char kGrammarNode[] = "/org.openoffice.Office.Linguistic/GrammarChecking";
const char kGrammarAutoCheck[] = "IsAutoCheck";
const char kProductNode[] = "/org.openoffice.Setup/Product";
const char kLastVersion[] = "ooSetupLastVersion";
// The formula editor's settings a new formula object takes.
const char kMathFormatNode[] = "/org.openoffice.Office.Math/StandardFormat";
// Only formulaSettings reads this node and kMathFormatNode, dumping both through describeNode.
const char kMathFontsNode[] = "/org.openoffice.Office.Math/FontFormatList";

// Opens the node through the office's default configuration provider, passing its path as a
// "nodepath" argument. With `update` it gives an update access. Changes made through that access
// last only after XChangesBatch::commitChanges, as setGrammarAutoCheck and recordVersionSeen call
// it. Without `update` it gives a read-only access.
Ref<css::uno::XInterface> configuration(const Ref<css::uno::XComponentContext>& office,
                                        const char* node, bool update) {
    Ref<css::lang::XMultiServiceFactory> provider =
        css::configuration::theDefaultProvider::get(office);
    const Any nodePath(property("nodepath", Any(rtl::OUString::createFromAscii(node))));
    const Sequence<Any> args(&nodePath, 1);
    return provider->createInstanceWithArguments(
        update ? rtl::OUString("com.sun.star.configuration.ConfigurationUpdateAccess")
               : rtl::OUString("com.sun.star.configuration.ConfigurationAccess"),
        args);
}

// Reads only the Latin-script properties, the counterpart of what applyFont writes for Latin text.
// A property that does not extract keeps the default set just before it. Any weight above NORMAL
// counts as bold, semibold included. Any posture other than NONE counts as italic, oblique
// included. CharHeight is in points, like WordFont::size.
WordFont readFont(const Ref<css::beans::XPropertySet>& props) {
    WordFont font;
    rtl::OUString name;
    props->getPropertyValue("CharFontName") >>= name;
    font.name = fromOU(name);
    float weight = css::awt::FontWeight::NORMAL;
    props->getPropertyValue("CharWeight") >>= weight;
    font.bold = weight > css::awt::FontWeight::NORMAL;
    css::awt::FontSlant slant = css::awt::FontSlant_NONE;
    props->getPropertyValue("CharPosture") >>= slant;
    font.italic = slant != css::awt::FontSlant_NONE;
    bool shadow = false;
    props->getPropertyValue("CharShadowed") >>= shadow;
    font.shadow = shadow;
    float height = 0;
    props->getPropertyValue("CharHeight") >>= height;
    font.size = height;
    return font;
}

// One line for an anchored object. For a picture it gives its Size, in 1/100 mm, for example
// "picture 5000x3000". For an embedded object it gives the object model's Formula property, or
// "formula " with nothing after it when the model has no property set. Anything else gives
// "object". Content without service info or properties throws.
QString describe(const Any& content) {
    Ref<css::lang::XServiceInfo> info(content, UNO_QUERY_THROW);
    Ref<css::beans::XPropertySet> props(content, UNO_QUERY_THROW);
    if (info->supportsService("com.sun.star.text.TextGraphicObject")) {
        css::awt::Size size;
        props->getPropertyValue("Size") >>= size;
        return QStringLiteral("picture %1x%2").arg(size.Width).arg(size.Height);
    }
    if (info->supportsService("com.sun.star.text.TextEmbeddedObject")) {
        Ref<css::document::XEmbeddedObjectSupplier> supplier(content, UNO_QUERY_THROW);
        Ref<css::beans::XPropertySet> model(supplier->getEmbeddedObject(), UNO_QUERY);
        rtl::OUString formula;
        if (model.is())
            model->getPropertyValue("Formula") >>= formula;
        return QStringLiteral("formula ") + fromOU(formula);
    }
    return QStringLiteral("object");
}

// The pictures and formula objects anchored as characters in a paragraph
// (the contents of its frame portions), in the order of its text.
QStringList objectsOf(const Any& paragraph) {
    QStringList result;
    // Content that cannot enumerate text portions yields an empty list.
    Ref<css::container::XEnumerationAccess> portions(paragraph, UNO_QUERY);
    if (!portions.is())
        return result;
    Ref<css::container::XEnumeration> each = portions->createEnumeration();
    while (each->hasMoreElements()) {
        const Any portion = each->nextElement();
        // The text portions around an object list it as well.
        Ref<css::beans::XPropertySet> props(portion, UNO_QUERY);
        rtl::OUString type;
        if (props.is())
            props->getPropertyValue("TextPortionType") >>= type;
        // Only a "Frame" portion carries the objects anchored as characters. Text, field and other
        // portions are skipped.
        if (type != "Frame")
            continue;
        Ref<css::container::XContentEnumerationAccess> contents(portion, UNO_QUERY);
        if (!contents.is())
            continue;
        // The portion's content enumeration lists what is anchored at it. Each item is described
        // in turn, so a portion holding two objects adds two lines.
        Ref<css::container::XEnumeration> anchored =
            contents->createContentEnumeration("com.sun.star.text.TextContent");
        while (anchored.is() && anchored->hasMoreElements())
            result << describe(anchored->nextElement());
    }
    return result;
}

// Inserts an ODF text package at `at`, read by the office's own reader of
// ODF text in insert mode. The insertion runs under the office's lock as one
// call, so the office does not lay out or paint the document meanwhile (its
// importer service called directly leaves the lock between elements, and
// locked up against that layout).
void insertPackage(const Ref<css::uno::XComponentContext>& office,
                   const Ref<css::text::XTextCursor>& at, const QByteArray& package) {
    // FilterName writer8 selects the office's ODF text reader. The package bytes are copied into a
    // byte sequence and wrapped in an input stream, so the reader takes the document from memory
    // rather than from a file.
    const css::beans::PropertyValue args[] = {
        property("FilterName", Any(rtl::OUString("writer8"))),
        property("InputStream",
                 Any(Ref<css::io::XInputStream>(
                     css::io::SequenceInputStream::createStreamFromSequence(
                         office,
                         Sequence<sal_Int8>(reinterpret_cast<const sal_Int8*>(package.constData()),
                                            sal_Int32(package.size()))),
                     UNO_QUERY_THROW)))};
    // The URL stays empty because the InputStream argument supplies the content. The cursor's
    // XDocumentInsertable puts it at the cursor's position.
    Ref<css::document::XDocumentInsertable>(at, UNO_QUERY_THROW)
        ->insertDocumentFromURL(rtl::OUString(), Sequence<css::beans::PropertyValue>(args, 2));
}

// A configuration node's values and those of the nodes within it, a line
// each ("path=value"), in the order of their names.
void describeNode(const Ref<css::container::XNameAccess>& node, const QString& path, QString& out) {
    // Names are sorted so the dump comes out in the same order whatever order the office
    // enumerates them in.
    Sequence<rtl::OUString> names = node->getElementNames();
    QStringList sorted;
    for (const rtl::OUString& name : names)
        sorted << fromOU(name);
    sorted.sort();
    for (const QString& name : sorted) {
        const Any value = node->getByName(toOU(name));
        // A value that is itself a node is descended into, with its name added to the path. It
        // gets no line of its own.
        Ref<css::container::XNameAccess> inner(value, UNO_QUERY);
        if (inner.is()) {
            describeNode(inner, path + QLatin1Char('/') + name, out);
            continue;
        }
        rtl::OUString text;
        bool flag = false;
        sal_Int64 number = 0;
        double real = 0;
        QString shown;
        // The extractions are tried as text, then boolean, then integer (smaller integer types
        // widen into sal_Int64), then real. A void or sequence value matches none of them and
        // shows its type name instead.
        if (value >>= text)
            shown = fromOU(text);
        else if (value >>= flag)
            shown = flag ? QStringLiteral("true") : QStringLiteral("false");
        else if (value >>= number)
            shown = QString::number(number);
        else if (value >>= real)
            shown = QString::number(real, 'g', 17);
        else
            shown = fromOU(value.getValueTypeName());
        // One line per leaf, for example "/org.openoffice.Office.Math/StandardFormat/Name=value".
        // A real number uses 17 significant digits, so the shown double reads back exactly.
        out += path + QLatin1Char('/') + name + QLatin1Char('=') + shown + QLatin1Char('\n');
    }
}

// Takes the state a dispatch reports for its command.
class StateListener : public cppu::WeakImplHelper1<css::frame::XStatusListener> {
public:
    // Keeps only a boolean state. An event whose State is void or of another type leaves `state`
    // unset, and spellOnline reports that case as a failure.
    void SAL_CALL statusChanged(const css::frame::FeatureStateEvent& event) override {
        bool on = false;
        if (event.State >>= on)
            state = on;
    }
    void SAL_CALL disposing(const css::lang::EventObject&) override {}
    // Unset until a boolean state arrives.
    std::optional<bool> state;
};

// The bridge's document on a UNO text document and its frame. Every public call goes through
// call(), so a hung office ends the call at the limit. The appending cursor and the last font set
// are kept between calls.
class UnoDocument : public bridge::Document {
public:
    // The cursor members start empty and are made on the first append.
    UnoDocument(uno::CallLimit limit, Ref<css::uno::XComponentContext> office,
                Ref<css::text::XTextDocument> document, Ref<css::frame::XFrame> frame)
        : m_office(std::move(office)), m_document(std::move(document)), m_frame(std::move(frame)),
          m_limit(std::move(limit)) {}

    // Every call of this document is given up after the office's limit.
    template <class F> auto call(F&& f) const -> decltype(f()) {
        return uno::callWithin(m_limit, std::forward<F>(f));
    }

    void setCaption(const QString& caption) override {
        // The caption is the frame's title, the text shown on the document's window.
        call([&] { Ref<css::frame::XTitle>(m_frame, UNO_QUERY_THROW)->setTitle(toOU(caption)); });
    }

    QString caption() const override {
        return call(
            [&] { return fromOU(Ref<css::frame::XTitle>(m_frame, UNO_QUERY_THROW)->getTitle()); });
    }

    void append(const QString& s) override {
        call([&] {
            // insertString ends a paragraph at each "\r".
            text()->insertString(appendPoint(), toOU(s), false);
        });
    }

    void insertFile(const QString& url) override {
        // The inserted file may rebuild the last paragraph, where the
        // appending cursor stands: it is made anew afterwards.
        m_appendPoint.clear();
        // Both cursor members are cleared before the call, so they are reset even when the
        // insertion fails. The next appendPoint makes a new cursor.
        m_appendParagraph.clear();
        call([&] {
            // The office puts the file's first paragraph on a paragraph of
            // its own, so an empty last paragraph would stay behind as an
            // empty line before it; Word lets the file's text begin there.
            // Where that paragraph was is marked by the end of the paragraph
            // before it (or the start of the text): the empty paragraph
            // itself is rebuilt by the insertion.
            Ref<css::text::XParagraphCursor> mark(end(), UNO_QUERY_THROW);
            // Worked case, a document "A" followed by an empty paragraph. The mark starts at the
            // empty paragraph, so emptyEnd is true. goLeft(1) steps over the paragraph break to
            // the end of "A", so first is false. After the insertion, `next` steps right to the
            // empty paragraph. The break after "A" is then selected and deleted, which removes the
            // empty line.
            const bool emptyEnd = mark->isStartOfParagraph();
            const bool first = !mark->goLeft(1, false);
            Ref<css::document::XDocumentInsertable> insertable(end(), UNO_QUERY_THROW);
            insertable->insertDocumentFromURL(toOU(url), {});
            if (emptyEnd) {
                // When the whole document was a single empty paragraph, goLeft failed. The mark is
                // put at the start of the text, and the empty paragraph is looked for right there,
                // without stepping.
                if (first)
                    mark->gotoStart(false);
                Ref<css::text::XParagraphCursor> next(
                    m_document->getText()->createTextCursorByRange(mark->getStart()),
                    UNO_QUERY_THROW);
                if (!first)
                    next->goRight(1, false);
                // The break is deleted only when the paragraph found is still empty. If the file's
                // text already took that place, nothing is removed.
                if (next->isStartOfParagraph() && next->isEndOfParagraph() &&
                    mark->goRight(1, true))
                    mark->setString(rtl::OUString());
            }
            // The inserted file leaves its own formatting at the end, so the font last set is
            // applied again there.
            if (m_font)
                applyFont(*m_font);
        });
    }

    void setFont(const WordFont& font) override {
        call([&] { applyFont(font); });
        // It is remembered only after applyFont succeeded. A failing call leaves the font from
        // before in place.
        m_font = font;
    }

    // `position` is in 1/100 mm, the unit of TabStop.Position. A value of 0 or below writes an
    // empty list of stops, which gives back the default stops.
    void setTabStop(int position) override {
        call([&] {
            Sequence<css::style::TabStop> stops;
            if (position > 0) {
                css::style::TabStop stop;
                stop.Position = position;
                stop.Alignment = css::style::TabAlign_LEFT;
                // The decimal and fill characters are required fields. The decimal character has
                // no effect on a left-aligned stop, and a space fill draws no leader.
                stop.DecimalChar = u'.';
                stop.FillChar = u' ';
                stops = Sequence<css::style::TabStop>(&stop, 1);
            }
            // It is set on the end cursor, so it changes the last paragraph. Paragraphs split off
            // from that paragraph later carry the same stops.
            Ref<css::beans::XPropertySet>(end(), UNO_QUERY_THROW)
                ->setPropertyValue("ParaTabStops", Any(stops));
        });
    }

    QList<WordParagraph> paragraphs() const override {
        return call([&] {
            QList<WordParagraph> result;
            Ref<css::text::XText> text = m_document->getText();
            Ref<css::container::XEnumerationAccess> access(text, UNO_QUERY_THROW);
            Ref<css::container::XEnumeration> items = access->createEnumeration();
            // Only the top-level elements of the body text are walked. The text inside table cells
            // is not listed.
            while (items->hasMoreElements()) {
                Ref<css::lang::XServiceInfo> info(items->nextElement(), UNO_QUERY_THROW);
                // Tables have no single text of their own.
                if (!info->supportsService("com.sun.star.text.Paragraph"))
                    continue;
                Ref<css::text::XTextRange> range(info, UNO_QUERY_THROW);
                WordParagraph p;
                p.text = fromOU(range->getString());
                // The font of the first character, or at the empty
                // paragraph's position.
                Ref<css::text::XTextCursor> cursor =
                    text->createTextCursorByRange(range->getStart());
                // For text, one character is selected so that its own attributes are read. An
                // empty paragraph leaves the cursor collapsed, which reads the attributes at that
                // position.
                if (!p.text.isEmpty())
                    cursor->goRight(1, true);
                p.font = readFont(Ref<css::beans::XPropertySet>(cursor, UNO_QUERY_THROW));
                result << p;
            }
            return result;
        });
    }

    bool isVisible() const override {
        return call([&] {
            // Visibility is that of the frame's container window.
            Ref<css::awt::XWindow2> window(m_frame->getContainerWindow(), UNO_QUERY_THROW);
            return bool(window->isVisible());
        });
    }

    void setVisible(bool visible) override {
        call([&] {
            m_frame->getContainerWindow()->setVisible(visible);
            // Only showing the window also activates the frame, so that frame becomes the office's
            // active one. Hiding does not change which frame is active.
            if (visible)
                m_frame->activate();
        });
    }

    void setSpellOnline(bool on) override {
        // The view's command only toggles its switch, whatever state it is
        // given (and writes the office's setting as it goes): it is sent only
        // when the view is not as wanted, or every other document written
        // would be marked.
        if (spellOnline() == on)
            return;
        // The command is sent to this document's frame through a dispatch helper, with no target
        // and no arguments.
        call([&] {
            Ref<css::frame::XDispatchHelper> dispatcher =
                css::frame::DispatchHelper::create(m_office);
            Ref<css::frame::XDispatchProvider> provider(m_frame, UNO_QUERY_THROW);
            dispatcher->executeDispatch(provider, ".uno:SpellOnline", "", 0, {});
        });
        // The state is read again after the toggle. If the view did not change, the call fails
        // instead of quietly leaving the wrong state.
        if (spellOnline() != on)
            throw Failure(QStringLiteral("The document's view did not switch its spell checking "
                                         "%1.")
                              .arg(on ? QStringLiteral("on") : QStringLiteral("off")));
    }

    bool spellOnline() const override {
        return call([&] {
            css::util::URL url;
            url.Complete = ".uno:SpellOnline";
            // parseStrict fills the URL's parts, which the dispatch lookup works from.
            css::util::URLTransformer::create(m_office)->parseStrict(url);
            Ref<css::frame::XDispatchProvider> provider(m_frame, UNO_QUERY_THROW);
            // An empty target with no flags looks the command up in this frame.
            Ref<css::frame::XDispatch> dispatch = provider->queryDispatch(url, "", 0);
            if (!dispatch.is())
                throw Failure(QStringLiteral("The document's view has no spell checking."));
            // A new listener is told the current state at once.
            rtl::Reference<StateListener> listener(new StateListener);
            const Ref<css::frame::XStatusListener> asListener(listener.get());
            dispatch->addStatusListener(asListener, url);
            dispatch->removeStatusListener(asListener, url);
            if (!listener->state)
                throw Failure(
                    QStringLiteral("The document's view did not say whether it checks spelling."));
            return *listener->state;
        });
    }

    void storeTo(const QString& url, const QString& filter) override {
        call([&] {
            const css::beans::PropertyValue args[] = {property("FilterName", Any(toOU(filter))),
                                                      property("Overwrite", Any(true))};
            // storeToURL writes a copy. The document keeps its own location and stays open.
            // Overwrite replaces a file of the same name.
            Ref<css::frame::XStorable>(m_document, UNO_QUERY_THROW)
                ->storeToURL(toOU(url), Sequence<css::beans::PropertyValue>(args, 2));
        });
    }

    // The area left for text on the page of the document's end, in 1/100 mm. The height loses the
    // margins, and also the header and footer heights when they are switched on. For example, a
    // page 29700 high with margins of 2000 and a header of 500 leaves 29700 - 500 - 2000 - 2000 =
    // 25200. With no page style the result is an invalid QSize.
    QSize textArea() override {
        return call([&] {
            Ref<css::beans::XPropertySet> page = pageStyle();
            if (!page.is())
                return QSize();
            sal_Int32 height = 0, top = 0, bottom = 0;
            page->getPropertyValue("Height") >>= height;
            page->getPropertyValue("TopMargin") >>= top;
            page->getPropertyValue("BottomMargin") >>= bottom;
            for (const char* part : {"Header", "Footer"}) {
                sal_Bool on = false;
                page->getPropertyValue(rtl::OUString::createFromAscii(part) + "IsOn") >>= on;
                sal_Int32 partHeight = 0;
                if (on)
                    page->getPropertyValue(rtl::OUString::createFromAscii(part) + "Height") >>=
                        partHeight;
                height -= partHeight;
            }
            return QSize(textWidth(), height - top - bottom);
        });
    }

    // The natural size of the picture at `url`, in 1/100 mm, asked of the office's graphic
    // provider without inserting the picture.
    QSize pictureSize(const QString& url) override {
        return call([&] {
            Ref<css::graphic::XGraphicProvider> provider =
                css::graphic::GraphicProvider::create(m_office);
            const css::beans::PropertyValue source = property("URL", Any(toOU(url)));
            Ref<css::beans::XPropertySet> info =
                provider->queryGraphicDescriptor(Sequence<css::beans::PropertyValue>(&source, 1));
            sal_Int8 type = 0;
            if (info.is())
                info->getPropertyValue("GraphicType") >>= type;
            // GraphicType 0 is the empty type: the provider found no picture it can read.
            if (!info.is() || type == 0)
                throw Failure(QStringLiteral("The office cannot read the picture %1.").arg(url));
            css::awt::Size size;
            info->getPropertyValue("Size100thMM") >>= size;
            if (size.Width <= 0 || size.Height <= 0) {
                css::awt::Size pixels;
                info->getPropertyValue("SizePixel") >>= pixels;
                // With no physical size, the pixels are taken at 96 per inch, which is 2540/96
                // hundredths of a millimetre each. The product is formed before the division, so
                // 960 pixels give 960 * 2540 / 96 = 25400.
                size.Width = sal_Int32(pixels.Width * 2540 / 96);
                size.Height = sal_Int32(pixels.Height * 2540 / 96);
            }
            if (size.Width <= 0 || size.Height <= 0)
                size = css::awt::Size(2540, 2540);
            return QSize(size.Width, size.Height);
        });
    }

    void appendRun(const QList<OdfPiece>& pieces) override {
        // A copy is taken so that scaling leaves the caller's pieces unchanged.
        QList<OdfPiece> run = pieces;
        const bool pictures = std::any_of(run.begin(), run.end(), [](const OdfPiece& p) {
            return p.kind == OdfPiece::Kind::Picture;
        });
        call([&] {
            if (pictures) {
                const sal_Int32 width = textWidth();
                for (OdfPiece& p : run)
                    if (p.kind == OdfPiece::Kind::Picture && width > 0 && p.width > width) {
                        p.height = int(qint64(p.height) * width / p.width);
                        p.width = width;
                    }
            }
            // Creates the cursor if needed and moves it to the end. m_appendParagraph is valid
            // only after this call.
            appendPoint();
            // Whether the run begins a paragraph is passed into odfText, together with the font
            // last set, to build the ODF text.
            const bool atStart = m_appendParagraph->isStartOfParagraph();
            const QByteArray package = odfTextPackage(odfText(run, m_font, atStart));
            // The inserted text may rebuild the last paragraph, where the
            // appending cursor stands: it is made anew afterwards.
            Ref<css::text::XTextCursor> at = m_appendPoint;
            // The cursor is moved into `at` and the members are cleared before the insertion, so a
            // failed insertion also leaves them reset. The next append makes a fresh cursor at the
            // new end.
            m_appendPoint.clear();
            m_appendParagraph.clear();
            insertPackage(m_office, at, package);
        });
    }

    // The undo manager records nothing meanwhile either: undo steps for
    // hundreds of objects cost time and no one undoes a written paper step
    // by step. A half-done begin or end is undone or finished, so the
    // document is never left locked.
    void beginUpdate() override {
        // The controllers are locked first and the undo manager second. endUpdate releases them in
        // the reverse order.
        call([&] {
            Ref<css::frame::XModel> model(m_document, UNO_QUERY_THROW);
            model->lockControllers();
            try {
                Ref<css::document::XUndoManagerSupplier>(m_document, UNO_QUERY_THROW)
                    ->getUndoManager()
                    ->lock();
            } catch (...) {
                // If the undo lock fails, the controller lock just taken is released again before
                // the error goes on.
                model->unlockControllers();
                throw;
            }
        });
    }

    void endUpdate() override {
        call([&] {
            Ref<css::frame::XModel> model(m_document, UNO_QUERY_THROW);
            try {
                // The undo manager is unlocked first. The controllers are unlocked both when that
                // throws and when it succeeds, so no failure leaves the view locked.
                Ref<css::document::XUndoManagerSupplier>(m_document, UNO_QUERY_THROW)
                    ->getUndoManager()
                    ->unlock();
            } catch (...) {
                model->unlockControllers();
                throw;
            }
            model->unlockControllers();
        });
    }

    // The objects of each top-level element of the body text, in document order, concatenated into
    // one list. The lines come from describe, via objectsOf.
    QStringList objects() const override {
        return call([&] {
            QStringList result;
            Ref<css::container::XEnumerationAccess> access(m_document->getText(), UNO_QUERY_THROW);
            Ref<css::container::XEnumeration> paragraphs = access->createEnumeration();
            while (paragraphs->hasMoreElements())
                result << objectsOf(paragraphs->nextElement());
            return result;
        });
    }

    // `columns` is the cell count of the widest row. Each row must hold at least that many cells,
    // since each is indexed up to it. `rows` and `columns` must both be greater than zero, since
    // the cell ranges below reach to index count - 1.
    void insertTable(const QList<QStringList>& rows, int columns) override {
        call([&] {
            Ref<css::text::XText> text = m_document->getText();
            // The table goes before the paragraph it is inserted in, which
            // then follows it and takes the text appended afterwards; text
            // already on the last paragraph stays above the table.
            Ref<css::text::XParagraphCursor> at(end(), UNO_QUERY_THROW);
            // If the last paragraph already holds text, a paragraph break is appended. The table
            // then goes before a new empty paragraph, and the text stays above the table.
            if (!at->isStartOfParagraph())
                text->insertString(Ref<css::text::XTextRange>(end().get()), "\r", false);
            Ref<css::lang::XMultiServiceFactory> factory(m_document, UNO_QUERY_THROW);
            Ref<css::text::XTextTable> table(factory->createInstance("com.sun.star.text.TextTable"),
                                             UNO_QUERY_THROW);
            // The table's size is set on the new object before insertTextContent places it in the
            // text.
            table->initialize(sal_Int32(rows.size()), sal_Int32(columns));
            text->insertTextContent(Ref<css::text::XTextRange>(end().get()),
                                    Ref<css::text::XTextContent>(table.get()), false);
            // A table that runs onto the next page shows its header there
            // again, so the columns can still be told apart.
            Ref<css::beans::XPropertySet> tableProps(table, UNO_QUERY_THROW);
            tableProps->setPropertyValue("RepeatHeadline", Any(true));
            tableProps->setPropertyValue("HeaderRowCount", Any(sal_Int32(1)));
            Ref<css::table::XCellRange> cells(table, UNO_QUERY_THROW);
            // Empty cells are not written, since a new cell is already empty.
            for (int r = 0; r < rows.size(); ++r)
                for (int c = 0; c < columns; ++c)
                    if (!rows[r][c].isEmpty())
                        Ref<css::text::XText>(cells->getCellByPosition(c, r), UNO_QUERY_THROW)
                            ->setString(toOU(rows[r][c]));
            // The cells' own style has a font of its own: they are given the
            // document's, the header row bold.
            WordFont font = m_font.value_or(WordFont());
            font.bold = false;
            // For example, 3 rows of 2 columns give the range (0,0)-(1,2) for the plain font, and
            // then (0,0)-(1,0) for the bold header row.
            applyFont(
                Ref<css::beans::XPropertySet>(
                    cells->getCellRangeByPosition(0, 0, columns - 1, sal_Int32(rows.size()) - 1),
                    UNO_QUERY_THROW),
                font);
            font.bold = true;
            applyFont(Ref<css::beans::XPropertySet>(
                          cells->getCellRangeByPosition(0, 0, columns - 1, 0), UNO_QUERY_THROW),
                      font);
        });
    }

    // Each top-level table becomes rows of cell texts. getCellByPosition takes the column first
    // and then the row. Tables nested inside cells are not listed.
    QList<QList<QStringList>> tables() const override {
        return call([&] {
            QList<QList<QStringList>> result;
            Ref<css::container::XEnumerationAccess> access(m_document->getText(), UNO_QUERY_THROW);
            Ref<css::container::XEnumeration> items = access->createEnumeration();
            while (items->hasMoreElements()) {
                Ref<css::text::XTextTable> table(items->nextElement(), UNO_QUERY);
                if (!table.is())
                    continue;
                Ref<css::table::XCellRange> cells(table, UNO_QUERY_THROW);
                const sal_Int32 rowCount = table->getRows()->getCount();
                const sal_Int32 columnCount = table->getColumns()->getCount();
                QList<QStringList> rows;
                for (sal_Int32 r = 0; r < rowCount; ++r) {
                    QStringList row;
                    for (sal_Int32 c = 0; c < columnCount; ++c)
                        row << fromOU(
                            Ref<css::text::XText>(cells->getCellByPosition(c, r), UNO_QUERY_THROW)
                                ->getString());
                    rows << row;
                }
                result << rows;
            }
            return result;
        });
    }

    void close() override {
        // The document closes without being saved. It must not be called again afterwards.
        call([&] { Ref<css::util::XCloseable>(m_document, UNO_QUERY_THROW)->close(true); });
    }

private:
    // The width of the text on the page of the end of the document, in
    // 1/100 mm; 0 when it cannot be told.
    // The page style of the end of the document; null when it has none.
    Ref<css::beans::XPropertySet> pageStyle() const {
        // Reads the page style name at the document's end, then looks it up among the PageStyles
        // family.
        Ref<css::beans::XPropertySet> at(end(), UNO_QUERY_THROW);
        rtl::OUString pageStyle;
        at->getPropertyValue("PageStyleName") >>= pageStyle;
        Ref<css::style::XStyleFamiliesSupplier> families(m_document, UNO_QUERY_THROW);
        Ref<css::container::XNameAccess> pages(
            families->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
        if (!pages->hasByName(pageStyle))
            return {};
        return Ref<css::beans::XPropertySet>(pages->getByName(pageStyle), UNO_QUERY_THROW);
    }

    // The page width less the left and right margins, in 1/100 mm, for example 21000 - 2000 - 2000
    // = 17000. It is 0 when the page style cannot be found, and appendRun then scales no picture.
    sal_Int32 textWidth() const {
        Ref<css::beans::XPropertySet> page = pageStyle();
        if (!page.is())
            return 0;
        sal_Int32 width = 0, left = 0, right = 0;
        page->getPropertyValue("Width") >>= width;
        page->getPropertyValue("LeftMargin") >>= left;
        page->getPropertyValue("RightMargin") >>= right;
        return width - left - right;
    }

    Ref<css::text::XText> text() {
        // The body text is fetched once and kept.
        if (!m_text.is())
            m_text = m_document->getText();
        return m_text;
    }

    // The cursor that appends, moved to the very end of the text (again
    // after each insertion: it need not move with it). Unlike
    // end(), the same cursor each time; nothing else moves it.
    Ref<css::text::XTextRange> appendPoint() {
        if (!m_appendPoint.is()) {
            m_appendPoint = text()->createTextCursor();
            m_appendParagraph.set(m_appendPoint, UNO_QUERY_THROW);
        }
        // The cursor goes to the end on every call, since text inserted elsewhere does not move it
        // there.
        m_appendPoint->gotoEnd(false);
        return Ref<css::text::XTextRange>(m_appendPoint.get());
    }

    // A cursor at the very end of the text, where everything is appended.
    Ref<css::text::XTextCursor> end() const {
        // A fresh cursor on each call, so a caller may move or select with it without disturbing
        // anyone else.
        Ref<css::text::XText> text = m_document->getText();
        Ref<css::text::XTextCursor> cursor = text->createTextCursor();
        cursor->gotoEnd(false);
        return cursor;
    }

    // Sets the font at the end, where the next text goes.
    void applyFont(const WordFont& font) const {
        // Formats the empty point at the end, so text typed or inserted there next takes the font.
        applyFont(Ref<css::beans::XPropertySet>(end(), UNO_QUERY_THROW), font);
    }

    static void applyFont(const Ref<css::beans::XPropertySet>& props, const WordFont& font) {
        const float weight = font.bold ? css::awt::FontWeight::BOLD : css::awt::FontWeight::NORMAL;
        const css::awt::FontSlant slant =
            font.italic ? css::awt::FontSlant_ITALIC : css::awt::FontSlant_NONE;
        const float height = float(font.size);
        // In the order a font is set in: name, bold, italic, shadow, size.
        // Bold, italic and size hold for every script, as in Word; the name
        // is the font of Latin text.
        const auto everyScript = [&props](const char* property, const Any& value) {
            // Each property is set three times, for example CharWeight, CharWeightAsian and
            // CharWeightComplex. This covers Latin, Asian and complex scripts alike.
            for (const char* suffix : {"", "Asian", "Complex"})
                props->setPropertyValue(rtl::OUString::createFromAscii(property) +
                                            rtl::OUString::createFromAscii(suffix),
                                        value);
        };
        props->setPropertyValue("CharFontName", Any(toOU(font.name)));
        everyScript("CharWeight", Any(weight));
        everyScript("CharPosture", Any(slant));
        props->setPropertyValue("CharShadowed", Any(font.shadow));
        everyScript("CharHeight", Any(height));
    }

    // The component context, used for services and dispatch helpers.
    Ref<css::uno::XComponentContext> m_office;
    Ref<css::text::XTextDocument> m_document;
    Ref<css::frame::XFrame> m_frame;
    Ref<css::text::XText> m_text;
    // The appending cursor and its paragraph view are the same object. They are set together in
    // appendPoint and cleared together whenever an insertion may rebuild the last paragraph.
    Ref<css::text::XTextCursor> m_appendPoint;
    Ref<css::text::XParagraphCursor> m_appendParagraph;
    // The font last set: text appended after an inserted file carries it
    // too, not the file's own.
    std::optional<WordFont> m_font;
    // A copy of the office's limit, so each document call is bounded the same way.
    uno::CallLimit m_limit;
};

// The bridge's office on an attached UNO session. It opens Writer documents through the desktop,
// reads and writes linguistic and configuration settings, and bounds each call with the session's
// limit.
class UnoOffice : public bridge::Office {
public:
    // m_session is declared first, so it is initialised first. Only after that may m_office and
    // m_limit read the session's office and bridge out of the moved member.
    UnoOffice(uno::Session session, Ref<css::frame::XDesktop2> desktop, int callTimeoutMs)
        : m_session(std::move(session)), m_office(m_session.office),
          m_desktop(std::move(desktop)), m_limit{m_session.bridge, callTimeoutMs} {}

    // Every call of this office is given up after its limit.
    template <class F> auto call(F&& f) const -> decltype(f()) {
        return uno::callWithin(m_limit, std::forward<F>(f));
    }

    // Opens a new Writer document in a new frame, hidden when asked. The frame comes from its
    // current controller. The returned document shares this office's context and call limit.
    std::unique_ptr<bridge::Document> addDocument(bool hidden) override {
        return call([&] {
            const css::beans::PropertyValue hide = property("Hidden", Any(hidden));
            const Sequence<css::beans::PropertyValue> args(&hide, 1);
            Ref<css::lang::XComponent> component =
                m_desktop->loadComponentFromURL("private:factory/swriter", "_blank", 0, args);
            Ref<css::text::XTextDocument> document(component, UNO_QUERY_THROW);
            Ref<css::frame::XModel> model(component, UNO_QUERY_THROW);
            return std::make_unique<UnoDocument>(m_limit, m_office, document,
                                                 model->getCurrentController()->getFrame());
        });
    }

    // A view that is open already keeps its own switch: the documents set
    // theirs with setSpellOnline.
    void setSpellingAutoCheck(bool on) override {
        // This sets the office-wide default in the linguistic properties.
        call([&] { css::linguistic2::LinguProperties::create(m_office)->setIsSpellAuto(on); });
    }

    bool spellingAutoCheck() const override {
        return call([&] {
            return bool(css::linguistic2::LinguProperties::create(m_office)->getIsSpellAuto());
        });
    }

    void setGrammarAutoCheck(bool on) override {
        call([&] {
            // An update access is needed for the write. The change is committed, so it is stored
            // in the office's configuration.
            Ref<css::uno::XInterface> access = configuration(m_office, kGrammarNode, true);
            Ref<css::container::XNameReplace>(access, UNO_QUERY_THROW)
                ->replaceByName(kGrammarAutoCheck, Any(on));
            Ref<css::util::XChangesBatch>(access, UNO_QUERY_THROW)->commitChanges();
        });
    }

    bool grammarAutoCheck() const override {
        return call([&] {
            // A read-only access. A missing or non-boolean value reads as false.
            Ref<css::container::XNameAccess> access(configuration(m_office, kGrammarNode, false),
                                                    UNO_QUERY_THROW);
            bool on = false;
            access->getByName(kGrammarAutoCheck) >>= on;
            return on;
        });
    }

    QStringList frameTitles() const override {
        return call([&] {
            QStringList titles;
            // Only frames that offer a title are listed. The others are skipped, so the count may
            // be lower than the number of frames.
            Ref<css::container::XIndexAccess> frames(m_desktop->getFrames(), UNO_QUERY_THROW);
            for (sal_Int32 i = 0; i < frames->getCount(); ++i) {
                Ref<css::frame::XTitle> title(frames->getByIndex(i), UNO_QUERY);
                if (title.is())
                    titles << fromOU(title->getTitle());
            }
            return titles;
        });
    }

    QString productVersion() const override {
        return call([&] {
            Ref<css::container::XNameAccess> product(configuration(m_office, kProductNode, false),
                                                     UNO_QUERY_THROW);
            rtl::OUString version;
            // An empty string when the value is not text.
            product->getByName("ooSetupVersion") >>= version;
            return fromOU(version);
        });
    }

    // The office's version texts and every value under the two formula-editor nodes, one
    // "path=value" line each. This gives a plain text of what a new formula object is made with.
    QString formulaSettings() const override {
        return call([&] {
            QString text;
            Ref<css::container::XNameAccess> product(configuration(m_office, kProductNode, false),
                                                     UNO_QUERY_THROW);
            for (const char* name : {"ooSetupVersion", "ooSetupVersionAboutBox"}) {
                rtl::OUString version;
                product->getByName(rtl::OUString::createFromAscii(name)) >>= version;
                text +=
                    QLatin1String(name) + QLatin1Char('=') + fromOU(version) + QLatin1Char('\n');
            }
            for (const char* node : {kMathFormatNode, kMathFontsNode})
                describeNode(Ref<css::container::XNameAccess>(configuration(m_office, node, false),
                                                              UNO_QUERY_THROW),
                             QLatin1String(node), text);
            return text;
        });
    }

    QByteArray rewritten(const QByteArray& odf) override {
        // The temporary folder and the written file are removed when `dir` goes out of scope,
        // after the file has been read.
        QTemporaryDir dir;
        if (!dir.isValid())
            throw Failure(
                QStringLiteral("No temporary folder could be made: %1").arg(dir.errorString()));
        const QString path = dir.filePath(QStringLiteral("rewritten.odt"));
        call([&] {
            const css::beans::PropertyValue hide = property("Hidden", Any(true));
            Ref<css::lang::XComponent> component =
                m_desktop->loadComponentFromURL("private:factory/swriter", "_blank", 0,
                                                Sequence<css::beans::PropertyValue>(&hide, 1));
            // Closed whichever way this ends: nobody sees it.
            const auto close = qScopeGuard([&component] {
                try {
                    Ref<css::util::XCloseable>(component, UNO_QUERY_THROW)->close(true);
                } catch (const css::uno::Exception&) {
                }
            });
            Ref<css::text::XTextDocument> document(component, UNO_QUERY_THROW);
            // Layout and undo are locked for the insertion and never unlocked, since the document
            // is only stored and then closed.
            Ref<css::frame::XModel>(component, UNO_QUERY_THROW)->lockControllers();
            Ref<css::document::XUndoManagerSupplier>(component, UNO_QUERY_THROW)
                ->getUndoManager()
                ->lock();
            Ref<css::text::XText> text = document->getText();
            // The package is inserted at the end of the new, empty text. The office's reader
            // rebuilds it, and the result is stored as a writer8 file.
            insertPackage(m_office, text->createTextCursorByRange(text->getEnd()), odf);
            const css::beans::PropertyValue args[] = {
                property("FilterName", Any(rtl::OUString("writer8"))),
                property("Overwrite", Any(true))};
            Ref<css::frame::XStorable>(component, UNO_QUERY_THROW)
                ->storeToURL(toOU(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)),
                             Sequence<css::beans::PropertyValue>(args, 2));
        });
        // The file is read only when the call returned. A failed call has already thrown.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(QStringLiteral("The office wrote no document to %1: %2")
                              .arg(path, file.errorString()));
        return file.readAll();
    }

    // Sets ooSetupLastVersion to the running version. Nothing is written when the version is
    // unknown (empty) or already recorded, so repeated calls commit nothing.
    void recordVersionSeen() override {
        call([&] {
            Ref<css::uno::XInterface> access = configuration(m_office, kProductNode, true);
            Ref<css::container::XNameAccess> product(access, UNO_QUERY_THROW);
            rtl::OUString version;
            rtl::OUString last;
            product->getByName("ooSetupVersion") >>= version;
            // Unset (void) on a profile that has seen no version yet.
            product->getByName(kLastVersion) >>= last;
            if (version.isEmpty() || last == version)
                return;
            Ref<css::container::XNameReplace>(access, UNO_QUERY_THROW)
                ->replaceByName(kLastVersion, Any(version));
            Ref<css::util::XChangesBatch>(access, UNO_QUERY_THROW)->commitChanges();
        });
    }

    // Ends the session this office was attached through.
    void terminate() override { uno::terminate(m_session); }

private:
    uno::Session m_session;
    Ref<css::uno::XComponentContext> m_office;
    Ref<css::frame::XDesktop2> m_desktop;
    uno::CallLimit m_limit;
};

class UnoBridge : public bridge::Bridge {
public:
    // Attaches over the named pipe. A session without an office context gives nullptr, and the
    // caller then has no office.
    std::unique_ptr<bridge::Office> attach(const QString& pipeName, int callTimeoutMs) override {
        uno::Session session = uno::attach(pipeName);
        if (!session.office.is())
            return nullptr;
        // The desktop is created before the office object, and it is passed to the office with the
        // session moved in.
        Ref<css::frame::XDesktop2> desktop =
            call([&] { return css::frame::Desktop::create(session.office); });
        return std::make_unique<UnoOffice>(std::move(session), desktop, callTimeoutMs);
    }
};

} // namespace

} // namespace tolvane::docs::uno

// The loader's entry point into this module. A different interface version gets nullptr, so a
// module built against another bridge interface is not used.
extern "C" __attribute__((visibility("default"))) tolvane::docs::bridge::Bridge*
tolvane_office_bridge(int interfaceVersion) {
    if (interfaceVersion != tolvane::docs::bridge::kInterfaceVersion)
        return nullptr;
    // Never destroyed: the bridge and UNO live as long as the process.
    static auto* bridge = new tolvane::docs::uno::UnoBridge;
    // The same bridge is returned on every call after the first.
    return bridge;
}
