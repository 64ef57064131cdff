/*
 * Turns a result, supplied beforehand or fetched, into rows laid out in field order, and moves one
 * current row over them. Fields are bound to result columns by name at each opening, so names may
 * change only while closed. Every move sets the row and the BOF/EOF flags first, then signals
 * attached controls, then fires afterScroll, so both listeners see the finished state. The opening
 * count dates the lookup index, the order check and bookmarks; each is found again when it no
 * longer fits.
 */
#include "platform/DataSet.h"

#include "platform/Errors.h"

#include <algorithm>

namespace platform {

// ---- Field --------------------------------------------------------------------------------

void Field::setFieldName(const QString &name)
{
    m_dataSet->checkInactive("rename a field");
    // The field itself is among those searched and case is ignored, so changing only the case of
    // its own name is refused too.
    if (m_dataSet->findField(name))
        throw EngineError(QStringLiteral("Duplicate field name '%1'").arg(name));
    m_name = name;
}

QString Field::asString() const
{
    return m_dataSet->valueAt(m_dataSet->m_current, m_index);
}

// ---- DataSet ------------------------------------------------------------------------------

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::~DataSet() = default;

Field *DataSet::addField(const QString &name, int size, const QString &displayLabel, int displayWidth)
{
    checkInactive("add a field");
    if (findField(name))
        throw EngineError(QStringLiteral("Duplicate field name '%1'").arg(name));
    // The index is the count before adding, so it is the field's place both in m_fields and in
    // every row. Held by pointer, a field keeps its address when the vector grows.
    m_fields.push_back(std::unique_ptr<Field>(new Field(this, fieldCount(), name)));
    Field *f = m_fields.back().get();
    f->size = size;
    f->displayLabel = displayLabel;
    f->displayWidth = displayWidth;
    return f;
}

Field *DataSet::findField(const QString &name) const
{
    for (const auto &f : m_fields) {
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

void DataSet::checkInactive(const char *what) const
{
    if (m_active)
        throw EngineError(QStringLiteral("Cannot %1 of an open dataset").arg(QLatin1String(what)));
}

QString DataSet::valueAt(int row, int fieldIndex) const
{
    // A current row of -1 ends here as well, which is how asString answers "" without a row.
    if (!m_active || row < 0 || row >= int(m_rows.size()) || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    return m_rows[size_t(row)][fieldIndex];
}

std::vector<int> DataSet::sourceColumns(const ResultSet &result) const
{
    // Data fields take their values from the result column of the same name.
    std::vector<int> source(m_fields.size(), -1);
    for (const auto &f : m_fields) {
        // Case counts here, unlike in findField: a field "Name" does not bind to a column "name",
        // and the opening throws.
        const int column = result.columns.indexOf(f->m_name);
        if (column < 0)
            throw EngineError(QStringLiteral("Field '%1' not found").arg(f->m_name));
        source[size_t(f->m_index)] = column;
    }
    return source;
}

void DataSet::open()
{
    if (m_active)
        return;
    ResultSet result;
    if (m_supplied) {
        result = std::move(*m_supplied);
        m_supplied.reset();
    } else {
        result = fetch();
    }
    // Throws for an unbound field before any member row or flag changes, so the dataset stays
    // closed; supplied rows are used up by then.
    const std::vector<int> source = sourceColumns(result);
    // Rows whose columns are the fields, in order, are taken as they come.
    bool same = int(result.columns.size()) == fieldCount();
    for (int i = 0; same && i < fieldCount(); ++i)
        same = source[size_t(i)] == i;
    if (same) {
        m_rows = std::move(result.rows);
    } else {
        m_rows.clear();
        m_rows.reserve(result.rows.size());
        for (Row &in : result.rows) {
            Row row(fieldCount());
            for (int i = 0; i < fieldCount(); ++i) {
                // Moving the value out is sound because field names are unique, so no two fields
                // draw on one column. With fields A, B and columns B, A the source is {1, 0};
                // columns without a field are dropped.
                if (source[size_t(i)] >= 0)
                    row[i] = std::move(in[source[size_t(i)]]);
            }
            m_rows.push_back(std::move(row));
        }
    }
    // Runs before m_active is set: valueAt still answers "" here, so an override has to read the
    // rows themselves.
    rowsRead();
    m_active = true;
    ++m_generation;
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    notify(false);
    fireScroll();
}

bool DataSet::sameRows(const ResultSet &result) const
{
    return m_active && rowsEqual(m_rows, result);
}

bool DataSet::rowsEqual(const std::vector<Row> &rows, const ResultSet &result,
                        const std::function<bool(const Row &)> &leftOut) const
{
    const std::vector<int> source = sourceColumns(result);
    size_t at = 0;
    for (const Row &row : rows) {
        // A left-out row uses up no result row, so the rows after it still line up.
        if (leftOut && leftOut(row))
            continue;
        if (at >= result.rows.size())
            return false;
        const Row &other = result.rows[at++];
        for (int i = 0; i < fieldCount(); ++i) {
            if (row[i] != other[source[size_t(i)]])
                return false;
        }
    }
    return at == result.rows.size();
}

void DataSet::close()
{
    if (!m_active)
        return;
    // Called while rows and current row are still in place, so an override can read them.
    closing();
    m_active = false;
    m_rows.clear();
    m_current = -1;
    m_bof = m_eof = true;
    notify(false);
}

void DataSet::first()
{
    if (!m_active)
        return;
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    notify(true);
    fireScroll();
}

void DataSet::last()
{
    if (!m_active)
        return;
    // Gives -1 for an empty dataset, the same as having no current row.
    m_current = int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.empty();
    notify(true);
    fireScroll();
}

void DataSet::next()
{
    if (!m_active || m_eof)
        return;
    if (m_current + 1 >= int(m_rows.size())) {
        m_eof = true;
    } else {
        ++m_current;
        m_bof = false;
    }
    notify(true);
    fireScroll();
}

void DataSet::prior()
{
    if (!m_active || m_bof)
        return;
    if (m_current <= 0) {
        m_bof = true;
    } else {
        --m_current;
        m_eof = false;
    }
    notify(true);
    fireScroll();
}

void DataSet::moveTo(int row)
{
    if (!m_active || m_rows.empty())
        return;
    // Out-of-range targets stop at the ends: with 5 rows, 9 becomes 4 and -3 becomes 0.
    row = qBound(0, row, int(m_rows.size()) - 1);
    if (row == m_current)
        return;
    m_current = row;
    // Both flags clear even on an end row, so a next() from the last row still sets EOF and fires
    // once.
    m_bof = m_eof = false;
    notify(true);
    fireScroll();
}

Bookmark DataSet::getBookmark() const
{
    if (!m_active || m_current < 0)
        return {};
    auto bookmark = std::make_shared<BookmarkData>();
    bookmark->name = valueAt(m_current, 0);
    bookmark->kind = kindAt(m_current);
    bookmark->row = m_current;
    bookmark->generation = m_generation;
    return bookmark;
}

void DataSet::gotoBookmark(const Bookmark &bookmark)
{
    if (!bookmark || !m_active || m_rows.empty())
        return;
    int row = -1;
    // The row number alone is not enough: rows can be put in or taken out within one opening, so
    // name and kind must still match.
    if (bookmark->generation == m_generation && bookmark->row < int(m_rows.size())
        && m_rows[size_t(bookmark->row)][0] == bookmark->name && kindAt(bookmark->row) == bookmark->kind) {
        row = bookmark->row;
    } else {
        // A row that is gone leads to the first row.
        row = qMax(0, rowOf(bookmark->name, bookmark->kind));
    }
    m_current = row;
    m_bof = m_eof = false;
    notify(false);
    fireScroll();
}

void DataSet::disableControls()
{
    ++m_disableCount;
}

void DataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    // Signals dropped while disabled are not stored; this one full re-read stands for them all.
    if (--m_disableCount == 0)
        emit dataChanged();
}

void DataSet::fireScroll()
{
    if (afterScroll)
        afterScroll(this);
}

int DataSet::rowOf(const QString &name, const QString &kind) const
{
    if (!m_active || m_fields.empty())
        return -1;
    // The index holds each name's first row; the few rows of other kinds sharing a name follow
    // it in the list.
    if (m_rowIndexOf != m_generation) {
        m_rowIndex.clear();
        m_rowIndex.reserve(int(m_rows.size()));
        // Walked backwards so that the last insert for a name is its first row: for A, B, B the
        // entry for B is 2, then 1.
        for (int r = int(m_rows.size()) - 1; r >= 0; --r)
            m_rowIndex.insert(m_rows[size_t(r)][0], r);
        m_rowIndexOf = m_generation;
    }
    int row = m_rowIndex.value(name, -1);
    if (row < 0 || m_kindField < 0)
        return row;
    for (; row < int(m_rows.size()) && m_rows[size_t(row)][0] == name; ++row) {
        if (m_rows[size_t(row)][m_kindField] == kind)
            return row;
    }
    return -1;
}

int DataSet::lowerBound(int fieldIndex, const QString &value, Compare compare) const
{
    if (!m_active || fieldIndex < 0 || fieldIndex >= fieldCount())
        return 0;
    const int rows = int(m_rows.size());
    auto at = [&](int r) -> const QString & { return m_rows[size_t(r)][fieldIndex]; };
    // The stamp is the opening count plus one, leaving 0 to mean that rows changed and order must
    // be checked again.
    if (m_orderOf != m_generation + 1 || m_orderField != fieldIndex || m_orderCompare != compare) {
        m_ordered = true;
        for (int r = 1; r < rows && m_ordered; ++r)
            m_ordered = compare(at(r - 1), at(r)) <= 0;
        m_orderOf = m_generation + 1;
        m_orderField = fieldIndex;
        m_orderCompare = compare;
    }
    if (m_orderOf == 0 || !m_ordered) {
        int r = 0;
        while (r < rows && compare(at(r), value) < 0)
            ++r;
        return r;
    }
    int low = 0;
    int high = rows;
    while (low < high) {
        // For b, d, f and value d: middle 1 is not less, so high is 1; middle 0 is less, so low is
        // 1, the answer.
        const int middle = low + (high - low) / 2;
        if (compare(at(middle), value) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void DataSet::notify(bool rowOnly)
{
    if (m_disableCount > 0)
        return;
    if (rowOnly)
        emit rowChanged();
    else
        emit dataChanged();
}

} // namespace platform
