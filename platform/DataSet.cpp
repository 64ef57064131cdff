#include "platform/DataSet.h"

#include "platform/Errors.h"

#include <algorithm>

namespace platform {

// ---- Field --------------------------------------------------------------------------------

void Field::setFieldName(const QString &name)
{
    m_dataSet->checkInactive("rename a field");
    if (m_dataSet->findField(name))
        throw EngineError(QStringLiteral("Duplicate field name '%1'").arg(name));
    m_name = name;
}

QString Field::asString() const
{
    const int row = m_dataSet->m_calcRow >= 0 ? m_dataSet->m_calcRow : m_dataSet->m_current;
    return m_dataSet->valueAt(row, m_index);
}

void Field::setAsString(const QString &value)
{
    if (!m_calculated || m_dataSet->m_calcRow < 0)
        throw EngineError(QStringLiteral("Field '%1' cannot be modified").arg(m_name));
    m_dataSet->m_rows[size_t(m_dataSet->m_calcRow)][m_index] = value;
}

// ---- DataSet ------------------------------------------------------------------------------

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::~DataSet() = default;

Field *DataSet::addField(const QString &name, int size, const QString &displayLabel, int displayWidth, bool calculated)
{
    checkInactive("add a field");
    if (findField(name))
        throw EngineError(QStringLiteral("Duplicate field name '%1'").arg(name));
    m_fields.push_back(std::unique_ptr<Field>(new Field(this, fieldCount(), name, calculated)));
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
    if (!m_active || row < 0 || row >= int(m_rows.size()) || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    return m_rows[size_t(row)][fieldIndex];
}

std::vector<int> DataSet::sourceColumns(const ResultSet &result) const
{
    // Data fields take their values from the result column of the same name.
    std::vector<int> source(m_fields.size(), -1);
    for (const auto &f : m_fields) {
        if (f->m_calculated)
            continue;
        const int column = result.columns.indexOf(f->m_name);
        if (column < 0)
            throw EngineError(QStringLiteral("Field '%1' not found").arg(f->m_name));
        source[size_t(f->m_index)] = column;
    }
    return source;
}

ResultSet DataSet::dataRows() const
{
    ResultSet out;
    std::vector<int> fields;
    for (const auto &f : m_fields) {
        if (!f->m_calculated) {
            out.columns << f->m_name;
            fields.push_back(f->m_index);
        }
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
                if (source[size_t(i)] >= 0)
                    row[i] = std::move(in[source[size_t(i)]]);
            }
            m_rows.push_back(std::move(row));
        }
    }
    m_placed = !m_keptName.isEmpty() && !placeName(m_keptName, m_keptKind).second;
    m_placedName = m_keptName;
    m_placedKind = m_keptKind;
    if (m_filter) {
        m_all = m_rows;
        applyFilter();
    }
    m_active = true;
    ++m_generation;
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    computeCalculatedFields();
    notify(false);
    fireScroll();
}

void DataSet::close()
{
    if (!m_active)
        return;
    if (!m_keptName.isEmpty() && !isKept(m_current))
        forgetKeptName();
    m_active = false;
    m_placed = false;
    m_rows.clear();
    m_all.clear();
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
    row = qBound(0, row, int(m_rows.size()) - 1);
    if (row == m_current)
        return;
    m_current = row;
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
    if (bookmark->generation == m_generation && bookmark->row < int(m_rows.size())
        && m_rows[size_t(bookmark->row)][0] == bookmark->name && kindAt(bookmark->row) == bookmark->kind) {
        row = bookmark->row;
    } else {
        row = qMax(0, rowOf(bookmark->name, bookmark->kind));
    }
    m_current = row;
    m_bof = m_eof = false;
    notify(false);
    fireScroll();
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
    if (present)
        return;
    if (m_current >= row)
        ++m_current;
    else if (m_current < 0)
        m_current = 0;
    m_bof = m_eof = false;
    const std::vector<int> calculated = calculatedFields();
    if (!calculated.empty())
        calculateRow(row, calculated);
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
    const QString name = valueAt(m_current, 0);
    const QString kind = kindAt(m_current);
    if (m_active && !m_filter)
        m_all = m_rows;
    m_filter = matches;
    if (!m_active)
        return;
    if (m_filter) {
        applyFilter();
    } else {
        m_rows = std::move(m_all);
        m_all.clear();
        m_rowIndexOf = 0;
        m_orderOf = 0;
    }
    // The flags of rows shown again are calculated anew.
    computeCalculatedFields();
    const int row = rowOf(name, kind);
    m_current = row >= 0 ? row : (m_rows.empty() ? -1 : 0);
    m_bof = m_current <= 0;
    m_eof = m_rows.empty();
    ++m_generation;
    notify(false);
    // A move only when the current row is another name: nothing is read again for the same one.
    if (valueAt(m_current, 0) != name || kindAt(m_current) != kind)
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

void DataSet::disableControls()
{
    ++m_disableCount;
}

void DataSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0)
        emit dataChanged();
}

void DataSet::fireScroll()
{
    if (afterScroll)
        afterScroll(this);
}

std::vector<int> DataSet::calculatedFields() const
{
    std::vector<int> calculated;
    for (const auto &f : m_fields) {
        if (f->m_calculated)
            calculated.push_back(f->m_index);
    }
    return calculated;
}

void DataSet::calculateRow(int row, const std::vector<int> &calculated)
{
    for (int i : calculated)
        m_rows[size_t(row)][i].clear();
    if (!onCalcFields)
        return;
    struct Reset
    {
        int &row;
        ~Reset() { row = -1; }
    } reset{m_calcRow};
    m_calcRow = row;
    onCalcFields(this);
}

void DataSet::computeCalculatedFields()
{
    const std::vector<int> calculated = calculatedFields();
    if (calculated.empty())
        return;
    for (int r = 0; r < int(m_rows.size()); ++r)
        calculateRow(r, calculated);
}

void DataSet::recalculate(const std::vector<int> &rows)
{
    if (!m_active)
        return;
    const std::vector<int> calculated = calculatedFields();
    if (calculated.empty())
        return;
    for (int r : rows) {
        if (r >= 0 && r < int(m_rows.size()))
            calculateRow(r, calculated);
    }
    notify(false);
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
    // A calculated field changes without a new opening: its order is never taken as known.
    if (m_fields[size_t(fieldIndex)]->calculated())
        m_orderOf = 0;
    else if (m_orderOf != m_generation + 1 || m_orderField != fieldIndex || m_orderCompare != compare) {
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
