// The formula converter (pandoc) runs bounded, a formula that fails is not
// given to it again, and one bad formula costs a few runs, not one a
// formula. Without the office.
#include "docs/Formulas.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane::docs;
using tolvane::test::writeFile;

namespace {

class FormulaConverter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        setFormulaCacheDir(m_dir.filePath("cache"));
    }
    void TearDown() override {
        setFormulaCacheDir(QString());
        setFormulaConverterProgram(QString());
    }

    // A converter that logs each run (its arguments and its address-space
    // limit) and fails a run whose input holds BAD; pandoc otherwise.
    QString loggingConverter() {
        const QString path = m_dir.filePath("converter.sh");
        writeFile(path, "#!/bin/sh\n"
                        "echo \"$(ulimit -v) $*\" >> '" +
                            m_dir.filePath("runs").toUtf8() +
                            "'\n"
                            "input=$(cat)\n"
                            "case \"$input\" in *BAD*) echo broken >&2; exit 3;; esac\n"
                            "printf '%s' \"$input\" | exec pandoc \"$@\"\n");
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }
    QStringList runs() {
        QFile f(m_dir.filePath("runs"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
};

// Ten definitions of ten uses each: 358 bytes that grow the converter into
// gigabytes.
QString macroBomb() {
    QString tex = "\\newcommand{\\ma}{x}";
    const QString names = "abcdefgh";
    for (int i = 1; i < names.size(); ++i)
        tex += QString("\\newcommand{\\m%1}{%2}")
                   .arg(names[i], QString("\\m%1").arg(names[i - 1]).repeated(10));
    return tex + "\\mh";
}

} // namespace

TEST_F(FormulaConverter, OneBadFormulaAmongManyCostsAFewRunsAndTheRestConvert) {
    setFormulaConverterProgram(loggingConverter());
    QStringList tex;
    for (int i = 0; i < 64; ++i)
        tex << QString("x_{%1}^2").arg(i);
    tex[37] = "BAD + y";
    FormulaCache cache;
    const QStringList problems = cache.prepare(tex);
    for (int i = 0; i < tex.size(); ++i) {
        if (i == 37)
            EXPECT_TRUE(problems[i].contains("broken")) << problems[i].toStdString();
        else
            EXPECT_EQ(problems[i], "") << i;
    }
    EXPECT_EQ(cache.conversions(), 63);
    // Halving 64 down to the one: at most two runs a level.
    EXPECT_LE(runs().size(), 1 + 2 * 6) << runs().join('\n').toStdString();
    // Every run was bounded: the run-time's heap and the address space.
    for (const QString& run : runs()) {
        EXPECT_TRUE(run.contains("+RTS -M")) << run.toStdString();
        bool number = false;
        const qint64 kb = run.section(' ', 0, 0).toLongLong(&number);
        EXPECT_TRUE(number && kb > 0 && kb <= 8LL * 1024 * 1024) << run.toStdString();
    }
}

TEST_F(FormulaConverter, AFailedFormulaIsRememberedAndNotConvertedAgain) {
    setFormulaConverterProgram(loggingConverter());
    const struct {
        const char* what;
        QString tex;
        const char* why;
    } cases[] = {
        {"the macro bomb", macroBomb(), "defines a macro (\\newcommand)"},
        {"a command the converter does not know", "\\nosuchcommand{x}", "no TeX the converter"},
        {"a formula that breaks the converter", "BAD", "broken"},
    };
    QStringList tex{"a+b"};
    for (const auto& c : cases)
        tex << c.tex;
    QElapsedTimer timer;
    timer.start();
    {
        FormulaCache first;
        const QStringList problems = first.prepare(tex);
        EXPECT_EQ(problems[0], "");
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(problems[i + 1].contains(cases[i].why))
                << cases[i].what << ": " << problems[i + 1].toStdString();
    }
    EXPECT_LT(timer.elapsed(), 15000) << "the bomb never reaches the converter";
    const qsizetype runsBefore = runs().size();
    // Another run of the program, keyed as a converted formula is.
    FormulaCache second;
    const QStringList again = second.prepare(tex);
    EXPECT_EQ(runs().size(), runsBefore) << "nothing was given to the converter again";
    EXPECT_EQ(again[0], "");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(again[i + 1].contains(cases[i].why)) << cases[i].what;
    EXPECT_EQ(QDir(m_dir.filePath("cache")).entryList({"*.failed"}).size(), 3);

    // A converter that is missing is no fault of the formula: not kept.
    setFormulaConverterProgram(m_dir.filePath("no-such-pandoc"));
    FormulaCache missing;
    EXPECT_TRUE(missing.prepare({"c^3"}).value(0).contains("apt install pandoc"));
    EXPECT_EQ(QDir(m_dir.filePath("cache")).entryList({"*.failed"}).size(), 3);
}
