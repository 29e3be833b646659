/*
 * Reads and writes GIFT, a plain-text question format. Reading splits the UTF-8 text into blocks
 * at blank lines, collecting "//" comment lines and $CATEGORY lines on the way. parseBlock then
 * takes each block apart into name, text, the braced answer section and the text after it, and
 * picks the question type from the shape of that section. The helpers share one escaping rule: a
 * backslash stops the next character from being read as syntax, so findUnescaped and splitAnswers
 * step over it and unescape removes it. writeGift goes the other way, escaping with giftEscape and
 * carrying id, tags and unit in a comment line before each question.
 */
#include "exchange/Exchange.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace tolvane::exchange {

namespace {

// The text with GIFT's escapes undone: \n is a line break, a backslash before
// any other character keeps that character.
QString unescape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A backslash as the last character has no next character and is copied as it is. Before a
        // character GIFT does not escape, both characters stay, so "a\tb" reads back unchanged.
        if (s[i] == '\\' && i + 1 < s.size()) {
            const QChar next = s[++i];
            if (next == 'n')
                out += '\n';
            else if (QStringLiteral("~=#{}:\\").contains(next))
                out += next;
            else {
                out += '\\';
                out += next;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

// The first position of `what` at or after `from` that is not escaped.
qsizetype findUnescaped(const QString& s, const QString& what, qsizetype from = 0) {
    // The character after a backslash is skipped, so in "a\#b#c" a search for "#" returns 4, the
    // second '#', not 2.
    for (qsizetype i = from; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
            continue;
        }
        if (QStringView(s).mid(i).startsWith(what))
            return i;
    }
    return -1;
}

struct Part {
    QChar marker; // '=' or '~'
    QString body; // still escaped
};

// Splits an answer section at the = and ~ that are not escaped.
QList<Part> splitAnswers(const QString& s) {
    QList<Part> parts;
    // Text before the first marker is dropped, and escapes stay in the bodies for answerOf to
    // undo. For example, "=yes ~no\~way" gives ('=', "yes ") and ('~', "no\~way").
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            if (!parts.isEmpty()) {
                parts.last().body += s[i];
                parts.last().body += s[i + 1];
            }
            ++i;
            continue;
        }
        if (s[i] == '=' || s[i] == '~') {
            parts << Part{s[i], QString()};
            continue;
        }
        if (!parts.isEmpty())
            parts.last().body += s[i];
    }
    return parts;
}

// One answer: an optional %weight%, the text, an optional #feedback.
Answer answerOf(const Part& part) {
    // A weight overrides the marker, so "~%50%x" scores 50 and "=%-25%x" scores -25. Without a
    // weight, '=' scores 100 and '~' scores 0.
    static const QRegularExpression weight(QStringLiteral("^\\s*%(-?[0-9.]+)%"));
    QString body = part.body;
    Answer a;
    a.fraction = part.marker == '=' ? 100 : 0;
    if (const auto m = weight.match(body); m.hasMatch()) {
        a.fraction = m.captured(1).toDouble();
        body.remove(0, m.capturedLength());
    }
    // Feedback after an unescaped '#' is dropped, and the text is trimmed only after that cut.
    const qsizetype hash = findUnescaped(body, QStringLiteral("#"));
    if (hash >= 0)
        body.truncate(hash);
    a.text = unescape(body.trimmed());
    return a;
}

// A numerical section with no '=' or '~' is one correct answer. Each value is "answer:tolerance"
// (checked first) or "low..high". For example, "1..3" becomes text "2" with tolerance "1". A range
// whose ends do not both parse stays as written.
void parseNumerical(const QString& section, ExchangedQuestion& e) {
    QList<Part> parts = splitAnswers(section);
    if (parts.isEmpty())
        parts << Part{'=', section};
    for (const Part& p : parts) {
        Answer a = answerOf(p);
        const QString value = a.text;
        const qsizetype colon = value.indexOf(':');
        const qsizetype range = value.indexOf(QLatin1String(".."));
        if (colon >= 0) {
            a.text = value.left(colon).trimmed();
            a.tolerance = value.mid(colon + 1).trimmed();
        } else if (range >= 0) {
            bool ok1 = false, ok2 = false;
            const double lo = value.left(range).toDouble(&ok1);
            const double hi = value.mid(range + 2).toDouble(&ok2);
            // The range as its midpoint and the distance to either end, as
            // short as reads back as the same number (six figures would
            // move the ends of a range such as 1.2345678..1.3).
            if (ok1 && ok2) {
                a.text = QString::number((lo + hi) / 2, 'g', QLocale::FloatingPointShortest);
                a.tolerance =
                    QString::number(std::abs(hi - lo) / 2, 'g', QLocale::FloatingPointShortest);
            }
        }
        e.answers << a;
    }
}

