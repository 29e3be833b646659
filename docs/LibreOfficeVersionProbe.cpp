/*
 * Finds the installed office from the configured program and keeps its directory and version.
 * create() must succeed before version() is asked, and release() or a failed create() empties both
 * again.
 */
#include "docs/LibreOffice.h"
#include "docs/OfficeVersion.h"

#include <QLocale>

namespace tolvane::docs {

LibreOfficeVersionProbe::LibreOfficeVersionProbe(QString program) : m_program(std::move(program)) {}

LibreOfficeVersionProbe::~LibreOfficeVersionProbe() = default;

bool LibreOfficeVersionProbe::create() {
    // Cleared first, so a failed create keeps no version from an earlier call, and version() then
    // throws.
    release();
    const QString dir = officeProgramDir(m_program);
    const QString version = installedOfficeVersion(dir);
    if (version.isEmpty())
        return false;
    m_programDir = dir;
    m_officeVersion = version;
    return true;
}

QString LibreOfficeVersionProbe::version() {
    if (m_officeVersion.isEmpty())
        throw Failure(QStringLiteral("Version: no word processor was found."));
    return yearMonthVersion(m_officeVersion, QLocale().decimalPoint());
}

void LibreOfficeVersionProbe::quit() {}

void LibreOfficeVersionProbe::release() {
    m_programDir.clear();
    m_officeVersion.clear();
}

} // namespace tolvane::docs
