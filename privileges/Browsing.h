#pragma once

#include "platform/DataSet.h"

#include <QString>
#include <initializer_list>
#include <vector>

namespace browsing {

// Puts a dataset on the first row whose field is not less than value (ordinal comparison),
// re-opening it first when asked. Ends on the last row with EOF set when every name is less;
// the attached controls are disabled during the walk and re-enabled however it ends.
void locateName(platform::DataSet *dataSet, int fieldIndex, const QString &value, bool reopen);

// Rows supplied to the datasets for one opening are let go however the opening ends: none is
// left to be taken by a later one.
class SuppliedRows
{
public:
    explicit SuppliedRows(std::initializer_list<platform::DataSet *> dataSets) : m_dataSets(dataSets) {}
    ~SuppliedRows()
    {
        for (platform::DataSet *dataSet : m_dataSets)
            dataSet->dropSupplied();
    }
    SuppliedRows(const SuppliedRows &) = delete;
    SuppliedRows &operator=(const SuppliedRows &) = delete;

private:
    std::vector<platform::DataSet *> m_dataSets;
};

} // namespace browsing
