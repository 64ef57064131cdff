// The names a dataset holds beyond what it read: a kept name, names put in and taken out after
// a change, the filter of a find, and its rows handed to and compared with rows read elsewhere.

#include "platform/DataSet.h"

#include <algorithm>

namespace platform {

ResultSet DataSet::dataRows() const
{
    ResultSet out;
    std::vector<int> fields;
    for (const auto &f : m_fields) {
        out.columns << f->m_name;
        fields.push_back(f->m_index);
    }
    if (!m_active)
        return out;
    const std::vector<Row> &rows = m_filter ? m_all : m_rows;
    out.rows.reserve(rows.size());
    for (const Row &r : rows) {
        if (isPlaced(r))
            continue;
        Row row(int(fields.size()));
        for (size_t i = 0; i < fields.size(); ++i)
            row[int(i)] = r[fields[i]];
        out.rows.push_back(std::move(row));
    }
    return out;
}

bool DataSet::sameRows(const ResultSet &result) const
{
    if (!m_active)
        return false;
    // A name the server does not list stays only while it is current and kept: once the list
    // has moved off it, the list is to be opened again without it.
    if (m_placed && !(m_current >= 0 && isPlaced(m_rows[size_t(m_current)]) && isKept(m_current)))
        return false;
    const std::vector<Row> &rows = m_filter ? m_all : m_rows;
    const std::vector<int> source = sourceColumns(result);
    size_t at = 0;
    for (const Row &row : rows) {
        if (isPlaced(row))
            continue;
        if (at >= result.rows.size())
            return false;
        const Row &other = result.rows[at++];
        for (int i = 0; i < fieldCount(); ++i) {
            if (source[size_t(i)] >= 0 && row[i] != other[source[size_t(i)]])
                return false;
        }
    }
    return at == result.rows.size();
}

bool DataSet::isPlaced(const Row &row) const
{
    return m_placed && row[0] == m_placedName && (m_kindField < 0 || row[m_kindField] == m_placedKind);
}

void DataSet::markUnlisted()
{
    if (!m_active || m_current < 0)
        return;
    keepCurrentName();
    m_placed = true;
    m_placedName = m_keptName;
    m_placedKind = m_keptKind;
}

void DataSet::keepCurrentName()
{
    m_keptName = valueAt(m_current, 0);
    m_keptKind = kindAt(m_current);
}

bool DataSet::isKept(int row) const
{
    return valueAt(row, 0) == m_keptName && kindAt(row) == m_keptKind;
}

// The lists come in byte order of their names' UTF-8 form, and of their kinds within a name: a
// name goes where the server would have put it. Answers the row it stands in and whether it was
// there already.
std::pair<int, bool> DataSet::placeName(const QString &name, const QString &kind)
{
    const QByteArray wanted = m_kindField < 0 ? name.toUtf8() : name.toUtf8() + '\0' + kind.toUtf8();
    auto keyBytes = [&](size_t row) {
        const Row &r = m_rows[row];
        return m_kindField < 0 ? r[0].toUtf8() : r[0].toUtf8() + '\0' + r[m_kindField].toUtf8();
    };
    auto less = [](const QByteArray &a, const QByteArray &b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    };
    // Halving: the rows stand in that order.
    size_t low = 0;
    size_t high = m_rows.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (less(keyBytes(mid), wanted))
            low = mid + 1;
        else
            high = mid;
    }
    // Read from the rows themselves: a dataset being opened is not active yet.
    if (low < m_rows.size() && m_rows[low][0] == name && (m_kindField < 0 || m_rows[low][m_kindField] == kind))
        return {int(low), true};
    Row row(fieldCount());
    row[0] = name;
    if (m_kindField >= 0)
        row[m_kindField] = kind;
    m_rows.insert(m_rows.begin() + std::ptrdiff_t(low), std::move(row));
    // What was derived from the row numbers is found again.
    m_rowIndexOf = 0;
    m_orderOf = 0;
    return {int(low), false};
}

