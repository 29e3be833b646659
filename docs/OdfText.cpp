/*
 * Turns a list of text, picture and formula pieces into the content.xml of a small ODF text
 * document, packs it with any stored formula objects into an uncompressed zip, and reads a package
 * the office has written back into formula looks. odfText walks the pieces once and hands text and
 * frames to a Paragraphs writer, which appends each finished paragraph straight into the result's
 * content. A formula with a known look adds three package entries, which odfTextPackage lists in
 * the manifest and zips after mimetype, content.xml and the manifest. formulaLooks goes the other
 * way through unzipped, the manifest's media types and the frames of content.xml, and keeps only
 * looks that isSoundLook accepts.
 */
#include "docs/OdfText.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <memory>

namespace tolvane::docs {

namespace {

// Whether XML 1.0 can carry the character.
bool xmlChar(char32_t c) {
    // Tab, line feed and carriage return are the only characters below 0x20 that pass; the
    // surrogate range and U+FFFE and U+FFFF fall in the gaps between the ranges.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

QString escaped(const QString& s) {
    // Escapes &, <, > and the double quote, so the result can stand in element text and inside a
    // double-quoted attribute alike.
    return s.toHtmlEscaped();
}

QByteArray fontProperties(const WordFont& font) {
    // As the font is set at the end of a document: bold, italic and size
    // for every script, the name for Latin text (quoted: a family name may
    // hold spaces).
    const QByteArray size = QByteArray::number(font.size) + "pt";
    const QByteArray weight = font.bold ? "bold" : "normal";
    const QByteArray posture = font.italic ? "italic" : "normal";
    QByteArray name = font.name.toUtf8();
    // Single quotes are removed because the name is wrapped in single quotes inside the attribute
    // value.
    name.replace('\'', "");
    // With size 12, bold and not italic, this gives "12pt" for all three font-size attributes,
    // "bold" for all three weights and "normal" for all three postures.
    return "<style:text-properties fo:font-family=\"'" + escaped(QString::fromUtf8(name)).toUtf8() +
           "'\" fo:font-size=\"" + size + "\" style:font-size-asian=\"" + size +
           "\" style:font-size-complex=\"" + size + "\" fo:font-weight=\"" + weight +
           "\" style:font-weight-asian=\"" + weight + "\" style:font-weight-complex=\"" + weight +
           "\" fo:font-style=\"" + posture + "\" style:font-style-asian=\"" + posture +
           "\" style:font-style-complex=\"" + posture + "\" fo:text-shadow=\"" +
           (font.shadow ? "1pt 1pt" : "none") + "\"/>";
}

// 1/100 mm as an ODF length.
QByteArray length(int hundredthsOfMm) {
    // Divides as a double and keeps two decimals, so 413 gives "4.13mm" and -5 gives "-0.05mm".
    return QByteArray::number(hundredthsOfMm / 100.0, 'f', 2) + "mm";
}

// The paragraphs of the content. Text goes in as characters; spaces that
// XML would fold, tabs and line breaks as their elements.
class Paragraphs {
public:
    // out is the content being built and must outlive the writer; atParagraphStart seeds m_empty
    // because the first paragraph written continues the one the text is inserted into.
    Paragraphs(QByteArray& out, bool atParagraphStart) : m_out(out), m_empty(atParagraphStart) {}

    // True while the current paragraph has received nothing, not even a space; a displayed formula
    // uses it to decide whether a paragraph must be ended before it.
    bool empty() const { return m_empty; }
    // Holds only for the current paragraph, because end() clears it; it must therefore be called
    // after any end() meant to come before it.
    void centre() { m_centred = true; }

    // Characters gather in a local buffer that is escaped and appended in runs. The pending space
    // count and that buffer are never both non-empty: a counted space first flushes the buffer,
    // and any later character first flushes the spaces. Example: "a  b" writes "a " as text,
    // counts the second space, then writes <text:s/> before "b".
    void text(const QString& s) {
        QString chars;
        for (const char32_t c : s.toUcs4()) {
            // A carriage return ends the paragraph even when it is empty, so "\r\r" writes two
            // paragraphs, each in the font's style.
            if (c == '\r') {
                flushChars(chars);
                end();
                continue;
            }
            // A dropped character leaves the paragraph's emptiness as it was.
            if (!xmlChar(c))
                continue;
            m_empty = false;
            if (c == ' ') {
                // A space right after a character is read as it is; any
                // other only as an element.
                if (!chars.isEmpty() && !chars.endsWith(QLatin1Char(' ')))
                    chars += QLatin1Char(' ');
                else {
                    // Flushing first keeps the written order: the text so far, then the counted
                    // spaces.
                    flushChars(chars);
                    ++m_spaces;
                }
                continue;
            }
            // Pending spaces are written before this character; the buffer is empty whenever
            // spaces are pending.
            flushSpaces();
            if (c == '\t' || c == '\n') {
                flushChars(chars);
                // A line feed breaks the line inside the same paragraph; only "\r" ends the
                // paragraph.
                m_para += c == '\t' ? "<text:tab/>" : "<text:line-break/>";
                continue;
            }
            chars += QString::fromUcs4(&c, 1);
        }
        // The buffer is local to the call, so the last run would be lost without this flush.
        flushChars(chars);
    }

    // Appends the markup unescaped, so callers pass well-formed frames; pending spaces go first.
    void element(const QByteArray& xml) {
        flushSpaces();
        m_para += xml;
        m_empty = false;
    }

    // Ends the paragraph; the next one begins.
    void end() {
        // Pending spaces belong to the paragraph being closed; flushing later would move them into
        // the next one.
        flushSpaces();
        // C is the centred style and P the plain one; both carry the font properties when a font
        // is given.
        m_out += m_centred ? "<text:p text:style-name=\"C\">" : "<text:p text:style-name=\"P\">";
        m_out += m_para;
        m_out += "</text:p>";
        m_para.clear();
        m_centred = false;
        m_empty = true;
    }

private:
    void flushChars(QString& chars) {
        if (chars.isEmpty())
            return;
        flushSpaces();
        // Only buffered text is escaped here; elements and frames reach m_para without escaping.
        m_para += escaped(chars).toUtf8();
        chars.clear();
    }
    void flushSpaces() {
        if (m_spaces == 1)
            m_para += "<text:s/>";
        else if (m_spaces > 1)
            m_para += "<text:s text:c=\"" + QByteArray::number(m_spaces) + "\"/>";
        m_spaces = 0;
    }

    // Finished paragraphs go here, while m_para holds the current one until end().
    QByteArray& m_out;
    QByteArray m_para;
    bool m_empty;
    bool m_centred = false;
    // Spaces seen but not yet written: one gives <text:s/>, three give <text:s text:c="3"/>.
    int m_spaces = 0;
};

// The namespaces of what the office writes.
constexpr char kDrawNs[] = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr char kSvgNs[] = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";
constexpr char kXlinkNs[] = "http://www.w3.org/1999/xlink";
constexpr char kManifestNs[] = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";

// The largest picture or object of a formula believed: a formula's is a
// few kilobytes.
constexpr qint64 kMaxLookBytes = 4 * 1024 * 1024;
// The largest formula frame and offset believed (1/100 mm): a metre.
constexpr int kMaxLookLength = 100000;

// A stored formula object's frame: the object and its picture, both files
// of the package.
QByteArray storedFormulaFrame(const QByteArray& name, const FormulaLook& look,
                              const QString& object) {
    const QByteArray link = escaped(object).toUtf8();
    // Both links come from the same object name: with Formula1 the frame links ./Formula1 for the
    // object and ./ObjectReplacements/Formula1 for its picture, the paths odfText adds as package
    // files. An offset of -413 gives svg:y="-4.13mm".
    return "<draw:frame draw:style-name=\"FL\"" + name + " text:anchor-type=\"as-char\" svg:y=\"" +
           length(look.baselineOffset) + "\" svg:width=\"" + length(look.width) +
           "\" svg:height=\"" + length(look.height) + "\"><draw:object xlink:href=\"./" + link +
           "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/>"
           "<draw:image xlink:href=\"./ObjectReplacements/" +
           link +
           "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/>"
           "</draw:frame>";
}

// An ODF length ("-0.1626in", "4.13mm") in 1/100 mm.
std::optional<int> hundredthsOfMm(QStringView value) {
    // Every unit is two letters, which is why the number is taken with chopped(2).
    static const struct {
        const char* unit;
        double perUnit;
    } units[] = {
        {"mm", 100.0}, {"cm", 1000.0}, {"in", 2540.0}, {"pt", 2540.0 / 72.0}, {"pc", 2540.0 / 6.0}};
    for (const auto& u : units) {
        if (!value.endsWith(QLatin1String(u.unit)))
            continue;
        bool ok = false;
        // Example: "-0.1626in" gives -0.1626 × 2540 = -413.004, rounded to -413; "4.13mm" gives
        // 413.
        const double number = value.chopped(2).toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return std::nullopt;
        const double result = std::round(number * u.perUnit);
        // Anything beyond a metre either way is refused, which also keeps the int conversion in
        // range.
        if (std::abs(result) > kMaxLookLength)
            return std::nullopt;
        return int(result);
    }
    // A value with no listed unit, such as "px" or a bare number, gives nothing, as does an
    // unparsable number.
    return std::nullopt;
}

// A package-relative path from a link ("./ObjectReplacements/Object%201").
QString packagePath(QStringView link) {
    // Percent-decoding comes first, so "./ObjectReplacements/Object%201" becomes
    // "ObjectReplacements/Object 1", a key of the map unzipped returns.
    QString path = QUrl::fromPercentEncoding(link.toUtf8());
    if (path.startsWith(QLatin1String("./")))
        path.remove(0, 2);
    return path;
}

// Whether `content` is a formula object's content: an XML document whose one
// element is MathML's, of a formula's size.
bool isFormulaObject(const QByteArray& content) {
    // Empty or oversized content is refused before it is decoded or parsed.
    if (content.isEmpty() || content.size() > kMaxLookBytes)
        return false;
    QString text = QString::fromUtf8(content);
    static const QRegularExpression declaration(QStringLiteral("^<\\?xml[^>]*\\?>\\s*"));
    // Only a leading declaration is removed; anything else before the element, such as a comment
    // or a doctype, then fails the "<math" prefix check.
    text.remove(declaration);
    return isMathMLElement(text.trimmed());
}

// What a zip handle is freed with, whichever way a function leaves.
struct ZipCloser {
    // Discards without writing; after a successful zip_close the handle is released instead, since
    // closing already freed the archive.
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

} // namespace

bool isMathMLElement(const QString& mathml) {
    // A quick rejection; the reader below does the real check.
    if (!mathml.startsWith(QLatin1String("<math")))
        return false;
    QXmlStreamReader reader(mathml);
    // depth counts the open elements, so a second element starting at depth 0 is a second root and
    // fails.
    int depth = 0;
    bool root = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth == 0) {
                // One root element only, MathML's own.
                if (root || reader.name() != QLatin1String("math") ||
                    reader.namespaceUri() != QLatin1String("http://www.w3.org/1998/Math/MathML"))
                    return false;
                root = true;
            }
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            // A DTD, processing instruction or entity reference could not stand inside the larger
            // document, so any of them fails.
            return false;
        default:
            break;
        }
    }
    // A truncated or malformed string leaves the reader in error, which fails even after a valid
    // root start.
    return root && !reader.hasError();
}

