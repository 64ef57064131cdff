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

// Each kind of holder a privilege row can have: the word a statement names it by (none for a
// user, a role or a Unix group) and the word a question calls it by.
struct GranteeKindRow
{
    GranteeKind kind;
    // Ends with a space where it is not empty, so the name can be appended directly.
    const char *keyword;
    const char *text;
};
// Rows are found by kind, so their order here does not matter. A new kind of holder needs a row,
// or statements will name it without a keyword.
constexpr GranteeKindRow granteeKinds[] = {
    {GranteeKind::View, "VIEW ", "view"},
    {GranteeKind::Trigger, "TRIGGER ", "trigger"},
    {GranteeKind::Procedure, "PROCEDURE ", "procedure"},
    {GranteeKind::User, "", "user"},
    {GranteeKind::UnixGroup, "", "Unix group"},
    {GranteeKind::Role, "", "role"},
    {GranteeKind::Function, "FUNCTION ", "function"},
    {GranteeKind::Package, "PACKAGE ", "package"},
};

// Null for a kind the table lacks; callers must check it and fall back to general wording.
const GranteeKindRow *granteeKindRow(GranteeKind kind)
{
    for (const GranteeKindRow &row : granteeKinds) {
        if (row.kind == kind)
            return &row;
    }
    return nullptr;
}

// The caller chooses how the name is written, because a grant may name a holder in another form
// than one read from the catalogue.
QString granteeSql(const Row &row, NameKind kind)
{
    const QString name = sqlName(row.user, kind);
    // A user whose name is also a role's is named as a user.
    if (row.userKind == GranteeKind::User && row.userNamedLikeRole)
        return QStringLiteral("USER ") + name;
    const GranteeKindRow *grantee = granteeKindRow(row.userKind);
    return grantee ? QLatin1String(grantee->keyword) + name : name;
}

// What a row is on, with its privilege: the executable and usage forms name the object's kind,
// whatever code the row carries.
QString objectSql(const Row &row)
{
    const QString object = sqlName(row.object, NameKind::Catalogue);
    // A membership is granted by the role's name alone, with neither a privilege nor ON.
    if (row.objectKind == ObjectKind::Role)
        return object;
    const catalogue::ObjectKindRow *kind = catalogue::kindRowOf(row.objectKind);
    // This tests the first character: an empty grantOn means the kind takes the form "privilege ON
    // object". For the others the text already holds the privilege, so code and column are left
    // out.
    if (kind && *kind->grantOn)
        return QLatin1String(kind->grantOn) + object;
    QString privilege = keyword(row.code);
    if (!row.column.isEmpty())
        privilege += QStringLiteral(" (") + sqlName(row.column, NameKind::Catalogue) + QLatin1Char(')');
    return privilege + QStringLiteral(" ON ") + object;
}

} // namespace

// The qualified name is needed inside, as a plain keyword(code) would call this function again.
QString keyword(QChar code)
{
    return catalogue::keyword(code);
}

// The column goes in as it stands, not through sqlName, so the result is for reading and not for a
// statement.
QString privilegeText(QChar code, const QString &column)
{
    return column.isEmpty() ? keyword(code) : keyword(code) + QStringLiteral(" (") + column + QLatin1Char(')');
}

// No GRANTED BY is written, so the grantor stored in the row has no effect on the statement. Only
// the holder's name follows userKind; object and column are always written as catalogue names.
QString grantSql(const Row &row, NameKind userKind)
{
    QString sql = QStringLiteral("GRANT ") + (isDefaultMembership(row) ? QStringLiteral("DEFAULT ") : QString())
                  + objectSql(row) + QStringLiteral(" TO ") + granteeSql(row, userKind);
    if (row.grantOption)
        sql += row.objectKind == ObjectKind::Role ? QStringLiteral(" WITH ADMIN OPTION")
                                                  : QStringLiteral(" WITH GRANT OPTION");
    return sql;
}

// With optionOnly the right itself stays and only the option to pass it on is taken away.
QString revokeSql(const Row &row, const Login &login, bool optionOnly)
{
    const QString option = !optionOnly                          ? QString()
                           : row.objectKind == ObjectKind::Role ? QStringLiteral("ADMIN OPTION FOR ")
                                                                : QStringLiteral("GRANT OPTION FOR ");
    QString sql = QStringLiteral("REVOKE ") + option + objectSql(row) + QStringLiteral(" FROM ")
                  + granteeSql(row, NameKind::Catalogue);
    // Without GRANTED BY the server looks for a grant made by the login itself, so another grantor
    // must be named. The row needs a recorded grantor, since an empty one also differs from the
    // login and would end up in the clause.
    if (row.grantor != login.name)
        sql += QStringLiteral(" GRANTED BY ") + sqlName(row.grantor, NameKind::Catalogue);
    return sql;
}

// Takes away only the default property; the member keeps the role. The row must therefore be a
// membership.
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
    const GranteeKindRow *grantee = granteeKindRow(kind);
    return grantee ? QLatin1String(grantee->text) : QStringLiteral("grantee");
}

// Role is answered before the catalogue is asked. An unknown kind gives an empty text, which
// describeRows uses to leave the word out.
QString objectKindText(ObjectKind kind)
{
    if (kind == ObjectKind::Role)
        return QStringLiteral("role");
    const catalogue::ObjectKindRow *row = catalogue::kindRowOf(kind);
    return row ? QString::fromLatin1(row->subject) : QString();
}

// Names at most the given number of rows and counts the rest: five rows with shown 3 end in " and
// 2 more".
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
        // A column row reads like "user PAYROLL UPDATE (SALARY) on EMPLOYEE" when the kind has no
        // word. The ending "(grant option)" marks rows where only the option is concerned, not the
        // right.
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

// Rows are described one at a time so that each grantor stands right behind its own row.
QString describeGrants(const Rows &rows)
{
    QStringList parts;
    for (const Row &r : rows)
        parts << describeRows({r}) + QStringLiteral(" (granted by ") + r.grantor + QLatin1Char(')');
    return parts.join(QStringLiteral(", "));
}

} // namespace plans
