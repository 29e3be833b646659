/*
 * Checks three things: how office version strings become year.month versions, how the installed
 * version is read from the text files beside the office program without running it, and how the
 * program's folder is found from a link, a path or a bare name on PATH. FakeOffice lays out an
 * installation folder with the given versionrc and bootstraprc texts, a program inside it and a
 * link to that program. The cases are tables checked one by one, with SCOPED_TRACE or a streamed
 * input naming the failing case.
 */
#include "docs/OfficeVersion.h"
#include "tests/support/FakeOffice.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QLocale>
#include <gtest/gtest.h>

using tolvane::docs::installedOfficeVersion;
using tolvane::docs::officeProgramDir;
using tolvane::docs::yearMonthVersion;
using tolvane::test::FakeOffice;

TEST(OfficeVersion, ReadInTheYearMonthScheme) {
    const struct {
        const char* office;
        const char* expected;
    } cases[] = {
        {"24.2", "24.2"}, {"24.8", "24.8"},    {"25.2.3.1", "25.2"}, // year.month as it is
        {"7.4", "22.8"},  {"7.4.7.2", "22.8"}, {"7.6", "23.8"},      {"7.0", "20.8"},
        {"6.4", "20.1"},  {"5.0", "15.8"},     {"4.4", "15.1"},      {"4.0", "13.2"},
        {"3.3", "11.1"},  {"3.6", "12.8"},     {"3.2", "10.2"},      {"3.1", "9.5"},
        {"3.0", "8.10"},                   // OpenOffice.org era
        {"2.4", "2.4"},   {"1.1", "1.1"},  // older still: its own number, below 10
        {"4.5", "15.1"},  {"7.7", "23.8"}, // unknown minor: the last known before it
        {"", ""},         {"abc", "abc"},      {"7", "7"}, // no version: as it is
    };
    // The separator is passed in; "." reads the table as written.
    for (const auto& c : cases)
        EXPECT_EQ(yearMonthVersion(c.office, "."), c.expected) << c.office;
}

// The locale's separator replaces the dot, and a two-digit month stays two digits, as "8,10"
// shows.
TEST(OfficeVersion, WrittenWithTheLocalesSeparatorSoTheLocaleReadsItBack) {
    EXPECT_EQ(yearMonthVersion("7.4", ","), "22,8");
    EXPECT_EQ(yearMonthVersion("3.0", ","), "8,10");

    // Start-up reads the probe's text with the locale's conversion and
    // compares with 10.0.
    for (const QLocale& locale : {QLocale(QLocale::German), QLocale(QLocale::English)}) {
        bool ok = false;
        // Read with the same locale's conversion, the text gives 22.8 for both a comma and a dot
        // locale. 3.1 falls below the 10.0 threshold and 3.2 reaches it, so the cut is the same in
        // either locale.
        EXPECT_DOUBLE_EQ(locale.toDouble(yearMonthVersion("7.4", locale.decimalPoint()), &ok),
                         22.8);
        EXPECT_TRUE(ok) << locale.name().toStdString();
        EXPECT_LT(locale.toDouble(yearMonthVersion("3.1", locale.decimalPoint())), 10.0);
        EXPECT_GE(locale.toDouble(yearMonthVersion("3.2", locale.decimalPoint())), 10.0);
    }
}

