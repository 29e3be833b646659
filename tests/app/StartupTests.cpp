/*
 * Checks the start-up gate of the program: checkWordProcessor asks a probe to create the word
 * processor, read its version, quit it and release it, then accepts versions from 10.0 upward and
 * reports each refusal in one error message box. A recording FakeProbe drives the version cases,
 * while the file-based office probe reads the version and bootstrap files of a FakeOffice and must
 * leave that office unstarted. Further tests run the built program up to its login window, check
 * parseLocaleDecimal on its own, and check that openDataModule reports a bank file it cannot find.
 * MessageRecorder captures the message boxes each case raises.
 */
#include "app/Startup.h"
#include "db/DataModule.h"
#include "docs/LibreOffice.h"
#include "tests/support/FakeOffice.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestBank.h"
#include "tests/support/ToolRun.h"

#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {
// Stands in for the word processor and writes down what start-up asked of it.
struct FakeProbe : docs::WordVersionProbe {
    // Starts true so that a case only has to turn creation off to test a missing word processor.
    bool canCreate = true;
    QString text;
    // Keeps the order of the probe calls, which the test compares with the exact expected
    // sequence.
    QStringList calls;
    bool create() override {
        calls << "create";
        return canCreate;
    }
    QString version() override {
        calls << "version";
        return text;
    }
    void quit() override { calls << "quit"; }
    void release() override { calls << "release"; }
};
} // namespace

// The threshold shows in the cases: 10.0 passes and 9.99 fails. A version that does not parse with
// the given separator gets its own message under the "Zenlo" caption.
TEST(Startup, WordCheck) {
    struct Case {
        bool canCreate;
        const char* version;
        char separator;
        bool passes;
        const char* message; // nullptr: no message
        const char* caption;
    } cases[] = {
        {true, "10.0", '.', true, nullptr, nullptr},
        {true, "11.0", '.', true, nullptr, nullptr},
        {true, "22.8", '.', true, nullptr, nullptr},
        {true, "10,0", ',', true, nullptr, nullptr},
        {true, "9.0", '.', false, "Word version too old, Work XP or above required!",
         "Word version too old"},
        {true, "9.99", '.', false, "Word version too old, Work XP or above required!",
         "Word version too old"},
        {true, "11,0", '.', false, "'11,0' is not a valid floating point value", "Zenlo"},
        {true, "11.0", ',', false, "'11.0' is not a valid floating point value", "Zenlo"},
        {true, "", '.', false, "'' is not a valid floating point value", "Zenlo"},
        {false, "", '.', false, "This programme requires Microsoft Office Word!",
         "Word not installed"},
    };
    for (const Case& c : cases) {
        // The version and separator label any failure, so an empty version still shows as " sep ."
        // in the trace.
        SCOPED_TRACE(std::string(c.version) + " sep " + c.separator);
        test::MessageRecorder messages;
        FakeProbe probe;
        probe.canCreate = c.canCreate;
        probe.text = QString::fromLatin1(c.version);
        // The separator plays the locale's decimal sign: "10,0" passes with ',' but "11,0" with
        // '.' is refused as unparsable, not as too old.
        EXPECT_EQ(checkWordProcessor(probe, QChar::fromLatin1(c.separator)), c.passes);
        if (c.message) {
            // An ASSERT failure returns from the whole test body, so the cases after the failing
            // one are not run.
            ASSERT_EQ(messages.count(), 1);
            EXPECT_EQ(messages.last().text, QString::fromLatin1(c.message));
            EXPECT_EQ(messages.last().caption, QString::fromLatin1(c.caption));
            EXPECT_EQ(messages.last().icon, MsgIcon::Error);
            EXPECT_EQ(messages.last().buttons, QMessageBox::Ok);
        } else {
            // A passing version raises no message box at all.
            EXPECT_EQ(messages.count(), 0);
        }
        // Once created, the word processor is always quit and released
        // before the version is judged.
        if (c.canCreate)
            EXPECT_EQ(probe.calls, (QStringList{"create", "version", "quit", "release"}));
        else
            EXPECT_EQ(probe.calls, QStringList{"create"});
        // No window is made by a refusal.
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    }
}

