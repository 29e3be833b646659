// The front of the office bridge: the public classes of LibreOffice.h, free
// of UNO. They forward to the UNO module, which is loaded at run time.
#include "docs/Formulas.h"
#include "docs/LibreOffice.h"
#include "docs/OfficeBridge.h"
#include "docs/SafeSvg.h"

#include "core/PictureFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>

#include <algorithm>

#include <unistd.h>

namespace tolvane::docs {

// --- options -----------------------------------------------------------------

OfficeOptions::OfficeOptions() : pipeName(defaultPipeName()) {}

QString OfficeOptions::defaultPipeName() {
    return QStringLiteral("tolvane_office_%1").arg(::getuid());
}

QStringList OfficeOptions::arguments() const {
    // --nodefault: an office started for a document shows nothing of its own
    // until the document is made visible.
    QStringList args{QStringLiteral("--accept=pipe,name=%1;urp;").arg(pipeName),
                     QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                     QStringLiteral("--nodefault")};
    if (headless)
        args << QStringLiteral("--headless");
    if (!profileDir.isEmpty())
        args << QStringLiteral("-env:UserInstallation=") +
                    QUrl::fromLocalFile(QFileInfo(profileDir).absoluteFilePath())
                        .toString(QUrl::FullyEncoded);
    return args;
}

// --- starting ----------------------------------------------------------------

namespace {
// How long an office that drops the connection may take to go away.
constexpr qint64 kEndingOfficeMs = 15000;
} // namespace

std::unique_ptr<bridge::Office> attachOrStart(const OfficeOptions& options,
                                              std::shared_ptr<OfficeProcess>* started) {
    bridge::Bridge& uno = officeBridge();
    // An office that is ending (the lecturer has just quit it) may still take
    // the connection and then drop it: it is given the time to go, and the
    // next office is started only once nothing answers on the pipe.
    QElapsedTimer ending;
    ending.start();
    for (;;) {
        try {
            if (std::unique_ptr<bridge::Office> office =
                    uno.attach(options.pipeName, options.callTimeoutMs))
                return office;
            break;
        } catch (const Failure&) {
            if (ending.elapsed() > kEndingOfficeMs)
                throw;
            QThread::msleep(200);
        }
    }

    auto process = std::make_shared<OfficeProcess>(options.program, options.arguments());
    process->start();
    if (started)
        *started = process;
    // The offices started stay this process's children while it runs; one
    // the lecturer has quit is reaped here rather than left as a zombie.
    static std::vector<std::shared_ptr<OfficeProcess>> offices;
    offices.erase(std::remove_if(offices.begin(), offices.end(),
                                 [](const auto& p) { return p->hasExited(); }),
                  offices.end());
    offices.push_back(process);

    QElapsedTimer timer;
    timer.start();
    QString lastError;
    for (;;) {
        QThread::msleep(200);
        // While the office comes up its pipe may refuse or drop a call;
        // only the deadline ends the waiting.
        try {
            if (std::unique_ptr<bridge::Office> office =
                    uno.attach(options.pipeName, options.callTimeoutMs))
                return office;
        } catch (const Failure& e) {
            lastError = e.text();
        }
        // A launcher that hands its arguments to an office already running
        // exits at once with 0 and that office opens the pipe; any other exit
        // means no office is coming.
        if (process->hasExited() && process->exitCode().value_or(-1) != 0)
            throw Failure(QStringLiteral("The word processor (%1) ended with status %2 "
                                         "before it answered.")
                              .arg(options.program)
                              .arg(process->exitCode().value_or(-1)));
        if (timer.elapsed() > options.startTimeoutMs) {
            QString text = QStringLiteral("The word processor (%1) did not answer on the pipe "
                                          "\"%2\" within %3 seconds.")
                               .arg(options.program, options.pipeName)
                               .arg(options.startTimeoutMs / 1000.0);
            if (!lastError.isEmpty())
                text += QLatin1Char(' ') + lastError;
            throw Failure(text);
        }
    }
}

// --- document ----------------------------------------------------------------

struct LibreOfficeDocument::Impl {
    std::unique_ptr<bridge::Document> doc;
    // A closed document's frame is gone: the application's settings pass
    // it by.
    bool closed = false;
    LibreOfficeApplication* app = nullptr;
};

LibreOfficeDocument::LibreOfficeDocument(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
LibreOfficeDocument::~LibreOfficeDocument() = default;

void LibreOfficeDocument::setCaption(const QString& caption) {
    d->doc->setCaption(caption);
}

QString LibreOfficeDocument::caption() const {
    return d->doc->caption();
}

void LibreOfficeDocument::insertAfter(const QString& text) {
    d->doc->append(text);
}

void LibreOfficeDocument::insertAfterLastSentence(const QString& text) {
    d->doc->append(text);
}

void LibreOfficeDocument::insertFileAfterLastSentence(const QString& path) {
    const QFileInfo file(path);
    const QString absolute = file.absoluteFilePath();
    // The office inserts nothing, and says nothing, for a file it cannot
    // read.
    if (!file.isFile() || !file.isReadable())
        throw Failure(QStringLiteral("The file %1 could not be found.").arg(absolute));
    try {
        d->doc->insertFile(QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded));
    } catch (const Failure& e) {
        // The office's message seldom names the file.
        if (e.text().contains(absolute))
            throw;
        throw Failure(QStringLiteral("%1 (%2)").arg(e.text(), absolute));
    }
}

void LibreOfficeDocument::setLastSentenceFont(const WordFont& font) {
    d->doc->setFont(font);
}

void LibreOfficeDocument::setTabStop(double centimetres) {
    d->doc->setTabStop(int(centimetres * 1000 + 0.5));
}

void LibreOfficeDocument::insertPicture(const QString& path) {
    insertRun({WordPiece{WordPiece::Kind::Picture, path, false}},
              [](qsizetype, const QString& why) -> QString { throw Failure(why); });
}

void LibreOfficeDocument::beginUpdate() {
    d->doc->beginUpdate();
}

void LibreOfficeDocument::endUpdate() {
    d->doc->endUpdate();
}

QStringList LibreOfficeDocument::objects() const {
    return d->doc->objects();
}

void LibreOfficeDocument::insertTable(const QList<QStringList>& rows) {
    int columns = 0;
    for (const QStringList& row : rows)
        columns = std::max(columns, int(row.size()));
    // The office refuses a table without cells; there is nothing to show.
    if (columns == 0)
        return;
    QList<QStringList> full = rows;
    for (QStringList& row : full)
        while (row.size() < columns)
            row << QString();
    d->doc->insertTable(full, columns);
}

QList<QList<QStringList>> LibreOfficeDocument::tables() const {
    return d->doc->tables();
}

QList<WordParagraph> LibreOfficeDocument::paragraphs() const {
    return d->doc->paragraphs();
}

QString LibreOfficeDocument::text() const {
    return joinParagraphs(paragraphs());
}

bool LibreOfficeDocument::isVisible() const {
    return d->doc->isVisible();
}

bool LibreOfficeDocument::checksSpellingAsYouType() const {
    return d->doc->spellOnline();
}

void LibreOfficeDocument::saveToFile(const QString& path, FileFormat format) {
    const char* filter = format == FileFormat::Pdf   ? "writer_pdf_Export"
                         : format == FileFormat::Odt ? "writer8"
                                                     : "MS Word 2007 XML";
    const QString absolute = QFileInfo(path).absoluteFilePath();
    try {
        d->doc->storeTo(QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded),
                        QLatin1String(filter));
    } catch (const Failure& e) {
        throw Failure(
            QStringLiteral("The word processor could not write %1: %2").arg(absolute, e.text()));
    }
}

