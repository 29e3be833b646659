/*
 * Reads and writes Moodle XML question files. Reading first checks that the bytes are UTF-8, then
 * streams the file: the root must be <quiz>, and each <question> is read whole into a small Node
 * tree that readQuestion turns into an ExchangedQuestion. Any fault is thrown as a Failure naming
 * its place and is turned into an Outcome at readMoodleXml. Writing walks the questions with one
 * QXmlStreamWriter. Texts become HTML through notatedHtml and cloze gaps through clozeGap, and
 * each picture or document named in a text is embedded beside that text as base64, so the reader
 * above takes the same question back. detectFormat and readQuestions choose between this reader
 * and GIFT.
 */
#include "exchange/Exchange.h"

#include "core/MessageText.h"
#include "core/Notation.h"
#include "db/Calculation.h"

#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

namespace tolvane::exchange {

namespace {

// A question element read whole: small, and read in any order.
struct Node {
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    // Children are owned through unique_ptr, so the whole tree is freed with its root node.
    std::vector<std::unique_ptr<Node>> children;

    // Gives the first child with that element name, or nullptr when there is none.
    const Node* child(const char* n) const {
        for (const auto& c : children)
            if (c->name == QLatin1String(n))
                return c.get();
        return nullptr;
    }
    QList<const Node*> all(const char* n) const {
        QList<const Node*> list;
        for (const auto& c : children)
            if (c->name == QLatin1String(n))
                list << c.get();
        return list;
    }
    // The text of <n><text>...</text></n>.
    QString textOf(const char* n) const {
        // Falls back to the element's own character data when it has no <text> child, and gives an
        // empty string when the element is missing.
        const Node* c = child(n);
        if (!c)
            return QString();
        const Node* t = c->child("text");
        return t ? t->text : c->text;
    }
    // An absent attribute gives an empty string.
    QString attr(const char* n) const { return attributes.value(QLatin1String(n)).toString(); }
};

// A question's elements nest four deep at most (question, answer, feedback,
// text); a file nested far deeper is no question file, and reading it level
// by level would exhaust the stack.
constexpr int kDeepestElement = 64;

// Must be called with the reader on a StartElement. It consumes everything up to the matching
// EndElement and recurses once per nested element, with depth counting the levels. Character data,
// CDATA included, is appended to the node's text.
std::unique_ptr<Node> readNode(QXmlStreamReader& xml, int depth = 1) {
    if (depth > kDeepestElement)
        throw Failure(
            QStringLiteral("The file nests its elements more than %1 deep at line %2, column %3; "
                           "a Moodle XML question never does.")
                .arg(kDeepestElement)
                .arg(xml.lineNumber())
                .arg(xml.columnNumber()));
    auto node = std::make_unique<Node>();
    node->name = xml.name().toString();
    node->attributes = xml.attributes();
    // On a reader error atEnd turns true and a partial node is returned, so the caller must check
    // hasError before using it.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            node->children.push_back(readNode(xml, depth + 1));
        else if (token == QXmlStreamReader::Characters)
            node->text += xml.text();
        else if (token == QXmlStreamReader::EndElement)
            break;
    }
    return node;
}

QString where(qint64 line, qint64 column) {
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// A text element in the format it names: HTML made plain, anything else as
// written.
HtmlText plain(const Node* holder) {
    // A missing element gives an empty HtmlText.
    if (!holder)
        return {};
    const Node* t = holder->child("text");
    const QString raw = t ? t->text : holder->text;
    const QString format = holder->attr("format");
    // A missing format counts as HTML. Any other named format keeps its text exactly as written,
    // with no notes or files.
    if (format.isEmpty() || format == QLatin1String("html"))
        return htmlToText(raw);
    HtmlText h;
    h.text = raw;
    return h;
}

void collectFiles(const Node* holder, QList<EmbeddedFile>& files) {
    if (!holder)
        return;
    for (const Node* f : holder->all("file")) {
        EmbeddedFile file;
        file.name = f->attr("name");
        file.data = QByteArray::fromBase64(f->text.trimmed().toLatin1());
        files << file;
    }
}

// A missing or unparsable fraction counts as 0.
double fractionOf(const Node* answer) {
    bool ok = false;
    const double f = answer->attr("fraction").toDouble(&ok);
    return ok ? f : 0;
}

// The gaps of a cloze text, on the HTML as written: each becomes a gap mark
// before the rest is made plain.
QString takeGaps(const QString& html, QList<Gap>& gaps);

// For example, "=Paris#Right~%50%Lyon~London" splits into three parts: Paris with fraction 100,
// Lyon with 50, and London with no prefix, whose fraction is left as Answer sets it. A backslash
// and the character after it are kept together in this first pass, so "\~" does not split.
QList<Answer> gapAnswers(const QString& body) {
    // Answers are separated by ~ that is not escaped; each may start with =
    // or %n% and end in #feedback.
    QList<Answer> answers;
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] == '\\' && i + 1 < body.size()) {
            current += body[i];
            current += body[++i];
        } else if (body[i] == '~') {
            parts << current;
            current.clear();
        } else {
            current += body[i];
        }
    }
    parts << current;
    // A weight may be negative or fractional, as in "%-33.3%", and the whole prefix is removed
    // from the text.
    static const QRegularExpression weight(QStringLiteral("^%(-?[0-9.]+)%"));
    for (QString part : parts) {
        Answer a;
        if (part.startsWith('=')) {
            a.fraction = 100;
            part.remove(0, 1);
        } else if (const auto m = weight.match(part); m.hasMatch()) {
            a.fraction = m.captured(1).toDouble();
            part.remove(0, m.capturedLength());
        }
        // Cut the feedback at the first # that is not escaped, then undo the
        // escapes.
        QString text;
        for (qsizetype i = 0; i < part.size(); ++i) {
            if (part[i] == '\\' && i + 1 < part.size()) {
                text += part[++i];
                continue;
            }
            if (part[i] == '#')
                break;
            text += part[i];
        }
        a.text = decodeEntities(text);
        // A part with blank text and a zero fraction is dropped, such as the empty part after a
        // trailing ~.
        if (a.text.trimmed().isEmpty() && a.fraction == 0)
            continue;
        answers << a;
    }
    return answers;
}

