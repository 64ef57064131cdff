#pragma once

#include "rules/Catalogue.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The rows of RDB$USER_PRIVILEGES as the command plans read them, the login that sends a plan,
// and a plan's steps.
namespace plans {

// RDB$USER_PRIVILEGES.RDB$USER_TYPE of who holds a privilege row.
using GranteeKind = catalogue::GranteeType;

// RDB$USER_PRIVILEGES.RDB$OBJECT_TYPE of what a privilege row is on, as the catalogue names it.
// A role membership is a row on the role, privilege M, its grant option the admin option.
using ObjectKind = catalogue::ObjectType;

// An object as the relation list knows it: its kind and its name.
struct ObjectName
{
    QString name;
    ObjectKind kind = ObjectKind::Relation;
    bool operator==(const ObjectName &other) const { return kind == other.kind && name == other.name; }
};
using ObjectNames = std::vector<ObjectName>;

// One row of RDB$USER_PRIVILEGES on a table or view, a stored procedure or function, a package, a
// sequence, an exception or a role (a membership): what the plans read and the flags show.
struct Row
{
    QString user;
    GranteeKind userKind = GranteeKind::User;
    QString object; // RDB$RELATION_NAME: the name of the object of any kind
    ObjectKind objectKind = ObjectKind::Relation;
    QChar code; // S, I, U, D, R or X; in a grant step, A for ALL (S, I, U, D and R)
    QString column; // empty for the whole object
    bool grantOption = false;
    QString grantor;
    // In what a plan takes from others: the pair stays, only its grant option goes.
    bool grantOptionOnly = false;
    // A user's row whose name is also a role's: a statement names the grantee as USER.
    bool userNamedLikeRole = false;
    // Read for the detail list only (the plans never set it): the grantor no longer holds it
    // with the grant option.
    bool orphaned = false;

    // The same grant: holder, object, privilege, column and grantor.
    bool sameGrant(const Row &other) const;
    // The same (holder, object, privilege, column) pair, whoever granted it.
    bool samePair(const Row &other) const;
};
using Rows = std::vector<Row>;

// A default membership (Firebird 4 on) keeps "D" where a row keeps its column.
inline QString defaultMark()
{
    return QStringLiteral("D");
}

inline bool isDefaultMembership(const Row &r)
{
    return r.objectKind == ObjectKind::Role && r.column == defaultMark();
}

// Who sends the plan: the name the server gives the login (CURRENT_USER) and whether it may
// revoke what somebody else granted (SYSDBA and the database owner only).
struct Login
{
    Login(QString name = {}, bool administrator = false) : name(std::move(name)), administrator(administrator) {}

    QString name;
    bool administrator = false;
    QString engineVersion; // as the server gives it: "3.0.11"
    QString databaseOwner;

    // 3, 4, 5: the server's major version; 0 when not known.
    int engineMajor() const { return engineVersion.section(QLatin1Char('.'), 0, 0).toInt(); }
    // Firebird 4 and later: default roles, and a role's rights passed on to a role it is granted to.
    bool rolesFromFour() const { return engineMajor() >= 4; }
};

// One statement of a plan with what it does, so that the plan can be played on the rows.
struct Step
{
    // RevokeOption takes only the grant option (of a membership, the admin option); RevokeDefault
    // only makes a default membership (Firebird 4 on) an ordinary one.
    enum Kind { Grant, Revoke, RevokeOption, RevokeDefault };
    Kind kind = Grant;
    // Grant: the row it creates (grantor the login). Revoke: the holder, object, privilege,
    // column (empty: every column) and grantor of the rows it takes.
    Row row;
    QString sql;
};

struct Plan
{
    std::vector<Step> steps;
    // Rows of others that the server removes together with the plan's revokes.
    Rows onward;
    // Rows granted by somebody else that this login may not revoke: left as they are.
    Rows leftAlone;
    // Copies to other relations: the relations whose UPDATE was left because they lack a
    // column the source's UPDATE names, and those columns.
    QStringList notCopiedTo;
    QStringList notCopiedColumns;
    // Rows the server takes with the plan's revokes that no statement can give back: a Unix
    // group cannot be named in a GRANT.
    Rows notRegranted;
    // Rows given back granted by the login, not by the grantor they had: only SYSDBA and the
    // owner may name another grantor.
    Rows grantorChanged;
    // Rows not given back: their grantor no longer holds the right with the grant option.
    Rows grantorGone;
    // The user and object names the plan's rows touch, each once: those that still hold a
    // row afterwards as far as the rows read tell, and those only the server can answer for.
    QStringList usersHeld, usersToCheck;
    ObjectNames objectsHeld, objectsToCheck;

    QStringList statements() const;
    bool empty() const { return steps.empty(); }
};

} // namespace plans
