// Starting an office that never answers, without a real office.
#include "docs/LibreOffice.h"
#include "docs/OfficeVersion.h"
#include "tests/support/FakeOffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane::docs;
using tolvane::Failure;
using tolvane::test::FakeOffice;

namespace {

// The pipe name carries this process's id and a prefix other than the default "tolvane_office_"
// checked below, so a run never reaches a pipe another run or the default options would use.
// Headless keeps any started program from opening a window.
OfficeOptions optionsFor(const QString& program, int timeoutMs) {
    OfficeOptions o;
    o.pipeName = QStringLiteral("tolvane_nothing_%1").arg(QCoreApplication::applicationPid());
    o.headless = true;
    o.program = program;
    o.startTimeoutMs = timeoutMs;
    return o;
}

} // namespace

// A default OfficeOptions is the visible office: not headless, no profile folder, an accept
// argument on its own pipe, and --norestore so no recovery dialog holds up the start.
TEST(OfficeStart, DefaultsAreTheLecturersOffice) {
    const OfficeOptions o;
    EXPECT_TRUE(o.pipeName.startsWith("tolvane_office_"));
    EXPECT_FALSE(o.headless);
    EXPECT_TRUE(o.profileDir.isEmpty());
    EXPECT_TRUE(o.arguments().contains("--accept=pipe,name=" + o.pipeName + ";urp;"));
    EXPECT_FALSE(o.arguments().contains("--headless"));
    EXPECT_TRUE(o.arguments().contains("--norestore"));

    OfficeOptions test = o;
    test.headless = true;
    test.profileDir = "/tmp/a b";
    EXPECT_TRUE(test.arguments().contains("--headless"));
    EXPECT_TRUE(test.arguments().contains("-env:UserInstallation=file:///tmp/a%20b"));
}

// Each program fails at a different stage: it cannot be run, it exits with a non-zero status, or
// it exits with 0 and leaves connect() waiting until its start deadline. Each stage must raise a
// Failure whose text names that stage.
TEST(OfficeStart, AnOfficeThatCannotStartOrNeverAnswersIsAClearError) {
    const struct {
        const char* program;
        const char* message;
    } cases[] = {
        {"/nonexistent/soffice", "could not be started"},
        {"false", "ended with status 1"},
        // Exits at once with 0, as a launcher that hands over to a running
        // office does; then only the deadline ends the waiting.
        {"true", "did not answer"},
    };
    for (const auto& c : cases) {
        // A 1500 ms start timeout keeps the deadline case short.
        LibreOfficeApplication app(optionsFor(c.program, 1500));
        QElapsedTimer timer;
        timer.start();
        try {
            app.connect();
            ADD_FAILURE() << c.program << ": connect should fail";
        } catch (const Failure& e) {
            EXPECT_TRUE(e.text().contains(c.message)) << e.what();
        }
        // The bound is much looser than the timeout, but it still catches a connect() that ignores
        // its deadline.
        EXPECT_LT(timer.elapsed(), 10000) << c.program;
        EXPECT_FALSE(app.isConnected());
        // After a failed connect the application holds no office, so any document request throws
        // instead of using a dead connection.
        EXPECT_THROW(app.addDocument(), Failure);
    }
}

// The start-up check reads files: it finds the office or says there is none,
// and never runs it.
TEST(OfficeStart, TheCheckReadsTheInstallationAndStartsNothing) {
    // One fake installation has both files, naming 7.4 in its product key. The other gets no
    // bootstraprc text, so it has no version and counts as no office.
    FakeOffice office("[Version]\nbuildid=1\n", "[Bootstrap]\nProductKey=LibreOffice 7.4\n");
    FakeOffice noVersion("[Version]\nbuildid=1\n", nullptr);
    const struct {
        QString program;
        const char* officeVersion; // "": no office
    } cases[] = {
        {office.link(), "7.4"},
        {"/nonexistent/soffice", ""},
        {noVersion.link(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        LibreOfficeVersionProbe probe(c.program);
        // An empty officeVersion marks a case with no office: the test checks the first character
        // against 0.
        const bool found = *c.officeVersion != 0;
        EXPECT_EQ(probe.create(), found);
        EXPECT_EQ(probe.officeVersion(), QString::fromLatin1(c.officeVersion));
        if (found) {
            // The probe follows the link to the real program folder and gives its canonical path.
            EXPECT_EQ(probe.programDir(), QDir(office.programDir()).canonicalPath());
            // version() is the year.month form written with the locale's decimal point, so "7.4"
            // comes back as "22.8" or "22,8".
            EXPECT_EQ(probe.version(), yearMonthVersion("7.4", QLocale().decimalPoint()));
        } else {
            EXPECT_THROW(probe.version(), Failure);
        }
        // After quit and release the probe forgets what it read, so version() throws even for a
        // found office.
        probe.quit();
        probe.release();
        EXPECT_TRUE(probe.officeVersion().isEmpty());
        EXPECT_THROW(probe.version(), Failure);
    }
    // Neither fake program was run: the check only reads files.
    EXPECT_FALSE(office.wasStarted());
    EXPECT_FALSE(noVersion.wasStarted());
}

// On a machine without LibreOffice the UNO module does not load (its UNO
// libraries are missing); the program must still run and say so.
TEST(OfficeStart, AModuleThatCannotBeLoadedMeansNoOffice) {
    // A file named like the module but holding text, so loading it fails as a library would on a
    // machine without the UNO libraries.
    QTemporaryDir dir;
    const QString noLibrary = dir.filePath("libtolvane_uno.so");
    {
        QFile f(noLibrary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a shared library\n");
    }
    const struct {
        QString path;
        const char* why;
    } cases[] = {
        {dir.filePath("missing/libtolvane_uno.so"), "missing"},
        {noLibrary, "no library"},
        // Loads, but has no entry point of the bridge.
        {QStringLiteral(TOLVANE_TEST_OTHER_LIBRARY), "another library"},
    };
    // The default module path is kept so it can be checked again once the cases have changed it.
    const QString defaultPath = unoModulePath();
    EXPECT_TRUE(QFileInfo::exists(defaultPath)) << defaultPath.toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Every case points the loader at a module that cannot serve the bridge.
        setUnoModulePath(c.path);
        ASSERT_EQ(unoModulePath(), c.path);

        // The module is loaded before any office is started, so the failure comes first and names
        // the path, and no office process is left behind.
        LibreOfficeApplication app(optionsFor("soffice", 1500));
        try {
            app.connect();
            ADD_FAILURE() << "connect should fail";
        } catch (const Failure& e) {
            EXPECT_TRUE(e.text().contains("could not be loaded")) << e.what();
            EXPECT_TRUE(e.text().contains(c.path)) << e.what();
        }
        EXPECT_FALSE(app.isConnected());
        EXPECT_EQ(app.startedOffice(), nullptr);
        // terminateOffice needs the module as well and throws the same kind of Failure.
        EXPECT_THROW(LibreOfficeApplication::terminateOffice(optionsFor("soffice", 1500)), Failure);
    }
    // An empty path returns the loader to its default, which the next line confirms.
    setUnoModulePath(QString());
    EXPECT_EQ(unoModulePath(), defaultPath);
}