void parseBlock(const QString& block, int line, const QStringList& comments,
                QList<ExchangedQuestion>& out) {
    ExchangedQuestion e;
    e.line = line;
    static const QRegularExpression idRe(QStringLiteral("\\[id:([^\\]]*)\\]"));
    static const QRegularExpression tagRe(QStringLiteral("\\[tag:([^\\]]*)\\]"));
    static const QRegularExpression unitRe(QStringLiteral("\\[unit:([^\\]]*)\\]"));
    // Every "[tag:...]" of every comment is kept, but a later "[id:]" or "[unit:]" replaces an
    // earlier one.
    for (const QString& c : comments) {
        if (const auto m = idRe.match(c); m.hasMatch())
            e.idNumber = m.captured(1).trimmed();
        auto it = tagRe.globalMatch(c);
        while (it.hasNext())
            e.tags << it.next().captured(1).trimmed();
        if (const auto m = unitRe.match(c); m.hasMatch())
            e.unit = m.captured(1).trimmed();
    }

    QString s = block.trimmed();
    // Without the closing "::", the leading "::" stays in the question text.
    if (s.startsWith(QLatin1String("::"))) {
        const qsizetype end = findUnescaped(s, QStringLiteral("::"), 2);
        if (end >= 0) {
            e.name = unescape(s.mid(2, end - 2).trimmed());
            s = s.mid(end + 2).trimmed();
        }
    }
    const qsizetype open = findUnescaped(s, QStringLiteral("{"));
    if (open < 0) {
        e.type = QStringLiteral("description");
        e.text = unescape(s);
        out << e;
        return;
    }
    // The first unescaped '}' after the '{' closes the section; inner braces are not counted.
    const qsizetype close = findUnescaped(s, QStringLiteral("}"), open + 1);
    if (close < 0) {
        e.type = QStringLiteral("unknown");
        e.text = unescape(s.left(open).trimmed());
        e.problem = QStringLiteral("its answers are not closed with \"}\"");
        out << e;
        return;
    }
    QString text = s.left(open).trimmed();
    const QString tail = s.mid(close + 1).trimmed();
    QString section = s.mid(open + 1, close - open - 1);

    bool html = false;
    // Only "[html]" sends the text through htmlToText; the other markers are just removed.
    static const QRegularExpression formatRe(QStringLiteral("^\\[(html|moodle|plain|markdown)\\]"));
    if (const auto m = formatRe.match(text); m.hasMatch()) {
        html = m.captured(1) == QLatin1String("html");
        text = text.mid(m.capturedLength()).trimmed();
    }
    // Escapes are undone before the HTML is read, so an escaped character inside a tag reaches
    // htmlToText as the plain character.
    QString plainText = unescape(text);
    QString plainTail = unescape(tail);
    if (html) {
        const HtmlText h = htmlToText(plainText);
        plainText = h.text;
        plainTail = htmlToText(plainTail).text;
    }
    // The missing-word form: answers in the middle of the sentence stand for
    // a blank there.
    e.text = plainTail.isEmpty() ? plainText : plainText + QStringLiteral(" ____ ") + plainTail;

    // "####" starts the general feedback, kept as graderInfo. It is cut off before the type is
    // chosen, so its content cannot change the type.
    const qsizetype general = findUnescaped(section, QStringLiteral("####"));
    if (general >= 0) {
        QString feedback = unescape(section.mid(general + 4).trimmed());
        if (html)
            feedback = htmlToText(feedback).text;
        e.graderInfo = feedback;
        section.truncate(general);
    }
    const QString trimmed = section.trimmed();
    static const QRegularExpression tfRe(QStringLiteral("^(T|F|TRUE|FALSE)\\s*(#.*)?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    // The first test that fits wins. A section holding an unescaped "->" is matching even if it
    // also holds '~', and one with '~' is multichoice before '=' is considered.
    if (trimmed.isEmpty()) {
        e.type = QStringLiteral("essay");
    } else if (trimmed.startsWith('#')) {
        e.type = QStringLiteral("numerical");
        parseNumerical(trimmed.mid(1), e);
    } else if (const auto m = tfRe.match(trimmed); m.hasMatch()) {
        e.type = QStringLiteral("truefalse");
        // Both "T" and "TRUE" start with 'T'. Feedback after '#' is ignored.
        const bool truth = m.captured(1).startsWith('T');
        e.answers << Answer{QStringLiteral("True"), truth ? 100.0 : 0.0, {}}
                  << Answer{QStringLiteral("False"), truth ? 0.0 : 100.0, {}};
    } else if (findUnescaped(trimmed, QStringLiteral("->")) >= 0) {
        e.type = QStringLiteral("matching");
        // "=item -> answer" each; "= -> answer" an answer no item matches.
        for (const Part& p : splitAnswers(trimmed)) {
            const qsizetype arrow = findUnescaped(p.body, QStringLiteral("->"));
            // A '~' pair, or one without an arrow, stops the loop with a problem; pairs read
            // before it stay.
            if (p.marker != '=' || arrow < 0) {
                e.problem = QStringLiteral("its pair \"%1%2\" is not \"=item -> answer\"")
                                .arg(p.marker)
                                .arg(p.body.trimmed().left(40));
                break;
            }
            QString item = unescape(p.body.left(arrow).trimmed());
            QString answer = unescape(p.body.mid(arrow + 2).trimmed());
            if (html) {
                item = htmlToText(item).text;
                answer = htmlToText(answer).text;
            }
            e.subquestions << MatchItem{item, answer};
        }
    } else if (findUnescaped(trimmed, QStringLiteral("~")) >= 0) {
        e.type = QStringLiteral("multichoice");
        for (const Part& p : splitAnswers(trimmed))
            e.answers << answerOf(p);
        // Several answers with a positive share make it a many-answer question. For example,
        // "~%50%a ~%50%b ~c" has two, so single is false.
        int positive = 0;
        for (const Answer& a : e.answers)
            positive += a.fraction > 0 ? 1 : 0;
        e.single = positive <= 1;
    } else if (trimmed.startsWith('=')) {
        e.type = QStringLiteral("shortanswer");
        for (const Part& p : splitAnswers(trimmed))
            e.answers << answerOf(p);
    } else {
        e.type = QStringLiteral("unknown");
        // Only the first 40 characters of the section go into the problem.
        e.problem = QStringLiteral("its answers \"{%1}\" are not GIFT").arg(trimmed.left(40));
    }
    out << e;
}

} // namespace

// Undone by unescape. '\r' passes unescaped.
QString giftEscape(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        if (c == '\n') {
            out += QLatin1String("\\n");
            continue;
        }
        if (c == '\\' || c == '~' || c == '=' || c == '#' || c == '{' || c == '}' || c == ':')
            out += '\\';
        out += c;
    }
    return out;
}