void LibreOfficeDocument::close() {
    d->closed = true;
    d->doc->close();
}

// --- application -------------------------------------------------------------

struct LibreOfficeApplication::Impl {
    std::unique_ptr<bridge::Office> office;
    bool visible = false;
    FormulaCache formulas;
    // The connected office's formula settings, read once it has formulas
    // to draw; empty when they cannot be read.
    std::optional<QString> formulaSettings;
    // Formulas (TeX) the office could not draw in its hidden document while
    // it drew the others.
    QSet<QString> undrawable;

    // How the office draws each of the formulas (TeX whose MathML is
    // prepared): as it did before, or drawn now, all of them in one hidden
    // document. A formula left out goes as its MathML, and the office builds
    // it in place, as it does when anything here fails.
    QHash<QString, FormulaLook> looksOf(const QStringList& tex) {
        QHash<QString, FormulaLook> looks;
        if (!office)
            return looks;
        if (!formulaSettings) {
            try {
                formulaSettings = office->formulaSettings();
            } catch (const Failure&) {
                formulaSettings = QString();
            }
        }
        if (formulaSettings->isEmpty())
            return looks;
        QStringList missing;
        QSet<QString> seen;
        for (const QString& t : tex) {
            if (looks.contains(t) || seen.contains(t))
                continue;
            seen.insert(t);
            if (const std::optional<FormulaLook> look = formulas.look(t, *formulaSettings))
                looks.insert(t, *look);
            else
                missing << t;
        }
        if (missing.isEmpty())
            return looks;
        const auto keep = [&](const QString& t, const FormulaLook& look) {
            formulas.keepLook(t, *formulaSettings, look);
            looks.insert(t, look);
        };
        // A formula with accents is drawn first with markers for them, then
        // again with the editor's notation of it, the accents put back.
        QStringList given;
        for (const QString& t : missing)
            given << accentsMarked(formulas.mathml(t)).value_or(formulas.mathml(t));
        bool drew = false;
        const QList<std::optional<FormulaLook>> drawn = drawnLooks(given, &drew);
        QStringList again;
        QStringList againTex;
        for (qsizetype i = 0; i < missing.size(); ++i) {
            if (!drawn[i]) {
                // The office drew the others but not this one: built in
                // place, it would print as a blank.
                if (drew)
                    undrawable.insert(missing[i]);
                continue;
            }
            const QString mathml = formulas.mathml(missing[i]);
            if (given[i] == mathml) {
                keep(missing[i], *drawn[i]);
            } else if (const std::optional<QString> notation =
                           accentsRestored(notationOf(drawn[i]->object))) {
                again << withNotation(mathml, *notation);
                againTex << missing[i];
            }
        }
        const QList<std::optional<FormulaLook>> redrawn = drawnLooks(again);
        for (qsizetype k = 0; k < again.size(); ++k)
            if (redrawn[k])
                keep(againTex[k], *redrawn[k]);
        return looks;
    }

