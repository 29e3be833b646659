/*
 * Fills check trees with chapters and their sections from chapter rows, and reads back the
 * sections the user checked. Rows are converted to nodes once, and then each tree is cleared and
 * rebuilt from them. Sections sit at the second level, so checkedSectionTexts reads only that
 * level.
 */
#include "widgets/ChapterTree.h"

#include "db/Query.h"

namespace tolvane::widgets {

void buildChapterTree(TCheckTree* tree, const QList<db::ChapterRow>& rows) {
    buildChapterTrees(QList<TCheckTree*>{tree}, rows);
}

// Null trees are skipped. Every other tree gets its own new items, because a QTreeWidgetItem can
// belong to only one tree.
void buildChapterTrees(const QList<TCheckTree*>& trees, const QList<db::ChapterRow>& rows) {
    // Everything is converted before any tree is touched.
    const QList<db::ChapterNode> nodes = db::chapterNodes(rows);
    for (TCheckTree* tree : trees) {
        if (!tree)
            continue;
        tree->clear();
        QList<QTreeWidgetItem*> top;
        QTreeWidgetItem* chapter = nullptr;
        for (const db::ChapterNode& node : nodes) {
            auto* item = new QTreeWidgetItem(QStringList{node.text});
            // A section goes under the latest chapter. A section that comes before any chapter
            // becomes a top-level item.
            if (node.section && chapter) {
                chapter->addChild(item);
            } else {
                top.append(item);
                if (!node.section)
                    chapter = item;
            }
        }
        tree->addTopLevelItems(top);
    }
}

void buildChapterTrees(db::Query& table, const QList<TCheckTree*>& trees) {
    buildChapterTrees(trees, db::readChapterRows(table));
}

// Returns an empty list for a null tree. Checked top-level items are ignored, so only section
// texts come back.
QStringList checkedSectionTexts(const TCheckTree* tree) {
    QStringList texts;
    if (!tree)
        return texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* chapter = tree->topLevelItem(i);
        for (int j = 0; j < chapter->childCount(); ++j) {
            QTreeWidgetItem* section = chapter->child(j);
            if (tree->GetNodeState(section) == csChecked)
                texts.append(section->text(0));
        }
    }
    return texts;
}

} // namespace tolvane::widgets
