// The GRANT and REVOKE texts the program sends, and the words its questions use for rows.

#include "rules/Statements.h"
#include "rules/Catalogue.h"
#include "rules/Kinds.h"
#include "rules/PlanModel.h"

namespace plans {

using names::NameKind;
using names::sqlName;
using namespace detail;

namespace {

QString granteeSql(const Row &row, NameKind kind)
{
    const QString name = sqlName(row.user, kind);
    switch (row.userKind) {
    case GranteeKind::Procedure:
        return QStringLiteral("PROCEDURE ") + name;
    case GranteeKind::Trigger:
        return QStringLiteral("TRIGGER ") + name;
    case GranteeKind::View:
        return QStringLiteral("VIEW ") + name;
    case GranteeKind::Function:
        return QStringLiteral("FUNCTION ") + name;
    case GranteeKind::Package:
        return QStringLiteral("PACKAGE ") + name;
    case GranteeKind::User:
        if (row.userNamedLikeRole)
            return QStringLiteral("USER ") + name;
        break;
    case GranteeKind::Role:
    case GranteeKind::UnixGroup:
        break;
    }
    return name;
}

// What a row is on, with its privilege: the executable and usage forms name the object's kind,
// whatever code the row carries.
QString objectSql(const Row &row)
{
    const QString object = sqlName(row.object, NameKind::Catalogue);
    if (row.objectKind == ObjectKind::Role)
        return object;
    const catalogue::ObjectKindRow *kind = catalogue::kindRowOf(row.objectKind);
    if (kind && *kind->grantOn)
        return QLatin1String(kind->grantOn) + object;
    QString privilege = keyword(row.code);
    if (!row.column.isEmpty())
        privilege += QStringLiteral(" (") + sqlName(row.column, NameKind::Catalogue) + QLatin1Char(')');
    return privilege + QStringLiteral(" ON ") + object;
}

} // namespace

QString keyword(QChar code)
{
    return catalogue::keyword(code);
}

QString privilegeText(QChar code, const QString &column)
{
    return column.isEmpty() ? keyword(code) : keyword(code) + QStringLiteral(" (") + column + QLatin1Char(')');
}

QString grantSql(const Row &row, NameKind userKind)
{
    QString sql = QStringLiteral("GRANT ") + (isDefaultMembership(row) ? QStringLiteral("DEFAULT ") : QString())
                  + objectSql(row) + QStringLiteral(" TO ") + granteeSql(row, userKind);
    if (row.grantOption)
        sql += row.objectKind == ObjectKind::Role ? QStringLiteral(" WITH ADMIN OPTION")
                                                  : QStringLiteral(" WITH GRANT OPTION");
    return sql;
}

QString revokeSql(const Row &row, const Login &login, bool optionOnly)
{
    const QString option = !optionOnly                          ? QString()
                           : row.objectKind == ObjectKind::Role ? QStringLiteral("ADMIN OPTION FOR ")
                                                                : QStringLiteral("GRANT OPTION FOR ");
    QString sql = QStringLiteral("REVOKE ") + option + objectSql(row) + QStringLiteral(" FROM ")
                  + granteeSql(row, NameKind::Catalogue);
    if (row.grantor != login.name)
        sql += QStringLiteral(" GRANTED BY ") + sqlName(row.grantor, NameKind::Catalogue);
    return sql;
}

QString revokeDefaultSql(const Row &row, const Login &login)
{
    QString sql = QStringLiteral("REVOKE DEFAULT ") + objectSql(row) + QStringLiteral(" FROM ")
                  + granteeSql(row, NameKind::Catalogue);
    if (row.grantor != login.name)
        sql += QStringLiteral(" GRANTED BY ") + sqlName(row.grantor, NameKind::Catalogue);
    return sql;
}

QString granteeKindText(GranteeKind kind)
{
    switch (kind) {
    case GranteeKind::View:
        return QStringLiteral("view");
    case GranteeKind::Trigger:
        return QStringLiteral("trigger");
    case GranteeKind::Procedure:
        return QStringLiteral("procedure");
    case GranteeKind::User:
        return QStringLiteral("user");
    case GranteeKind::UnixGroup:
        return QStringLiteral("Unix group");
    case GranteeKind::Role:
        return QStringLiteral("role");
    case GranteeKind::Function:
        return QStringLiteral("function");
    case GranteeKind::Package:
        return QStringLiteral("package");
    }
    return QStringLiteral("grantee");
}

QString objectKindText(ObjectKind kind)
{
    if (kind == ObjectKind::Role)
        return QStringLiteral("role");
    const catalogue::ObjectKindRow *row = catalogue::kindRowOf(kind);
    return row ? QString::fromLatin1(row->subject) : QString();
}

QString describeRows(const Rows &rows, int shown)
{
    QStringList parts;
    for (int i = 0; i < int(rows.size()) && i < shown; ++i) {
        const Row &r = rows[size_t(i)];
        if (r.objectKind == ObjectKind::Role) {
            parts << granteeKindText(r.userKind) + QLatin1Char(' ') + r.user + QStringLiteral(" member of role ")
                         + r.object + (r.grantOptionOnly ? QStringLiteral(" (admin option)") : QString());
            continue;
        }
        parts << granteeKindText(r.userKind) + QLatin1Char(' ') + r.user + QLatin1Char(' ')
                     + privilegeText(r.code, r.column) + QStringLiteral(" on ")
                     + (objectKindText(r.objectKind).isEmpty() ? QString()
                                                               : objectKindText(r.objectKind) + QLatin1Char(' '))
                     + r.object + (r.grantOptionOnly ? QStringLiteral(" (grant option)") : QString());
    }
    QString text = parts.join(QStringLiteral(", "));
    if (int(rows.size()) > shown)
        text += QStringLiteral(" and %1 more").arg(int(rows.size()) - shown);
    return text;
}

QString describeGrants(const Rows &rows)
{
    QStringList parts;
    for (const Row &r : rows)
        parts << describeRows({r}) + QStringLiteral(" (granted by ") + r.grantor + QLatin1Char(')');
    return parts.join(QStringLiteral(", "));
}

} // namespace plans
