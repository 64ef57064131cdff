#pragma once

#include "rules/Catalogue.h"
#include "rules/Names.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// What a command sends, worked out from the privilege rows the server holds. Everything here
// is a pure function of rows: no connection, no widget. The statements come from the one
// quoting function, and a small model of the server's own rules (a plain revoke takes only the
// revoker's rows, a revoke of a whole privilege takes its column rows too, a user who loses
// every row of a privilege loses what he gave on with it) tells what a plan leaves behind.
namespace plans {

// RDB$USER_PRIVILEGES.RDB$USER_TYPE values a row can hold.
enum class GranteeKind {
    View = 1,
    Trigger = 2,
    Procedure = 5,
    User = 8,
    UnixGroup = 12,
    Role = 13,
    Function = 15,
    Package = 18
};
// "user", "role", "procedure", ...: how a question names the kind of a row's holder.
QString granteeKindText(GranteeKind kind);

// RDB$USER_PRIVILEGES.RDB$OBJECT_TYPE of what a privilege row is on, as the catalogue names it.
// A role membership is a row on the role, privilege M, its grant option the admin option.
using ObjectKind = catalogue::ObjectType;
// "function", "package", "sequence", "exception"; empty for relations and procedures, whose
// names the questions have always given bare.
QString objectKindText(ObjectKind kind);
// The one privilege an object other than a table or view takes: EXECUTE on a procedure,
// function or package, USAGE on a sequence or exception. ALL on a table or view.
QChar soleCode(ObjectKind kind);
// Whether rights copy from one kind to the other: both take the same privileges.
bool takeSameRights(ObjectKind a, ObjectKind b);

// An object as the relation list knows it: its kind and its name.
struct ObjectName
{
    QString name;
    ObjectKind kind = ObjectKind::Relation;
    bool operator==(const ObjectName &other) const { return kind == other.kind && name == other.name; }
};
using ObjectNames = std::vector<ObjectName>;

// One row of RDB$USER_PRIVILEGES on a relation, a stored procedure or function, a package, a
// sequence or an exception.
struct Row
{
    QString user;
    GranteeKind userKind = GranteeKind::User;
    QString relation;
    ObjectKind object = ObjectKind::Relation;
    QChar code; // S, I, U, D, R or X; in a grant step, A for ALL (S, I, U, D and R)
    QString column; // empty for the whole relation
    bool grantOption = false;
    QString grantor;
    // In what a plan takes from others: the pair stays, only its grant option goes.
    bool grantOptionOnly = false;
    // A user's row whose name is also a role's: a statement names the grantee as USER.
    bool userNamedLikeRole = false;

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
    return r.object == ObjectKind::Role && r.column == defaultMark();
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
    // The user and relation names the plan's rows touch, each once: those that still hold a
    // row afterwards as far as the rows read tell, and those only the server can answer for.
    QStringList usersHeld, usersToCheck;
    ObjectNames relationsHeld, relationsToCheck;

