/*
 * Turns question HTML into plain text, and plain text back into HTML that reads back the same.
 * htmlToText scans the markup by hand and feeds a Builder, which holds characters, folded spaces
 * and paragraph boundaries until finish decides which of them survive. It also collects the
 * @@PLUGINFILE@@ pictures and linked documents, and notes what could not be kept. textToHtml
 * escapes whatever a browser or a cloze reader would otherwise change, so the two are inverses for
 * stored texts. Cloze gaps are carried through plain text as private-use marks, from gapMark and
 * back through gapIndex. Category paths are split and joined with "//" standing for a literal
 * slash.
 */
#include "exchange/Exchange.h"

#include "core/Notation.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <libxml/HTMLparser.h>

#include <optional>

namespace tolvane::exchange {

namespace {

// Characters of the private use area stand for gaps while a cloze text is
// made plain: no real question text holds them.
constexpr char16_t kGapBase = 0xE000;
// Gap marks run from U+E000 to U+E0FF, so 256 gaps at most can be marked in one text.
constexpr int kMaxGaps = 0x100;

// C0 controls other than tab, newline and carriage return, plus DEL, U+FFFE and U+FFFF. xmlSafe
// drops these characters and textToHtml writes them as numeric references.
bool isControl(char16_t c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F || c == 0xFFFE ||
           c == 0xFFFF;
}

// Only ASCII whitespace folds; a no-break space or another Unicode space is kept as a character.
bool isFoldingSpace(QChar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The character an HTML named entity stands for, from libxml2's table of
// HTML's entities (names are case-sensitive: &Alpha; is not &alpha;). A
// no-break space becomes an ordinary one: a question's text is plain text,
// where a space that looks like any other but does not fold or break would
// only surprise the lecturer editing it.
std::optional<char32_t> namedEntity(const QString& name) {
    if (name == QLatin1String("nbsp"))
        return U' ';
    if (name.isEmpty())
        return std::nullopt;
    // Only ASCII letters and digits reach libxml2's lookup, because the name is converted to
    // Latin-1 and passed on as a C string.
    for (QChar c : name)
        if (c.unicode() > 0x7F || !c.isLetterOrNumber())
            return std::nullopt;
    const QByteArray ascii = name.toLatin1();
    const htmlEntityDesc* entity =
        htmlEntityLookup(reinterpret_cast<const xmlChar*>(ascii.constData()));
    if (!entity)
        return std::nullopt;
    // The table's value is the entity's code point.
    return static_cast<char32_t>(entity->value);
}

// Decodes the entity starting at text[i] == '&'; on success appends it,
// moves i past it and returns true.
bool decodeEntityAt(const QString& text, qsizetype& i, QString& out) {
    const qsizetype semi = text.indexOf(';', i + 1);
    // With no ';', or more than eleven characters between '&' and ';', this is no entity and the
    // caller keeps the '&' as written. For "&amp;" the distance is 4.
    if (semi < 0 || semi - i > 12)
        return false;
    const QString body = text.mid(i + 1, semi - i - 1);
    if (body.startsWith('#')) {
        bool ok = false;
        // "#x41" reads as hexadecimal 0x41 and "#65" as decimal 65; both give 'A'. "&#;" and
        // "&#x;" fail, because toUInt of an empty string is not ok.
        uint code = body.size() > 1 && (body[1] == 'x' || body[1] == 'X')
                        ? body.mid(2).toUInt(&ok, 16)
                        : body.mid(1).toUInt(&ok, 10);
        // Code points beyond Unicode, and surrogate halves, which cannot stand alone, are refused
        // and leave the '&' literal.
        if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
    } else {
        const std::optional<char32_t> code = namedEntity(body);
        if (!code)
            return false;
        out += QString::fromUcs4(&*code, 1);
    }
    i = semi + 1;
    return true;
}

// One piece of plain text under construction: a character as written, a
// folded run of whitespace, or a paragraph boundary.
enum class Piece { Char, Space, Block };

// Collects pieces first, so that finish can judge each whitespace run by what stands on both sides
// of it.
struct Builder {
    QList<std::pair<Piece, QChar>> pieces;
    void ch(QChar c) { pieces.append({Piece::Char, c}); }
    void text(const QString& s) {
        for (QChar c : s)
            ch(c);
    }
    void space() { pieces.append({Piece::Space, QChar()}); }
    void block() { pieces.append({Piece::Block, QChar()}); }

    // Folded spaces vanish at the start and end, and beside line breaks;
    // paragraph boundaries become one line break between text.
    QString finish() const {
        QString out;
        qsizetype i = 0;
        const qsizetype n = pieces.size();
        while (i < n) {
            if (pieces[i].first == Piece::Char) {
                out += pieces[i].second;
                ++i;
                continue;
            }
            // A run of consecutive Space and Block pieces collapses into one decision, and a
            // single Block anywhere in the run makes it a line break.
            bool anyBlock = false;
            while (i < n && pieces[i].first != Piece::Char) {
                anyBlock = anyBlock || pieces[i].first == Piece::Block;
                ++i;
            }
            // Runs before the first character or after the last leave nothing behind, so the text
            // is trimmed.
            if (out.isEmpty() || i == n)
                continue;
            const QChar next = pieces[i].second;
            // For example, 'a', Space, Block, Space, 'b' gives "a\nb", and 'a', Space, 'b' gives
            // "a b".
            if (anyBlock) {
                if (!out.endsWith('\n'))
                    out += '\n';
            } else if (!out.endsWith('\n') && next != '\n') {
                out += ' ';
            }
        }
        return out;
    }
};

// Both the opening and the closing tag of these elements add a Block piece. Adjacent Blocks
// collapse in finish, so "</p><p>" yields one line break.
const QSet<QString>& blockTags() {
    static const QSet<QString> tags = {"p",     "div",        "li",      "ul", "ol", "tr",
                                       "table", "h1",         "h2",      "h3", "h4", "h5",
                                       "h6",    "blockquote", "pre",     "dd", "dt", "dl",
                                       "hr",    "section",    "article", "td", "th", "caption"};
    return tags;
}

// Reads one attribute's value from a tag's inside, whether it is double-quoted, single-quoted or
// unquoted, and decodes its entities. Each name's pattern is built once and cached. The match
// ignores case, and the first match wins. For `img src="a&amp;b.png"`, "src" gives "a&b.png"; an
// absent attribute gives an empty string.
QString attribute(const QString& tag, const QString& name) {
    static QHash<QString, QRegularExpression> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.insert(
            name, QRegularExpression(
                      QStringLiteral("\\b%1\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
                      QRegularExpression::CaseInsensitiveOption));
    const QRegularExpressionMatch m = it->match(tag);
    if (!m.hasMatch())
        return QString();
    for (int g = 2; g <= 4; ++g)
        if (m.capturedStart(g) >= 0)
            return decodeEntities(m.captured(g));
    return QString();
}

// The file name an @@PLUGINFILE@@ address names, or nothing.
QString pluginFileName(const QString& src) {
    static const QString prefix = QStringLiteral("@@PLUGINFILE@@/");
    if (!src.startsWith(prefix))
        return QString();
    QString path = src.mid(prefix.size());
    const qsizetype q = path.indexOf('?');
    if (q >= 0)
        path.truncate(q);
    return QUrl::fromPercentEncoding(path.toUtf8());
}

} // namespace

// No range check is made here; callers keep the index below kMaxGaps.
QChar gapMark(int index) {
    return QChar(static_cast<char16_t>(kGapBase + index));
}

// Gives -1 for any character outside the 256 marks, so ordinary text never reads as a gap.
int gapIndex(QChar c) {
    const int d = c.unicode() - kGapBase;
    return d >= 0 && d < kMaxGaps ? d : -1;
}

// Matches on the extension at the very end, ignoring case: "notes.DOCX" matches, "notes.docx.pdf"
// does not.
bool isDocumentName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("\\.(doc|docx|odt|rtf|docm|dot|dotx)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

// Drops every character isControl names and keeps all others as they are.
QString xmlSafe(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isControl(c.unicode()))
            out += c;
    return out;
}

// Besides escaping markup, braces are written as references and newlines as <br>. Tab, carriage
// return, form feed and the other control characters become numeric references, such as "&#9;" for
// a tab, so that htmlToText's whitespace folding cannot change them.
QString textToHtml(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '{':
            // A brace written out could be read as a cloze gap.
            out += QLatin1String("&#123;");
            break;
        case '}':
            out += QLatin1String("&#125;");
            break;
        case '\n':
            out += QLatin1String("<br>");
            break;
        case ' ': {
            // A browser folds a space beside another, at either end or beside
            // a line break: only a single space between words stays literal.
            const bool literal =
                i > 0 && i + 1 < n && !isFoldingSpace(text[i - 1]) && !isFoldingSpace(text[i + 1]);
            // For example, "a b" keeps its space, while "a  b" becomes "a&#32;&#32;b": each of its
            // spaces has another beside it. A space at either end is always written as a
            // reference.
            out += literal ? QStringLiteral(" ") : QStringLiteral("&#32;");
            break;
        }
        default:
            if (c == '\t' || c == '\r' || c == '\f' || isControl(c.unicode()))
                out += QStringLiteral("&#%1;").arg(c.unicode());
            else
                out += c;
        }
    }
    return out;
}

// Text without '&' is returned unchanged. An '&' that starts no decodable entity, as in "a &foo;
// b", stays literal.
QString decodeEntities(const QString& text) {
    if (!text.contains('&'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == '&' && decodeEntityAt(text, i, out))
            continue;
        out += text[i++];
    }
    return out;
}

// Scans the markup by hand rather than parsing it into a tree, so broken HTML still yields text.
// Tags are either acted on or dropped, text outside tags goes to the Builder, and script and style
// contents and the insides of document links are skipped.
HtmlText htmlToText(const QString& html) {
    HtmlText result;
    Builder b;
    int skipDepth = 0;    // inside <script> or <style>
    int documentLink = 0; // inside a link to an embedded document
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = html[i];
        if (c == '<') {
            // An unterminated comment swallows the rest of the input.
            if (html.mid(i, 4) == QLatin1String("<!--")) {
                const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            const qsizetype end = html.indexOf('>', i + 1);
            if (end < 0) { // a lone '<' is text
                if (!skipDepth && !documentLink)
                    b.ch(c);
                ++i;
                continue;
            }
            const QString tag = html.mid(i + 1, end - i - 1);
            i = end + 1;
            const bool closing = tag.startsWith('/');
            // The tag name is read after an optional '/' and lowercased. Declarations such as
            // "!DOCTYPE" give an empty name and fall through to being dropped.
            static const QRegularExpression nameRe(QStringLiteral("^/?\\s*([A-Za-z][A-Za-z0-9]*)"));
            const QString name = nameRe.match(tag).captured(1).toLower();
            if (name == QLatin1String("script") || name == QLatin1String("style")) {
                // Nested script or style tags count up. A stray closing tag cannot push the depth
                // below zero, which would otherwise hide the rest of the text.
                skipDepth += closing ? (skipDepth > 0 ? -1 : 0) : 1;
                continue;
            }
            if (skipDepth)
                continue;
            if (name == QLatin1String("a")) {
                if (closing) {
                    if (documentLink > 0)
                        --documentLink;
                } else {
                    const QString file = pluginFileName(attribute(tag, QStringLiteral("href")));
                    // A link to an embedded document is recorded in documents, and its link text
                    // is dropped along with everything up to its closing tag.
                    if (!file.isEmpty() && isDocumentName(file)) {
                        result.documents << file;
                        ++documentLink;
                    } else if (documentLink) {
                        ++documentLink;
                    }
                }
                continue;
            }
            if (documentLink)
                continue;
            // The whole element up to </math> is consumed at once. Without a closing tag it runs
            // to the end of the input.
            if (name == QLatin1String("math") && !closing) {
                static const QRegularExpression close(QStringLiteral("</\\s*math\\s*>"),
                                                      QRegularExpression::CaseInsensitiveOption);
                const QRegularExpressionMatch m = close.match(html, end + 1);
                const qsizetype stop = m.hasMatch() ? m.capturedStart() : n;
                i = m.hasMatch() ? m.capturedEnd() : n;
                const QString inner = html.mid(end + 1, stop - end - 1);
                static const QRegularExpression tex(
                    QStringLiteral(
                        "<annotation[^>]*encoding\\s*=\\s*[\"']application/x-tex[\"'][^>]*>"
                        "(.*?)</annotation>"),
                    QRegularExpression::DotMatchesEverythingOption |
                        QRegularExpression::CaseInsensitiveOption);
                const QRegularExpressionMatch t = tex.match(inner);
                // A display="block" formula becomes "\[...\]", any other "\(...\)". For example,
                // TeX "x^2" inline gives "\(x^2\)".
                const bool block =
                    attribute(tag, QStringLiteral("display")) == QLatin1String("block");
                if (t.hasMatch()) {
                    const QString formula = decodeEntities(t.captured(1)).trimmed();
                    b.text(block ? QStringLiteral("\\[%1\\]").arg(formula)
                                 : QStringLiteral("\\(%1\\)").arg(formula));
                } else {
                    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
                    // Without a TeX annotation, the markup is stripped, entities are decoded and
                    // whitespace is simplified. The note quotes at most 100 characters of the
                    // result.
                    const QString text =
                        decodeEntities(QString(inner).replace(tags, QString())).simplified();
                    b.text(escapeNotation(text));
                    result.notes << QStringLiteral("a MathML formula without its TeX stays as its "
                                                   "text \"%1\"")
                                        .arg(text.left(100));
                }
                continue;
            }
            // Any br tag, opening or closing, writes a literal '\n' character, which finish keeps
            // even between folded spaces.
            if (name == QLatin1String("br")) {
                b.ch('\n');
            } else if (name == QLatin1String("img") && !closing) {
                const QString src = attribute(tag, QStringLiteral("src"));
                QString file = pluginFileName(src);
                if (!file.isEmpty()) {
                    result.images << file;
                    b.text(QStringLiteral("[image: %1]").arg(file));
                } else {
                    file = attribute(tag, QStringLiteral("alt"));
                    // A data: address has no file name to offer, so only its alt text can name it.
                    if (file.isEmpty() && !src.startsWith(QLatin1String("data:")))
                        file = QUrl(src).fileName();
                    // No file came with it: it stays text, not a picture
                    // that would be missing from every paper.
                    b.text(file.isEmpty()
                               ? QStringLiteral("[image]")
                               : escapeNotation(QStringLiteral("[image: %1]").arg(file)));
                    result.notes << QStringLiteral("the picture at \"%1\" is not in the file; its "
                                                   "place keeps its name as text")
                                        .arg(src.left(200));
                }
            } else if (blockTags().contains(name)) {
                b.block();
            }
            continue;
        }
        if (skipDepth || documentLink) {
            ++i;
            continue;
        }
        // A whole run of whitespace becomes one Space piece, which finish later keeps or drops.
        if (isFoldingSpace(c)) {
            while (i < n && isFoldingSpace(html[i]))
                ++i;
            b.space();
            continue;
        }
        // A successfully decoded entity adds its characters. Otherwise control falls through and
        // the '&' is kept as a character.
        if (c == '&') {
            QString decoded;
            if (decodeEntityAt(html, i, decoded)) {
                b.text(decoded);
                continue;
            }
        }
        b.ch(c);
        ++i;
    }
    result.text = b.finish();
    return result;
}

// Splits a category path on single slashes, with "//" standing for a literal '/'. Segments are
// trimmed, empty ones are dropped, and a leading context such as "$course$" and a following "top"
// are removed. For example, "$course$/top/Unit 1/a//b" gives ["Unit 1", "a/b"].
QStringList splitCategoryPath(const QString& path) {
    QStringList segments;
    QString current;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] == '/') {
            if (i + 1 < path.size() && path[i + 1] == '/') {
                current += '/';
                ++i;
                continue;
            }
            segments << current.trimmed();
            current.clear();
            continue;
        }
        current += path[i];
    }
    segments << current.trimmed();
    // Removing empty segments means "a//" at the end and "a / / b" behave as the trimmed text
    // dictates, not as extra levels.
    segments.removeAll(QString());
    // $course$, $system$, ... name the context, and "top" the root.
    if (!segments.isEmpty() && segments.first().startsWith('$') && segments.first().endsWith('$') &&
        segments.first().size() > 1)
        segments.removeFirst();
    if (!segments.isEmpty() &&
        segments.first().compare(QLatin1String("top"), Qt::CaseInsensitive) == 0)
        segments.removeFirst();
    return segments;
}

// Doubles each '/' in a segment and always roots the path at "$course$/top". ["Unit 1", "a/b"]
// gives "$course$/top/Unit 1/a//b", and an empty list gives "$course$/top", so splitCategoryPath
// reads the same list back.
QString joinCategoryPath(const QStringList& segments) {
    QStringList escaped;
    for (QString s : segments)
        escaped << s.replace('/', QLatin1String("//"));
    return QStringLiteral("$course$/top") +
           (escaped.isEmpty() ? QString() : QStringLiteral("/") + escaped.join('/'));
}

} // namespace tolvane::exchange