    // The looks of MathML formulas, in their order, drawn by the office in
    // one hidden document, each on a paragraph of its own; nothing for a
    // formula whose look it did not give, or for all when that fails.
    // The office's drawing of a hidden document grows faster than its
    // number of formulas (1,000 at once took twice as long as ten hidden
    // documents of 100): many are drawn a hundred at a time, which also
    // keeps each call to the office short.
    QList<std::optional<FormulaLook>> drawnLooks(const QStringList& mathml, bool* drew = nullptr) {
        constexpr qsizetype chunk = 100;
        if (mathml.size() <= chunk)
            return drawnLooksAtOnce(mathml, drew);
        QList<std::optional<FormulaLook>> result;
        bool any = false;
        for (qsizetype from = 0; from < mathml.size(); from += chunk) {
            bool part = false;
            result << drawnLooksAtOnce(mathml.mid(from, chunk), &part);
            any = any || part;
        }
        if (drew)
            *drew = any;
        return result;
    }

    // `drew` says whether the office drew the document at all.
    QList<std::optional<FormulaLook>> drawnLooksAtOnce(const QStringList& mathml,
                                                       bool* drew = nullptr) {
        QList<std::optional<FormulaLook>> result(mathml.size());
        if (mathml.isEmpty())
            return result;
        QList<OdfPiece> pieces;
        const auto frameName = [](qsizetype i) { return QStringLiteral("f%1").arg(i); };
        for (qsizetype i = 0; i < mathml.size(); ++i) {
            OdfPiece formula{OdfPiece::Kind::Formula, mathml[i], {}, 0, 0, false};
            formula.name = frameName(i);
            pieces << formula
                   << OdfPiece{OdfPiece::Kind::Text, QStringLiteral("\r"), {}, 0, 0, false};
        }
        QByteArray drawn;
        try {
            drawn = office->rewritten(odfTextPackage(odfText(pieces, std::nullopt, true)));
        } catch (const Failure&) {
            return result;
        }
        const QHash<QString, FormulaLook> looks = formulaLooks(drawn);
        // The office wrote the document back, even if without a formula.
        if (drew)
            *drew = !looks.isEmpty() || [&drawn] {
                const auto files = unzipped(drawn, 256 * 1024 * 1024);
                return files && files->contains(QStringLiteral("content.xml"));
            }();
        for (qsizetype i = 0; i < mathml.size(); ++i)
            if (const auto it = looks.constFind(frameName(i)); it != looks.constEnd())
                result[i] = *it;
        return result;
    }

