#pragma once

#include <QString>

namespace tolvane::docs {

// Reads LibreOffice's version (ooSetupVersion, "7.4", "24.2") in the
// year.month scheme that LibreOffice itself has used since 24.2: an older
// release becomes the year and month it came out (7.4 → 22.8, 3.3 → 11.1),
// so that start-up's threshold of 10.0 still means "released in 2010 or
// later". The result is written with decimalPoint as its separator, so the
// locale's own number conversion reads it back. A text that is no version
// comes back as it is, for the caller's conversion to report.
QString yearMonthVersion(const QString& officeVersion, const QString& decimalPoint);

// The folder of the office's program: `program` (a path, or a name looked up
// on PATH) with its links followed, so that /usr/bin/soffice leads to
// /usr/lib/libreoffice/program. Empty when there is no such program.
QString officeProgramDir(const QString& program);

// The version ("7.4", "24.2") that the office installed in `programDir`
// declares in the files beside its program, read without starting it. The
// version file `versionrc` must be there; its ProductVersion, or its
// ProductMajor and ProductMinor, name the version where a build writes them.
// Debian's and the Document Foundation's builds write neither: the version is
// then the one in the product key of `bootstraprc` beside it ("LibreOffice
// 7.4"). Empty when the folder holds no version file, a file cannot be read
// or names no version.
QString installedOfficeVersion(const QString& programDir);

} // namespace tolvane::docs
