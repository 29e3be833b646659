#pragma once

#include "docs/OfficeProcess.h"
#include "docs/WordApi.h"
#include "docs/WordText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tolvane::docs {

// Where the office listens and how it is started when nothing answers. The
// defaults are the lecturer's office: visible, their own profile, a pipe of
// this program per user. Tests use a headless office with a private profile
// and a pipe of their own.
struct OfficeOptions {
    OfficeOptions();

    QString pipeName;
    bool headless = false;
    // Empty: the user's own profile.
    QString profileDir;
    QString program = QStringLiteral("soffice");
    // How long a started office may take until it answers.
    int startTimeoutMs = 60000;
    // How long one call to the office may take (a document written, a
    // picture read, a file exported) before it is given up with a message
    // and the connection closed; 0: as long as it takes.
    int callTimeoutMs = 90000;

    // "tolvane_office_<uid>".
    static QString defaultPipeName();
    // The command-line arguments that make an office listen on the pipe.
    QStringList arguments() const;
};

class LibreOfficeApplication;

// A Writer document of the office. Besides the operations of WordDocument it
// reads itself back, for checks of what was written.
class LibreOfficeDocument : public WordDocument {
public:
    ~LibreOfficeDocument() override;

    void setCaption(const QString& caption) override;
    void insertAfter(const QString& text) override;
    void insertAfterLastSentence(const QString& text) override;
    void insertFileAfterLastSentence(const QString& path) override;
    void setLastSentenceFont(const WordFont& font) override;
    void setTabStop(double centimetres) override;
    void insertPicture(const QString& path) override;
    // Converts the formula first when it was not prepared.
    void insertFormula(const QString& tex, bool displayed) override;
    // The whole run goes to the office as one inserted piece of ODF text,
    // its formulas built there from their MathML; formulas not yet
    // converted are converted first, in one go.
    void insertRun(const QList<WordPiece>& pieces, const Replacement& replacement) override;
    void insertTable(const QList<QStringList>& rows) override;
    void beginUpdate() override;
    void endUpdate() override;

    // The title of the document's frame.
    QString caption() const;
    // Every paragraph in order, each with the font of its first text.
    QList<WordParagraph> paragraphs() const;
    // The paragraphs' texts joined by "\r".
    QString text() const;
    bool isVisible() const;
    // Whether the document's view checks spelling as it is typed (and marks
    // the words it does not know), as the view has it now.
    bool checksSpellingAsYouType() const;
    // The pictures and formula objects: "picture <width>x<height>" (1/100
    // mm) and "formula <the office's formula text>".
    QStringList objects() const;
    // The text tables in the order of the text: each its rows of cell
    // texts.
    QList<QList<QStringList>> tables() const;
    // PDF is exported, ODT and DOCX stored, through the office's filters.
    void saveToFile(const QString& path, FileFormat format) override;
    void close() override;

private:
    friend class LibreOfficeApplication;
    struct Impl;
    explicit LibreOfficeDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// The office driven through UNO. connect attaches to the office listening on
// the pipe, or starts one that listens there and waits until it answers;
// disconnect drops every reference and leaves the office and its documents
// open. Every failure raises Failure with the office's own message; where
// the UNO module cannot be loaded (no office installed), connect's message
// names the module and why.
class LibreOfficeApplication : public WordApplication {
public:
    explicit LibreOfficeApplication(OfficeOptions options = OfficeOptions());
    ~LibreOfficeApplication() override;

    void connect() override;
    // A new Writer document, hidden until setVisible(true).
    LibreOfficeDocument& addDocument() override;
    // These are the office's own settings (automatic spell checking, and
    // automatic grammar checking where a checker is installed), as Word's
    // options are Word's own.
    void setCheckSpellingAsYouType(bool on) override;
    void setCheckGrammarAsYouType(bool on) override;
    // Shows (or hides) the frames of the documents added since connect.
    void setVisible(bool visible) override;
    void disconnect() override;
    // Converted formulas are kept on disk (formulaCacheDir()).
    QStringList prepareFormulas(const QStringList& tex) override;
    // How many formulas this application converted rather than found.
    int formulaConversions() const;

    const OfficeOptions& options() const { return m_options; }
    bool isConnected() const;
    // The settings as the office has them now.
    bool checkSpellingAsYouType() const;
    bool checkGrammarAsYouType() const;
    // The titles of all the office's frames, documents left open earlier
    // included.
    QStringList frameTitles() const;
    // The office this object started, if connect had to start one; null when
    // it attached to one that was already there.
    std::shared_ptr<OfficeProcess> startedOffice() const { return m_started; }

    // Ends the office listening on the pipe of these options, if one answers;
    // true when one did. Only for an office this program owns (tests): the
    // program never ends the lecturer's office.
    static bool terminateOffice(const OfficeOptions& options);

    // The version the running office reports of itself
    // (/org.openoffice.Setup/Product, ooSetupVersion), e.g. "7.4".
    QString productVersion() const;

    // Records in the office's profile that its version has run there, so
    // that the next office started on that profile skips its first-run
    // self-tests (a headless office never records it itself).
    void recordVersionSeen();

private:
    friend class LibreOfficeDocument;
    struct Impl;
    OfficeOptions m_options;
    std::unique_ptr<Impl> d;
    std::vector<std::unique_ptr<LibreOfficeDocument>> m_documents;
    std::shared_ptr<OfficeProcess> m_started;
};

// Start-up's check, which starts no office: create finds the office's
// program (soffice on PATH, its links followed) and reads the version its
// installation declares beside it (installedOfficeVersion). Nothing runs, so
// quit and release have nothing to end.
class LibreOfficeVersionProbe : public WordVersionProbe {
public:
    // program: the office's command, a name looked up on PATH or a path.
    explicit LibreOfficeVersionProbe(QString program = QStringLiteral("soffice"));
    ~LibreOfficeVersionProbe() override;

    // False when there is no such program, or its folder holds no version
    // file, or the files cannot be read or name no version.
    bool create() override;
    // The version in the year.month scheme (yearMonthVersion), with the
    // locale's decimal separator. Raises Failure before create succeeded.
    QString version() override;
    void quit() override;
    void release() override;

    // The office's own version text, e.g. "7.4"; empty before create
    // succeeded.
    QString officeVersion() const { return m_officeVersion; }
    // The folder whose files were read; empty before create succeeded.
    QString programDir() const { return m_programDir; }

private:
    QString m_program;
    QString m_programDir;
    QString m_officeVersion;
};

// The UNO module that drives the office (built beside the executable): where
// it is looked for. Tests may point elsewhere; an empty path restores the
// default, beside the executable (or in the build tree for programs that run
// from another folder of it).
QString unoModulePath();
void setUnoModulePath(const QString& path);

} // namespace tolvane::docs