OdfText odfText(const QList<OdfPiece>& pieces, const std::optional<WordFont>& font,
                bool atParagraphStart) {
    // Built once and placed in both paragraph styles; with no font, neither style carries text
    // properties.
    const QByteArray fontXml = font ? fontProperties(*font) : QByteArray();
    OdfText result;
    QByteArray& out = result.content;
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<office:document-content"
          " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
          " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
          " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
          " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
          " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
          " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
          " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
          " office:version=\"1.3\"><office:automatic-styles>"
          "<style:style style:name=\"P\" style:family=\"paragraph\">" +
          fontXml +
          "</style:style>"
          "<style:style style:name=\"C\" style:family=\"paragraph\">"
          "<style:paragraph-properties fo:text-align=\"center\"/>" +
          fontXml +
          "</style:style>"
          // The office's own frame styles for formulas and pictures; a
          // stored formula's frame stands where the office put it before,
          // its offset from the baseline given.
          "<style:style style:name=\"F\" style:family=\"graphic\" "
          "style:parent-style-name=\"Formula\"/>"
          "<style:style style:name=\"FL\" style:family=\"graphic\" "
          "style:parent-style-name=\"Formula\"><style:graphic-properties "
          "style:vertical-pos=\"from-top\" style:horizontal-pos=\"from-left\" "
          "style:horizontal-rel=\"paragraph-content\" draw:ole-draw-aspect=\"1\"/>"
          "</style:style>"
          "<style:style style:name=\"G\" style:family=\"graphic\" "
          "style:parent-style-name=\"Graphics\"/>"
          "</office:automatic-styles><office:body><office:text>";

    // Paragraphs appends into out directly, after the header just written and before the closing
    // tags appended at the end.
    Paragraphs text(out, atParagraphStart);
    // Numbers stored formula objects from 1 in the order they appear, giving Formula1, Formula2
    // and so on.
    int objects = 0;
    for (const OdfPiece& p : pieces) {
        // Carries its own leading space, so an empty name adds nothing to the frame tag.
        const QByteArray name =
            p.name.isEmpty() ? QByteArray() : " draw:name=\"" + escaped(p.name).toUtf8() + "\"";
        switch (p.kind) {
        case OdfPiece::Kind::Text:
            text.text(p.content);
            break;
        case OdfPiece::Kind::Picture:
            // The picture's bytes go inline as base64, so pictures add no package files.
            text.element("<draw:frame draw:style-name=\"G\"" + name +
                         " text:anchor-type=\"as-char\" svg:width=\"" + length(p.width) +
                         "\" svg:height=\"" + length(p.height) +
                         "\"><draw:image><office:binary-data>" + p.bytes.toBase64() +
                         "</office:binary-data></draw:image></draw:frame>");
            break;
        case OdfPiece::Kind::Formula: {
            QByteArray frame;
            if (p.look) {
                // Each stored formula adds three entries: a folder with the formula media type,
                // listed in the manifest only; its content.xml holding the stored object; and its
                // replacement picture with the look's media type.
                const QString object = QStringLiteral("Formula%1").arg(++objects);
                frame = storedFormulaFrame(name, *p.look, object);
                result.files << OdfFile{object + QLatin1Char('/'),
                                        "application/vnd.oasis.opendocument.formula",
                                        {}}
                             << OdfFile{object + QStringLiteral("/content.xml"), "text/xml",
                                        p.look->object}
                             << OdfFile{QStringLiteral("ObjectReplacements/") + object,
                                        p.look->mediaType, p.look->picture};
            } else {
                // Without a look, the MathML goes unescaped into draw:object, which is why it must
                // be one MathML element.
                frame = "<draw:frame draw:style-name=\"F\"" + name +
                        " text:anchor-type=\"as-char\"><draw:object>" + p.content.toUtf8() +
                        "</draw:object></draw:frame>";
            }
            // An inline formula stays in the current paragraph like a character.
            if (!p.displayed) {
                text.element(frame);
                break;
            }
            // A paragraph holding anything is ended first, and a new empty one begins after the
            // formula. Example: text "x" then a displayed formula gives a P paragraph with x, a C
            // paragraph with the frame, then an empty P paragraph from the final end().
            if (!text.empty())
                text.end();
            text.centre();
            text.element(frame);
            text.end();
            break;
        }
        }
    }
    // Always writes the last paragraph, even an empty one, since what is appended after the
    // insertion continues it.
    text.end();
    out += "</office:text></office:body></office:document-content>\n";
    return result;
}

