#include "rules/Script.h"

#include "rules/Names.h"
#include "rules/PlanModel.h"

#include <algorithm>

namespace plans {

using namespace detail;

QString privilegeScript(const Rows &rows, const ScriptHeader &header, const Login &login)
{
    Rows sortedRows = rows;
    std::sort(sortedRows.begin(), sortedRows.end(), rowLess);
    QStringList lines;
    lines << QStringLiteral("-- Privileges of %1, %2, saved by %3 at %4.")
                 .arg(header.alias, header.scope, login.name, header.savedAt.toUTC().toString(Qt::ISODate));
    lines << QStringLiteral("-- Run it with: isql-fb -user SYSDBA -ch UTF8 -i <this file> %1").arg(header.database);
    lines << QStringLiteral("-- Only SYSDBA and the owner of the database may run the lines with GRANTED BY.");
    lines << QString();
    for (const Row &r : sortedRows) {
        if (r.grantor.isEmpty() || r.userKind == GranteeKind::UnixGroup) {
            const QString why = r.grantor.isEmpty() ? QStringLiteral("no recorded grantor")
                                                    : QStringLiteral("a Unix group cannot be named in a GRANT");
            lines << QStringLiteral("-- (%1) ").arg(why) + grantSql(r).replace(QLatin1Char('\n'), QLatin1Char(' '))
                         + QLatin1Char(';');
            continue;
        }
        QString sql = grantSql(r);
        if (r.grantor != login.name)
            sql += QStringLiteral(" GRANTED BY ") + names::sqlName(r.grantor, names::NameKind::Catalogue);
        lines << sql + QLatin1Char(';');
    }
    lines << QString() << QStringLiteral("COMMIT;") << QString();
    return lines.join(QLatin1Char('\n'));
}

} // namespace plans