// The check as the program runs it, on installations that are only files:
// the version is read from them, the messages are the same as for an office
// that answers, and no office is started.
TEST(Startup, WordCheckReadsTheInstalledVersion) {
    // This version file names no version, so these cases take it from the ProductKey of the
    // bootstrap file.
    const char* versionrc = "[Version]\nbuildid=40(Build:2)\n";
    const struct {
        const char* why;
        const char* versionrc;
        const char* bootstraprc;
        const char* message; // nullptr: passes
        const char* caption;
    } cases[] = {
        {"7.4 is 22.8", versionrc, "[Bootstrap]\nProductKey=LibreOffice 7.4\n", nullptr, nullptr},
        {"24.2", versionrc, "[Bootstrap]\nProductKey=LibreOffice 24.2\n", nullptr, nullptr},
        {"3.2 is 10.2", "[Version]\nProductVersion=3.2.0\n", nullptr, nullptr, nullptr},
        {"3.1 is 9.5", "[Version]\nProductMajor=3\nProductMinor=1\n", nullptr,
         "Word version too old, Work XP or above required!", "Word version too old"},
        {"2.4", versionrc, "[Bootstrap]\nProductKey=OpenOffice.org 2.4\n",
         "Word version too old, Work XP or above required!", "Word version too old"},
        {"no version named", versionrc, "[Bootstrap]\nProductKey=LibreOffice\n",
         "This programme requires Microsoft Office Word!", "Word not installed"},
        {"no version file", nullptr, "[Bootstrap]\nProductKey=LibreOffice 7.4\n",
         "This programme requires Microsoft Office Word!", "Word not installed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case gets its own fake installation built from the two file texts; a null text
        // leaves that file out.
        test::FakeOffice office(c.versionrc, c.bootstraprc);
        test::MessageRecorder messages;
        docs::LibreOfficeVersionProbe probe(office.link());
        // Passing is expected exactly when the case names no message.
        EXPECT_EQ(checkWordProcessor(probe, '.'), c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(messages.count(), 1);
            EXPECT_EQ(messages.last().text, QString::fromLatin1(c.message));
            EXPECT_EQ(messages.last().caption, QString::fromLatin1(c.caption));
            EXPECT_EQ(messages.last().icon, MsgIcon::Error);
        } else {
            EXPECT_EQ(messages.count(), 0);
        }
        // The probe reads the files alone, so a started office means it fell back to running the
        // program.
        EXPECT_FALSE(office.wasStarted());
    }

    test::MessageRecorder messages;
    // A path with nothing behind it is reported as a missing word processor, not as an old
    // version.
    docs::LibreOfficeVersionProbe none("/nonexistent/soffice");
    EXPECT_FALSE(checkWordProcessor(none, '.'));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().caption, "Word not installed");
}

// The program itself, from the command to its login window, with the office
// found on PATH: it reaches the window and never runs the office.
TEST(Startup, TheProgramReachesItsLoginWindowWithoutStartingTheOffice) {
    test::TestBank bank(false);
    const QString program = test::copyBuiltProgram("Zenlo", bank.dir());
    ASSERT_FALSE(program.isEmpty());
    test::FakeOffice office("[Version]\n", "[Bootstrap]\nProductKey=LibreOffice 7.4\n");
    test::ToolOptions options;
    // The fake office's directory comes first on PATH, so the program finds it before any real
    // installation.
    options.environment["PATH"] = office.binDir() + ":/usr/bin:/bin";
    options.environment["QT_QPA_PLATFORM"] = "offscreen";
    // With this variable set, the run must end with status 0 after printing kLoginWindowShown, as
    // the checks below require.
    options.environment[kQuitWhenShownVariable] = "1";
    options.timeoutMs = 60000;
    const test::ToolRun run = test::runProgram(program, {}, options);
    // On failure the program's error output is printed with the status.
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QString::fromLatin1(kLoginWindowShown));
    EXPECT_FALSE(office.wasStarted());
}

TEST(Startup, DecimalTexts) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"10", true, 10},  {"10.5", true, 10.5}, {"-1.25", true, -1.25}, {".5", true, 0.5},
                 {"5.", true, 5},   {"1.2.3", false, 0},  {" 10", false, 0},      {"1e3", false, 0},
                 {"abc", false, 0}, {".", false, 0},      {"+", false, 0}};
    for (const auto& c : cases) {
        // The -99 start would show an output left untouched; the value is only compared when
        // parsing succeeds.
        double v = -99;
        // In these cases a leading or trailing separator is accepted, as is a minus sign, but a
        // lone separator, a lone plus, a leading space, an exponent or a second separator are
        // refused.
        EXPECT_EQ(parseLocaleDecimal(QString::fromLatin1(c.text), '.', &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(Startup, ABankThatCannotBeOpenedIsShownByStartup) {
    test::TestBank bank(false);
    // Renaming the bank file leaves the data module nothing to open, which must raise one error
    // box.
    QFile::rename("DB/TiKu.mdb", "DB/elsewhere.mdb");
    test::MessageRecorder messages;
    const auto dataModule = openDataModule();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(messages.last().text.contains("Could not find file"))
        << messages.last().text.toStdString();
    // The connection stays closed after the failure, and openDataModule still returns a module.
    EXPECT_FALSE(dataModule->TiKu_ADOC.isOpen());
}
