#include "docs/Formulas.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <sys/resource.h>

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

// Writes a file of the cache whole or not at all: written beside it under
// a name of its own, then put in its place. Not forced to the disk: a cache
// file lost with the machine's power only costs time, and a document of
// thousands of formulas would otherwise wait for the disk thousands of
// times. A cache that cannot be written only costs time next time.
void writeCacheFile(const QString& path, const QByteArray& bytes) {
    static std::atomic<int> counter{0};
    const QString temporary = QStringLiteral("%1.%2-%3.part")
                                  .arg(path)
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(++counter);
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const bool written = out.write(bytes) == bytes.size() && out.flush();
    out.close();
    if (!written || ::rename(QFile::encodeName(temporary).constData(),
                             QFile::encodeName(path).constData()) != 0)
        QFile::remove(temporary);
}

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The converter's bounds. One run converts every formula of a document
// not yet known; the runs of one document together get kDocumentBudgetMs,
// each at most kRunTimeoutMs. Its run-time's heap is limited by the
// run-time itself (pandoc is a Haskell program: +RTS -M) and its address
// space by the system, so that no formula can take the machine's memory.
constexpr int kRunTimeoutMs = 20000;
constexpr int kDocumentBudgetMs = 60000;
constexpr int kConverterHeapMb = 1024;
constexpr rlim_t kConverterAddressSpace = rlim_t(4) * 1024 * 1024 * 1024;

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
    QString error;          // when the run gave no result
    bool missing = false;   // the converter is not there
    bool cutShort = false;  // ended by the document's budget, not its own limit
};

// Whether this converter takes the run-time's options; a build of pandoc
// that refuses them runs without its heap limit (the address space is
// still limited).
bool& runtimeOptionsRefused() {
    static bool refused = false;
    return refused;
}

RunResult runConverter(const QStringList& tex, int timeoutMs) {
    RunResult result;
    QString input;
    for (const QString& t : tex)
        input += markdownOf(t);
    QProcess process;
    process.setProgram(formulaConverterProgram());
    // latex_macros off: a macro defined in one formula must not change
    // another (nor what the cache holds for it).
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("markdown-smart-latex_macros"),
                          QStringLiteral("-t"), QStringLiteral("html"), QStringLiteral("--mathml")};
    if (!runtimeOptionsRefused())
        arguments =
            QStringList{QStringLiteral("+RTS"), QStringLiteral("-M%1m").arg(kConverterHeapMb),
                        QStringLiteral("-RTS")} +
            arguments;
    process.setArguments(arguments);
    process.setChildProcessModifier([] {
        const struct rlimit limit { kConverterAddressSpace, kConverterAddressSpace };
        ::setrlimit(RLIMIT_AS, &limit);
    });
    QElapsedTimer timer;
    timer.start();
    process.start();
    if (!process.waitForStarted(kRunTimeoutMs)) {
        result.error = missingConverterText();
        result.missing = true;
        return result;
    }
    process.write(input.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(std::max(1, timeoutMs - int(timer.elapsed())))) {
        process.kill();
        process.waitForFinished();
        result.error = QStringLiteral("the formula converter (%1) did not finish within %2 "
                                      "seconds")
                           .arg(formulaConverterProgram())
                           .arg(timeoutMs / 1000.0);
        result.cutShort = timeoutMs < kRunTimeoutMs;
        return result;
    }
    const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (!runtimeOptionsRefused() && err.contains(QLatin1String("RTS option"))) {
            runtimeOptionsRefused() = true;
            return runConverter(tex, std::max(1, timeoutMs - int(timer.elapsed())));
        }
        if (err.contains(QLatin1String("Heap exhausted")) ||
            err.contains(QLatin1String("maximum heap size")) ||
            err.contains(QLatin1String("out of memory")) ||
            err.contains(QLatin1String("Cannot allocate")))
            result.error = QStringLiteral("the formula converter (%1) ran out of the memory it "
                                          "may use (%2 MB)")
                               .arg(formulaConverterProgram())
                               .arg(kConverterHeapMb);
        else
            result.error = QStringLiteral("the formula converter (%1) failed: %2")
                               .arg(formulaConverterProgram(), err.left(300));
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

namespace {

// A formula that defines macros is refused before the converter sees it:
// ten definitions of ten uses each grow a few hundred bytes into gigabytes,
// and a question's formula needs no macros of its own.
QString definedMacro(const QString& tex) {
    static const QRegularExpression definition(QStringLiteral(
        "\\\\(newcommand|renewcommand|providecommand|DeclareMathOperator|def|gdef|edef|xdef|"
        "let|newenvironment|renewenvironment)(?![A-Za-z])"));
    const QRegularExpressionMatch m = definition.match(tex);
    return m.hasMatch() ? m.captured(0) : QString();
}

// Converts tex[from, from + count) into `batch`: one run for all of them;
// when that run fails, each half again, so one bad formula costs a few
// runs, not one run per formula.
void convertRange(const QStringList& tex, qsizetype from, qsizetype count,
                  const QElapsedTimer& budget, MathMLBatch& batch) {
    const auto setAll = [&](const QString& why, bool lasting) {
        for (qsizetype i = from; i < from + count; ++i) {
            batch.problems[i] = why;
            batch.lasting[i] = lasting;
        }
    };
    const qint64 left = kDocumentBudgetMs - budget.elapsed();
    if (left <= 0) {
        setAll(QStringLiteral("the formula converter took more than %1 seconds for the "
                              "document; the formula was not converted")
                   .arg(kDocumentBudgetMs / 1000),
               false);
        return;
    }
    const RunResult run =
        runConverter(tex.mid(from, count), int(std::min<qint64>(left, kRunTimeoutMs)));
    const bool paired = run.error.isEmpty() && run.paragraphs.size() == count;
    if (!paired && count > 1 && !run.missing) {
        const qsizetype half = count / 2;
        convertRange(tex, from, half, budget, batch);
        convertRange(tex, from + half, count - half, budget, batch);
        return;
    }
    if (!run.error.isEmpty()) {
        setAll(run.error, !run.missing && !run.cutShort);
        return;
    }
    if (!paired) {
        // One formula read as more than one paragraph.
        setAll(QStringLiteral("the formula \\(%1\\) is no TeX the converter understands")
                   .arg(tex[from].left(200)),
               true);
        return;
    }
    for (qsizetype k = 0; k < count; ++k) {
        const QString math = mathOf(run.paragraphs[k]);
        batch.mathml[from + k] = math;
        if (math.isEmpty()) {
            batch.problems[from + k] =
                QStringLiteral("the formula \\(%1\\) is no TeX the converter understands")
                    .arg(tex[from + k].left(200));
            batch.lasting[from + k] = true;
        }
    }
}

} // namespace

