/*
 * Shows one query's result set in a read-only table: the query feeds a db::ResultModel, which sits
 * under TitleModel, a proxy that lays title overrides and computed trailing columns over it before
 * the view sees it. The grid's selected row and the query's current row are kept equal in both
 * directions, with m_syncing stopping each side from echoing the other's change back. Each model
 * reset, such as a reopened query, clears the title overrides and reselects the query's current
 * row. TextCellDelegate draws every cell on a single elided line.
 */
#include "widgets/DataGrid.h"

#include "db/Query.h"
#include "db/ResultModel.h"

#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace tolvane::widgets {

// Titles set by column position over the model's own, dropped when the
// result set is reset; and columns added after the model's own, whose
// cells the grid's owner gives by row, kept across resets.
class TitleModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Takes effect at once: headerDataChanged makes the header redraw just this section.
    void setTitle(int column, const QString& title) {
        m_titles.insert(column, title);
        emit headerDataChanged(Qt::Horizontal, column, column);
    }
    void clearTitles() { m_titles.clear(); }

    void setAddedColumns(const QStringList& titles, TDBGrid::AddedCell cell) {
        // The reset drops the titles set over the query's columns, which
        // stay what they were.
        const QMap<int, QString> kept = m_titles;
        beginResetModel();
        m_added = titles;
        m_cell = std::move(cell);
        endResetModel();
        // Put back after the reset because the grid's modelAboutToBeReset handler calls
        // clearTitles.
        m_titles = kept;
    }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        if (parent.isValid())
            return 0;
        const int own = ownColumns();
        // Added columns exist only beside a source with columns: 3 own and 2 added give 5, but 0
        // own gives 0.
        return own > 0 ? own + int(m_added.size()) : 0;
    }
    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override {
        if (!isAdded(column))
            return QIdentityProxyModel::index(row, column, parent);
        // Added cells have no source cell, so the proxy builds their index itself, bounded by the
        // source's row count.
        if (parent.isValid() || row < 0 || row >= rowCount())
            return QModelIndex();
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex& child) const override {
        // An index in an added column has no source index, so it must not reach the identity
        // mapping.
        if (child.isValid() && isAdded(child.column()))
            return QModelIndex();
        return QIdentityProxyModel::parent(child);
    }
    QModelIndex sibling(int row, int column, const QModelIndex& at) const override {
        // Goes through index() so a sibling in an added column is built here and not looked up in
        // the source.
        return index(row, column, at.parent());
    }
    QModelIndex mapToSource(const QModelIndex& proxy) const override {
        if (proxy.isValid() && isAdded(proxy.column()))
            return QModelIndex();
        return QIdentityProxyModel::mapToSource(proxy);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || !isAdded(index.column()))
            return QIdentityProxyModel::data(index, role);
        // Display and tooltip get the same value, so the tooltip shows the full text. With 3 own
        // columns, grid column 4 asks m_cell for added column 1.
        if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !m_cell)
            return QVariant();
        return m_cell(index.row(), index.column() - ownColumns());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (index.isValid() && isAdded(index.column()))
            return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        return QIdentityProxyModel::flags(index);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // A title override wins over both the source's title and an added column's own title.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            auto it = m_titles.constFind(section);
            if (it != m_titles.constEnd())
                return *it;
            if (isAdded(section))
                return m_added.value(section - ownColumns());
        }
        // Added columns give nothing for other header roles, since the source has no such section.
        if (orientation == Qt::Horizontal && isAdded(section))
            return QVariant();
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    int ownColumns() const { return sourceModel() ? sourceModel()->columnCount() : 0; }
    bool isAdded(int column) const {
        // With 3 own and 2 added columns, only columns 3 and 4 count as added.
        const int own = ownColumns();
        return own > 0 && column >= own && column < own + int(m_added.size());
    }

    QMap<int, QString> m_titles;
    QStringList m_added;
    TDBGrid::AddedCell m_cell;
};

