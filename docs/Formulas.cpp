#include "docs/Formulas.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>

namespace tolvane::docs {

namespace {

QString& converterOverride() {
    static QString program;
    return program;
}

QString& cacheDirOverride() {
    static QString dir;
    return dir;
}

// What a file of the look of a formula starts with, and the most it holds.
constexpr char kLookMagic[] = "Tolvane formula look 1";
constexpr qint64 kMaxLookFile = 8 * 1024 * 1024;

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// How long one run of the converter may take for all formulas of a
// document.
constexpr int kConverterTimeoutMs = 60000;

// What pandoc reads: each formula a displayed formula of its own paragraph
// in Markdown, so that one formula that does not convert leaves the others
// as they are (pandoc's LaTeX reader would give up on the whole input).
QString markdownOf(const QString& tex) {
    QString flat = tex;
    // A line break inside TeX is a space; an empty line would end the
    // formula's paragraph.
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("$$") + flat.trimmed() + QStringLiteral("$$\n\n");
}

struct RunResult {
    QStringList paragraphs; // the HTML of each paragraph
    QString error;          // when the converter could not run
};

RunResult runConverter(const QStringList& tex) {
    RunResult result;
    QString input;
    for (const QString& t : tex)
        input += markdownOf(t);
    QProcess process;
    process.setProgram(formulaConverterProgram());
    process.setArguments({QStringLiteral("-f"), QStringLiteral("markdown-smart"),
                          QStringLiteral("-t"), QStringLiteral("html"),
                          QStringLiteral("--mathml")});
    process.start();
    if (!process.waitForStarted(kConverterTimeoutMs)) {
        result.error = missingConverterText();
        return result;
    }
    process.write(input.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(kConverterTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.error = QStringLiteral("the formula converter (%1) did not finish within %2 "
                                      "seconds")
                           .arg(formulaConverterProgram())
                           .arg(kConverterTimeoutMs / 1000);
        return result;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        result.error =
            QStringLiteral("the formula converter (%1) failed: %2")
                .arg(formulaConverterProgram(),
                     QString::fromUtf8(process.readAllStandardError()).trimmed().left(300));
        return result;
    }
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression paragraph(QStringLiteral("<p>(.*?)</p>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    for (auto it = paragraph.globalMatch(html); it.hasNext();)
        result.paragraphs << it.next().captured(1);
    return result;
}

// The MathML of one paragraph, the TeX annotation left out (the office
// would show it as text); empty when the paragraph holds no MathML (pandoc
// leaves a formula it cannot convert as its TeX) or what it holds is not
// one well-formed MathML element.
QString mathOf(const QString& paragraph) {
    static const QRegularExpression math(QStringLiteral("^\\s*(<math[\\s>].*</math>)\\s*$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = math.match(paragraph);
    if (!m.hasMatch())
        return QString();
    QString result = m.captured(1);
    static const QRegularExpression annotation(QStringLiteral("<annotation[\\s>].*?</annotation>"),
                                               QRegularExpression::DotMatchesEverythingOption);
    result.remove(annotation);
    return isMathMLElement(result) ? result : QString();
}

} // namespace

QString formulaConverterProgram() {
    return converterOverride().isEmpty() ? QStringLiteral("pandoc") : converterOverride();
}

void setFormulaConverterProgram(const QString& program) {
    converterOverride() = program;
}

QString missingConverterText() {
    return QStringLiteral("the formula converter (%1) is not installed; formulas print once it "
                          "is: sudo apt install pandoc")
        .arg(formulaConverterProgram());
}

QString formulaCacheDir() {
    if (!cacheDirOverride().isEmpty())
        return cacheDirOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/tolvane/formulas");
}

void setFormulaCacheDir(const QString& dir) {
    cacheDirOverride() = dir;
}

// The office's formula editor turns MathML into its own notation and reads
// that back, and two things get lost on the way:
// - a function's name (\lim, \sin, \operatorname{tr}), which the converter
//   writes as an operator of several letters, of which the editor keeps only
//   the first ("l" for lim); as an identifier it would make the name an
//   operator of its own notation that sets what follows upright too. As
//   text it keeps the name, upright, and leaves the rest as it is;
// - a fraction followed by more (a/x + b): the editor writes "frac {a} {x} +
//   b" and reads it back as a over x + b. A fraction in a row of its own
//   with a space of no width after it is written in braces, which keep
//   what follows out of it, and prints the same.
QString officeReadableMathML(QString mathml) {
    static const QRegularExpression name(QStringLiteral("<mo(?:\\s[^>]*)?>([A-Za-z]{2,})</mo>"));
    mathml.replace(name, QStringLiteral("<mtext>\\1</mtext>"));
    static const QRegularExpression fraction(QStringLiteral("(<mfrac(?:\\s[^>/]*)?>)"));
    mathml.replace(fraction, QStringLiteral("<mrow>\\1"));
    mathml.replace(QLatin1String("</mfrac>"),
                   QLatin1String("</mfrac><mspace width=\"0em\"/></mrow>"));
    return mathml;
}

namespace {

// The accents the converter writes (the character of an accent over its
// base) and the editor's names for them.
QString accentName(const QString& accent) {
    static const QHash<QString, QString> names{
        {QString(QChar(0x203E)), QStringLiteral("bar")},
        {QString(QChar(0x00AF)), QStringLiteral("overline")},
        {QString(QChar(0x0302)), QStringLiteral("hat")},
        {QString(QChar(0x02C6)), QStringLiteral("hat")},
        {QStringLiteral("^"), QStringLiteral("hat")},
        {QString(QChar(0x20D7)), QStringLiteral("vec")},
        {QString(QChar(0x2192)), QStringLiteral("vec")},
        {QString(QChar(0x0303)), QStringLiteral("tilde")},
        {QString(QChar(0x02DC)), QStringLiteral("tilde")},
        {QStringLiteral("~"), QStringLiteral("tilde")},
        {QString(QChar(0x0307)), QStringLiteral("dot")},
        {QString(QChar(0x02D9)), QStringLiteral("dot")},
        {QString(QChar(0x0308)), QStringLiteral("ddot")},
        {QString(QChar(0x00A8)), QStringLiteral("ddot")},
        {QString(QChar(0x030C)), QStringLiteral("check")},
        {QString(QChar(0x02C7)), QStringLiteral("check")},
        {QString(QChar(0x0306)), QStringLiteral("breve")},
        {QString(QChar(0x02D8)), QStringLiteral("breve")},
        {QString(QChar(0x0301)), QStringLiteral("acute")},
        {QString(QChar(0x00B4)), QStringLiteral("acute")},
        {QString(QChar(0x0300)), QStringLiteral("grave")},
        {QStringLiteral("`"), QStringLiteral("grave")},
    };
    return names.value(accent);
}

// The marker of an accent: text no formula holds.
QString accentMarker(const QString& name) {
    return QStringLiteral("tolvane%1accent").arg(name);
}

} // namespace

std::optional<QString> accentsMarked(const QString& mathml) {
    // Each <mover> and where it ends, by the nesting of the elements; one
    // whose last child is an accent the editor names becomes a row of the
    // marker and the base.
    static const QRegularExpression tag(QStringLiteral("<(/?)mover(?:\\s[^>]*)?>"));
    static const QRegularExpression accentAtEnd(
        QStringLiteral("<mo(?:\\s[^>]*)?\\saccent=\"true\"[^>]*>([^<]{1,2})</mo>\\s*$"));
    struct Edit {
        qsizetype at;
        qsizetype length;
        QString with;
    };
    QList<Edit> edits;
    QList<QRegularExpressionMatch> open;
    for (auto it = tag.globalMatch(mathml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).isEmpty()) {
            open << m;
            continue;
        }
        if (open.isEmpty())
            return std::nullopt;
        const QRegularExpressionMatch start = open.takeLast();
        const qsizetype from = start.capturedEnd();
        const QString inner = mathml.mid(from, m.capturedStart() - from);
        const QRegularExpressionMatch accent = accentAtEnd.match(inner);
        const QString name = accent.hasMatch() ? accentName(accent.captured(1)) : QString();
        if (name.isEmpty())
            continue;
        edits << Edit{start.capturedStart(), start.capturedLength(),
                      QStringLiteral("<mrow><mtext>%1</mtext><mrow>").arg(accentMarker(name))}
              << Edit{from + accent.capturedStart(),
                      m.capturedEnd() - (from + accent.capturedStart()),
                      QStringLiteral("</mrow></mrow>")};
    }
    if (edits.isEmpty())
        return std::nullopt;
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    QString marked = mathml;
    for (const Edit& e : edits)
        marked.replace(e.at, e.length, e.with);
    if (!isMathMLElement(marked))
        return std::nullopt;
    return marked;
}

std::optional<QString> accentsRestored(const QString& notation) {
    static const QRegularExpression marker(QStringLiteral("\"tolvane([a-z]+)accent\""));
    QString restored = notation;
    restored.replace(marker, QStringLiteral("\\1"));
    if (restored == notation || restored.contains(QLatin1String("tolvane")))
        return std::nullopt;
    return restored;
}

QString withNotation(const QString& mathml, const QString& notation) {
    const QString annotation = QStringLiteral("<annotation encoding=\"StarMath 5.0\">") +
                               notation.toHtmlEscaped() + QStringLiteral("</annotation>");
    const qsizetype semantics = mathml.lastIndexOf(QLatin1String("</semantics>"));
    if (semantics >= 0)
        return QString(mathml).insert(semantics, annotation);
    // <math ...>content</math> becomes <math ...><semantics>content...
    const qsizetype open = mathml.indexOf(QLatin1Char('>')) + 1;
    const qsizetype close = mathml.lastIndexOf(QLatin1String("</math>"));
    if (open <= 0 || close < open)
        return mathml;
    return mathml.left(open) + QStringLiteral("<semantics><mrow>") +
           mathml.mid(open, close - open) + QStringLiteral("</mrow>") + annotation +
           QStringLiteral("</semantics></math>");
}

QString notationOf(const QByteArray& object) {
    QXmlStreamReader reader(object);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("annotation") &&
            reader.attributes().value(QLatin1String("encoding")) == QLatin1String("StarMath 5.0"))
            return reader.readElementText();
    }
    return QString();
}

MathMLBatch texToMathML(const QStringList& tex) {
    MathMLBatch batch;
    if (tex.isEmpty())
        return batch;
    RunResult run = runConverter(tex);
    if (!run.error.isEmpty()) {
        for (qsizetype i = 0; i < tex.size(); ++i) {
            batch.mathml << QString();
            batch.problems << run.error;
        }
        return batch;
    }
    // Paragraphs that do not pair up with the formulas (TeX that pandoc
    // read as more than one paragraph): each formula on a run of its own.
    if (run.paragraphs.size() != tex.size() && tex.size() > 1) {
        for (const QString& t : tex) {
            const MathMLBatch one = texToMathML({t});
            batch.mathml << one.mathml.value(0);
            batch.problems << one.problems.value(0);
        }
        return batch;
    }
    for (qsizetype i = 0; i < tex.size(); ++i) {
        const QString math = mathOf(run.paragraphs.value(i));
        batch.mathml << math;
        batch.problems << (math.isEmpty() ? QStringLiteral("the formula \\(%1\\) is no TeX the "
                                                           "converter understands")
                                                .arg(tex[i].left(200))
                                          : QString());
    }
    return batch;
}

QString FormulaCache::cachePath(const QString& tex) const {
    return formulaCacheDir() + QLatin1Char('/') +
           QString::fromLatin1(sha256(tex.toUtf8()).toHex()) + QStringLiteral(".mathml");
}

QStringList FormulaCache::prepare(const QStringList& tex) {
    QStringList problems(tex.size(), QString());
    QStringList missing;
    QList<qsizetype> missingAt;
    for (qsizetype i = 0; i < tex.size(); ++i) {
        if (m_known.contains(tex[i]) || missing.contains(tex[i]))
            continue;
        QFile file(cachePath(tex[i]));
        if (file.open(QIODevice::ReadOnly)) {
            // The file holds the TeX it was made from, then the MathML: two
            // texts of the same hash are told apart, and a file that was
            // damaged is made again rather than spoiling the document.
            const QString content = QString::fromUtf8(file.readAll());
            const qsizetype cut = content.indexOf(QChar(0));
            const QString mathml = officeReadableMathML(content.mid(cut + 1));
            if (cut >= 0 && content.left(cut) == tex[i] && isMathMLElement(content.mid(cut + 1)) &&
                isMathMLElement(mathml)) {
                m_known.insert(tex[i], mathml);
                continue;
            }
        }
        missing << tex[i];
        missingAt << i;
    }
    if (missing.isEmpty())
        return problems;

    const MathMLBatch batch = texToMathML(missing);
    QDir().mkpath(formulaCacheDir());
    for (qsizetype k = 0; k < missing.size(); ++k) {
        if (!batch.problems[k].isEmpty()) {
            problems[missingAt[k]] = batch.problems[k];
            continue;
        }
        ++m_conversions;
        // The cache keeps what the converter wrote; what the office is given
        // is made from it each time, so a cache stays good when that changes.
        m_known.insert(missing[k], officeReadableMathML(batch.mathml[k]));
        // A cache that cannot be written only costs time next time.
        QSaveFile out(cachePath(missing[k]));
        if (out.open(QIODevice::WriteOnly)) {
            out.write((missing[k] + QChar(0) + batch.mathml[k]).toUtf8());
            out.commit();
        }
    }
    // The same TeX twice: the second is as the first.
    for (qsizetype i = 0; i < tex.size(); ++i)
        if (problems[i].isEmpty() && !m_known.contains(tex[i]))
            problems[i] = problems[tex.indexOf(tex[i])];
    return problems;
}

QString FormulaCache::mathml(const QString& tex) const {
    return m_known.value(tex);
}

// A look holds for the MathML it was drawn from (another converter may
// write other MathML for the same TeX) and the office's settings.
QByteArray FormulaCache::lookKey(const QString& tex, const QString& settings) const {
    return sha256((settings + QChar(0) + mathml(tex)).toUtf8());
}

QString FormulaCache::lookPath(const QString& tex, const QByteArray& key) const {
    return formulaCacheDir() + QLatin1Char('/') +
           QString::fromLatin1(sha256(tex.toUtf8()).toHex()) + QLatin1Char('-') +
           QString::fromLatin1(key.toHex().left(16)) + QStringLiteral(".look");
}

std::optional<FormulaLook> FormulaCache::look(const QString& tex, const QString& settings) {
    const QByteArray key = lookKey(tex, settings);
    if (const auto known = m_looks.constFind(tex); known != m_looks.constEnd()) {
        if (const auto drawn = known->constFind(key); drawn != known->constEnd())
            return *drawn;
    }
    QFile file(lookPath(tex, key));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLookFile)
        return std::nullopt;
    // The file names the TeX and the settings it was drawn for: two of the
    // same hash are told apart, and a file that is damaged or was made for
    // other settings is drawn again rather than printed.
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    QByteArray magic, settingsKey, mediaType, picture, object;
    QString storedTex;
    qint32 width = 0, height = 0, offset = 0;
    in >> magic >> storedTex >> settingsKey >> width >> height >> offset >> mediaType >> picture >>
        object;
    const FormulaLook look{width, height, offset, mediaType, picture, object};
    if (in.status() != QDataStream::Ok || !in.atEnd() || magic != kLookMagic || storedTex != tex ||
        settingsKey != key || !isSoundLook(look))
        return std::nullopt;
    m_looks[tex].insert(key, look);
    return look;
}

void FormulaCache::keepLook(const QString& tex, const QString& settings, const FormulaLook& look) {
    const QByteArray key = lookKey(tex, settings);
    m_looks[tex].insert(key, look);
    QDir().mkpath(formulaCacheDir());
    // A cache that cannot be written only costs time next time.
    QSaveFile out(lookPath(tex, key));
    if (!out.open(QIODevice::WriteOnly))
        return;
    QDataStream stream(&out);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << QByteArray(kLookMagic) << tex << key << qint32(look.width) << qint32(look.height)
           << qint32(look.baselineOffset) << look.mediaType << look.picture << look.object;
    if (stream.status() == QDataStream::Ok)
        out.commit();
}

} // namespace tolvane::docs