    bridge::Office& require(const char* operation) const {
        if (!office)
            throw Failure(QStringLiteral("%1: the word processor is not connected.")
                              .arg(QLatin1String(operation)));
        return *office;
    }
};

LibreOfficeApplication::LibreOfficeApplication(OfficeOptions options)
    : m_options(std::move(options)), d(std::make_unique<Impl>()) {}

LibreOfficeApplication::~LibreOfficeApplication() {
    disconnect();
}

void LibreOfficeApplication::connect() {
    std::shared_ptr<OfficeProcess> started;
    std::unique_ptr<bridge::Office> office = attachOrStart(m_options, &started);
    if (started)
        m_started = started;
    d->office = std::move(office);
    // Another office may draw formulas otherwise.
    d->formulaSettings.reset();
}

bool LibreOfficeApplication::isConnected() const {
    return bool(d->office);
}

LibreOfficeDocument& LibreOfficeApplication::addDocument() {
    auto impl = std::make_unique<LibreOfficeDocument::Impl>();
    impl->doc = d->require("Documents.Add").addDocument(!d->visible);
    impl->app = this;
    m_documents.push_back(
        std::unique_ptr<LibreOfficeDocument>(new LibreOfficeDocument(std::move(impl))));
    return *m_documents.back();
}

void LibreOfficeApplication::setCheckSpellingAsYouType(bool on) {
    bridge::Office& office = d->require("CheckSpellingAsYouType");
    // A view that is open already keeps its own switch, which decides
    // whether its words are marked; setting it writes the office's setting
    // too, so the office's setting is made right afterwards.
    for (const auto& doc : m_documents)
        if (!doc->d->closed)
            doc->d->doc->setSpellOnline(on);
    office.setSpellingAutoCheck(on);
}

void LibreOfficeApplication::setCheckGrammarAsYouType(bool on) {
    d->require("CheckGrammarAsYouType").setGrammarAutoCheck(on);
}

bool LibreOfficeApplication::checkSpellingAsYouType() const {
    return d->require("CheckSpellingAsYouType").spellingAutoCheck();
}

bool LibreOfficeApplication::checkGrammarAsYouType() const {
    return d->require("CheckGrammarAsYouType").grammarAutoCheck();
}

void LibreOfficeApplication::setVisible(bool visible) {
    d->require("Visible");
    d->visible = visible;
    for (const auto& doc : m_documents)
        if (!doc->d->closed)
            doc->d->doc->setVisible(visible);
}

QStringList LibreOfficeApplication::frameTitles() const {
    return d->require("Windows").frameTitles();
}

