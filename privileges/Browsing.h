#pragma once

#include <QString>

namespace platform {
class DataSet;
}

namespace browsing {

// Puts a dataset on the first row whose field is not less than value (ordinal comparison),
// re-opening it first when asked. Ends on the last row with EOF set when every name is less;
// the attached controls are disabled during the walk and re-enabled however it ends.
void locateName(platform::DataSet *dataSet, int fieldIndex, const QString &value, bool reopen);

} // namespace browsing
