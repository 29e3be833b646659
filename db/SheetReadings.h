#pragma once

// What was read from scanned answer-sheet pages, box by box, and what a
// person decided about the boxes the reader left to them. Read and written
// through the store (Store.h, ReadingStore.cpp).

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tolvane::db {

enum class BoxState { Empty, Marked, Uncertain };

// The rule a paper's multiple-choice questions are marked by: the whole
// mark for exactly the correct boxes, or a share per box of several-answer
// questions. One rule marks every copy of a paper, so that its copies and
// statistics compare.
enum class Scoring { Exact, Partial };

inline QString scoringName(Scoring scoring) {
    return scoring == Scoring::Partial ? QStringLiteral("partial") : QStringLiteral("exact");
}

// One box of a scanned page.
struct ScannedBox {
    // The share of its inside found inked, beyond an empty box's.
    double fill = 0;
    BoxState state = BoxState::Empty;
    // Uncertain boxes: the box cut from the scan (PNG).
    QByteArray picture;
    // A person's decision on an uncertain box: -1 none yet, 0 empty,
    // 1 marked.
    int decision = -1;
};

// One scanned page of a set, as read.
struct ScannedPage {
    qint64 sheetSet = 0;
    // The page of the set's PDF.
    int page = 0;
    int copy = 0;
    // Where it was read from: the file and its page (1 for the first).
    QString file;
    int filePage = 1;
    bool upsideDown = false;
    // In the order of the printed page's boxes.
    QList<ScannedBox> boxes;
};

// A person's decision on an uncertain box.
struct BoxDecision {
    qint64 sheetSet = 0;
    int page = 0;
    int box = 0;
    bool marked = false;
};

// The ID a person typed in for a copy whose grid could not be read.
struct TypedId {
    qint64 sheetSet = 0;
    int copy = 0;
    QString id;
};

// What a batch of reading or a review writes together.
struct ReadingChange {
    // Pages read (replacing what was stored of the same set and page).
    QList<ScannedPage> pages;
    QList<BoxDecision> decisions;
    QList<TypedId> ids;
    // The rule the paper's copies are marked by from now on; nothing keeps
    // the stored one.
    std::optional<Scoring> scoring = std::nullopt;
};

} // namespace tolvane::db