    QStringList statements() const;
    bool empty() const { return steps.empty(); }
};

// The statements as text. A grantee given as typed is sent bare so that the server folds it;
// every catalogue name goes through the quoting function.
QString grantSql(const Row &row, names::NameKind userKind = names::NameKind::Catalogue);
// optionOnly: only the grant option goes (of a membership, the admin option).
QString revokeSql(const Row &row, const Login &login, bool optionOnly = false);
// A default membership made an ordinary one: "REVOKE DEFAULT HR_CLERK FROM ANNA".
QString revokeDefaultSql(const Row &row, const Login &login);
// "SELECT", "UPDATE (NAME)", "REFERENCES", ...
QString privilegeText(QChar code, const QString &column = {});
QString keyword(QChar code);

// Why the server cannot take the plan: a table that holds a grant on some of its columns and a
// grant to a package stops the attachment ("bad ACL"), in either order, on every version seen
// (3.0.11, 3.0.14, 4.0.7, 5.0.4). Empty when it can. rowsOnObjects: every row on the plan's
// objects.
QString serverCannotTake(const Rows &rowsOnObjects, const Plan &plan, const Login &login);

// The model of the server's revokes follows the rules of the login's server version from now on:
// Firebird 4 and later leave the memberships a member gave on when he loses his own.
void useServerRules(const Login &login);

// The rows after the steps, as the server leaves them.
Rows play(Rows rows, const std::vector<Step> &steps);

// What the server removes beyond the pairs the command names: pairs present before and gone
// after, other than the named ones.
Rows lost(const Rows &before, const Rows &after, const Rows &named);

// Whether the user's UPDATE on the relation is limited to columns.
bool updateLimitedToColumns(const Rows &rows, const QString &user, const QString &relation, ObjectKind object);

// A toggle of one privilege code toward what the user asked for: makeHeld grants it on the whole
// object unless the user holds it already; otherwise every row of it the user holds is revoked.
// Nothing when the server already holds what was asked for.
Plan toggle(const Rows &rowsOnRelation, const QString &user, const QString &relation, ObjectKind object, QChar code,
            bool makeHeld, const Login &login);
// Every privilege on a table or view in one GRANT ALL; the one privilege of any other kind.
Plan grantAll(const QString &user, const QString &relation, ObjectKind object, const Login &login);
// Every row the user holds on the object (REFERENCES and columns included).
Plan revokeAll(const Rows &rowsOnRelation, const QString &user, const QString &relation, ObjectKind object,
               const Login &login);

// A new user's first right: SELECT on a table or view, the one privilege of any other kind, sent
// with the name as typed (storedName: as the server keeps it).
Plan addNewUser(const QString &typedName, const QString &storedName, const QString &relation, ObjectKind object,
                const Login &login);

// Makes each target user's pairs on the object equal the source user's.
Plan copyToUsers(const Rows &rowsOnRelation, const QString &source, const QStringList &targets, const QString &relation,
                 ObjectKind object, const Login &login);
// Makes the user's pairs on each target object equal those on the source, which takes the same
// rights. columns answers whether a target relation has a column.
struct TargetRelation
{
    QString name;
    QStringList columns;
    ObjectKind object = ObjectKind::Relation;
};
Plan copyToRelations(const Rows &rows, const QString &user, const QString &source,
                     const std::vector<TargetRelation> &targets, ObjectKind object, const Login &login);
// Makes each target's pairs equal the source's on every relation either side holds a row on.
Plan copyAllToUsers(const Rows &rows, const QString &source, const QStringList &targets, const Login &login);

// Grants a new name the source's pairs it lacks, on one object or (relation empty) on all.
// newName is the name as typed; storedName as the server keeps it.
Plan copyToNewUser(const Rows &rows, const QString &source, const QString &newName, const QString &storedName,
                   const QString &relation, ObjectKind object, const Login &login);

// Moves every pair of the old user to the new name, then revokes every row of the old user;
// what the revokes take from others beyond that is granted again by the login.
Plan rename(const Rows &rows, const QString &oldName, const QString &newName, const QString &storedName,
            const Login &login);
// Revokes every row the user holds.
Plan remove(const Rows &rows, const QString &user, const Login &login);

// The user's memberships as asked: for each role, whether a member, whether with the admin
// option and whether by default (its rights count at every connection: Firebird 4 on).
// rowsOnRoles: every membership of those roles.
struct Membership
{
    QString role;
    bool member = false;
    bool admin = false;
    bool isDefault = false;
};
Plan memberships(const Rows &rowsOnRoles, const QString &user, const std::vector<Membership> &wanted,
                 const Login &login);

// "user ALICE SELECT on PARTS, role MANAGER INSERT on PARTS, ... and 3 more"
QString describeRows(const Rows &rows, int shown = 10);
// Every row with its grantor: "user WORKER SELECT on PARTS (granted by BOSS), ..."
QString describeGrants(const Rows &rows);

} // namespace plans