// Each "{n:TYPE:body}" becomes one gap. The type is uppercased and the body may hold any character
// but '}', unless escaped with a backslash. The gap mark with the gap's index is put in its place,
// and the text between gaps is copied unchanged. For example, "Capital: {1:SHORTANSWER:=Paris}"
// gives "Capital: " and U+E000.
QString takeGaps(const QString& html, QList<Gap>& gaps) {
    static const QRegularExpression re(
        QStringLiteral("\\{([0-9]*):([A-Za-z_]+):((?:\\\\.|[^\\\\}])*)\\}"));
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        out += html.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        Gap gap;
        gap.type = m.captured(2).toUpper();
        gap.answers = gapAnswers(m.captured(3));
        // From the 257th gap on, the gap is still listed but leaves no mark, because gapIndex
        // reads only 256 marks.
        if (gaps.size() < 0x100)
            out += gapMark(static_cast<int>(gaps.size()));
        gaps << gap;
    }
    out += html.mid(last);
    return out;
}

// The marker's information of one of our own Type 6 exports: an ordered list,
// one item a sub-answer with its document.
QList<SubAnswer> listItems(const QString& html) {
    QList<SubAnswer> items;
    static const QRegularExpression li(QStringLiteral("<li[^>]*>(.*?)</li>"),
                                       QRegularExpression::DotMatchesEverythingOption |
                                           QRegularExpression::CaseInsensitiveOption);
    auto it = li.globalMatch(html);
    while (it.hasNext()) {
        const HtmlText h = htmlToText(it.next().captured(1));
        items << SubAnswer{h.text, h.documents.value(0)};
    }
    return items;
}

