/*
 * Builds an office installation in a temporary folder: the constructor writes the program script
 * and any given config files, then links bin/soffice to it, and wasStarted looks for the file the
 * script touches in the folder's root.
 */
#include "tests/support/FakeOffice.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tolvane::test {

FakeOffice::FakeOffice(const char* versionrc, const char* bootstraprc) {
    const QString program = programDir() + "/soffice";
    // Through either program/soffice or the bin link, dirname is one level below the root, so
    // "$(dirname "$0")/../started" always lands in the root.
    writeFile(program, "#!/bin/sh\ntouch \"$(dirname \"$0\")/../started\"\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (versionrc)
        writeFile(programDir() + "/versionrc", versionrc);
    if (bootstraprc)
        writeFile(programDir() + "/bootstraprc", bootstraprc);
    QDir().mkpath(binDir());
    // The link is relative, so it resolves from bin/ to ../program/soffice.
    EXPECT_TRUE(QFile::link("../program/soffice", link()));
}

QString FakeOffice::programDir() const {
    return m_dir.filePath("program");
}

QString FakeOffice::binDir() const {
    return m_dir.filePath("bin");
}

QString FakeOffice::link() const {
    return binDir() + "/soffice";
}

bool FakeOffice::wasStarted() const {
    return QFileInfo::exists(m_dir.filePath("started"));
}

} // namespace tolvane::test
