#pragma once

#include "docs/WordApi.h"
#include "docs/WordText.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tolvane::docs {

class RecordingWordApplication;

// A document kept as paragraphs. It begins as one empty paragraph, as a new
// word-processor document does. A paragraph carries the font in effect when
// its first character arrived; a font set while the last paragraph is still
// empty becomes that paragraph's font, as it does in the office.
class RecordingWordDocument : public WordDocument {
public:
    void setCaption(const QString& caption) override;
    void insertAfter(const QString& text) override;
    void insertAfterLastSentence(const QString& text) override;
    // The file must exist (the office cannot insert a missing one). Its
    // content stands in the text as fileMarker(path), on a paragraph of its
    // own unless the last paragraph is still empty.
    void insertFileAfterLastSentence(const QString& path) override;
    void setLastSentenceFont(const WordFont& font) override;
    // Writes the text (paragraphs joined by "\n") as UTF-8, whatever the
    // format, so that the files a renderer writes can be checked without the
    // office; failFilesAfter on the application makes it fail instead.
    void saveToFile(const QString& path, FileFormat format) override;
    void close() override;
    bool isClosed() const { return m_closed; }
    // A picture stands in the text as pictureMarker(path); the file must
    // exist.
    void insertPicture(const QString& path) override;
    // A formula stands in the text as formulaMarker(tex); a displayed one on
    // a paragraph of its own. A formula the application was told to refuse
    // raises Failure and writes nothing.
    void insertFormula(const QString& tex, bool displayed) override;
    // A table stands in the text as one paragraph a row, its cells joined by
    // tabs (the header row bold), and is kept whole in tables().
    void insertTable(const QList<QStringList>& rows) override;
    // Each tab stop set, in centimetres, and the paragraph it was set on
    // (its place among paragraphs()).
    void setTabStop(double centimetres) override {
        m_tabStops << qMakePair(centimetres, int(m_paragraphs.size()) - 1);
    }
    const QList<QPair<double, int>>& tabStops() const { return m_tabStops; }
    // Logged as "begin update" and "end update"; they must pair up.
    void beginUpdate() override;
    void endUpdate() override;
    // Begins not yet ended.
    int updateDepth() const { return m_updateDepth; }

    static QString fileMarker(const QString& path);
    static QString pictureMarker(const QString& path);
    static QString formulaMarker(const QString& tex);

    QString caption() const { return m_caption; }
    // Every paragraph, the last (open) one included, even when empty.
    const QList<WordParagraph>& paragraphs() const { return m_paragraphs; }
    // All appended text: the paragraphs joined by "\r".
    QString text() const { return joinParagraphs(m_paragraphs); }
    WordFont font() const { return m_font; }
    QStringList insertedFiles() const { return m_files; }
    // Each font set, in order.
    const QList<WordFont>& fontCalls() const { return m_fontCalls; }
    // Each table inserted, its rows filled up to the widest.
    const QList<QList<QStringList>>& tables() const { return m_tables; }

private:
    QList<QPair<double, int>> m_tabStops;
    friend class RecordingWordApplication;
    explicit RecordingWordDocument(RecordingWordApplication* app);
    void append(const QString& text);
    void check(const QString& operation) const;

    RecordingWordApplication* m_app;
    QString m_caption;
    QList<WordParagraph> m_paragraphs;
    WordFont m_font;
    QStringList m_files;
    QList<WordFont> m_fontCalls;
    QList<QList<QStringList>> m_tables;
    bool m_closed = false;
    int m_updateDepth = 0;
};

// A stand-in for the office that records what a renderer asks of it. Calls
// on a disconnected application, or on its documents, raise Failure, as
// they would against the real office; the documents themselves stay
// readable after disconnect, as the real ones stay open.
class RecordingWordApplication : public WordApplication {
public:
    RecordingWordApplication();
    ~RecordingWordApplication() override;

    void connect() override;
    RecordingWordDocument& addDocument() override;
    void setCheckSpellingAsYouType(bool on) override;
    void setCheckGrammarAsYouType(bool on) override;
    void setVisible(bool visible) override;
    void disconnect() override;
    // Logs "prepareFormulas <count>"; refused formulas give their message.
    QStringList prepareFormulas(const QStringList& tex) override;

    // Makes the formula `tex` fail to convert with `message` (an empty
    // message accepts it again), as the office's converter may.
    void setFormulaFailure(const QString& tex, const QString& message);

    // Makes the next connects fail with this message (an empty text lets
    // them succeed again).
    void setConnectFailure(const QString& message = QStringLiteral("Word is not available"));
    // The next saveToFile after `files` successful ones writes half a file
    // and fails, as a full disk or an office killed mid-way does (-1: never).
    void failFilesAfter(int files) { m_failFilesAfter = files; }
    int filesSaved() const { return m_filesSaved; }

    bool isConnected() const { return m_connected; }
    int connectCount() const { return m_connects; }
    int disconnectCount() const { return m_disconnects; }
    bool isVisible() const { return m_visible; }
    // Unset until the renderer sets them.
    std::optional<bool> checkSpellingAsYouType() const { return m_spelling; }
    std::optional<bool> checkGrammarAsYouType() const { return m_grammar; }

    int documentCount() const { return int(m_documents.size()); }
    RecordingWordDocument& document(int index) const;
    RecordingWordDocument& lastDocument() const;

    // Every call in order, one line each, for checks of the order of calls:
    // "connect", "addDocument", "caption <text>", "spelling 0", "grammar 0",
    // "insertAfter <text>", "insertAfterLastSentence <text>", "insertFile
    // <path>", "font <name> bold <0|1> italic <0|1> shadow <0|1> size <n>",
    // "visible <0|1>", "disconnect", "picture <path>", "formula <tex>",
    // "displayed formula <tex>", "table <rows>x<columns>". A failed connect
    // logs "connect failed".
    const QStringList& log() const { return m_log; }

private:
    friend class RecordingWordDocument;
    void requireConnected(const QString& operation) const;

    bool m_connected = false;
    int m_connects = 0;
    int m_disconnects = 0;
    bool m_visible = false;
    std::optional<bool> m_spelling;
    std::optional<bool> m_grammar;
    QString m_connectFailure;
    QHash<QString, QString> m_formulaFailures;
    std::vector<std::unique_ptr<RecordingWordDocument>> m_documents;
    QStringList m_log;
    int m_failFilesAfter = -1;
    int m_filesSaved = 0;
};

} // namespace tolvane::docs
