/*
 * Cuts a stored question text into text, picture, formula and broken pieces in one left-to-right
 * pass of a Splitter, and builds the other notation functions on that split. Splitter::run() looks
 * at each position in turn. A backslash before an opening makes an escaped text piece, an opening
 * hands off to formula() or picture(), and any other character joins the current text piece
 * through text(). formula() and picture() return where scanning resumes, and each keeps a cache
 * for one split (m_unclosed, m_pictureEnd) so that a text full of unclosed openings is not
 * searched again for each. hasNotation, pictureNames and notationAsText read the pieces, and
 * escapeNotation writes the backslashes that run() drops.
 */
#include "core/Notation.h"

#include <QHash>

#include <vector>

namespace tolvane {

namespace {

const QString kImageOpen = QStringLiteral("[image:");

class Splitter {
public:
    explicit Splitter(const QString& text) : m_text(text) {}

    QList<NotationPiece> run() {
        const qsizetype n = m_text.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = m_text[i];
            // The escape tests come before the formula tests. In "\\(" the first backslash is not
            // at(i, "\\("), so without them that backslash would become text and the "\(" after it
            // would open a formula.
            if (c == QLatin1Char('\\')) {
                if (at(i + 1, kImageOpen)) {
                    // The source keeps all eight characters of "\[image:", while the printed text
                    // gets only the seven of "[image:".
                    text(i, 1 + kImageOpen.size(), kImageOpen);
                    i += 1 + kImageOpen.size();
                } else if (at(i + 1, QStringLiteral("\\(")) || at(i + 1, QStringLiteral("\\[")) ||
                           at(i + 1, QStringLiteral("$$"))) {
                    // For "\\(" the source is three characters and the printed text is the
                    // opening's two characters, "\(", so no formula starts.
                    text(i, 3, m_text.mid(i + 1, 2));
                    i += 3;
                } else if (at(i, QStringLiteral("\\("))) {
                    i = formula(i, QStringLiteral("\\)"), NotationPiece::Kind::InlineFormula);
                } else if (at(i, QStringLiteral("\\["))) {
                    i = formula(i, QStringLiteral("\\]"), NotationPiece::Kind::DisplayFormula);
                } else {
                    // A backslash before anything else stays as written, both printed and in the
                    // source.
                    text(i, 1, QString(c));
                    ++i;
                }
            } else if (at(i, QStringLiteral("$$"))) {
                i = formula(i, QStringLiteral("$$"), NotationPiece::Kind::DisplayFormula);
            } else if (at(i, kImageOpen)) {
                i = picture(i);
            } else {
                text(i, 1, QString(c));
                ++i;
            }
        }
        return m_pieces;
    }

private:
    bool at(qsizetype i, const QString& s) const {
        return i + s.size() <= m_text.size() && QStringView(m_text).mid(i, s.size()) == s;
    }

    // Plain text: joins the text piece before it.
    void text(qsizetype from, qsizetype length, const QString& printed) {
        // Neighbouring text is kept as one piece, with content collecting what prints and source
        // collecting what was written, so the joined sources give the text back.
        if (m_pieces.isEmpty() || m_pieces.last().kind != NotationPiece::Kind::Text)
            m_pieces << NotationPiece{NotationPiece::Kind::Text, QString(), QString(), QString()};
        m_pieces.last().content += printed;
        m_pieces.last().source += m_text.mid(from, length);
    }

    void piece(NotationPiece::Kind kind, const QString& content, const QString& source,
               const QString& problem = QString()) {
        m_pieces << NotationPiece{kind, content, problem, source};
    }

    // The formula opening at i; returns where the text goes on.
    qsizetype formula(qsizetype i, const QString& close, NotationPiece::Kind kind) {
        // Every opening is two characters long, so the TeX starts just past it.
        const QString open = m_text.mid(i, 2);
        const qsizetype start = i + 2;
        const qsizetype n = m_text.size();
        int depth = 0;
        bool unbalanced = false;
        // The cache is kept per closing because walks looking for "$$" and for "\)" stop at
        // different places. It is allocated on first use, with one flag per position.
        std::vector<bool>& unclosed = m_unclosed[close];
        if (unclosed.empty())
            unclosed.resize(size_t(n) + 2, false);
        qsizetype j = start;
        for (; j < n; ++j) {
            if (unclosed[size_t(j)]) {
                j = n; // joins a walk known to find no closing
                break;
            }
            // The closing is tested before the backslash rule, so "\)" closes the formula even
            // though it begins with a backslash.
            if (at(j, close))
                break;
            const QChar c = m_text[j];
            if (c == QLatin1Char('\\')) {
                // The escaped character is skipped, so "\{" and "\}" are not counted as braces.
                ++j; // an escaped character: "\{", "\\", "\$" ...
            } else if (c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char('}')) {
                // In "}{" the depth ends at 0, but this flag still makes the formula Broken.
                if (--depth < 0)
                    unbalanced = true;
            }
        }
        if (j >= n) {
            // Every position this walk stepped on leads to the end without a
            // closing; a later opening whose walk reaches one stops there, so
            // many unclosed openings cost one walk, not one each.
            for (qsizetype k = start; k < n && !unclosed[size_t(k)]; ++k) {
                unclosed[size_t(k)] = true;
                if (m_text[k] == QLatin1Char('\\'))
                    ++k;
            }
            // Only the opening is marked; the rest of the text prints on.
            piece(NotationPiece::Kind::Broken, open, open,
                  QStringLiteral("%1 has no closing %2").arg(open, close));
            // For example, "\( x $$y$$" gives a Broken "\(", the text " x " and a DisplayFormula
            // "y".
            return start;
        }
        const QString tex = m_text.mid(start, j - start);
        const QString source = m_text.mid(i, j + close.size() - i);
        // The first check that holds gives the message. A good formula's content is the TeX
        // untrimmed, so "$$ a $$" gives " a ".
        if (unbalanced || depth != 0)
            piece(NotationPiece::Kind::Broken, source, source,
                  QStringLiteral("the braces { } of the formula do not pair up"));
        else if (tex.trimmed().isEmpty())
            piece(NotationPiece::Kind::Broken, source, source,
                  QStringLiteral("the formula is empty"));
        else if (tex.contains(QLatin1String("\\(")) || tex.contains(QLatin1String("\\[")))
            piece(NotationPiece::Kind::Broken, source, source,
                  QStringLiteral("a formula opens inside the formula"));
        else
            piece(kind, tex, source);
        // Scanning resumes just past the closing.
        return j + close.size();
    }

