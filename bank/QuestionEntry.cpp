/*
 * Helpers for the entry checks: completing a document name with ".doc", looking up quoted
 * documents among the open bank's documents, reading a count box as an integer, and finding the
 * first required answer that is empty.
 */
#include "bank/QuestionEntry.h"

#include "db/DataModule.h"

#include "core/Outcome.h"
#include <algorithm>

namespace tolvane::bank {

QString completeDocName(const QString& name) {
    static const QString suffix = QStringLiteral(".doc");
    // The comparison is case-sensitive, so "a.DOC" becomes "a.DOC.doc".
    if (name.isEmpty() || name.endsWith(suffix, Qt::CaseSensitive))
        return name;
    return name + suffix;
}

bool documentExists(const QString& name) {
    return db::documents().exists(name);
}

QStringList missingDocumentMessages(const QList<QuotedDocument>& documents) {
    QStringList messages;
    // A document left blank is not checked. A typed one is looked up under its stored name.
    for (const QuotedDocument& document : documents)
        if (!document.typed.isEmpty() && !documentExists(document.stored))
            messages << document.missingMessage;
    return messages;
}

int toInteger(const QString& text) {
    bool ok = false;
    // Surrounding blanks are trimmed, so " 12 " gives 12, while "" and "1.5" throw.
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw Failure(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return n;
}

std::optional<int> firstMissingAnswer(int count, const QStringList& answers) {
    const int boxes = static_cast<int>(answers.size());
    // For example, count 3 with five boxes checks boxes 0 to 2, and count 0 checks box 0. Count 7
    // checks all five boxes: an empty one is reported first, and only when all are filled does the
    // count throw.
    const int required = count >= 1 ? std::min(count, boxes) : 1;
    for (int i = 0; i < required && i < boxes; ++i)
        if (answers.at(i).isEmpty())
            return i;
    if (count > boxes)
        throw Failure(QStringLiteral("A question holds at most %1 answers: the count "
                                     "%2 is too large.")
                          .arg(boxes)
                          .arg(count));
    return std::nullopt;
}

} // namespace tolvane::bank
