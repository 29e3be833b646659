#pragma once

// TeX formulas made into MathML, from which the office builds its formula
// objects. No TeX is parsed here: a converter program (pandoc, whose texmath
// turns TeX into MathML) converts every formula of a document in one run.
// Each formula converted is kept in a cache on disk, so a paper printed
// again converts nothing.

#include "docs/OdfText.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolvane::docs {

// The MathML of each TeX formula, converted in one run of the converter
// (a run that fails is split in halves, again and again, so one bad formula
// does not cost a run for each of the others). For each: the MathML
// document (<math>...</math>), or empty, with why in `problems` and whether
// that lasts (the formula's own fault, which another run would give again:
// no TeX, a macro defined, the converter's time or memory run out on that
// formula alone) rather than the converter's missing or the document's
// time being up. The converter runs under a heap and address-space limit
// and a time limit per run and per document.
struct MathMLBatch {
    QStringList mathml;
    QStringList problems;
    QList<bool> lasting;
};
MathMLBatch texToMathML(const QStringList& tex);

// The converter's MathML as the office's formula editor draws it as the
// converter meant it.
QString officeReadableMathML(QString mathml);

// The office's formula editor drops an accent given as MathML (x-bar,
// beta-hat, v-vector): it reads its own notation of what it is given, and
// its reading of MathML leaves accents out of it. A formula with accents is
// therefore drawn twice: first with each accent a marker the editor keeps
// as text (accentsMarked, nothing for a formula without accents), then with
// the editor's notation of that, each marker made its accent again
// (accentsRestored, nothing when a marker is not found as the editor
// writes it), given beside the MathML (withNotation), which the editor then
// reads instead.
std::optional<QString> accentsMarked(const QString& mathml);
std::optional<QString> accentsRestored(const QString& notation);
QString withNotation(const QString& mathml, const QString& notation);
// The editor's notation a stored formula object holds, or empty.
QString notationOf(const QByteArray& object);

// The converter program: "pandoc" on the PATH unless set (tests set a
// missing one).
QString formulaConverterProgram();
void setFormulaConverterProgram(const QString& program);

// What the lecturer is told when the converter is missing.
QString missingConverterText();

// The folder of the cache: "formulas" in the user's cache folder of the
// program; tests point it elsewhere (an empty text restores it).
QString formulaCacheDir();
void setFormulaCacheDir(const QString& dir);

// MathML by TeX, and how the office draws each formula, backed by the cache
// on disk.
class FormulaCache {
public:
    // For each TeX: empty when its MathML is known afterwards, otherwise why
    // not. The converter runs once for all TeX not yet known (split when a
    // run fails); a formula that failed for a lasting reason is remembered
    // as failed and not given to the converter again.
    QStringList prepare(const QStringList& tex);
    // The MathML of a TeX prepared before, as the office is given it, or
    // empty.
    QString mathml(const QString& tex) const;

    // How many formulas were converted (not taken from the cache) so far.
    int conversions() const { return m_conversions; }

    // How an office whose formula settings are `settings` drew the formula
    // of a TeX, when it did before: the office then need not build the
    // object again to print it.
    std::optional<FormulaLook> look(const QString& tex, const QString& settings);
    void keepLook(const QString& tex, const QString& settings, const FormulaLook& look);

private:
    QString cachePath(const QString& tex) const;
    // A formula that did not convert for a lasting reason (MathMLBatch) is
    // kept as failed, keyed as a converted one, with why.
    QString failedPath(const QString& tex) const;
    QByteArray lookKey(const QString& tex, const QString& settings) const;
    QString lookPath(const QString& tex, const QByteArray& key) const;
    QHash<QString, QString> m_known;
    QHash<QString, QString> m_failed;
    // By TeX, then by lookKey.
    QHash<QString, QHash<QByteArray, FormulaLook>> m_looks;
    int m_conversions = 0;
};

} // namespace tolvane::docs
