#pragma once

// Internal to the office bridge: what the UNO module (tolvane_uno, loaded at
// run time) offers the front classes of LibreOffice.h. Nothing here needs
// UNO, so the program itself links no UNO library and starts, and can say
// that the word processor is missing, on a machine without LibreOffice.
//
// Every call may raise Failure with the office's own message.

#include "docs/OdfText.h"
#include "docs/OfficeProcess.h"
#include "docs/WordApi.h"
#include "docs/WordText.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

namespace tolvane::docs {

struct OfficeOptions;

namespace bridge {

// One Writer document and its frame.
class Document {
public:
    virtual ~Document() = default;
    virtual void setCaption(const QString& caption) = 0;
    virtual QString caption() const = 0;
    // Appends at the end; "\r" ends a paragraph.
    virtual void append(const QString& text) = 0;
    // Inserts the word-processor file at `url` (file URL of a readable file)
    // at the end.
    virtual void insertFile(const QString& url) = 0;
    // The font at the end, where the next text goes; it holds for text after
    // an inserted file too.
    virtual void setFont(const WordFont& font) = 0;
    // Gives the paragraph at the end (the one text goes into next) one tab
    // stop, `position` (1/100 mm) from its indent, in place of the default
    // ones; 0 gives it back the default ones. A paragraph begun after it
    // keeps what it has.
    virtual void setTabStop(int position) = 0;
    virtual QList<WordParagraph> paragraphs() const = 0;
    virtual bool isVisible() const = 0;
    // Shows (and activates) or hides the frame.
    virtual void setVisible(bool visible) = 0;
    // The view's own switch of automatic spell checking (the red marks under
    // words it does not know), as the view has it now.
    virtual void setSpellOnline(bool on) = 0;
    virtual bool spellOnline() const = 0;
    // Writes the document to `url` through the office's filter `filter`
    // ("writer_pdf_Export", "writer8", "MS Word 2007 XML").
    virtual void storeTo(const QString& url, const QString& filter) = 0;
    // The natural size of the picture file at `url` (1/100 mm): as the file
    // states it, or its pixels at 96 to the inch. Raises Failure when the
    // office cannot read it.
    virtual QSize pictureSize(const QString& url) = 0;
    // The text area of the page at the end (1/100 mm): what an object as a
    // character must fit in to be laid out and printed whole.
    virtual QSize textArea() = 0;
    // Appends the pieces in one go, as one inserted flat ODF text: text in
    // the font at the end, pictures embedded as characters (scaled down to
    // the text width when wider than it), formulas as formula objects built
    // from their MathML, inline or centred on a paragraph of their own.
    virtual void appendRun(const QList<OdfPiece>& pieces) = 0;
    // Holds back the views' layout and painting from begin to end (calls
    // nest); the text is the same either way.
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    // The document's pictures and formula objects in the order of the
    // text: "picture <width>x<height>" (1/100 mm) and "formula <text>".
    virtual QStringList objects() const = 0;
    // Appends a table of `columns` columns, the rows' cells as plain text
    // (rows already as wide as the table), the first row bold, on a
    // paragraph of its own; the end of the document stays on a paragraph
    // after it.
    virtual void insertTable(const QList<QStringList>& rows, int columns) = 0;
    // The cells' texts of each table in the order of the text, row by row.
    virtual QList<QList<QStringList>> tables() const = 0;
    // Closes the document and its frame, unsaved.
    virtual void close() = 0;
};

// A connection to one running office.
class Office {
public:
    virtual ~Office() = default;
    virtual std::unique_ptr<Document> addDocument(bool hidden) = 0;
    virtual void setSpellingAutoCheck(bool on) = 0;
    virtual bool spellingAutoCheck() const = 0;
    virtual void setGrammarAutoCheck(bool on) = 0;
    virtual bool grammarAutoCheck() const = 0;
    virtual QStringList frameTitles() const = 0;
    // ooSetupVersion of /org.openoffice.Setup/Product, e.g. "7.4".
    virtual QString productVersion() const = 0;
    // What the look of a formula object depends on besides its formula: the
    // office's full version and its formula settings (fonts, sizes,
    // spacing), as one text.
    virtual QString formulaSettings() const = 0;
    // The ODF text package `odf` read into a new hidden document, and that
    // document as the office stores it (an ODF text package): what the office
    // makes of the pieces, laid out and drawn. The document is closed again.
    virtual QByteArray rewritten(const QByteArray& odf) = 0;
    // Records in the office's profile that this version has run on it. An
    // office started on a profile that has not seen its version first runs
    // its graphics self-tests, which take several seconds; a headless office
    // never records the version itself.
    virtual void recordVersionSeen() = 0;
    // Asks the office to end; one that goes away during the call has done
    // what was asked.
    virtual void terminate() = 0;
};

class Bridge {
public:
    virtual ~Bridge() = default;
    // The office listening on the pipe; null when nothing answers there.
    // A call to it that takes longer than callTimeoutMs (0: no limit) is
    // given up: the connection is closed and the call raises Failure saying
    // so.
    virtual std::unique_ptr<Office> attach(const QString& pipeName, int callTimeoutMs) = 0;
};

// The version of these interfaces; the module's entry point refuses any
// other, so a module built from other sources is not called into.
constexpr int kInterfaceVersion = 8;

} // namespace bridge

// The module's bridge, loaded on first use and kept for the life of the
// process. Raises Failure naming the module and why it could not be
// loaded (missing, or its UNO libraries missing).
bridge::Bridge& officeBridge();

// The office on the pipe of the options; starts one when nothing answers and
// waits for it. The process started, if any, goes to *started.
std::unique_ptr<bridge::Office> attachOrStart(const OfficeOptions& options,
                                              std::shared_ptr<OfficeProcess>* started);

} // namespace tolvane::docs

// The module's entry point: its bridge, or null when it was built for
// another version of these interfaces. The bridge lives as long as the
// process.
using TolvaneOfficeBridgeEntry = tolvane::docs::bridge::Bridge* (*)(int interfaceVersion);
#define TOLVANE_OFFICE_BRIDGE_ENTRY "tolvane_office_bridge"
