#include "rules/PlanRows.h"
#include "rules/PlanModel.h"

namespace plans {

bool Row::sameGrant(const Row &other) const
{
    return samePair(other) && grantor == other.grantor;
}

// The cheap comparisons first: most rows differ in their code or their holder.
bool Row::samePair(const Row &other) const
{
    return code == other.code && objectKind == other.objectKind && detail::sameHolderKind(userKind, other.userKind)
           && user == other.user && column == other.column && object == other.object;
}

QStringList Plan::statements() const
{
    QStringList list;
    for (const Step &s : steps)
        list << s.sql;
    return list;
}

} // namespace plans
