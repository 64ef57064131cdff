#include "rules/NameList.h"

#include <algorithm>

namespace catalogue {

using platform::ResultSet;
using platform::Row;

NameList::NameList(platform::Connection *connection, QObject *parent) : platform::Query(connection, parent) {}

void NameList::rowsRead()
{
    m_placed = !m_keptName.isEmpty() && !placeName(m_keptName, m_keptKind).second;
    m_placedName = m_keptName;
    m_placedKind = m_keptKind;
    if (m_filter) {
        m_all = rows();
        applyFilter();
    }
}

void NameList::closing()
{
    if (!m_keptName.isEmpty() && !isKept(recNo()))
        forgetKeptName();
    m_placed = false;
    m_all.clear();
}

ResultSet NameList::dataRows() const
{
    ResultSet out;
    std::vector<int> fields;
    for (int i = 0; i < fieldCount(); ++i) {
        out.columns << field(i)->fieldName();
        fields.push_back(field(i)->index());
    }
    if (!active())
        return out;
    const std::vector<Row> &every = m_filter ? m_all : rows();
    out.rows.reserve(every.size());
    for (const Row &r : every) {
        if (isPlaced(r))
            continue;
        Row row(int(fields.size()));
        for (size_t i = 0; i < fields.size(); ++i)
            row[int(i)] = r[fields[i]];
        out.rows.push_back(std::move(row));
    }
    return out;
}

bool NameList::sameRows(const ResultSet &result) const
{
    if (!active())
        return false;
    // A name the server does not list stays only while it is current and kept: once the list
    // has moved off it, the list is to be opened again without it.
    if (m_placed && !(recNo() >= 0 && isPlaced(rows()[size_t(recNo())]) && isKept(recNo())))
        return false;
    return rowsEqual(m_filter ? m_all : rows(), result, [this](const Row &row) { return isPlaced(row); });
}

bool NameList::isPlaced(const Row &row) const
{
    return m_placed && row[0] == m_placedName && (kindField() < 0 || row[kindField()] == m_placedKind);
}

void NameList::markUnlisted()
{
    if (!active() || recNo() < 0)
        return;
    keepCurrentName();
    m_placed = true;
    m_placedName = m_keptName;
    m_placedKind = m_keptKind;
}

void NameList::keepCurrentName()
{
    m_keptName = valueAt(recNo(), 0);
    m_keptKind = kindAt(recNo());
}

bool NameList::isKept(int row) const
{
    return valueAt(row, 0) == m_keptName && kindAt(row) == m_keptKind;
}

// The lists come in byte order of their names' UTF-8 form, and of their kinds within a name: a
// name goes where the server would have put it. Answers the row it stands in and whether it was
// there already.
std::pair<int, bool> NameList::placeName(const QString &name, const QString &kind)
{
    const QByteArray wanted = kindField() < 0 ? name.toUtf8() : name.toUtf8() + '\0' + kind.toUtf8();
    auto keyBytes = [&](size_t row) {
        const Row &r = rows()[row];
        return kindField() < 0 ? r[0].toUtf8() : r[0].toUtf8() + '\0' + r[kindField()].toUtf8();
    };
    auto less = [](const QByteArray &a, const QByteArray &b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    };
    // Halving: the rows stand in that order.
    size_t low = 0;
    size_t high = rows().size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (less(keyBytes(mid), wanted))
            low = mid + 1;
        else
            high = mid;
    }
    // Read from the rows themselves: a dataset being opened is not active yet.
    if (low < rows().size() && rows()[low][0] == name && (kindField() < 0 || rows()[low][kindField()] == kind))
        return {int(low), true};
    Row row(fieldCount());
    row[0] = name;
    if (kindField() >= 0)
        row[kindField()] = kind;
    rows().insert(rows().begin() + std::ptrdiff_t(low), std::move(row));
    // What was derived from the row numbers is found again.
    rowsChanged();
    return {int(low), false};
}

void NameList::insertName(const QString &name, const QString &kind)
{
    if (!active() || name.isEmpty())
        return;
    if (m_filter) {
        // Among every row; shown only when it matches.
        std::swap(rows(), m_all);
        placeName(name, kind);
        std::swap(rows(), m_all);
        if (!m_filter(name))
            return;
    }
    const auto [row, present] = placeName(name, kind);
    if (present) {
        // A kept name the server did not list is listed again: a switch of lists takes it.
        if (isPlaced(rows()[size_t(row)]))
            m_placed = false;
        return;
    }
    const int current = recNo();
    setCurrent(current >= row ? current + 1 : current < 0 ? 0 : current, false, false);
    notify(false);
}

bool NameList::removeName(const QString &name, const QString &kind)
{
    if (!active())
        return false;
    if (m_filter) {
        const auto gone = std::find_if(m_all.begin(), m_all.end(), [&](const Row &r) {
            return r[0] == name && (kindField() < 0 || r[kindField()] == kind);
        });
        if (gone != m_all.end())
            m_all.erase(gone);
    }
    const int row = rowOf(name, kind);
    if (row < 0)
        return false;
    if (isKept(row))
        forgetKeptName();
    if (isPlaced(rows()[size_t(row)]))
        m_placed = false;
    rows().erase(rows().begin() + row);
    rowsChanged();
    // The row after the one that went takes its place; the last when it was the last.
    int current = recNo();
    if (current > row || current >= int(rows().size()))
        --current;
    if (rows().empty())
        setCurrent(-1, true, true);
    else
        setCurrent(current, false, false);
    notify(false);
    return true;
}

void NameList::applyFilter()
{
    rows().clear();
    for (const Row &r : m_all) {
        if (m_filter(r[0]))
            rows().push_back(r);
    }
    rowsChanged();
}

void NameList::setFilter(const NameFilter &matches)
{
    if (!matches && !m_filter)
        return;
    // A find that shows nothing keeps the name the list stood on, to return to it.
    const bool held = recNo() < 0 && !m_heldName.isEmpty();
    const QString name = held ? m_heldName : valueAt(recNo(), 0);
    const QString kind = held ? m_heldKind : kindAt(recNo());
    if (active() && !m_filter)
        m_all = rows();
    m_filter = matches;
    if (!active()) {
        m_heldName.clear();
        m_heldKind.clear();
        return;
    }
    if (m_filter) {
        applyFilter();
    } else {
        rows() = std::move(m_all);
        m_all.clear();
        rowsChanged();
    }
    const int row = rowOf(name, kind);
    const int current = row >= 0 ? row : (rows().empty() ? -1 : 0);
    setCurrent(current, current <= 0, rows().empty());
    m_heldName = current < 0 ? name : QString();
    m_heldKind = current < 0 ? kind : QString();
    nextGeneration();
    notify(false);
    // A move only when the current row is another name, or the list stands on a row again:
    // nothing is read again for the same one.
    if (current >= 0 ? held || valueAt(current, 0) != name || kindAt(current) != kind : !held)
        fireScroll();
}

int NameList::allRowCount() const
{
    if (!active())
        return -1;
    return int(m_filter ? m_all.size() : rows().size());
}

QString NameList::allValueAt(int row, int fieldIndex) const
{
    if (!m_filter)
        return valueAt(row, fieldIndex);
    if (!active() || row < 0 || row >= int(m_all.size()) || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    return m_all[size_t(row)][fieldIndex];
}

} // namespace catalogue