    qsizetype picture(qsizetype i) {
        const qsizetype n = m_text.size();
        qsizetype j = i + kImageOpen.size();
        // The end of the name only depends on where the search starts: an
        // opening inside the stretch searched last ends where it ended, so a
        // line of unclosed openings is searched once.
        if (j <= m_pictureEnd)
            j = m_pictureEnd;
        // The name ends at "]" and must stay on one line; a line break before any "]" counts as an
        // unclosed opening.
        while (j < n && m_text[j] != QLatin1Char(']') && m_text[j] != QLatin1Char('\n') &&
               m_text[j] != QLatin1Char('\r'))
            ++j;
        m_pictureEnd = j;
        if (j >= n || m_text[j] != QLatin1Char(']')) {
            piece(NotationPiece::Kind::Broken, kImageOpen, kImageOpen,
                  QStringLiteral("[image: has no closing ]"));
            // Only the opening is marked Broken, and the rest of the line prints on as text.
            return i + kImageOpen.size();
        }
        const QString source = m_text.mid(i, j + 1 - i);
        // The name is trimmed but the source is not, so "[image:  a.png ]" names "a.png".
        const QString name = m_text.mid(i + kImageOpen.size(), j - i - kImageOpen.size()).trimmed();
        const QString problem = pictureNameProblem(name);
        if (problem.isEmpty())
            piece(NotationPiece::Kind::Picture, name, source);
        else
            piece(NotationPiece::Kind::Broken, source, source, problem);
        return j + 1;
    }

    const QString& m_text;
    QList<NotationPiece> m_pieces;
    // Per closing: the positions from which a formula's walk meets none.
    QHash<QString, std::vector<bool>> m_unclosed;
    // Where the last search for the end of a picture name stopped.
    qsizetype m_pictureEnd = -1;
};

} // namespace

QList<NotationPiece> splitNotation(const QString& text) {
    return Splitter(text).run();
}

bool hasNotation(const QString& text) {
    // Most texts hold none of the openings: answered without splitting.
    if (!text.contains(QLatin1String("\\(")) && !text.contains(QLatin1String("\\[")) &&
        !text.contains(QLatin1String("$$")) && !text.contains(kImageOpen))
        return false;
    // Broken notation counts as notation too. A text whose only openings are escaped passes the
    // quick test but splits into text alone.
    for (const NotationPiece& p : splitNotation(text))
        if (p.kind != NotationPiece::Kind::Text)
            return true;
    return false;
}

QStringList pictureNames(const QString& text) {
    QStringList names;
    if (!text.contains(kImageOpen))
        return names;
    // Only readable pictures are listed, so broken names are left out. A name used twice appears
    // twice.
    for (const NotationPiece& p : splitNotation(text))
        if (p.kind == NotationPiece::Kind::Picture)
            names << p.content;
    return names;
}

QString pictureNotation(const QString& name) {
    return QStringLiteral("[image: %1]").arg(name);
}

QString pictureNameProblem(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("the picture has no file name");
    // "." and ".." are compared as whole names, so "a.b" passes.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char(':')))
        return QStringLiteral("the picture name \"%1\" has a folder part; it must name a file of "
                              "the document folder")
            .arg(name);
    if (name.contains(QLatin1Char(']')) || name.contains(QLatin1Char('\n')) ||
        name.contains(QLatin1Char('\r')) || name.contains(QChar(0)))
        return QStringLiteral("the picture name \"%1\" holds a character a file name cannot")
            .arg(name);
    return QString();
}

QString escapeNotation(const QString& plain) {
    QString out;
    out.reserve(plain.size());
    const qsizetype n = plain.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QStringView rest = QStringView(plain).mid(i);
        // For example, "$$$" becomes "\$$$", which splits back into the text "$$$".
        if (rest.startsWith(kImageOpen) || rest.startsWith(QLatin1String("\\(")) ||
            rest.startsWith(QLatin1String("\\[")) || rest.startsWith(QLatin1String("$$"))) {
            out += QLatin1Char('\\');
            // An escaped pair is text as a whole: what follows its second
            // character ("$$$", "\[image:") is read afresh.
            if (!rest.startsWith(kImageOpen)) {
                out += rest.left(2);
                ++i;
                continue;
            }
        }
        out += plain[i];
    }
    return out;
}

QString notationAsText(const QString& text) {
    QString out;
    for (const NotationPiece& p : splitNotation(text))
        out += p.kind == NotationPiece::Kind::Text ? p.content : p.source;
    return out;
}

} // namespace tolvane
