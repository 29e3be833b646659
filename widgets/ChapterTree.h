#pragma once

#include "db/ChapterCodes.h"
#include "widgets/CheckTreeView.h"

#include <QList>
#include <QStringList>

namespace tolvane::widgets {

// Replaces the nodes of every tree with the nodes of the rows: sections under
// the most recent chapter, at the top before the first chapter; nothing
// expanded, everything unchecked. A malformed code throws and leaves every
// tree as it was.
void buildChapterTrees(const QList<TCheckTree*>& trees, const QList<db::ChapterRow>& rows);
void buildChapterTree(TCheckTree* tree, const QList<db::ChapterRow>& rows);

// Opens ZhangJie on the query and builds the trees from it.
void buildChapterTrees(db::Query& table, const QList<TCheckTree*>& trees);

// The texts of the checked section nodes (level 1), top to bottom.
QStringList checkedSectionTexts(const TCheckTree* tree);

} // namespace tolvane::widgets