namespace {

// The reader's body: a fault anywhere in the file unwinds it as a Failure.
QList<ExchangedQuestion> giftQuestions(const QByteArray& data) {
    // The Failure thrown here, or by anything below, is caught by outcomeOf in readGift and
    // becomes the outcome's Problem.
    if (const Done utf8 = requireUtf8(data); !utf8)
        throw Failure(utf8.problem());
    QString all = QString::fromUtf8(data);
    // A leading byte-order mark is dropped and "\r\n" becomes "\n"; a lone '\r' stays inside its
    // line.
    if (all.startsWith(QChar(0xFEFF)))
        all.remove(0, 1);
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = all.split('\n');

    QList<ExchangedQuestion> out;
    QStringList comments;
    QStringList block;
    int blockLine = 0;
    // Comments are collected since the last flush and go with the block that follows them. Both
    // are cleared, so a comment does not reach the next question.
    auto flush = [&] {
        if (!block.isEmpty())
            parseBlock(block.join('\n'), blockLine, comments, out);
        block.clear();
        comments.clear();
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (trimmed.isEmpty()) {
            flush();
            continue;
        }
        // Comment lines inside a block go to the comments, not into the block text.
        if (trimmed.startsWith(QLatin1String("//"))) {
            comments << trimmed;
            continue;
        }
        // "$CATEGORY:" counts only between blocks. Its 10 characters are skipped, comments read
        // before it are discarded, and line numbers count from 1.
        if (block.isEmpty() && trimmed.startsWith(QLatin1String("$CATEGORY:"))) {
            ExchangedQuestion c;
            c.type = QStringLiteral("category");
            c.line = i + 1;
            c.category = splitCategoryPath(trimmed.mid(10).trimmed());
            out << c;
            comments.clear();
            continue;
        }
        if (block.isEmpty())
            blockLine = i + 1;
        // The untrimmed line is kept, so indentation inside a multi-line question survives the
        // join.
        block << lines[i];
    }
    flush();
    return out;
}

} // namespace

