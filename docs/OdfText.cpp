#include "docs/OdfText.h"

#include <array>

namespace tolvane::docs {

namespace {

// Whether XML 1.0 can carry the character.
bool xmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

QString escaped(const QString& s) {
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
    name.replace('\'', "");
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
    return QByteArray::number(hundredthsOfMm / 100.0, 'f', 2) + "mm";
}

// The paragraphs of the content. Text goes in as characters; spaces that
// XML would fold, tabs and line breaks as their elements.
class Paragraphs {
public:
    Paragraphs(QByteArray& out, bool atParagraphStart) : m_out(out), m_empty(atParagraphStart) {}

    bool empty() const { return m_empty; }
    void centre() { m_centred = true; }

    void text(const QString& s) {
        QString chars;
        for (const char32_t c : s.toUcs4()) {
            if (c == '\r') {
                flushChars(chars);
                end();
                continue;
            }
            if (!xmlChar(c))
                continue;
            m_empty = false;
            if (c == ' ') {
                // A space right after a character is read as it is; any
                // other only as an element.
                if (!chars.isEmpty() && !chars.endsWith(QLatin1Char(' ')))
                    chars += QLatin1Char(' ');
                else {
                    flushChars(chars);
                    ++m_spaces;
                }
                continue;
            }
            flushSpaces();
            if (c == '\t' || c == '\n') {
                flushChars(chars);
                m_para += c == '\t' ? "<text:tab/>" : "<text:line-break/>";
                continue;
            }
            chars += QString::fromUcs4(&c, 1);
        }
        flushChars(chars);
    }

    void element(const QByteArray& xml) {
        flushSpaces();
        m_para += xml;
        m_empty = false;
    }

    // Ends the paragraph; the next one begins.
    void end() {
        flushSpaces();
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

    QByteArray& m_out;
    QByteArray m_para;
    bool m_empty;
    bool m_centred = false;
    int m_spaces = 0;
};

// The CRC-32 of zip files.
quint32 crc32(const QByteArray& data) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void put16(QByteArray& out, quint32 v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void put32(QByteArray& out, quint32 v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

QByteArray odfTextContent(const QList<OdfPiece>& pieces, const std::optional<WordFont>& font,
                          bool atParagraphStart) {
    const QByteArray fontXml = font ? fontProperties(*font) : QByteArray();
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<office:document-content"
                     " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                     " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
                     " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
                     " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
                     " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
                     " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
                     " office:version=\"1.3\"><office:automatic-styles>"
                     "<style:style style:name=\"P\" style:family=\"paragraph\">" +
                     fontXml +
                     "</style:style>"
                     "<style:style style:name=\"C\" style:family=\"paragraph\">"
                     "<style:paragraph-properties fo:text-align=\"center\"/>" +
                     fontXml +
                     "</style:style>"
                     // The office's own frame styles for formulas and pictures.
                     "<style:style style:name=\"F\" style:family=\"graphic\" "
                     "style:parent-style-name=\"Formula\"/>"
                     "<style:style style:name=\"G\" style:family=\"graphic\" "
                     "style:parent-style-name=\"Graphics\"/>"
                     "</office:automatic-styles><office:body><office:text>";

    Paragraphs text(out, atParagraphStart);
    for (const OdfPiece& p : pieces) {
        switch (p.kind) {
        case OdfPiece::Kind::Text:
            text.text(p.content);
            break;
        case OdfPiece::Kind::Picture:
            text.element("<draw:frame draw:style-name=\"G\" text:anchor-type=\"as-char\" "
                         "svg:width=\"" +
                         length(p.width) + "\" svg:height=\"" + length(p.height) +
                         "\"><draw:image><office:binary-data>" + p.bytes.toBase64() +
                         "</office:binary-data></draw:image></draw:frame>");
            break;
        case OdfPiece::Kind::Formula: {
            const QByteArray frame = "<draw:frame draw:style-name=\"F\" "
                                     "text:anchor-type=\"as-char\"><draw:object>" +
                                     p.content.toUtf8() + "</draw:object></draw:frame>";
            if (!p.displayed) {
                text.element(frame);
                break;
            }
            if (!text.empty())
                text.end();
            text.centre();
            text.element(frame);
            text.end();
            break;
        }
        }
    }
    text.end();
    out += "</office:text></office:body></office:document-content>\n";
    return out;
}

QByteArray odfTextPackage(const QByteArray& content) {
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
        " manifest:version=\"1.3\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\""
        " manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>\n";
    // The files stored as they are (no compression), the media type first,
    // as ODF asks.
    const std::array<std::pair<QByteArray, QByteArray>, 3> files{{
        {"mimetype", "application/vnd.oasis.opendocument.text"},
        {"content.xml", content},
        {"META-INF/manifest.xml", manifest},
    }};
    QByteArray zip;
    QByteArray directory;
    // 1 January 1980, midnight: the date of the files does not matter.
    constexpr quint32 kDate = (0 << 9) | (1 << 5) | 1;
    for (const auto& [name, data] : files) {
        const quint32 crc = crc32(data);
        const quint32 offset = quint32(zip.size());
        put32(zip, 0x04034b50);
        put16(zip, 10); // version needed: stored files
        put16(zip, 0);  // flags
        put16(zip, 0);  // stored
        put16(zip, 0);  // time
        put16(zip, kDate);
        put32(zip, crc);
        put32(zip, quint32(data.size()));
        put32(zip, quint32(data.size()));
        put16(zip, quint32(name.size()));
        put16(zip, 0); // no extra field
        zip += name;
        zip += data;

        put32(directory, 0x02014b50);
        put16(directory, 20); // made by
        put16(directory, 10);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, kDate);
        put32(directory, crc);
        put32(directory, quint32(data.size()));
        put32(directory, quint32(data.size()));
        put16(directory, quint32(name.size()));
        put16(directory, 0); // extra
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += name;
    }
    const quint32 directoryOffset = quint32(zip.size());
    zip += directory;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, quint32(files.size()));
    put16(zip, quint32(files.size()));
    put32(zip, quint32(directory.size()));
    put32(zip, directoryOffset);
    put16(zip, 0); // no comment
    return zip;
}

} // namespace tolvane::docs