// What the installation's files say, without starting it. Debian's and the
// Document Foundation's builds write no version into versionrc; their product
// key in bootstraprc names it.
TEST(OfficeVersion, ReadFromTheFilesBesideTheProgram) {
    // A versionrc without ProductVersion or ProductMajor/ProductMinor, so the version must come
    // from the ProductKey in bootstraprc's [Bootstrap] section.
    const char* debian = "[Version]\nAllLanguages=en-US de\nbuildid=40(Build:2)\n"
                         "ReferenceOOoMajorMinor=4.1\nVendor=The Document Foundation/Debian\n";
    // Worked cases: a key "23.05" gives "23.5", with the month's leading zero dropped. A readable
    // ProductVersion in versionrc wins over the key. ProductMajor and ProductMinor are used
    // together or not at all. Without a versionrc there is no office even when bootstraprc names a
    // version. Binary bytes give nothing.
    const struct {
        const char* why;
        const char* versionrc;
        const char* bootstraprc;
        const char* expected; // "": no version, so no office
    } cases[] = {
        {"Debian 12", debian,
         "[Bootstrap]\nInstallMode=<installmode>\nProductKey=LibreOffice 7.4\n", "7.4"},
        {"year.month", debian, "[Bootstrap]\nProductKey=LibreOffice 24.2\n", "24.2"},
        {"CRLF lines, other product name", "[Version]\r\nbuildid=x\r\n",
         "[Bootstrap]\r\nProductKey=Collabora Office 23.05\r\n", "23.5"},
        {"ProductVersion first", "[Version]\nProductVersion=7.6.2.1\n",
         "[Bootstrap]\nProductKey=LibreOffice 7.4\n", "7.6"},
        {"major and minor", "[Version]\nProductMajor=3\nProductMinor=1\n", nullptr, "3.1"},
        {"nonsense in versionrc, key beside it", "[Version]\nProductVersion=seven\n",
         "[Bootstrap]\nProductKey=LibreOffice 7.4\n", "7.4"},
        {"no version file", nullptr, "[Bootstrap]\nProductKey=LibreOffice 7.4\n", ""},
        {"no version anywhere", debian, nullptr, ""},
        {"key without version", debian, "[Bootstrap]\nProductKey=LibreOffice\n", ""},
        {"key with a broken version", debian, "[Bootstrap]\nProductKey=LibreOffice 7.x\n", ""},
        {"key in another section", debian, "[Other]\nProductKey=LibreOffice 7.4\n", ""},
        {"half a version", "[Version]\nProductMajor=7\n", nullptr, ""},
        {"binary",
         "\x7f"
         "ELF\x02\x01",
         "\x00\x01\x02", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // FakeOffice writes only the files whose text is not null.
        FakeOffice office(c.versionrc, c.bootstraprc);
        EXPECT_EQ(installedOfficeVersion(office.programDir()), QString::fromLatin1(c.expected));
    }

    // A folder where the version file should be is no version file.
    FakeOffice folder(nullptr, "[Bootstrap]\nProductKey=LibreOffice 7.4\n");
    // A folder in the version file's place is not read as a file, so the key beside it does not
    // count.
    ASSERT_TRUE(QDir().mkpath(folder.programDir() + "/versionrc"));
    EXPECT_EQ(installedOfficeVersion(folder.programDir()), "");
    EXPECT_EQ(installedOfficeVersion(""), "");
}

// The program's folder comes back as a canonical path whether it is reached through the link or
// directly.
TEST(OfficeVersion, TheProgramsFolderIsFoundThroughItsLinks) {
    FakeOffice office("[Version]\n", nullptr);
    const QString real = QDir(office.programDir()).canonicalPath();
    EXPECT_EQ(officeProgramDir(office.link()), real);
    EXPECT_EQ(officeProgramDir(office.programDir() + "/soffice"), real);
    EXPECT_EQ(officeProgramDir(office.programDir() + "/missing"), "");
    // A path must name a file; a folder, a missing name or an empty string gives "".
    EXPECT_EQ(officeProgramDir(office.programDir()), "") << "a folder is no program";
    EXPECT_EQ(officeProgramDir(""), "");

    // A bare name is looked up on PATH.
    const QByteArray path = qgetenv("PATH");
    // PATH is replaced with the fake installation's bin folder plus a folder that does not exist,
    // using the ':' separator. The old value is put back afterwards, because the rest of the
    // process reads PATH.
    qputenv("PATH", office.binDir().toUtf8() + ":/nonexistent");
    EXPECT_EQ(officeProgramDir("soffice"), real);
    EXPECT_EQ(officeProgramDir("no-such-office"), "");
    qputenv("PATH", path);
}
