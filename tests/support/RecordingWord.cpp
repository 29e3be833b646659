/*
 * Records what a renderer asks of the word processor. Each call is checked against the
 * application's connection, logged, then applied to a list of paragraphs that tests read back.
 * Inserted files, pictures and formulas are written as marker text, and tables as tab-joined rows.
 * The application owns its documents and holds the switches that make connects, formulas and saves
 * fail.
 */
#include "tests/support/RecordingWord.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tolvane::docs {

namespace {

// Booleans are logged as "1" or "0".
QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// The document starts with one empty paragraph in the default font, so m_paragraphs.last() always
// has an element to use.
RecordingWordDocument::RecordingWordDocument(RecordingWordApplication* app) : m_app(app) {
    m_paragraphs.append(WordParagraph{QString(), m_font});
}

void RecordingWordDocument::check(const QString& operation) const {
    m_app->requireConnected(operation);
}

void RecordingWordDocument::setCaption(const QString& caption) {
    check(QStringLiteral("Caption"));
    m_caption = caption;
    m_app->m_log << QStringLiteral("caption ") + caption;
}

// Each '\r' closes the last paragraph and opens a new one in the current font. A paragraph still
// empty takes the current font before text arrives. For example, "a\rb" on a last paragraph "x"
// gives "xa" and "b". "\r" alone leaves a new empty paragraph open.
void RecordingWordDocument::append(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char('\r'));
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            m_paragraphs.append(WordParagraph{QString(), m_font});
        WordParagraph& last = m_paragraphs.last();
        if (last.text.isEmpty())
            last.font = m_font;
        last.text += pieces[i];
    }
}

void RecordingWordDocument::insertAfter(const QString& text) {
    check(QStringLiteral("InsertAfter"));
    m_app->m_log << QStringLiteral("insertAfter ") + text;
    append(text);
}

void RecordingWordDocument::insertAfterLastSentence(const QString& text) {
    check(QStringLiteral("InsertAfter"));
    m_app->m_log << QStringLiteral("insertAfterLastSentence ") + text;
    append(text);
}

QString RecordingWordDocument::fileMarker(const QString& path) {
    return QStringLiteral("[file %1]").arg(path);
}

void RecordingWordDocument::insertFileAfterLastSentence(const QString& path) {
    check(QStringLiteral("InsertFile"));
    m_app->m_log << QStringLiteral("insertFile ") + path;
    if (!QFileInfo(path).isFile())
        throw Failure(QStringLiteral("The file %1 could not be found.").arg(path));
    m_files << path;
    // The office begins the file's content on a paragraph of its own; what
    // is appended next continues its last paragraph.
    if (!m_paragraphs.last().text.isEmpty())
        append(QStringLiteral("\r"));
    append(fileMarker(path));
}