// The line is that of the <question> start tag. It is kept with the question so that messages can
// point into the file.
ExchangedQuestion readQuestion(const Node& q, int line) {
    ExchangedQuestion e;
    e.type = q.attr("type");
    e.line = line;
    // A category entry carries only its path; all other fields stay empty.
    if (e.type == QLatin1String("category")) {
        e.category = splitCategoryPath(q.textOf("category"));
        return e;
    }
    e.name = q.textOf("name").trimmed();
    e.idNumber = q.child("idnumber") ? q.child("idnumber")->text.trimmed() : QString();
    if (const Node* tags = q.child("tags"))
        for (const Node* t : tags->all("tag"))
            e.tags << (t->child("text") ? t->child("text")->text : t->text).trimmed();

    const Node* qt = q.child("questiontext");
    collectFiles(qt, e.files);
    // "multianswer" is stored as "cloze". The gaps are taken from the raw HTML before it is made
    // plain, so entity decoding and tag stripping cannot disturb the gap syntax, and the marks
    // then pass through htmlToText as ordinary characters.
    if (e.type == QLatin1String("cloze") || e.type == QLatin1String("multianswer")) {
        e.type = QStringLiteral("cloze");
        const Node* t = qt ? qt->child("text") : nullptr;
        const QString raw = takeGaps(t ? t->text : QString(), e.gaps);
        const QString format = qt ? qt->attr("format") : QString();
        const HtmlText h = format.isEmpty() || format == QLatin1String("html")
                               ? htmlToText(raw)
                               : HtmlText{raw, {}, {}, {}};
        e.text = h.text;
        e.textDocuments = h.documents;
        e.notes << h.notes;
    } else {
        const HtmlText h = plain(qt);
        e.text = h.text;
        e.textDocuments = h.documents;
        e.notes << h.notes;
    }

    for (const Node* a : q.all("answer")) {
        Answer answer;
        answer.fraction = fractionOf(a);
        // Only an answer marked format="html" is made plain. Any other, including one with no
        // format, keeps its text as written, unlike plain(), which treats a missing format as
        // HTML.
        const HtmlText h =
            a->attr("format") == QLatin1String("html")
                ? plain(a)
                : HtmlText{a->child("text") ? a->child("text")->text : a->text, {}, {}, {}};
        answer.text = h.text;
        e.notes << h.notes;
        if (const Node* tol = a->child("tolerance"))
            answer.tolerance = tol->text.trimmed();
        // toInt gives 0 for missing digits, so a malformed number reads as 0.
        if (const Node* kind = a->child("tolerancetype"))
            answer.toleranceType = kind->text.trimmed().toInt();
        if (const Node* format = a->child("correctanswerformat"))
            answer.answerFormat = format->text.trimmed().toInt();
        if (const Node* length = a->child("correctanswerlength"))
            answer.answerLength = length->text.trimmed().toInt();
        collectFiles(a, e.files);
        e.answers << answer;
    }
    if (const Node* definitions = q.child("dataset_definitions"))
        for (const Node* d : definitions->all("dataset_definition")) {
            Dataset set;
            set.name = d->textOf("name").trimmed();
            set.logUniform = d->textOf("distribution").trimmed() == QLatin1String("loguniform");
            set.minimum = d->textOf("minimum").trimmed().toDouble();
            set.maximum = d->textOf("maximum").trimmed().toDouble();
            set.decimals = d->textOf("decimals").trimmed().toInt();
            if (const Node* items = d->child("dataset_items")) {
                const QList<const Node*> all = items->all("dataset_item");
                // With too many values, the problem is recorded and the loop over definitions
                // ends: neither this variable nor any after it is added.
                if (all.size() > db::kMaxListedValues) {
                    e.problem = QStringLiteral("its variable %1 lists %2 values; at most %3 are "
                                               "kept")
                                    .arg(set.name)
                                    .arg(all.size())
                                    .arg(db::kMaxListedValues);
                    break;
                }
                // In the order of their numbers, as Moodle draws them.
                QMap<int, double> byNumber;
                for (const Node* item : all)
                    byNumber.insert(item->textOf("number").trimmed().toInt(),
                                    item->textOf("value").trimmed().toDouble());
                set.items = byNumber.values();
            }
            e.datasets << set;
        }
    // Only the first unit with a multiplier of exactly 1 is kept; scaled units are ignored.
    if (const Node* units = q.child("units"))
        for (const Node* unit : units->all("unit"))
            if (unit->textOf("multiplier").trimmed().toDouble() == 1) {
                e.unit = unit->textOf("unit_name").trimmed();
                break;
            }
    // Without a <single> element the flag keeps its default. Only "false" or "0" make it false.
    if (const Node* single = q.child("single"))
        e.single = single->text.trimmed() != QLatin1String("false") &&
                   single->text.trimmed() != QLatin1String("0");
    // A matching question's subquestions: the item as HTML, its answer as
    // plain text (Moodle shows the answers in a list of plain choices).
    for (const Node* s : q.all("subquestion")) {
        collectFiles(s, e.files);
        const HtmlText item = plain(s);
        e.notes << item.notes;
        const Node* answer = s->child("answer");
        // The answer text is kept as written, not made plain, since matching answers are plain
        // choices.
        e.subquestions << MatchItem{item.text, answer ? answer->textOf("text") : QString()};
    }

    if (const Node* gi = q.child("graderinfo")) {
        collectFiles(gi, e.files);
        const Node* t = gi->child("text");
        const QString raw = t ? t->text : QString();
        const HtmlText h = plain(gi);
        e.graderInfo = h.text;
        e.graderDocuments = h.documents;
        // Sub-answers are read only when the raw grader info contains "<ol", ignoring case, as the
        // essay writer below produces.
        if (raw.contains(QLatin1String("<ol"), Qt::CaseInsensitive))
            e.subAnswers = listItems(raw);
    }
    return e;
}

} // namespace

