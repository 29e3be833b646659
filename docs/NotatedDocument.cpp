/*
 * Turns stored question texts into word-processor content. appendText splits notation into text,
 * picture and formula pieces that wait in a pending list. Any font, tab stop, file, caption or
 * table call flushes that list first, so order is kept. flush converts each distinct formula once,
 * turns refused ones into visible marks, and sends everything as one run. Problems collect as
 * "where: why" lines for notationProblemsText to cap.
 */
#include "docs/NotatedDocument.h"

#include "core/AppPaths.h"
#include "core/Notation.h"
#include "core/PictureFiles.h"

#include <QHash>
#include <QMap>
#include <QSet>

namespace tolvane::docs {

namespace {

// Longer TeX than this is refused before it reaches the converter: no
// formula of a paper is that long, and the converter may take very long.
constexpr qsizetype kMaxFormulaLength = 4000;
// Lines of the message after a document.
constexpr int kMaxReportedProblems = 25;

} // namespace

QString notationMark(const QString& source) {
    return QStringLiteral("[not printed: %1]").arg(source);
}

BufferedDocument::BufferedDocument(WordApplication& word, WordDocument& doc, QString docDir)
    : m_word(word), m_doc(doc), m_docDir(std::move(docDir)) {}

void BufferedDocument::text(const QString& text) {
    if (text.isEmpty())
        return;
    // Adjacent text merges into one piece, so a stretch of plain appends costs a single run entry.
    if (!m_pending.isEmpty() && m_pending.last().kind == Piece::Kind::Text)
        m_pending.last().content += text;
    else
        m_pending << Piece{Piece::Kind::Text, text, false, QString(), QString()};
}

void BufferedDocument::append(const QString& plain) {
    text(plain);
}

// The mark goes in as ordinary pending text, so it keeps its place among the pictures and formulas
// around it.
void BufferedDocument::problem(const QString& where, const QString& source, const QString& why) {
    m_problems << QStringLiteral("%1: %2").arg(where, why);
    text(notationMark(source));
}

void BufferedDocument::appendText(const QString& stored, const QString& where) {
    // Text without notation skips splitting and goes through notationAsText as one text piece.
    if (!hasNotation(stored)) {
        text(notationAsText(stored));
        return;
    }
    for (const NotationPiece& p : splitNotation(stored)) {
        switch (p.kind) {
        case NotationPiece::Kind::Text:
            text(p.content);
            break;
        case NotationPiece::Kind::Broken:
            problem(where, p.source, p.problem);
            break;
        case NotationPiece::Kind::Picture: {
            // The file is resolved in the document folder now. A non-empty reason from
            // pictureFileProblem turns the picture into a mark before anything reaches the office.
            const QString path = findInFolder(m_docDir, p.content);
            const QString why = pictureFileProblem(path, p.content);
            if (!why.isEmpty())
                problem(where, p.source, why);
            else
                m_pending << Piece{Piece::Kind::Picture, path, false, p.source, where};
            break;
        }
        case NotationPiece::Kind::InlineFormula:
        case NotationPiece::Kind::DisplayFormula:
            // Over-long TeX is refused before conversion, and its mark shows only the first 60
            // characters of the source plus "...". Accepted TeX is trimmed, so formulas that
            // differ only in surrounding spaces share one conversion in flush.
            if (p.content.size() > kMaxFormulaLength)
                problem(where, p.source.left(60) + QStringLiteral("..."),
                        QStringLiteral("a formula of %1 characters is too long (at most %2)")
                            .arg(p.content.size())
                            .arg(kMaxFormulaLength));
            else
                m_pending << Piece{Piece::Kind::Formula, p.content.trimmed(),
                                   p.kind == NotationPiece::Kind::DisplayFormula, p.source, where};
            break;
        }
    }
}

void BufferedDocument::setFont(bool bold, double size) {
    flush();
    WordFont font;
    font.bold = bold;
    font.size = size;
    m_doc.setLastSentenceFont(font);
}

void BufferedDocument::setTabStop(double centimetres) {
    flush();
    m_doc.setTabStop(centimetres);
}

void BufferedDocument::insertFile(const QString& path) {
    flush();
    m_doc.insertFileAfterLastSentence(path);
}

void BufferedDocument::setCaption(const QString& caption) {
    flush();
    m_doc.setCaption(caption);
}

void BufferedDocument::table(const QList<QStringList>& rows) {
    flush();
    m_doc.insertTable(rows);
}

void BufferedDocument::flush() {
    if (m_pending.isEmpty())
        return;
    // Pending is copied and cleared before any office call, so a later flush never sends these
    // pieces again, even if this one throws.
    const QList<Piece> pieces = m_pending;
    m_pending.clear();

    // Every distinct formula converted in one go.
    QStringList formulas;
    // seen skips repeats while formulas keeps first-occurrence order: for formulas a, b, a the
    // converter gets a, b.
    QSet<QString> seen;
    for (const Piece& p : pieces)
        if (p.kind == Piece::Kind::Formula && !seen.contains(p.content)) {
            formulas << p.content;
            seen.insert(p.content);
        }
    QHash<QString, QString> refused;
    if (!formulas.isEmpty()) {
        // One reason per formula, empty when it converted. If the list is shorter, the formulas
        // past its end count as accepted.
        const QStringList why = m_word.prepareFormulas(formulas);
        for (qsizetype i = 0; i < formulas.size() && i < why.size(); ++i)
            if (!why[i].isEmpty())
                refused.insert(formulas[i], why[i]);
    }

    // Text and marks between pictures and formulas make one piece.
    QList<WordPiece> run;
    QList<qsizetype> from; // for each piece of the run, the one of `pieces` it comes from
    // What could not print, by the place of its piece, told in that order.
    QMap<qsizetype, QString> problems;
    const auto addText = [&](const QString& text) {
        if (!run.isEmpty() && run.last().kind == WordPiece::Kind::Text) {
            run.last().content += text;
        } else {
            run << WordPiece{WordPiece::Kind::Text, text, false};
            // Text entries have no source piece, and -1 tells the insertRun callback there is
            // nothing to mark.
            from << -1;
        }
    };
    const auto mark = [&](qsizetype at, const QString& why) {
        // Keyed by piece index, so lines come out in document order whether found here or in
        // insertRun. A second failure of the same piece replaces the first.
        problems.insert(at, QStringLiteral("%1: %2").arg(pieces[at].where, why));
        return notationMark(pieces[at].source);
    };
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        switch (p.kind) {
        case Piece::Kind::Text:
            addText(p.content);
            break;
        case Piece::Kind::Picture:
            run << WordPiece{WordPiece::Kind::Picture, p.content, false};
            from << i;
            break;
        case Piece::Kind::Formula:
            // A refused formula prints as its mark in plain text, merged with the neighbouring
            // text.
            if (const auto it = refused.constFind(p.content); it != refused.constEnd()) {
                addText(mark(i, it.value()));
                break;
            }
            run << WordPiece{WordPiece::Kind::Formula, p.content, p.displayed};
            from << i;
            break;
        }
    }
    // Told even when the run fails halfway.
    struct Tell {
        QStringList& to;
        QMap<qsizetype, QString>& lines;
        ~Tell() { to << lines.values(); }
    } tell{m_problems, problems};
    // For a failing run entry, the callback maps its index back through from and returns the mark
    // text. Text entries and out-of-range indexes give an empty string.
    m_doc.insertRun(run, [&](qsizetype index, const QString& why) {
        const qsizetype at = from.value(index, -1);
        if (at < 0)
            return QString();
        return mark(at, pieces[at].kind == Piece::Kind::Picture
                            ? QStringLiteral("the picture could not be printed: %1").arg(why)
                            : why);
    });
}

QString notationProblemsText(const QStringList& problems) {
    if (problems.isEmpty())
        return QString();
    // With 30 problems, the first 25 lines are shown, followed by "... and 5 more."
    QStringList lines = problems.mid(0, kMaxReportedProblems);
    if (problems.size() > kMaxReportedProblems)
        lines << QStringLiteral("... and %1 more.").arg(problems.size() - kMaxReportedProblems);
    return QStringLiteral("The document has been written, but some pictures or formulas could "
                          "not be printed; they stand in the document as [not printed: ...]:\n\n") +
           lines.join(QLatin1Char('\n'));
}

} // namespace tolvane::docs
