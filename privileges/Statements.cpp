/*
 * Joins GRANT and REVOKE texts from their parts, passing both names through sqlName first; the two
 * functions differ only in verb and preposition.
 */
#include "privileges/Statements.h"

using names::NameKind;
using names::sqlName;

namespace statements {

QString grant(const QString &user, const QString &relation, const QString &privilege,
              bool isProcedure, NameKind userKind)
{
    const QString grantee = sqlName(user, userKind);
    // The object name always goes in as Catalogue; only the grantee's kind is the caller's choice.
    const QString object = sqlName(relation, NameKind::Catalogue);
    if (isProcedure)
        return QStringLiteral("GRANT EXECUTE ON PROCEDURE ") + object + QStringLiteral(" TO ") + grantee;
    return QStringLiteral("GRANT ") + privilege + QStringLiteral(" ON ") + object
           + QStringLiteral(" TO ") + grantee;
}

QString revoke(const QString &user, const QString &relation, const QString &privilege,
               bool isProcedure, NameKind userKind)
{
    const QString grantee = sqlName(user, userKind);
    const QString object = sqlName(relation, NameKind::Catalogue);
    if (isProcedure)
        return QStringLiteral("REVOKE EXECUTE ON PROCEDURE ") + object + QStringLiteral(" FROM ") + grantee;
    // Here as in grant, the privilege goes in unchanged, so it must be a keyword such as SELECT,
    // not the code S.
    return QStringLiteral("REVOKE ") + privilege + QStringLiteral(" ON ") + object
           + QStringLiteral(" FROM ") + grantee;
}

} // namespace statements