void RecordingWordDocument::saveToFile(const QString& path, FileFormat format) {
    check(QStringLiteral("SaveAs"));
    static const char* const kFormats[] = {"pdf", "odt", "docx"};
    // kFormats is indexed by the enum's value.
    m_app->m_log << QStringLiteral("save %1 %2").arg(QLatin1String(kFormats[int(format)]), path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    QString content = text();
    content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QByteArray bytes = content.toUtf8();
    // With failFilesAfter(2), the first two saves succeed and the third writes half its bytes and
    // throws. m_filesSaved stays at 2, so every later save fails as well.
    if (m_app->m_failFilesAfter >= 0 && m_app->m_filesSaved >= m_app->m_failFilesAfter) {
        file.write(bytes.left(bytes.size() / 2));
        throw Failure(QStringLiteral("Cannot write %1: No space left on device").arg(path));
    }
    if (file.write(bytes) != bytes.size())
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    // Only whole writes are counted.
    ++m_app->m_filesSaved;
}

void RecordingWordDocument::close() {
    check(QStringLiteral("Close"));
    m_app->m_log << QStringLiteral("close");
    m_closed = true;
}

void RecordingWordDocument::setLastSentenceFont(const WordFont& font) {
    check(QStringLiteral("Font"));
    m_app->m_log << QStringLiteral("font %1 bold %2 italic %3 shadow %4 size %5")
                        .arg(font.name, flag(font.bold), flag(font.italic), flag(font.shadow))
                        .arg(font.size);
    // The font applies to text appended from now on. The paragraph already holding text keeps its
    // own font.
    m_font = font;
    m_fontCalls << font;
    if (m_paragraphs.last().text.isEmpty())
        m_paragraphs.last().font = font;
}

QString RecordingWordDocument::pictureMarker(const QString& path) {
    return QStringLiteral("[picture %1]").arg(path);
}

QString RecordingWordDocument::formulaMarker(const QString& tex) {
    return QStringLiteral("[formula %1]").arg(tex);
}

void RecordingWordDocument::insertPicture(const QString& path) {
    check(QStringLiteral("InsertPicture"));
    m_app->m_log << QStringLiteral("picture ") + path;
    if (!QFileInfo(path).isFile())
        throw Failure(QStringLiteral("The file %1 could not be found.").arg(path));
    append(pictureMarker(path));
}

void RecordingWordDocument::insertFormula(const QString& tex, bool displayed) {
    check(QStringLiteral("InsertFormula"));
    m_app->m_log << (displayed ? QStringLiteral("displayed formula ")
                               : QStringLiteral("formula ")) +
                        tex;
    // The refusal is raised before anything is appended, so a refused formula leaves the text as
    // it was.
    if (const auto it = m_app->m_formulaFailures.constFind(tex);
        it != m_app->m_formulaFailures.constEnd())
        throw Failure(it.value());
    if (!displayed) {
        append(formulaMarker(tex));
        return;
    }
    // A displayed formula gets a paragraph of its own. It opens one unless the last paragraph is
    // empty, and the trailing "\r" makes the text that follows start a fresh paragraph.
    if (!m_paragraphs.last().text.isEmpty())
        append(QStringLiteral("\r"));
    append(formulaMarker(tex) + QStringLiteral("\r"));
}

void RecordingWordDocument::insertTable(const QList<QStringList>& rows) {
    check(QStringLiteral("InsertTable"));
    // The widest row sets the column count. If every row is empty (or there are none), the log
    // reads "table 0x0" and nothing is recorded.
    qsizetype columns = 0;
    for (const QStringList& row : rows)
        columns = std::max(columns, row.size());
    m_app->m_log << QStringLiteral("table %1x%2").arg(columns ? rows.size() : 0).arg(columns);
    if (columns == 0)
        return;
    QList<QStringList> table = rows;
    // Short rows are padded with empty cells. For [["a","b"],["c"]], the stored rows are "a|b" and
    // "c|" as two columns.
    for (QStringList& row : table)
        while (row.size() < columns)
            row << QString();
    m_tables << table;
    if (!m_paragraphs.last().text.isEmpty())
        m_paragraphs.append(WordParagraph{QString(), m_font});
    WordFont header = m_font;
    header.bold = true;
    WordFont body = m_font;
    body.bold = false;
    // Each row fills the open paragraph and then opens another. The table therefore ends with an
    // empty paragraph in the current font, and the example above gives "a\tb" (bold), "c\t", then
    // "".
    for (qsizetype r = 0; r < table.size(); ++r) {
        WordParagraph& last = m_paragraphs.last();
        last.text = table[r].join(QLatin1Char('\t'));
        last.font = r == 0 ? header : body;
        m_paragraphs.append(WordParagraph{QString(), m_font});
    }
}

void RecordingWordDocument::beginUpdate() {
    check(QStringLiteral("BeginUpdate"));
    m_app->m_log << QStringLiteral("begin update");
    ++m_updateDepth;
}

void RecordingWordDocument::endUpdate() {
    check(QStringLiteral("EndUpdate"));
    m_app->m_log << QStringLiteral("end update");
    // An end without a begin throws, so the depth never goes below zero.
    if (m_updateDepth == 0)
        throw Failure(QStringLiteral("An update was ended that had not begun."));
    --m_updateDepth;
}

RecordingWordApplication::RecordingWordApplication() = default;
RecordingWordApplication::~RecordingWordApplication() = default;

void RecordingWordApplication::requireConnected(const QString& operation) const {
    if (!m_connected)
        throw Failure(QStringLiteral("%1: the word processor is not connected.").arg(operation));
}

void RecordingWordApplication::connect() {
    // A failed connect throws before counting, leaving m_connected as it was.
    if (!m_connectFailure.isEmpty()) {
        m_log << QStringLiteral("connect failed");
        throw Failure(m_connectFailure);
    }
    ++m_connects;
    m_connected = true;
    m_log << QStringLiteral("connect");
}

RecordingWordDocument& RecordingWordApplication::addDocument() {
    requireConnected(QStringLiteral("Documents.Add"));
    m_log << QStringLiteral("addDocument");
    // The document's constructor is private, so new is used here, where friendship allows it,
    // rather than make_unique.
    m_documents.push_back(std::unique_ptr<RecordingWordDocument>(new RecordingWordDocument(this)));
    return *m_documents.back();
}

void RecordingWordApplication::setCheckSpellingAsYouType(bool on) {
    requireConnected(QStringLiteral("CheckSpellingAsYouType"));
    m_log << QStringLiteral("spelling ") + flag(on);
    m_spelling = on;
}

void RecordingWordApplication::setCheckGrammarAsYouType(bool on) {
    requireConnected(QStringLiteral("CheckGrammarAsYouType"));
    m_log << QStringLiteral("grammar ") + flag(on);
    m_grammar = on;
}

void RecordingWordApplication::setVisible(bool visible) {
    requireConnected(QStringLiteral("Visible"));
    m_log << QStringLiteral("visible ") + flag(visible);
    m_visible = visible;
}

// Disconnecting needs no connection and is always counted.
void RecordingWordApplication::disconnect() {
    ++m_disconnects;
    m_connected = false;
    m_log << QStringLiteral("disconnect");
}

QStringList RecordingWordApplication::prepareFormulas(const QStringList& tex) {
    requireConnected(QStringLiteral("PrepareFormulas"));
    m_log << QStringLiteral("prepareFormulas %1").arg(tex.size());
    QStringList problems;
    // An accepted formula yields an empty string, so the result lines up one to one with `tex`.
    for (const QString& t : tex)
        problems << m_formulaFailures.value(t);
    return problems;
}

void RecordingWordApplication::setFormulaFailure(const QString& tex, const QString& message) {
    if (message.isEmpty())
        m_formulaFailures.remove(tex);
    else
        m_formulaFailures.insert(tex, message);
}

void RecordingWordApplication::setConnectFailure(const QString& message) {
    m_connectFailure = message;
}

RecordingWordDocument& RecordingWordApplication::document(int index) const {
    // With no documents, lastDocument asks for index -1 and throws.
    if (index < 0 || index >= documentCount())
        throw Failure(QStringLiteral("There is no document %1.").arg(index));
    return *m_documents[size_t(index)];
}

RecordingWordDocument& RecordingWordApplication::lastDocument() const {
    return document(documentCount() - 1);
}

} // namespace tolvane::docs
