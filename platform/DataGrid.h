#pragma once

#include "platform/DataSet.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <optional>

class QMenu;

namespace platform {

struct GridColumn
{
    QString fieldName; // the column shows the dataset's field of this name,
    int fieldIndex = -1; // or, without a name, the field at this index
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    std::optional<QFont> font; // the grid's font when unset
    std::optional<QColor> colour;
    int width = 64;
    // What assistive technology reads for a cell, from its row and value; the value itself
    // when unset.
    std::function<QString(int row, const QString &value)> accessibleText;
    // A small picture before the value, from the cell's row; none when unset or null.
    std::function<QIcon(int row)> icon;
    // Asked first for any role of a cell (what it shows, its font and colour, its tooltip and
    // accessible description): an answer that is not null stands instead of the column's own.
    std::function<QVariant(int row, int role)> roleData;
};

// Shows a dataset in a view. Reads values straight from the dataset's buffer; the dataset's
// change signals become model changes (a reset only when the number of rows changes).
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSetModel(QObject *parent = nullptr);

    void setDataSet(DataSet *dataSet);
    void setColumns(const QVector<GridColumn> &columns);
    const QVector<GridColumn> &columns() const { return m_columns; }
    void setColumnField(int column, const QString &fieldName);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Re-reads the dataset: its rows, its values and its current row.
    void refresh();

    // How many times the attached view has been told to re-read (one per re-read of the list).
    int refreshCount() const { return m_refreshCount; }

private:
    int fieldIndex(int column) const;

    // Guarded: a dataset destroyed before its view is never read again.
    QPointer<DataSet> m_dataSet;
    QVector<GridColumn> m_columns;
    int m_rows = 0;
    int m_refreshCount = 0;
};

// The data-aware grid: follows its dataset's current row both ways (a move in the grid moves
// the dataset once, with one after-scroll event), keeps its current row and column across
// re-reads, never edits, and has no type-to-search of its own. Tab and Shift+Tab move cell by
// cell and record by record and stop at the ends.
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }
    DataSetModel *gridModel() const { return m_model; }
    void setColumns(const QVector<GridColumn> &columns);

    void setRowSelect(bool rowSelect);
    void setIndicator(bool indicator);

    // The index of the current data column (0 for the first; the indicator does not count).
    // How many rows below the top of the view the current row stands, and the view scrolled so
    // that it stands there again: a list re-read keeps the current row where the user saw it.
    int currentRowOffset() const;
    void placeCurrentRowAt(int offset);

    int selectedIndex() const { return m_column; }
    void setSelectedIndex(int column);

    QMenu *popupMenu = nullptr;

    // The grid's own events. Key down may consume the key by setting it to 0.
    std::function<void(DataGrid *, int &key, Qt::KeyboardModifiers)> onKeyDown;
    std::function<void(DataGrid *)> onColEnter;
    std::function<void(DataGrid *)> onDblClick;
    std::function<void(DataGrid *, const QPoint &globalPos)> onContextMenu;

    void keyboardSearch(const QString &) override {}

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dataSetChanged();
    void dataSetRowChanged();
    void syncCurrent();
    bool tabMove(bool forward);
    void doubleClicked();

    QPointer<DataSet> m_dataSet;
    DataSetModel *m_model;
    bool m_syncing = false;
    int m_column = 0;
    int m_lastRow = -1;
};

} // namespace platform
