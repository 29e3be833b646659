#include "docs/QuestionPreview.h"

#include "docs/LibreOffice.h"
#include "docs/NotatedDocument.h"

#include <QTemporaryDir>

namespace tolvane::docs {

QuestionPreview renderQuestionPreview(const QStringList& texts, const QString& docDir) {
    QTemporaryDir dir;
    if (!dir.isValid())
        throw WordError(QStringLiteral("No temporary folder for the preview."));
    LibreOfficeApplication word;
    word.connect();
    LibreOfficeDocument& doc = word.addDocument();
    QuestionPreview preview;
    try {
        BufferedDocument out(word, doc, docDir);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            out.appendText(texts[i], QStringLiteral("The question"));
            out.append(QStringLiteral("\r"));
        }
        out.flush();
        preview.problems = out.problems();
        const QString png = dir.filePath(QStringLiteral("preview.png"));
        doc.exportPng(png);
        preview.page.load(png);
    } catch (...) {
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
        throw WordError(QStringLiteral("The office wrote no preview picture."));
    return preview;
}

} // namespace tolvane::docs
