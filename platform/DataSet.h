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
    // Every row's data fields, shown or not, as a query would answer them; a kept name the
    // server did not list is left out.
    ResultSet dataRows() const;
    // Whether the rows are those of the result, data field by data field (every row, shown or
    // not, a kept name the server did not list included).
    bool sameRows(const ResultSet &result) const;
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

    // After a change the program made, the current name stays in the list across re-reads,
    // with empty values when the server no longer lists it, until the list moves off it.
    void keepCurrentName();
    void forgetKeptName()
    {
        m_keptName.clear();
        m_keptKind.clear();
    }
    QString keptName() const { return m_keptName; }
    // The current row is a kept name the server no longer lists (the program's own change took
    // its last right): a switch of lists leaves it out, and a re-read that finds the server's
    // rows otherwise unchanged leaves the list alone.
    void markUnlisted();
    // A name the server now lists, put where it would stand,
    // and a name it no longer lists, taken out; the current row stays on its name, or, when
    // that is the one taken out, goes to the next (the last when none follows). No scroll event.
    void insertName(const QString &name, const QString &kind = {});
    bool removeName(const QString &name, const QString &kind = {});

    // Shows only the rows whose name (field 0) the predicate accepts; none shows every row.
    // The current row stays on its name while it is shown, else goes to the first row shown;
    // a filter that shows no row keeps the name, and the list goes back to it once it shows it
    // again (the filter changed or cleared). No query: the rows are in memory. A re-open applies the filter again.
    using NameFilter = std::function<bool(const QString &name)>;
    void setFilter(const NameFilter &matches);
    bool filtered() const { return bool(m_filter); }
    // Every row, shown or not.
    int allRowCount() const;
    QString allValueAt(int row, int fieldIndex) const;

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
    void checkInactive(const char *what) const;

private:
    friend class Field;
    void fireScroll();
    void notify(bool rowOnly);
    std::pair<int, bool> placeName(const QString &name, const QString &kind);
    bool isKept(int row) const;
    bool isPlaced(const Row &row) const;

    // Where each field's value stands in the result's columns.
    std::vector<int> sourceColumns(const ResultSet &result) const;

    std::vector<std::unique_ptr<Field>> m_fields;
    std::unique_ptr<ResultSet> m_supplied;
    // The kept name's row as the program put it in, the server not listing it (this opening).
    bool m_placed = false;
    QString m_placedName;
    QString m_placedKind;
    std::vector<Row> m_rows;
    // While a filter is set: every row, of which m_rows holds those shown.
    std::vector<Row> m_all;
    NameFilter m_filter;
    // The name a filter that shows no row hides, returned to when it is shown again.
    QString m_heldName;
    QString m_heldKind;
    void applyFilter();
    bool m_active = false;
    bool m_bof = true;
    bool m_eof = true;
    int m_current = -1;
    int m_disableCount = 0;
    quint64 m_generation = 0;
    int m_kindField = -1;
    QString m_keptName;
    QString m_keptKind;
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
