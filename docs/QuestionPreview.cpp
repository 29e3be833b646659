/*
 * Turns question texts into a picture of their first printed page: a hidden word-processor
 * document is filled, saved as PDF in a temporary folder and rasterised with pdftoppm.
 * showQuestionPreview then crops the blank rest of that picture, shows it scaled in a label and
 * warns of anything marked not printed. printedTexts gathers the texts a question prints, for that
 * rendering.
 */
#include "docs/QuestionPreview.h"

#include "docs/LibreOffice.h"
#include "docs/NotatedDocument.h"

#include "core/Messages.h"
#include "db/Question.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <QProcess>
#include <QTemporaryDir>

namespace tolvane::docs {

QuestionPreview renderQuestionPreview(const QStringList& texts, const QString& docDir) {
    // The PDF and PNG live here and go with the folder when the function returns, so the page must
    // be loaded into memory before then.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw Failure(QStringLiteral("No temporary folder for the preview."));
    LibreOfficeApplication word;
    word.connect();
    LibreOfficeDocument& doc = word.addDocument();
    QuestionPreview preview;
    try {
        BufferedDocument out(word, doc, docDir);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            out.appendText(texts[i], QStringLiteral("The question"));
            // Each text ends with a carriage return, so the next one starts on a paragraph of its
            // own.
            out.append(QStringLiteral("\r"));
        }
        // Flushing puts the buffered content into the document before its problems are read and
        // before it is saved.
        out.flush();
        preview.problems = out.problems();
        const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
        doc.saveToFile(pdf, FileFormat::Pdf);
        // The office of a server has no picture export: poppler's
        // rasteriser makes the first page a picture.
        QProcess raster;
        // PNG at 96 dots per inch, page 1 only; -singlefile gives the name preview.png with no
        // page number added.
        raster.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"),
                      QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                      QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                      dir.filePath(QStringLiteral("preview"))});
        if (!raster.waitForStarted(10000))
            throw Failure(QStringLiteral("The preview needs pdftoppm: sudo apt install "
                                         "poppler-utils"));
        // A rasteriser that fails or runs too long leaves no picture, and the null page is refused
        // after cleanup.
        raster.waitForFinished(60000);
        preview.page.load(dir.filePath(QStringLiteral("preview.png")));
    } catch (...) {
        // A failing close is ignored so that the first exception is the one rethrown, after the
        // disconnect.
        try {
            doc.close();
        } catch (...) {
        }
        word.disconnect();
        throw;
    }
    doc.close();
    word.disconnect();
    if (preview.page.isNull())
        throw Failure(QStringLiteral("The office wrote no preview picture."));
    return preview;
}

QStringList printedTexts(const db::Question& question) {
    QStringList all = question.printedTexts();
    if (const auto* choice = question.as<db::MultipleChoice>())
        all << choice->correctLetters;
    QStringList texts;
    for (const QString& text : std::as_const(all))
        if (!text.trimmed().isEmpty())
            texts << text;
    return texts;
}

namespace {
// The preview's width on screen; the page is scaled down to it.
constexpr int kPreviewWidth = 560;
} // namespace

void showQuestionPreview(QLabel* label, const QStringList& texts, const QString& docDir) {
    if (texts.isEmpty()) {
        showMessage(QStringLiteral("There is nothing to preview yet."), QStringLiteral("Preview"),
                    MsgIcon::Information);
        return;
    }
    QuestionPreview preview;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        preview = renderQuestionPreview(texts, docDir);
    } catch (const Failure& e) {
        QApplication::restoreOverrideCursor();
        showMessage(QStringLiteral("The preview needs the word processor: %1").arg(e.text()),
                    QStringLiteral("Preview"), MsgIcon::Warning);
        return;
    }
    QApplication::restoreOverrideCursor();
    // The written part: the blank rest of the page is left out.
    QImage page = preview.page;
    // The bottom-left pixel is taken as the paper colour, and rows are scanned upward, every
    // second pixel, until one differs.
    const QRgb paper = page.pixel(0, page.height() - 1);
    int bottom = page.height() - 1;
    for (; bottom > 0; --bottom) {
        bool blank = true;
        for (int x = 0; x < page.width() && blank; x += 2)
            blank = page.pixel(x, bottom) == paper;
        if (!blank)
            break;
    }
    // A 40-row margin is kept below the last written row: if that row is 300, the picture keeps
    // rows 0 to 339.
    page = page.copy(0, 0, page.width(), qMin(page.height(), bottom + 40));
    // The picture is scaled down to at most 560 pixels wide and never enlarged.
    label->setPixmap(QPixmap::fromImage(
        page.scaledToWidth(qMin(kPreviewWidth, page.width()), Qt::SmoothTransformation)));
    label->show();
    if (!preview.problems.isEmpty())
        showMessage(QStringLiteral("Some pictures or formulas cannot print; they are marked "
                                   "[not printed: ...]:\n\n") +
                        preview.problems.join(QLatin1Char('\n')),
                    QStringLiteral("Preview"), MsgIcon::Warning);
}

} // namespace tolvane::docs
