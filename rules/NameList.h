#pragma once

#include "platform/Query.h"

#include <functional>
#include <utility>

namespace catalogue {

// One of the window's two lists: the names a query read, and those it holds beyond them (a kept
// name, names put in and taken out after a change, the filter of a find), its rows handed to and
// compared with rows read elsewhere.
class NameList : public platform::Query
{
public:
    explicit NameList(platform::Connection *connection, QObject *parent = nullptr);

    // Every row's data fields, shown or not, as a query would answer them; a kept name the
    // server did not list is left out.
    platform::ResultSet dataRows() const;
    // Whether the rows are those of the result, data field by data field (every row, shown or
    // not, a kept name the server did not list included).
    bool sameRows(const platform::ResultSet &result) const override;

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
    // again (the filter changed or cleared). No query: the rows are in memory. A re-open applies
    // the filter again.
    using NameFilter = std::function<bool(const QString &name)>;
    void setFilter(const NameFilter &matches);
    bool filtered() const { return bool(m_filter); }
    // Every row, shown or not.
    int allRowCount() const;
    QString allValueAt(int row, int fieldIndex) const;

protected:
    void rowsRead() override;
    void closing() override;

private:
    std::pair<int, bool> placeName(const QString &name, const QString &kind);
    bool isKept(int row) const;
    bool isPlaced(const platform::Row &row) const;
    void applyFilter();

    QString m_keptName;
    QString m_keptKind;
    // The kept name's row as the program put it in, the server not listing it (this opening).
    bool m_placed = false;
    QString m_placedName;
    QString m_placedKind;
    // While a filter is set: every row, of which rows() holds those shown.
    std::vector<platform::Row> m_all;
    NameFilter m_filter;
    // The name a filter that shows no row hides, returned to when it is shown again.
    QString m_heldName;
    QString m_heldKind;
};

} // namespace catalogue