// Walks the bytes once and decodes each sequence by hand. For example, C3 A9 gives (0x03 << 6) |
// 0x29 = U+00E9, while C0 80 gives 0, which is below 0x80 for two bytes and so is refused as
// overlong. The column is counted in bytes from the start of the line, plus one.
Done requireUtf8(const QByteArray& data) {
    // Find the first byte that is not UTF-8, to name its line and column. A
    // byte-order mark opening the file is no text; one further on is a
    // character like any other (U+FEFF). A control character is UTF-8: the
    // question that holds it is left out, not the file.
    qsizetype line = 1, lineStart = 0;
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const qsizetype n = data.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        // The lead byte sets the length: 110xxxxx means 2 bytes, 1110xxxx 3 and 11110xxx 4. A
        // stray continuation byte or 0xF8 and above gives 0, which fails.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        char32_t code = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char next = static_cast<unsigned char>(data[i + k]);
            ok = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and what lies beyond U+10FFFF are not
        // UTF-8.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && len > 1)
            ok = code >= kLeast[len] && !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF;
        if (!ok)
            return Problem(QStringLiteral("The file is not UTF-8 text: an invalid byte at %1. "
                                          "Save it as UTF-8 and import it again.")
                               .arg(where(line, i - lineStart + 1)));
        // Only '\n' starts a new line, so a file with CR LF line ends still gets the right line
        // numbers.
        if (c == '\n') {
            ++line;
            lineStart = i + 1;
        }
        i += len;
    }
    return Done::done();
}

namespace {

// The reader's body: a fault anywhere in the file unwinds it as a Failure.
QList<ExchangedQuestion> moodleXmlQuestions(const QByteArray& data) {
    if (const Done utf8 = requireUtf8(data); !utf8)
        throw Failure(utf8.problem());
    QXmlStreamReader xml(data);
    QList<ExchangedQuestion> questions;
    bool sawQuiz = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (!sawQuiz) {
            if (xml.name() != QLatin1String("quiz"))
                throw Failure(
                    QStringLiteral(
                        "This is no Moodle XML file: its root element is <%1>, not <quiz>.")
                        .arg(xml.name().toString()));
            sawQuiz = true;
            continue;
        }
        if (xml.name() == QLatin1String("question")) {
            // The line is taken before readNode moves the reader past the question.
            const int line = static_cast<int>(xml.lineNumber());
            const auto node = readNode(xml);
            // A malformed question stops the loop, and the error is reported below with the
            // reader's position.
            if (xml.hasError())
                break;
            questions << readQuestion(*node, line);
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError())
        throw Failure(
            QStringLiteral("The file is not well-formed XML at %1: %2")
                .arg(where(xml.lineNumber(), xml.columnNumber()), sentence(xml.errorString())));
    // A file with no element at all, or with an empty body, ends here.
    if (!sawQuiz)
        throw Failure(QStringLiteral("The file holds no <quiz> element."));
    return questions;
}

} // namespace

Outcome<QList<ExchangedQuestion>> readMoodleXml(const QByteArray& data) {
    return outcomeOf([&] { return moodleXmlQuestions(data); });
}

