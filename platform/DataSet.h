#pragma once

#include "platform/Connection.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

class DataSet;

// One column of a dataset. Field objects are created once and keep their identity; only the
// column a data field is bound to (its name) changes, and only while the dataset is closed.
class Field
{
public:
    QString fieldName() const { return m_name; }
    // Refused while the dataset is open, and for a name that a field of the same dataset
    // already has (its own included): "Duplicate field name '%s'".
    void setFieldName(const QString &name);

    int index() const { return m_index; }
    DataSet *dataSet() const { return m_dataSet; }

    // The value in the current row; "" for a null, a closed or an empty dataset.
    QString asString() const;

    int size = 0;
    QString displayLabel;
    int displayWidth = 0;

private:
    friend class DataSet;
    Field(DataSet *dataSet, int index, const QString &name) : m_dataSet(dataSet), m_index(index), m_name(name) {}

    DataSet *m_dataSet;
    int m_index;
    QString m_name;
};

// A handle to a row. After a re-open it leads back by name (field 0) and kind.
struct BookmarkData
{
    QString name;
    QString kind;
    int row = -1;
    quint64 generation = 0;
};
using Bookmark = std::shared_ptr<BookmarkData>;

// A read-only result held in memory, with the navigation, events and attached-control
// counting that the windows rely on:
//  - open stands on the first row and fires afterScroll, also when empty; close fires nothing;
//  - first/last/next/prior fire afterScroll; next at EOF and prior at BOF do nothing;
//    next from the last row stays there, sets EOF and fires;
//  - disableControls/enableControls count; attached controls hear nothing while the count is
//    above zero and are refreshed once when it returns to zero; events keep firing meanwhile.
class DataSet : public QObject
{
    Q_OBJECT
public:
    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    Field *addField(const QString &name, int size, const QString &displayLabel = {}, int displayWidth = 0);
    Field *field(int index) const { return m_fields.at(size_t(index)).get(); }
    int fieldCount() const { return int(m_fields.size()); }
    Field *findField(const QString &name) const;

    bool active() const { return m_active; }
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return m_rows.empty(); }
    int recNo() const { return m_current; } // 0-based; -1 without a current row
    // The number of rows while open; -1 while closed, when there is nothing to tell.
    int recordCount() const { return m_active ? int(m_rows.size()) : -1; }
    // Counts openings: anything derived from the rows is stale once it changes.
    quint64 generation() const { return m_generation; }

    void open();
    void close();
    // Rows for the next opening to take instead of reading them, columns named as a query
    // answers them: rows read elsewhere, or those of another list.
    void supply(ResultSet rows) { m_supplied = std::make_unique<ResultSet>(std::move(rows)); }
    // Rows supplied and not taken by an opening are let go.
    void dropSupplied() { m_supplied.reset(); }
    // Whether the rows are those of the result, data field by data field.
    virtual bool sameRows(const ResultSet &result) const;
    void first();
    void last();
    void next();
    void prior();
    // One move to a row further away (a click, Page Down): one afterScroll event.
    void moveTo(int row);

    // A row is known by its name (field 0) and, in a list whose names may repeat, its kind: the
    // value of the kind field, -1 for none.
    void setKindField(int fieldIndex) { m_kindField = fieldIndex; }
    int kindField() const { return m_kindField; }
    QString kindAt(int row) const { return m_kindField < 0 ? QString() : valueAt(row, m_kindField); }

    // The first row whose name and kind equal those given exactly, -1 when none does; looked up
    // through an index built once per opening.
    int rowOf(const QString &name, const QString &kind = {}) const;
    // The first row whose field is not less than value by compare (rows when there is none):
    // found by halving when the rows stand in that order, which is checked once per opening,
    // else by walking them from the top.
    using Compare = int (*)(const QString &, const QString &);
    int lowerBound(int fieldIndex, const QString &value, Compare compare) const;

    [[nodiscard]] Bookmark getBookmark() const;
    void gotoBookmark(const Bookmark &bookmark);
    static void freeBookmark(Bookmark &bookmark) { bookmark.reset(); }

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Read access for attached controls.
    QString valueAt(int row, int fieldIndex) const;

    std::function<void(DataSet *)> afterScroll;

signals:
    // The rows or the open state changed: attached controls re-read everything.
    void dataChanged();
    // The current row moved.
    void rowChanged();

protected:
    // Runs the dataset's query and answers all its rows.
    virtual ResultSet fetch() = 0;
    // An opening has its rows and is about to stand on the first: a list that keeps rows of its
    // own beyond those read puts them in here.
    virtual void rowsRead() {}
    // Closing, still open.
    virtual void closing() {}
    void checkInactive(const char *what) const;

    // The rows shown, for a list that changes them itself; rowsChanged() after a change.
    std::vector<Row> &rows() { return m_rows; }
    const std::vector<Row> &rows() const { return m_rows; }
    void rowsChanged()
    {
        m_rowIndexOf = 0;
        m_orderOf = 0;
    }
    // A new set of rows: anything derived from the old ones is stale.
    void nextGeneration() { ++m_generation; }
    void setCurrent(int row, bool bof, bool eof)
    {
        m_current = row;
        m_bof = bof;
        m_eof = eof;
    }
    void fireScroll();
    void notify(bool rowOnly);
    // Where each field's value stands in the result's columns.
    std::vector<int> sourceColumns(const ResultSet &result) const;
    // Whether rows, but those left out, are the result's, data field by data field.
    bool rowsEqual(const std::vector<Row> &rows, const ResultSet &result,
                   const std::function<bool(const Row &)> &leftOut = {}) const;

private:
    friend class Field;

    std::vector<std::unique_ptr<Field>> m_fields;
    std::unique_ptr<ResultSet> m_supplied;
    std::vector<Row> m_rows;
    bool m_active = false;
    bool m_bof = true;
    bool m_eof = true;
    int m_current = -1;
    int m_disableCount = 0;
    quint64 m_generation = 0;
    int m_kindField = -1;
    mutable QHash<QString, int> m_rowIndex;
    mutable quint64 m_rowIndexOf = 0;
    // Whether the rows stand in order of m_orderField by m_orderCompare, for this opening.
    mutable quint64 m_orderOf = 0;
    mutable int m_orderField = -1;
    mutable Compare m_orderCompare = nullptr;
    mutable bool m_ordered = false;
};

// Keeps a dataset's attached controls disabled for a scope, re-enabled however it ends.
class DisabledControls
{
public:
    explicit DisabledControls(DataSet *dataSet) : m_dataSet(dataSet) { m_dataSet->disableControls(); }
    ~DisabledControls() { enable(); }
    DisabledControls(const DisabledControls &) = delete;
    DisabledControls &operator=(const DisabledControls &) = delete;
    void enable()
    {
        if (m_dataSet)
            m_dataSet->enableControls();
        m_dataSet = nullptr;
    }

private:
    DataSet *m_dataSet;
};

} // namespace platform