QByteArray odfTextContent(const QList<OdfPiece>& pieces, const std::optional<WordFont>& font,
                          bool atParagraphStart) {
    // The package files are dropped; only the content.xml bytes are returned.
    return odfText(pieces, font, atParagraphStart).content;
}

QByteArray odfTextPackage(const OdfText& text) {
    QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
        " manifest:version=\"1.3\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\""
        " manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" "
        "manifest:media-type=\"text/xml\"/>";
    // Folders, whose paths end in "/", also get a version, as the root entry does.
    for (const OdfFile& f : text.files)
        manifest += "<manifest:file-entry manifest:full-path=\"" + escaped(f.path).toUtf8() + "\"" +
                    (f.path.endsWith(QLatin1Char('/')) ? " manifest:version=\"1.3\"" : "") +
                    " manifest:media-type=\"" + escaped(QString::fromUtf8(f.mediaType)).toUtf8() +
                    "\"/>";
    manifest += "</manifest:manifest>\n";

    // The media type first and every file stored as it is (no compression),
    // as ODF asks; the bytes stay where they are until the zip is written.
    QList<std::pair<QByteArray, const QByteArray*>> files;
    static const QByteArray mimetype = "application/vnd.oasis.opendocument.text";
    files.append({"mimetype", &mimetype});
    files.append({"content.xml", &text.content});
    files.append({"META-INF/manifest.xml", &manifest});
    // Folder entries live in the manifest only and are not added to the zip.
    for (const OdfFile& f : text.files)
        if (!f.path.endsWith(QLatin1Char('/')))
            files.append({f.path.toUtf8(), &f.bytes});

    const auto failed = [](const char* what) {
        return Failure(QStringLiteral("The text for the word processor could not be packed "
                                      "(%1).")
                           .arg(QLatin1String(what)));
    };
    zip_error_t error;
    zip_error_init(&error);
    // An empty, growable buffer that the archive is written into.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!buffer)
        throw failed("no memory");
    // Kept past the zip's closing, which writes into it.
    zip_source_keep(buffer);
    // Drops this function's reference on any exit, after the archive is done with the buffer.
    const auto freeBuffer = qScopeGuard([buffer] { zip_source_free(buffer); });
    zip_error_init(&error);
    // ZIP_TRUNCATE starts an empty archive in the buffer; if anything throws before zip_close, the
    // handle's deleter discards the archive.
    ZipHandle zip(zip_open_from_source(buffer, ZIP_TRUNCATE, &error));
    zip_error_fini(&error);
    if (!zip)
        throw failed("no zip");
    for (const auto& [name, data] : files) {
        zip_source_t* source =
            zip_source_buffer(zip.get(), data->constData(), zip_uint64_t(data->size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(zip.get(), name.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        // A failed add leaves the source with the caller, so it is freed here before throwing.
        if (index < 0) {
            if (source)
                zip_source_free(source);
            throw failed(zip_strerror(zip.get()));
        }
        // Each entry is stored uncompressed; adding them in list order keeps mimetype the first
        // entry.
        zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // This is where the entries' bytes are read through their pointers and written into the
    // buffer.
    if (zip_close(zip.get()) != 0)
        throw failed(zip_strerror(zip.get()));
    // A successful zip_close freed the archive, so the handle gives it up instead of discarding
    // it.
    zip.release();

    QByteArray result;
    // The buffer now holds the finished zip; it is opened again as a source and read out.
    if (zip_source_open(buffer) != 0)
        throw failed("the zip written cannot be read");
    const auto closeBuffer = qScopeGuard([buffer] { zip_source_close(buffer); });
    char chunk[65536];
    for (;;) {
        // Reads 64 KiB at a time until a read returns 0.
        const zip_int64_t n = zip_source_read(buffer, chunk, sizeof chunk);
        if (n < 0)
            throw failed("the zip written cannot be read");
        if (n == 0)
            break;
        result.append(chunk, qsizetype(n));
    }
    return result;
}

std::optional<QHash<QString, QByteArray>> unzipped(const QByteArray& bytes, qint64 maxBytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The source reads the caller's bytes in place, so they must stay unchanged until the function
    // returns.
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    // On success the archive owns the source and discarding the archive frees both; on failure the
    // source is still the caller's, hence the free below.
    ZipHandle zip(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        return std::nullopt;
    }
    QHash<QString, QByteArray> files;
    qint64 total = 0;
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Every entry must report a name and a size; one that does not fails the whole unzip.
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
            return std::nullopt;
        const QString name = QString::fromUtf8(stat.name);
        // Folder entries are skipped and count toward no limit.
        if (name.endsWith(QLatin1Char('/')))
            continue;
        // What the zip says of a file's size is checked before anything is
        // read, and the reading stops at that size.
        total += qint64(stat.size);
        // Example with maxBytes of 256 MiB: entries of 200 MiB and 100 MiB each pass alone, but
        // the running total of 300 MiB fails the second before it is read.
        if (stat.size > zip_uint64_t(maxBytes) || total > maxBytes)
            return std::nullopt;
        zip_file_t* file = zip_fopen_index(zip.get(), zip_uint64_t(i), 0);
        if (!file)
            return std::nullopt;
        // Allocated at the stated size only after both limits pass.
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        // A short read, as from an entry smaller than it states, fails everything.
        if (read != zip_int64_t(stat.size))
            return std::nullopt;
        // A duplicate name keeps the last entry's bytes.
        files.insert(name, data);
    }
    return files;
}

QHash<QString, FormulaLook> formulaLooks(const QByteArray& package) {
    QHash<QString, FormulaLook> looks;
    // A package that cannot be unzipped, or holds more than 256 MiB in all, gives no looks.
    const std::optional<QHash<QString, QByteArray>> files = unzipped(package, 256 * 1024 * 1024);
    if (!files)
        return looks;

    QHash<QString, QByteArray> mediaTypes;
    // Maps full path to media type. With no manifest the reader sees nothing, mediaTypes stays
    // empty, and every look later fails isSoundLook for its empty media type.
    QXmlStreamReader manifest(files->value(QStringLiteral("META-INF/manifest.xml")));
    while (!manifest.atEnd()) {
        manifest.readNext();
        if (manifest.isStartElement() && manifest.name() == QLatin1String("file-entry"))
            mediaTypes.insert(
                manifest.attributes().value(QLatin1String(kManifestNs), "full-path").toString(),
                manifest.attributes().value(QLatin1String(kManifestNs), "media-type").toUtf8());
    }

    QXmlStreamReader content(files->value(QStringLiteral("content.xml")));
    // Gathered between a draw:frame start and the next end element named frame.
    struct Frame {
        QString name;
        std::optional<int> y, width, height;
        QString picture;
        QString object;
    };
    std::optional<Frame> frame;
    while (!content.atEnd()) {
        content.readNext();
        if (content.isStartElement() && content.namespaceUri() == QLatin1String(kDrawNs)) {
            const QXmlStreamAttributes a = content.attributes();
            if (content.name() == QLatin1String("frame")) {
                // A frame start replaces any frame still open.
                frame = Frame{a.value(QLatin1String(kDrawNs), "name").toString(),
                              hundredthsOfMm(a.value(QLatin1String(kSvgNs), "y")),
                              hundredthsOfMm(a.value(QLatin1String(kSvgNs), "width")),
                              hundredthsOfMm(a.value(QLatin1String(kSvgNs), "height")),
                              {},
                              {}};
            } else if (frame && content.name() == QLatin1String("object")) {
                // Object and image links are decoded to package paths, the keys of files.
                frame->object = packagePath(a.value(QLatin1String(kXlinkNs), "href"));
            } else if (frame && content.name() == QLatin1String("image")) {
                frame->picture = packagePath(a.value(QLatin1String(kXlinkNs), "href"));
            }
        } else if (content.isEndElement() && content.name() == QLatin1String("frame") && frame) {
            // A frame needs a name, all three lengths and an object; the picture is checked in
            // isSoundLook.
            if (!frame->name.isEmpty() && frame->y && frame->width && frame->height &&
                !frame->object.isEmpty()) {
                // The object's MathML comes from its folder's content.xml, and the picture and its
                // media type from the image's path; a missing file gives empty bytes, which
                // isSoundLook refuses.
                const FormulaLook look{
                    *frame->width,
                    *frame->height,
                    *frame->y,
                    mediaTypes.value(frame->picture),
                    files->value(frame->picture),
                    files->value(frame->object + QStringLiteral("/content.xml"))};
                // A later frame of the same name replaces an earlier one.
                if (isSoundLook(look))
                    looks.insert(frame->name, look);
            }
            // Reset at every frame end, whether the frame was kept or not.
            frame.reset();
        }
    }
    // Malformed content anywhere discards every look found, including those before the error.
    if (content.hasError())
        looks.clear();
    return looks;
}

bool isSoundLook(const FormulaLook& look) {
    // Example: width 413, height 500 and offset -413 pass the bounds, while a width of 0 or a
    // height of 100001 fails. The object, which must be parsed, is checked last.
    return look.width > 0 && look.height > 0 && look.width <= kMaxLookLength &&
           look.height <= kMaxLookLength && std::abs(look.baselineOffset) <= kMaxLookLength &&
           !look.mediaType.isEmpty() && !look.picture.isEmpty() &&
           look.picture.size() <= kMaxLookBytes && isFormulaObject(look.object);
}

bool operator==(const FormulaLook& a, const FormulaLook& b) {
    // Compares all six fields, bytes included, so two looks match only when their pictures and
    // objects are byte-identical.
    return a.width == b.width && a.height == b.height && a.baselineOffset == b.baselineOffset &&
           a.mediaType == b.mediaType && a.picture == b.picture && a.object == b.object;
}

} // namespace tolvane::docs