namespace {

// The name goes through xmlSafe, and the body is base64 as its encoding attribute says;
// collectFiles reads both back.
void writeFile(QXmlStreamWriter& w, const EmbeddedFile& f) {
    w.writeStartElement(QStringLiteral("file"));
    w.writeAttribute(QStringLiteral("name"), xmlSafe(f.name));
    w.writeAttribute(QStringLiteral("path"), QStringLiteral("/"));
    w.writeAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
    w.writeCharacters(QString::fromLatin1(f.data.toBase64()));
    w.writeEndElement();
}

// Writes element, then text, then the files, all inside element. HTML text goes in CDATA and gets
// format="html". Plain text is written as escaped characters after xmlSafe drops the characters
// XML cannot hold.
void writeText(QXmlStreamWriter& w, const char* element, const QString& text, bool html,
               const QList<EmbeddedFile>& files = {}) {
    w.writeStartElement(QLatin1String(element));
    if (html)
        w.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
    w.writeStartElement(QStringLiteral("text"));
    if (text.isEmpty())
        w.writeCharacters(QString());
    else if (html)
        w.writeCDATA(text); // a "]]>" inside is split by the writer
    else
        w.writeCharacters(xmlSafe(text));
    w.writeEndElement();
    for (const EmbeddedFile& f : files)
        writeFile(w, f);
    w.writeEndElement();
}

void writeSimple(QXmlStreamWriter& w, const char* element, const QString& value) {
    w.writeTextElement(QLatin1String(element), value);
}

// Each document becomes a paragraph holding a link to its @@PLUGINFILE@@ address. For example,
// "Task 1.docx" gets href "@@PLUGINFILE@@/Task%201.docx", and htmlToText reads it back into
// documents through pluginFileName and isDocumentName.
QString documentLinks(const QStringList& names) {
    QString html;
    for (const QString& name : names) {
        const QString escaped = name.toHtmlEscaped();
        html += QStringLiteral("<p><a href=\"@@PLUGINFILE@@/%1\">%2</a></p>")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(name)), escaped);
    }
    return html;
}

// A stored text as HTML: its pictures as pictures of files embedded beside
// the text, everything else (formulas' TeX included, which Moodle shows as
// formulas) as text that reads back the same.
QString notatedHtml(const QString& text) {
    // A text without "[image:" goes through textToHtml whole.
    if (!text.contains(QLatin1String("[image:")))
        return textToHtml(text);
    QString html;
    for (const NotationPiece& p : splitNotation(text)) {
        // Each picture becomes an img with a percent-encoded @@PLUGINFILE@@ src. htmlToText reads
        // that back into images and "[image: name]"; every other piece keeps its source text
        // through textToHtml.
        if (p.kind == NotationPiece::Kind::Picture)
            html += QStringLiteral("<img src=\"@@PLUGINFILE@@/%1\" alt=\"%2\">")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(p.content)),
                             p.content.toHtmlEscaped());
        else
            html += textToHtml(p.source);
    }
    return html;
}

// Keeps the question's files whose names are listed, in the order of q.files. A name listed twice
// still gives its file once.
QList<EmbeddedFile> filesNamed(const ExchangedQuestion& q, const QStringList& names) {
    QList<EmbeddedFile> files;
    for (const EmbeddedFile& f : q.files)
        if (names.contains(f.name))
            files << f;
    return files;
}

// A cloze gap written so that Moodle and this reader take its answer back:
// HTML first, then the cloze escapes.
QString clozeGap(const Gap& gap) {
    const Answer answer = gap.answers.value(0);
    const bool numerical = gap.type == QLatin1String("NUMERICAL");
    QString html;
    for (QChar c : answer.text) {
        if (c == '&')
            html += QLatin1String("&amp;");
        else if (c == '<')
            html += QLatin1String("&lt;");
        else if (c == '>')
            html += QLatin1String("&gt;");
        else if (c == '\n' || c == '\t' || c == '\r' || c.unicode() < 0x20)
            html += QStringLiteral("&#%1;").arg(c.unicode());
        else
            html += c;
    }
    QString escaped;
    for (QChar c : html) {
        if (c == '\\' || c == '}' || c == '#' || c == '~' || c == '/' || c == '"' || c == '{')
            escaped += '\\';
        escaped += c;
    }
    // A numerical gap with no tolerance gets 0, so the gap is always written with both its answer
    // and a tolerance.
    if (numerical)
        return QStringLiteral("{1:NUMERICAL:=%1:%2}")
            .arg(escaped, answer.tolerance.isEmpty() ? QStringLiteral("0") : answer.tolerance);
    return QStringLiteral("{1:SHORTANSWER:=%1}").arg(escaped);
}