void LibreOfficeApplication::disconnect() {
    // Only references go; the office and its documents stay as they are.
    m_documents.clear();
    d->office.reset();
    d->visible = false;
}

QString LibreOfficeApplication::productVersion() const {
    return d->require("Version").productVersion();
}

void LibreOfficeApplication::recordVersionSeen() {
    d->require("RecordVersionSeen").recordVersionSeen();
}

namespace {

// A picture as the office is given it: its bytes (an SVG cleaned of
// everything that names a file or an address) and the file the office
// measures it from (for an SVG, a temporary copy of the cleaned bytes).
struct SafePicture {
    QByteArray bytes;
    QString measured;
    std::shared_ptr<QTemporaryFile> copy;
};

Outcome<SafePicture> safePicture(const QString& path) {
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    QFile file(absolute);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return Problem(QStringLiteral("The file %1 could not be found.").arg(absolute));
    if (file.size() > kMaxPictureBytes)
        return Problem(pictureTooLargeText(info.fileName(), file.size()));
    // At most the limit, whatever the file says of its size.
    const QByteArray bytes = file.read(kMaxPictureBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Problem(
            QStringLiteral("The file %1 could not be read: %2").arg(absolute, file.errorString()));
    if (bytes.size() > kMaxPictureBytes)
        return Problem(pictureTooLargeText(info.fileName(), bytes.size()));
    if (!looksLikeSvg(bytes.left(4096)))
        return SafePicture{bytes, absolute, nullptr};
    Outcome<QByteArray> cleaned = cleanSvg(bytes);
    if (!cleaned)
        return cleaned.problem();
    auto copy = std::make_shared<QTemporaryFile>(QDir::tempPath() +
                                                 QStringLiteral("/tolvane-picture-XXXXXX.svg"));
    if (!copy->open() || copy->write(cleaned.value()) != cleaned.value().size() || !copy->flush())
        return Problem(QStringLiteral("the SVG picture could not be measured: no temporary file "
                                      "could be written in %1")
                           .arg(QDir::tempPath()));
    return SafePicture{cleaned.value(), copy->fileName(), copy};
}

} // namespace

void LibreOfficeDocument::insertFormula(const QString& tex, bool displayed) {
    insertRun({WordPiece{WordPiece::Kind::Formula, tex, displayed}},
              [](qsizetype, const QString& why) -> QString { throw Failure(why); });
}

void LibreOfficeDocument::insertRun(const QList<WordPiece>& pieces,
                                    const Replacement& replacement) {
    // Formulas not converted yet, all in one go.
    FormulaCache& formulas = d->app->d->formulas;
    QStringList unknown;
    QSet<QString> seen;
    for (const WordPiece& p : pieces)
        if (p.kind == WordPiece::Kind::Formula && formulas.mathml(p.content).isEmpty() &&
            !seen.contains(p.content)) {
            unknown << p.content;
            seen.insert(p.content);
        }
    QHash<QString, QString> refused;
    if (!unknown.isEmpty()) {
        const QStringList why = formulas.prepare(unknown);
        for (qsizetype i = 0; i < unknown.size(); ++i)
            if (!why.value(i).isEmpty())
                refused.insert(unknown[i], why[i]);
    }

    QStringList drawable;
    for (const WordPiece& p : pieces)
        if (p.kind == WordPiece::Kind::Formula && !formulas.mathml(p.content).isEmpty())
            drawable << p.content;
    const QHash<QString, FormulaLook> looks =
        drawable.isEmpty() ? QHash<QString, FormulaLook>() : d->app->d->looksOf(drawable);

    // A formula the office drew empty (nested deeper than its formula
    // editor reads) would print as a blank; one larger than the page's text
    // would be cut off, and the office then leaves out the text after it.
    std::optional<QSize> area;
    const auto unprintableLook = [&](const FormulaLook& look) -> QString {
        if (notationOf(look.object).trimmed().isEmpty())
            return QStringLiteral("the word processor draws the formula empty (it is nested "
                                  "too deeply or too large for its formula editor)");
        if (!area) {
            try {
                area = d->doc->textArea();
            } catch (const Failure&) {
                area = QSize();
            }
        }
        if (area->isValid() && (look.width > area->width() || look.height > area->height()))
            return QStringLiteral("the formula is larger than the page's text (%1 x %2 cm; "
                                  "the text is %3 x %4 cm)")
                .arg(look.width / 1000.0, 0, 'f', 1)
                .arg(look.height / 1000.0, 0, 'f', 1)
                .arg(area->width() / 1000.0, 0, 'f', 1)
                .arg(area->height() / 1000.0, 0, 'f', 1);
        return QString();
    };

    // Everything that cannot be written is known before anything is: the
    // run then goes to the office in one call.
    QList<OdfPiece> run;
    bool objects = false;
    const auto addText = [&run](const QString& text) {
        if (text.isEmpty())
            return;
        if (!run.isEmpty() && run.last().kind == OdfPiece::Kind::Text)
            run.last().content += text;
        else
            run << OdfPiece{OdfPiece::Kind::Text, text, {}, 0, 0, false};
    };
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const WordPiece& p = pieces[i];
        switch (p.kind) {
        case WordPiece::Kind::Text:
            addText(p.content);
            break;
        case WordPiece::Kind::Picture: {
            const Outcome<SafePicture> picture = safePicture(p.content);
            if (!picture) {
                addText(replacement(i, picture.message()));
                break;
            }
            // The office measures what it is given, never the file itself:
            // an SVG is measured as cleaned.
            QSize size;
            try {
                size = d->doc->pictureSize(
                    QUrl::fromLocalFile(picture->measured).toString(QUrl::FullyEncoded));
            } catch (const Failure& e) {
                addText(replacement(i, e.text()));
                break;
            }
            run << OdfPiece{OdfPiece::Kind::Picture, QString(), picture->bytes, size.width(),
                            size.height(),           false};
            objects = true;
            break;
        }
        case WordPiece::Kind::Formula: {
            const QString mathml = formulas.mathml(p.content);
            if (mathml.isEmpty()) {
                addText(replacement(
                    i, refused.value(p.content, QStringLiteral("the formula \\(%1\\) could "
                                                               "not be converted")
                                                    .arg(p.content.left(200)))));
                break;
            }
            if (d->app->d->undrawable.contains(p.content)) {
                addText(replacement(i, QStringLiteral("the word processor could not draw the "
                                                      "formula (it is nested too deeply or too "
                                                      "large for its formula editor)")));
                break;
            }
            OdfPiece formula{OdfPiece::Kind::Formula, mathml, {}, 0, 0, p.displayed};
            if (const auto look = looks.constFind(p.content); look != looks.constEnd()) {
                if (const QString why = unprintableLook(*look); !why.isEmpty()) {
                    addText(replacement(i, why));
                    break;
                }
                formula.look = *look;
            }
            run << formula;
            objects = true;
            break;
        }
        }
    }
    if (!objects) {
        if (!run.isEmpty())
            d->doc->append(run.first().content);
        return;
    }
    d->doc->beginUpdate();
    try {
        d->doc->appendRun(run);
    } catch (...) {
        try {
            d->doc->endUpdate();
        } catch (...) {
        }
        throw;
    }
    d->doc->endUpdate();
}

QStringList LibreOfficeApplication::prepareFormulas(const QStringList& tex) {
    return d->formulas.prepare(tex);
}

int LibreOfficeApplication::formulaConversions() const {
    return d->formulas.conversions();
}

bool LibreOfficeApplication::terminateOffice(const OfficeOptions& options) {
    std::unique_ptr<bridge::Office> office =
        officeBridge().attach(options.pipeName, options.callTimeoutMs);
    if (!office)
        return false;
    office->terminate();
    return true;
}

} // namespace tolvane::docs
