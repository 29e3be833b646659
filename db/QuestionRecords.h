#pragma once

// What a question's results say across every paper it was marked in: how
// many copies answered it, how well (facility) and how well it told the
// strong from the weak (discrimination). Read from the sums kept with each
// paper's copies, so that windows at any layer can show them.

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolvane::db {

class Store;

struct QuestionRecord {
    int typeId = 0;
    qint64 number = 0;
    int papers = 0;
    qint64 copies = 0;
    // Every mark it earned / every full mark it could have: the mean
    // facility over its copies.
    std::optional<double> facility;
    // Each paper's discrimination weighted by that paper's copies; nothing
    // when no paper's has a value.
    std::optional<double> discrimination;
};

// Every question with results, by type and number.
QHash<QPair<int, qint64>, QuestionRecord> questionRecords(Store& store);

// The titles of a grid's columns of a question's results, and their texts
// for a record (copies, facility to two decimals, discrimination to a whole
// number); empty texts for a question never marked (nullptr).
QStringList questionRecordTitles();
QStringList questionRecordTexts(const QuestionRecord* record);

} // namespace tolvane::db