// A number as short as reads back as the same double.
QString exactNumber(double value) {
    const QString shorter = QString::number(value, 'g', 15);
    return shorter.toDouble() == value ? shorter : QString::number(value, 'g', 17);
}

// The answer's unit, at multiplier 1; nothing when it has none.
void writeUnit(QXmlStreamWriter& w, const QString& unit) {
    // Only one unit is written, at multiplier 1, which readQuestion reads back as the question's
    // unit.
    if (unit.isEmpty())
        return;
    w.writeStartElement(QStringLiteral("units"));
    w.writeStartElement(QStringLiteral("unit"));
    writeSimple(w, "multiplier", QStringLiteral("1"));
    writeSimple(w, "unit_name", xmlSafe(unit));
    w.writeEndElement();
    w.writeEndElement();
}

// A numerical question: its answers with their absolute tolerance, and its
// unit, which a response may leave out (Moodle's "unit graded": no).
void writeNumerical(QXmlStreamWriter& w, const ExchangedQuestion& q) {
    for (const Answer& a : q.answers) {
        w.writeStartElement(QStringLiteral("answer"));
        w.writeAttribute(QStringLiteral("fraction"), fractionText(a.fraction));
        w.writeAttribute(QStringLiteral("format"), QStringLiteral("moodle_auto_format"));
        w.writeTextElement(QStringLiteral("text"), xmlSafe(a.text));
        writeText(w, "feedback", QString(), true);
        writeSimple(w, "tolerance", a.tolerance.isEmpty() ? QStringLiteral("0") : a.tolerance);
        w.writeEndElement();
    }
    writeUnit(w, q.unit);
    writeSimple(w, "unitgradingtype", QStringLiteral("0"));
    writeSimple(w, "unitpenalty", QStringLiteral("0.1000000"));
    writeSimple(w, "showunits", QStringLiteral("3"));
    writeSimple(w, "unitsleft", QStringLiteral("0"));
}

// What a calculated question adds: its answers' tolerance and format, its
// unit and its variables with their items.
void writeCalculated(QXmlStreamWriter& w, const ExchangedQuestion& q) {
    const bool multi = q.type == QLatin1String("calculatedmulti");
    writeSimple(w, "synchronize", QStringLiteral("0"));
    // Only a calculatedmulti question whose single flag is false is written with "0". Every other
    // calculated question is written as single.
    writeSimple(w, "single", multi && !q.single ? QStringLiteral("0") : QStringLiteral("1"));
    writeSimple(w, "answernumbering", QStringLiteral("ABCD"));
    writeSimple(w, "shuffleanswers", QStringLiteral("0"));
    for (const Answer& a : q.answers) {
        w.writeStartElement(QStringLiteral("answer"));
        w.writeAttribute(QStringLiteral("fraction"), fractionText(a.fraction));
        w.writeTextElement(QStringLiteral("text"), xmlSafe(a.text));
        writeSimple(w, "tolerance", a.tolerance.isEmpty() ? QStringLiteral("0") : a.tolerance);
        writeSimple(w, "tolerancetype", QString::number(a.toleranceType));
        // An answer printed as computed, without a format, gives none (a
        // reader then takes its own default).
        if (a.answerLength >= 0) {
            writeSimple(w, "correctanswerformat", QString::number(a.answerFormat));
            writeSimple(w, "correctanswerlength", QString::number(a.answerLength));
        }
        writeText(w, "feedback", QString(), true);
        w.writeEndElement();
    }
    writeUnit(w, q.unit);
    w.writeStartElement(QStringLiteral("dataset_definitions"));
    for (const Dataset& d : q.datasets) {
        w.writeStartElement(QStringLiteral("dataset_definition"));
        writeText(w, "status", QStringLiteral("private"), false);
        writeText(w, "name", d.name, false);
        writeSimple(w, "type", QStringLiteral("calculated"));
        writeText(w, "distribution",
                  d.logUniform ? QStringLiteral("loguniform") : QStringLiteral("uniform"), false);
        writeText(w, "minimum", exactNumber(d.minimum), false);
        writeText(w, "maximum", exactNumber(d.maximum), false);
        writeText(w, "decimals", QString::number(d.decimals), false);
        // Items are numbered from 1 in list order, and readQuestion sorts by those numbers, so the
        // order survives a round trip. The count is written both as itemcount and as
        // number_of_items.
        writeSimple(w, "itemcount", QString::number(d.items.size()));
        w.writeStartElement(QStringLiteral("dataset_items"));
        for (int i = 0; i < d.items.size(); ++i) {
            w.writeStartElement(QStringLiteral("dataset_item"));
            writeSimple(w, "number", QString::number(i + 1));
            writeSimple(w, "value", exactNumber(d.items[i]));
            w.writeEndElement();
        }
        w.writeEndElement();
        writeSimple(w, "number_of_items", QString::number(d.items.size()));
        w.writeEndElement();
    }
    w.writeEndElement();
}

} // namespace