MathMLBatch texToMathML(const QStringList& tex) {
    MathMLBatch batch;
    batch.mathml = QStringList(tex.size(), QString());
    batch.problems = QStringList(tex.size(), QString());
    batch.lasting = QList<bool>(tex.size(), false);
    // The formulas the converter is given, by their place in `tex`.
    QStringList given;
    QList<qsizetype> at;
    for (qsizetype i = 0; i < tex.size(); ++i) {
        if (const QString macro = definedMacro(tex[i]); !macro.isEmpty()) {
            batch.problems[i] = QStringLiteral("the formula defines a macro (%1); write the "
                                               "formula out without macros of its own")
                                    .arg(macro);
            batch.lasting[i] = true;
            continue;
        }
        given << tex[i];
        at << i;
    }
    if (given.isEmpty())
        return batch;
    MathMLBatch converted;
    converted.mathml = QStringList(given.size(), QString());
    converted.problems = QStringList(given.size(), QString());
    converted.lasting = QList<bool>(given.size(), false);
    QElapsedTimer budget;
    budget.start();
    convertRange(given, 0, given.size(), budget, converted);
    for (qsizetype k = 0; k < given.size(); ++k) {
        batch.mathml[at[k]] = converted.mathml[k];
        batch.problems[at[k]] = converted.problems[k];
        batch.lasting[at[k]] = converted.lasting[k];
    }
    return batch;
}

QString FormulaCache::cachePath(const QString& tex) const {
    return formulaCacheDir() + QLatin1Char('/') +
           QString::fromLatin1(sha256(tex.toUtf8()).toHex()) + QStringLiteral(".mathml");
}

QString FormulaCache::failedPath(const QString& tex) const {
    return formulaCacheDir() + QLatin1Char('/') +
           QString::fromLatin1(sha256(tex.toUtf8()).toHex()) + QStringLiteral(".failed");
}

QStringList FormulaCache::prepare(const QStringList& tex) {
    QStringList problems(tex.size(), QString());
    QStringList missing;
    QList<qsizetype> missingAt;
    QSet<QString> seen;
    for (qsizetype i = 0; i < tex.size(); ++i) {
        if (m_known.contains(tex[i]) || seen.contains(tex[i]))
            continue;
        seen.insert(tex[i]);
        if (const auto failed = m_failed.constFind(tex[i]); failed != m_failed.constEnd()) {
            problems[i] = *failed;
            continue;
        }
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
        // A formula that failed before fails again without a run: the file
        // holds its TeX and why.
        QFile failed(failedPath(tex[i]));
        if (failed.open(QIODevice::ReadOnly) && failed.size() < kMaxLookFile) {
            const QString content = QString::fromUtf8(failed.readAll());
            const qsizetype cut = content.indexOf(QChar(0));
            if (cut >= 0 && content.left(cut) == tex[i] && cut + 1 < content.size()) {
                m_failed.insert(tex[i], content.mid(cut + 1));
                problems[i] = content.mid(cut + 1);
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
    const auto keep = [](const QString& path, const QString& tex, const QString& what) {
        writeCacheFile(path, (tex + QChar(0) + what).toUtf8());
    };
    for (qsizetype k = 0; k < missing.size(); ++k) {
        if (!batch.problems[k].isEmpty()) {
            problems[missingAt[k]] = batch.problems[k];
            if (batch.lasting.value(k)) {
                m_failed.insert(missing[k], batch.problems[k]);
                keep(failedPath(missing[k]), missing[k], batch.problems[k]);
            }
            continue;
        }
        ++m_conversions;
        // The cache keeps what the converter wrote; what the office is given
        // is made from it each time, so a cache stays good when that changes.
        m_known.insert(missing[k], officeReadableMathML(batch.mathml[k]));
        keep(cachePath(missing[k]), missing[k], batch.mathml[k]);
    }
    // The same TeX twice: the second is as the first.
    QHash<QString, QString> why;
    for (qsizetype i = 0; i < tex.size(); ++i)
        if (!problems[i].isEmpty() && !why.contains(tex[i]))
            why.insert(tex[i], problems[i]);
    for (qsizetype i = 0; i < tex.size(); ++i)
        if (problems[i].isEmpty() && !m_known.contains(tex[i]))
            problems[i] = why.value(tex[i]);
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
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << QByteArray(kLookMagic) << tex << key << qint32(look.width) << qint32(look.height)
           << qint32(look.baselineOffset) << look.mediaType << look.picture << look.object;
    if (stream.status() == QDataStream::Ok)
        writeCacheFile(lookPath(tex, key), bytes);
}

} // namespace tolvane::docs