namespace {

// One line per cell: line breaks of a long text become spaces, and what does
// not fit is elided; the model gives the whole text as tooltip.
class TextCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        QString text = option->text;
        for (QChar& c : text) {
            // Line breaks and tabs become spaces so that each cell keeps to one line.
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
                c == QChar::ParagraphSeparator || c == QLatin1Char('\t'))
                c = QLatin1Char(' ');
        }
        option->text = text;
        option->features &= ~QStyleOptionViewItem::WrapText;
        option->textElideMode = Qt::ElideRight;
        option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    }
};

} // namespace

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setItemDelegate(new TextCellDelegate(this));
    verticalHeader()->hide();
    // Rows are one text line tall plus 6 px, matching the delegate's single-line cells.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    m_titles = new TitleModel(this);
    setModel(m_titles);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // m_syncing is set while followQuery moves the view, so that move does not write
                // back to the query.
                if (m_syncing || !m_query || !current.isValid())
                    return;
                m_syncing = true;
                m_query->setCurrentRow(current.row());
                m_syncing = false;
            });
    connect(m_titles, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_titles->clearTitles(); });
    // Connected after the view's own handling, so the view is reset first.
    connect(m_titles, &QAbstractItemModel::modelReset, this, [this] { selectQueryRow(); });
}

void TDBGrid::setQuery(db::Query* query) {
    // Drops every connection from the old query, so its row changes no longer move this grid.
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    db::ResultModel* old = m_model;
    m_query = query;
    m_model = query ? new db::ResultModel(query, this) : nullptr;
    m_titles->clearTitles();
    m_titles->setSourceModel(m_model);
    // The old model is deleted only after the proxy has moved to the new source, so the proxy
    // never holds a deleted model.
    delete old;
    if (query)
        connect(query, &db::Query::currentRowChanged, this, [this](int row) { followQuery(row); });
    selectQueryRow();
}

void TDBGrid::followQuery(int row) {
    if (m_syncing)
        return;
    m_syncing = true;
    if (row >= 0 && row < model()->rowCount()) {
        // Keeps the current column when moving rows, or uses column 0 when there is no current
        // index.
        const int column = qMax(0, currentIndex().column());
        setCurrentIndex(model()->index(row, column));
    } else {
        // A row outside the model (e.g. -1) leaves the grid with no selection and no current
        // index.
        clearSelection();
        selectionModel()->clearCurrentIndex();
    }
    m_syncing = false;
}

void TDBGrid::selectQueryRow() {
    followQuery(m_query ? m_query->currentRow() : -1);
}

int TDBGrid::selectedRow() const {
    // A closed query or one past its last row counts as having no selected row.
    if (!m_query || !m_query->isOpen() || m_query->eof())
        return -1;
    return m_query->currentRow();
}

QVariant TDBGrid::selectedField(int column) const {
    const int row = selectedRow();
    // The bound is the query's own column count, so an added column reads as null here.
    if (row < 0 || column < 0 || column >= m_query->columnNames().size())
        return QVariant();
    return m_query->value(row, column);
}

QString TDBGrid::selectedText(int column) const {
    const QVariant value = selectedField(column);
    return value.isNull() ? QString(QLatin1String("")) : db::Query::displayText(value);
}

void TDBGrid::setSelectedRow(int row) {
    if (!m_query)
        return;
    if (row < 0) {
        // Clears only the grid; the query's current row is left as it was.
        followQuery(-1);
        return;
    }
    m_query->setCurrentRow(row);
    // Selects the row the query reports as current after the move, not simply the row asked for.
    followQuery(m_query->currentRow());
}

void TDBGrid::setColumnTitle(int column, const QString& title) {
    m_titles->setTitle(column, title);
}

void TDBGrid::setAddedColumns(const QStringList& titles, AddedCell cell) {
    m_titles->setAddedColumns(titles, std::move(cell));
    // The proxy's reset empties the view's selection, so the query's row is selected again.
    selectQueryRow();
}

int TDBGrid::addedColumn(int added) const {
    // With 4 result columns, added column 1 is grid column 5.
    return m_model ? m_model->columnCount() + added : -1;
}

void TDBGrid::setColumnWidthChars(int column, int chars) {
    // For example, 10 characters at an average width of 7 px with a 2 px focus margin give 70 +
    // 2*2 + 6 = 80 px.
    const int margin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 6;
    setColumnWidth(column, chars * fontMetrics().averageCharWidth() + margin);
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* event) {
    // The base handler runs first, so the selection has already moved when mouseUp is emitted.
    QTableView::mouseReleaseEvent(event);
    emit mouseUp(event);
}

} // namespace tolvane::widgets