// Writes one <question> per entry in list order. A category entry writes only its joined path. Any
// other entry writes its name, its question text with embedded files and the common grading
// fields, then the elements of its type, then its tags. A type not handled below gets only the
// common elements.
QByteArray writeMoodleXml(const QList<ExchangedQuestion>& questions) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("quiz"));
    for (const ExchangedQuestion& q : questions) {
        w.writeStartElement(QStringLiteral("question"));
        w.writeAttribute(QStringLiteral("type"), q.type);
        if (q.type == QLatin1String("category")) {
            writeText(w, "category", joinCategoryPath(q.category), false);
            w.writeEndElement();
            continue;
        }
        writeText(w, "name", q.name, false);

        QString textHtml;
        if (q.type == QLatin1String("cloze")) {
            // Plain runs between the gaps go through textToHtml whole, so that
            // only spaces a browser would fold become references.
            QString run;
            auto flush = [&] {
                textHtml += notatedHtml(run);
                run.clear();
            };
            // A gap mark whose index has no gap stays in the run as an ordinary character.
            for (QChar c : q.text) {
                const int g = gapIndex(c);
                if (g >= 0 && g < q.gaps.size()) {
                    flush();
                    textHtml += clozeGap(q.gaps[g]);
                } else {
                    run += c;
                }
            }
            flush();
        } else {
            textHtml = notatedHtml(q.text);
        }
        // Document links follow the text, and the files embedded with it are those documents plus
        // every picture the plain text names.
        textHtml += documentLinks(q.textDocuments);
        writeText(w, "questiontext", textHtml, true,
                  filesNamed(q, q.textDocuments + pictureNames(q.text)));
        writeText(w, "generalfeedback", QString(), true);
        writeSimple(w, "defaultgrade", QStringLiteral("1.0000000"));
        const bool essay = q.type == QLatin1String("essay");
        writeSimple(w, "penalty",
                    essay ? QStringLiteral("0.0000000") : QStringLiteral("0.3333333"));
        writeSimple(w, "hidden", QStringLiteral("0"));
        writeSimple(w, "idnumber", xmlSafe(q.idNumber));

        if (q.type == QLatin1String("multichoice")) {
            writeSimple(w, "single", q.single ? QStringLiteral("true") : QStringLiteral("false"));
            writeSimple(w, "shuffleanswers", QStringLiteral("false"));
            writeSimple(w, "answernumbering", QStringLiteral("ABCD"));
            writeSimple(w, "showstandardinstruction", QStringLiteral("0"));
            for (const char* fb :
                 {"correctfeedback", "partiallycorrectfeedback", "incorrectfeedback"})
                writeText(w, fb, QString(), true);
            for (const Answer& a : q.answers) {
                w.writeStartElement(QStringLiteral("answer"));
                w.writeAttribute(QStringLiteral("fraction"), fractionText(a.fraction));
                w.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
                w.writeStartElement(QStringLiteral("text"));
                if (!a.text.isEmpty())
                    w.writeCDATA(notatedHtml(a.text));
                w.writeEndElement();
                for (const EmbeddedFile& f : filesNamed(q, pictureNames(a.text)))
                    writeFile(w, f);
                writeText(w, "feedback", QString(), true);
                w.writeEndElement();
            }
        } else if (q.type == QLatin1String("matching")) {
            writeSimple(w, "shuffleanswers", QStringLiteral("true"));
            for (const char* fb :
                 {"correctfeedback", "partiallycorrectfeedback", "incorrectfeedback"})
                writeText(w, fb, QString(), true);
            for (const MatchItem& s : q.subquestions) {
                w.writeStartElement(QStringLiteral("subquestion"));
                w.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
                w.writeStartElement(QStringLiteral("text"));
                if (!s.text.isEmpty())
                    w.writeCDATA(notatedHtml(s.text));
                w.writeEndElement();
                for (const EmbeddedFile& f : filesNamed(q, pictureNames(s.text)))
                    writeFile(w, f);
                w.writeStartElement(QStringLiteral("answer"));
                w.writeTextElement(QStringLiteral("text"), xmlSafe(s.answer));
                w.writeEndElement();
                w.writeEndElement();
            }
        } else if (q.type.startsWith(QLatin1String("calculated"))) {
            writeCalculated(w, q);
        } else if (q.type == QLatin1String("numerical")) {
            writeNumerical(w, q);
        } else if (q.type == QLatin1String("shortanswer")) {
            writeSimple(w, "usecase", QStringLiteral("0"));
            for (const Answer& a : q.answers) {
                w.writeStartElement(QStringLiteral("answer"));
                // A short answer is written either fully right or wrong. Any fraction of 100 or
                // more gives "100" and any other, such as 50, gives "0".
                w.writeAttribute(QStringLiteral("fraction"), a.fraction >= 100 ? "100" : "0");
                w.writeAttribute(QStringLiteral("format"), QStringLiteral("moodle_auto_format"));
                w.writeTextElement(QStringLiteral("text"), xmlSafe(a.text));
                writeText(w, "feedback", QString(), true);
                w.writeEndElement();
            }
        } else if (essay) {
            writeSimple(w, "responseformat", QStringLiteral("editor"));
            writeSimple(w, "responserequired", QStringLiteral("1"));
            writeSimple(w, "responsefieldlines", QStringLiteral("15"));
            writeSimple(w, "minwordlimit", QString());
            writeSimple(w, "maxwordlimit", QString());
            writeSimple(w, "attachments", QStringLiteral("0"));
            writeSimple(w, "attachmentsrequired", QStringLiteral("0"));
            writeSimple(w, "maxbytes", QStringLiteral("0"));
            writeSimple(w, "filetypeslist", QString());
            QString info;
            // With sub-answers, the grader info becomes an ordered list with each item's document
            // link inside its own <li>. listItems relies on that when reading, so each item takes
            // back its own document.
            QStringList infoDocuments = q.graderDocuments;
            if (!q.subAnswers.isEmpty()) {
                info = QStringLiteral("<ol>");
                for (const SubAnswer& s : q.subAnswers) {
                    info += QStringLiteral("<li>") + notatedHtml(s.text);
                    infoDocuments << pictureNames(s.text);
                    if (!s.document.isEmpty()) {
                        info += documentLinks({s.document});
                        infoDocuments << s.document;
                    }
                    info += QStringLiteral("</li>");
                }
                info += QStringLiteral("</ol>");
            } else {
                info = notatedHtml(q.graderInfo);
                infoDocuments << pictureNames(q.graderInfo);
            }
            info += documentLinks(q.graderDocuments);
            // A file named both by an item and by the whole grader info is embedded only once.
            infoDocuments.removeDuplicates();
            writeText(w, "graderinfo", info, true, filesNamed(q, infoDocuments));
            writeText(w, "responsetemplate", QString(), true);
        }
        if (!q.tags.isEmpty()) {
            w.writeStartElement(QStringLiteral("tags"));
            for (const QString& t : q.tags) {
                w.writeStartElement(QStringLiteral("tag"));
                w.writeTextElement(QStringLiteral("text"), xmlSafe(t));
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QString fractionText(double fraction) {
    QString text = QString::number(fraction, 'f', 5);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Only the first 512 bytes are looked at, after an opening byte-order mark is removed. Leading
// whitespace is ignored, so a file whose first other character is '<' is taken as XML.
Format detectFormat(const QByteArray& data) {
    // A file that starts as XML is read as Moodle XML, so that one with
    // another root, or a broken one, is refused with the place of its fault
    // rather than read as GIFT.
    QByteArray head = data.left(512);
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.mid(3);
    return head.trimmed().startsWith('<') ? Format::MoodleXml : Format::Gift;
}

// format may be null; when it is not, it receives the format that was detected, whatever the
// outcome.
Outcome<QList<ExchangedQuestion>> readQuestions(const QByteArray& data, Format* format) {
    const Format f = detectFormat(data);
    if (format)
        *format = f;
    return f == Format::MoodleXml ? readMoodleXml(data) : readGift(data);
}

} // namespace tolvane::exchange