Outcome<QList<ExchangedQuestion>> readGift(const QByteArray& data) {
    return outcomeOf([&] { return giftQuestions(data); });
}

// Each question other than a category entry is preceded by a comment line, "//" even when it
// carries nothing, and written as "::name::text". A blank line follows each question, which the
// reader needs to end the block.
QByteArray writeGift(const QList<ExchangedQuestion>& questions) {
    QString out;
    for (const ExchangedQuestion& q : questions) {
        if (q.type == QLatin1String("category")) {
            out += QStringLiteral("$CATEGORY: %1\n\n").arg(joinCategoryPath(q.category));
            continue;
        }
        QString comment = QStringLiteral("//");
        if (!q.idNumber.isEmpty())
            comment += QStringLiteral(" [id:%1]").arg(q.idNumber);
        for (const QString& t : q.tags)
            comment += QStringLiteral(" [tag:%1]").arg(t);
        // GIFT has no place for a number's unit: a comment carries it, which
        // other readers pass over (on its one line, without the bracket that
        // would end it).
        if (!q.unit.isEmpty()) {
            QString unit = q.unit;
            for (QChar& c : unit)
                if (c == ']' || c == '\n' || c == '\r')
                    c = ' ';
            comment += QStringLiteral(" [unit:%1]").arg(unit);
        }
        out += comment + '\n';
        out += QStringLiteral("::%1::%2").arg(giftEscape(q.name), giftEscape(q.text));
        if (q.type == QLatin1String("multichoice")) {
            out += '{';
            // One answer is "=", the others "~"; several carry their
            // shares of the mark as "~%50%".
            for (const Answer& a : q.answers) {
                // In a one-answer question only a full-mark answer becomes '='. Every other answer
                // is written '~' without its weight.
                if (q.single)
                    out += QStringLiteral("\n\t%1%2")
                               .arg(a.fraction >= 100 ? '=' : '~')
                               .arg(giftEscape(a.text));
                else if (a.fraction > 0)
                    out += QStringLiteral("\n\t~%%1%%2")
                               .arg(fractionText(a.fraction), giftEscape(a.text));
                else
                    out += QStringLiteral("\n\t~%1").arg(giftEscape(a.text));
            }
            out += QStringLiteral("\n}");
        } else if (q.type == QLatin1String("matching")) {
            out += '{';
            for (const MatchItem& s : q.subquestions)
                out +=
                    QStringLiteral("\n\t=%1 -> %2").arg(giftEscape(s.text), giftEscape(s.answer));
            out += QStringLiteral("\n}");
        } else if (q.type == QLatin1String("shortanswer")) {
            // Only the first answer is written; value(0) gives an empty answer when there is none.
            out += QStringLiteral("{=%1}").arg(giftEscape(q.answers.value(0).text));
        } else if (q.type == QLatin1String("numerical")) {
            const Answer a = q.answers.value(0);
            // A tolerance that is empty or zero is written as "{#2}". Tolerance 1 gives "{#2:1}".
            // The low..high form is not written.
            const bool exact = a.tolerance.isEmpty() || a.tolerance.toDouble() == 0;
            out +=
                exact ? QStringLiteral("{#%1}").arg(giftEscape(a.text))
                      : QStringLiteral("{#%1:%2}").arg(giftEscape(a.text), giftEscape(a.tolerance));
        } else if (q.type == QLatin1String("essay")) {
            QString info = q.graderInfo;
            // Numbered sub-answers replace graderInfo as "1. text" lines, and their documents are
            // not written. giftEscape turns the line breaks into \n.
            if (!q.subAnswers.isEmpty()) {
                QStringList items;
                for (int i = 0; i < q.subAnswers.size(); ++i)
                    items << QStringLiteral("%1. %2").arg(i + 1).arg(q.subAnswers[i].text);
                info = items.join('\n');
            }
            // An empty "{}" reads back as an essay. Types not handled here get no braces at all
            // and read back as descriptions.
            out += info.isEmpty() ? QStringLiteral("{}")
                                  : QStringLiteral("{####%1}").arg(giftEscape(info));
        }
        out += QStringLiteral("\n\n");
    }
    return out.toUtf8();
}

} // namespace tolvane::exchange
