/*
 * Shows a DataSet's records in a table view and keeps the view's current cell and the dataset's
 * current record in step. The model holds no values: it reads them from the dataset when the view
 * asks, and caches just the row count. Dataset signals refresh the model or indicator and then
 * move the view through syncCurrent(). A move in the view arrives in currentChanged(), which moves
 * the dataset. m_syncing tells the two directions apart so that they do not chase each other, and
 * m_column remembers the chosen column while no row is current.
 */
#include "platform/DataGrid.h"

#include <QScrollBar>

#include "platform/Application.h"
#include "platform/DataSet.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>

namespace platform {

// ---- DataSetModel -------------------------------------------------------------------------

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

// A null or closed dataset counts as 0 rows. The reset makes the view forget its current cell, so
// the grid calls syncCurrent() afterwards.
void DataSetModel::setDataSet(DataSet *dataSet)
{
    beginResetModel();
    m_dataSet = dataSet;
    m_rows = m_dataSet && m_dataSet->active() ? m_dataSet->recordCount() : 0;
    endResetModel();
}

void DataSetModel::setColumns(const QVector<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

// The column must exist: it is not checked. Without rows there is no cell to announce, as
// index(-1, column) would be invalid.
void DataSetModel::setColumnField(int column, const QString &fieldName)
{
    m_columns[column].fieldName = fieldName;
    if (m_rows > 0)
        emit dataChanged(index(0, column), index(m_rows - 1, column));
}

// A valid parent is a cell, and cells of a table have no children.
int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// A field name wins over the fixed field number and is looked up on each call, so it follows a
// dataset whose fields change. The answer is -1 for an unknown name or a number past the end: with
// 5 fields, number 5 gives -1.
int DataSetModel::fieldIndex(int column) const
{
    if (!m_dataSet || column < 0 || column >= m_columns.size())
        return -1;
    const GridColumn &c = m_columns[column];
    if (c.fieldName.isEmpty())
        return c.fieldIndex < m_dataSet->fieldCount() ? c.fieldIndex : -1;
    const Field *f = m_dataSet->findField(c.fieldName);
    return f ? f->index() : -1;
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataSet)
        return {};
    const GridColumn &column = m_columns[index.column()];
    // The column's own roleData is asked first for every role, and an invalid answer falls through
    // to the defaults below. The row is checked against the dataset's present count because the
    // cached m_rows may be older.
    if (column.roleData && m_dataSet->active() && index.row() < m_dataSet->recordCount()) {
        const QVariant answer = column.roleData(index.row(), role);
        if (answer.isValid())
            return answer;
    }
    switch (role) {
    case Qt::DisplayRole:
        return m_dataSet->valueAt(index.row(), fieldIndex(index.column()));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    case Qt::FontRole:
        return column.font ? QVariant(*column.font) : QVariant();
    case Qt::ForegroundRole:
        return column.colour ? QVariant(*column.colour) : QVariant();
    case Qt::AccessibleTextRole:
        if (column.accessibleText)
            return column.accessibleText(index.row(), m_dataSet->valueAt(index.row(), fieldIndex(index.column())));
        return {};
    case Qt::DecorationRole:
        if (column.icon) {
            const QIcon icon = column.icon(index.row());
            // A null icon is answered as an empty variant, so the view treats the cell as having
            // no decoration.
            if (!icon.isNull())
                return icon;
        }
        return {};
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Marks the dataset's current record in the indicator column; the other rows get an empty text
    // instead of Qt's row numbers.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return m_dataSet && section == m_dataSet->recNo() ? QStringLiteral("\u25B8") : QString();
    if (orientation == Qt::Vertical && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// A changed row count needs a full reset, which drops the current cell and selection. With the
// same count, dataChanged repaints the values and keeps both: going from 10 rows to 9 resets,
// editing one of 10 does not.
void DataSetModel::refresh()
{
    ++m_refreshCount;
    const int rows = m_dataSet && m_dataSet->active() ? m_dataSet->recordCount() : 0;
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

// ---- DataGrid -----------------------------------------------------------------------------

DataGrid::DataGrid(QWidget *parent) : QTableView(parent), m_model(new DataSetModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionsClickable(false);
    // Mouse events reach a scroll area through its viewport, so the header and its viewport are
    // both watched; eventFilter() answers for them.
    verticalHeader()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // The selection stays visible while the grid does not have the focus.
    QPalette pal = palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    setPalette(pal);
}

void DataGrid::setDataSet(DataSet *dataSet)
{
    // Cuts the old dataset's signals to this grid only. It also keeps a second call with the same
    // dataset from connecting twice.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    m_model->setDataSet(dataSet);
    if (m_dataSet) {
        connect(m_dataSet, &DataSet::dataChanged, this, &DataGrid::dataSetChanged);
        connect(m_dataSet, &DataSet::rowChanged, this, &DataGrid::dataSetRowChanged);
    }
    syncCurrent();
}

void DataGrid::setColumns(const QVector<GridColumn> &columns)
{
    m_model->setColumns(columns);
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(i, columns[i].width);
    // Rows are as high as the grid's font at this call plus 4 pixels: a font height of 16 gives
    // 20.
    const int rowHeight = fontMetrics().height() + 4;
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
}

// This also decides how tabMove() steps and whether syncCurrent() selects a cell or a whole row.
void DataGrid::setRowSelect(bool rowSelect)
{
    setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void DataGrid::setIndicator(bool indicator)
{
    verticalHeader()->setVisible(indicator);
    verticalHeader()->setFixedWidth(11);
}

void DataGrid::setSelectedIndex(int column)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    // With a current cell, currentChanged() stores the column and calls onColEnter. Without one,
    // as in an empty dataset, both are done here, and syncCurrent() uses the column once there is
    // a row.
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (row >= 0) {
        setCurrentIndex(m_model->index(row, column));
    } else if (column != m_column) {
        m_column = column;
        if (onColEnter)
            dispatch([this] { onColEnter(this); });
    }
}

// The indicator column is drawn again without telling the header its data changed: that
// would make the view measure the header's sections again, a cost on every move.
void DataGrid::dataSetChanged()
{
    // The model must learn the new row count first, since syncCurrent() clears the selection for a
    // record beyond it.
    m_model->refresh();
    verticalHeader()->viewport()->update();
    syncCurrent();
}

void DataGrid::dataSetRowChanged()
{
    // Redraws just the indicator cells of the row left and the row entered, such as 3 and 7.
    // syncCurrent() overwrites m_lastRow, so it has to come after.
    for (int row : {m_lastRow, m_dataSet ? m_dataSet->recNo() : -1}) {
        if (row >= 0 && row < m_model->rowCount())
            verticalHeader()->viewport()->update(0, verticalHeader()->sectionViewportPosition(row),
                                                 verticalHeader()->viewport()->width(),
                                                 verticalHeader()->sectionSize(row));
    }
    syncCurrent();
}

// Puts the view's current cell on the dataset's row, in the column the user last chose,
// without moving the dataset again.
void DataGrid::syncCurrent()
{
    // While this is set, currentChanged() stops before moving the dataset or calling onColEnter.
    // The rollback restores the former value, so a nested call does not end the outer guard early.
    QScopedValueRollback<bool> guard(m_syncing, true);
    const int row = m_dataSet && m_dataSet->active() ? m_dataSet->recNo() : -1;
    m_lastRow = row;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clear();
        return;
    }
    // A remembered column past the end is limited for this move only: column 5 of 3 columns
    // becomes 2, while m_column stays 5.
    const QModelIndex target = m_model->index(row, qBound(0, m_column, m_model->columnCount() - 1));
    if (currentIndex() != target)
        selectionModel()->setCurrentIndex(
            target,
            QItemSelectionModel::ClearAndSelect
                | (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    else if (!selectionModel()->isSelected(target))
        selectionModel()->select(target, QItemSelectionModel::ClearAndSelect
                                             | (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows
                                                                                  : QItemSelectionModel::NoUpdate));
    scrollTo(target);
}

// How many rows the current record lies below the top visible one: record 12 with row 8 on top
// gives 4. It is negative when the record is scrolled off above, and placeCurrentRowAt() takes it
// back.
int DataGrid::currentRowOffset() const
{
    const int top = rowAt(0);
    return m_dataSet && top >= 0 ? m_dataSet->recNo() - top : 0;
}

void DataGrid::placeCurrentRowAt(int offset)
{
    if (!m_dataSet || m_dataSet->recNo() < 0)
        return;
    // Record 12 at offset 4 puts row 8 on top; record 2 at offset 4 would give -2 and is held at
    // 0.
    const int top = qMax(0, m_dataSet->recNo() - offset);
    // Scrolling per item, the bar's value is a row number. Per pixel it is a distance from the top
    // of the content, hence the viewport position plus the present offset.
    if (verticalScrollMode() == ScrollPerItem)
        verticalScrollBar()->setValue(top);
    else if (top < m_model->rowCount())
        verticalScrollBar()->setValue(rowViewportPosition(top) + verticalOffset());
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid())
        return;
    const bool columnChanged = current.column() != m_column;
    // Stored before the dataset moves, because syncCurrent() places the cell in m_column and would
    // otherwise jump back to the old column.
    m_column = current.column();
    if (m_dataSet && current.row() != m_dataSet->recNo()) {
        const int row = current.row();
        dispatch([this, row] { m_dataSet->moveTo(row); });
        // The scroll handlers may have moved the dataset elsewhere.
        syncCurrent();
    }
    // Called after the row move, so the handler meets the new record.
    if (columnChanged && onColEnter)
        dispatch([this] { onColEnter(this); });
}

// Steps row by row in row selection, otherwise cell by cell with wrapping: with 3 columns, forward
// from row 0, column 2 goes to row 1, column 0, and back again. Past either end it answers false
// and the current cell stays.
bool DataGrid::tabMove(bool forward)
{
    const int rows = m_model->rowCount();
    const int columns = m_model->columnCount();
    const QModelIndex at = currentIndex();
    if (!at.isValid() || rows == 0)
        return false;
    int row = at.row();
    int column = at.column();
    if (selectionBehavior() == SelectRows) {
        row += forward ? 1 : -1;
    } else if (forward) {
        if (++column >= columns) {
            column = 0;
            ++row;
        }
    } else if (--column < 0) {
        column = columns - 1;
        --row;
    }
    if (row < 0 || row >= rows)
        return false;
    setCurrentIndex(m_model->index(row, column));
    return true;
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    if (onKeyDown) {
        // The handler swallows the key by setting it to 0. Any other change has no effect, since
        // the code below reads the event's own key.
        int key = event->key();
        dispatch([&] { onKeyDown(this, key, event->modifiers()); });
        if (key == 0) {
            event->accept();
            return;
        }
    }
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    // Qt reports Shift+Tab as Key_Backtab, so that key needs no modifier test. Tab with Ctrl or
    // another modifier goes on to the base class.
    if ((event->key() == Qt::Key_Tab && mods == Qt::NoModifier) || event->key() == Qt::Key_Backtab) {
        tabMove(event->key() == Qt::Key_Tab);
        event->accept(); // the focus stays in the grid, also at its ends
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::mousePressEvent(QMouseEvent *event)
{
    // Any button makes the cell under the mouse current, the right one included, so that a
    // popup menu acts on the cell it was opened on.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::RightButton && index.isValid()) {
        setCurrentIndex(index);
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void DataGrid::doubleClicked()
{
    if (onDblClick)
        dispatch([this] { onDblClick(this); });
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Acts on the current cell wherever the double-click lands, below the last row included.
    event->accept();
    doubleClicked();
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == verticalHeader() || watched == verticalHeader()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            doubleClicked();
            return true;
        case QEvent::MouseButtonPress: {
            // A press beside a row makes that row current in the column already chosen, as the
            // first click on a data cell does; the header itself never selects.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const int row = verticalHeader()->logicalIndexAt(mouse->position().toPoint().y());
            // Goes through currentChanged(), so the dataset moves along as for a click on a cell.
            if (row >= 0 && row < m_model->rowCount() && m_model->columnCount() > 0)
                setCurrentIndex(m_model->index(row, qBound(0, m_column, m_model->columnCount() - 1)));
            return true;
        }
        // Swallowed like the press, so the header does not see parts of a gesture whose start it
        // missed.
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return true;
        default:
            break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void DataGrid::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted even without a handler, so the event does not travel on to the parent widget.
    event->accept();
    if (onContextMenu)
        onContextMenu(this, event->globalPos());
}

} // namespace platform