void DataSet::insertName(const QString &name, const QString &kind)
{
    if (!m_active || name.isEmpty())
        return;
    if (m_filter) {
        // Among every row; shown only when it matches.
        std::swap(m_rows, m_all);
        placeName(name, kind);
        std::swap(m_rows, m_all);
        if (!m_filter(name))
            return;
    }
    const auto [row, present] = placeName(name, kind);
    if (present) {
        // A kept name the server did not list is listed again: a switch of lists takes it.
        if (isPlaced(m_rows[size_t(row)]))
            m_placed = false;
        return;
    }
    if (m_current >= row)
        ++m_current;
    else if (m_current < 0)
        m_current = 0;
    m_bof = m_eof = false;
    notify(false);
}

bool DataSet::removeName(const QString &name, const QString &kind)
{
    if (!m_active)
        return false;
    if (m_filter) {
        const auto gone = std::find_if(m_all.begin(), m_all.end(), [&](const Row &r) {
            return r[0] == name && (m_kindField < 0 || r[m_kindField] == kind);
        });
        if (gone != m_all.end())
            m_all.erase(gone);
    }
    const int row = rowOf(name, kind);
    if (row < 0)
        return false;
    if (isKept(row))
        forgetKeptName();
    if (isPlaced(m_rows[size_t(row)]))
        m_placed = false;
    m_rows.erase(m_rows.begin() + row);
    m_rowIndexOf = 0;
    m_orderOf = 0;
    // The row after the one that went takes its place; the last when it was the last.
    if (m_current > row || m_current >= int(m_rows.size()))
        --m_current;
    if (m_rows.empty()) {
        m_current = -1;
        m_bof = m_eof = true;
    } else {
        m_bof = m_eof = false;
    }
    notify(false);
    return true;
}

void DataSet::applyFilter()
{
    m_rows.clear();
    for (const Row &r : m_all) {
        if (m_filter(r[0]))
            m_rows.push_back(r);
    }
    m_rowIndexOf = 0;
    m_orderOf = 0;
}

void DataSet::setFilter(const NameFilter &matches)
{
    if (!matches && !m_filter)
        return;
    // A find that shows nothing keeps the name the list stood on, to return to it.
    const bool held = m_current < 0 && !m_heldName.isEmpty();
    const QString name = held ? m_heldName : valueAt(m_current, 0);
    const QString kind = held ? m_heldKind : kindAt(m_current);
    if (m_active && !m_filter)
        m_all = m_rows;
    m_filter = matches;
    if (!m_active) {
        m_heldName.clear();
        m_heldKind.clear();
        return;
    }
    if (m_filter) {
        applyFilter();
    } else {
        m_rows = std::move(m_all);
        m_all.clear();
        m_rowIndexOf = 0;
        m_orderOf = 0;
    }
    const int row = rowOf(name, kind);
    m_current = row >= 0 ? row : (m_rows.empty() ? -1 : 0);
    m_heldName = m_current < 0 ? name : QString();
    m_heldKind = m_current < 0 ? kind : QString();
    m_bof = m_current <= 0;
    m_eof = m_rows.empty();
    ++m_generation;
    notify(false);
    // A move only when the current row is another name, or the list stands on a row again:
    // nothing is read again for the same one.
    if (m_current >= 0 ? held || valueAt(m_current, 0) != name || kindAt(m_current) != kind : !held)
        fireScroll();
}

int DataSet::allRowCount() const
{
    if (!m_active)
        return -1;
    return int(m_filter ? m_all.size() : m_rows.size());
}

QString DataSet::allValueAt(int row, int fieldIndex) const
{
    if (!m_filter)
        return valueAt(row, fieldIndex);
    if (!m_active || row < 0 || row >= int(m_all.size()) || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    return m_all[size_t(row)][fieldIndex];
}

} // namespace platform
