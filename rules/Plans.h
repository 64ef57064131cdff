#pragma once

#include "rules/PlanRows.h"
#include "rules/RevokeModel.h"
#include "rules/Statements.h"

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

// The one privilege an object other than a table or view takes: EXECUTE on a procedure,
// function or package, USAGE on a sequence or exception. ALL on a table or view.
QChar soleCode(ObjectKind kind);
// Whether rights copy from one kind to the other: both take the same privileges.
bool takeSameRights(ObjectKind a, ObjectKind b);

// Why the server cannot take the plan: a table that holds a grant on some of its columns and a
// grant to a package stops the attachment ("bad ACL"), in either order, on every version seen
// (3.0.11, 3.0.14, 4.0.7, 5.0.4). Empty when it can. rowsOnObjects: every row on the plan's
// objects.
QString serverCannotTake(const Rows &rowsOnObjects, const Plan &plan, const Login &login);

// Whether the user's UPDATE on the object is limited to columns.
bool updateLimitedToColumns(const Rows &rows, const QString &user, const QString &object, ObjectKind objectKind);

// A toggle of one privilege code toward what the user asked for: makeHeld grants it on the whole
// object unless the user holds it already; otherwise every row of it the user holds is revoked.
// Nothing when the server already holds what was asked for.
Plan toggle(const Rows &rowsOnObject, const QString &user, const QString &object, ObjectKind objectKind, QChar code,
            bool makeHeld, const Login &login);
// Every privilege on a table or view in one GRANT ALL; the one privilege of any other kind.
Plan grantAll(const QString &user, const QString &object, ObjectKind objectKind, const Login &login);
// Every row the user holds on the object (REFERENCES and columns included).
Plan revokeAll(const Rows &rowsOnObject, const QString &user, const QString &object, ObjectKind objectKind,
               const Login &login);

// A new user's first right: SELECT on a table or view, the one privilege of any other kind, sent
// with the name as typed (storedName: as the server keeps it).
Plan addNewUser(const QString &typedName, const QString &storedName, const QString &object, ObjectKind objectKind,
                const Login &login);

// Makes each target user's pairs on the object equal the source user's.
Plan copyToUsers(const Rows &rowsOnObject, const QString &source, const QStringList &targets, const QString &object,
                 ObjectKind objectKind, const Login &login);
// Makes the user's pairs on each target object equal those on the source, which takes the same
// rights. columns answers whether a target relation has a column.
struct TargetObject
{
    QString name;
    QStringList columns;
    ObjectKind objectKind = ObjectKind::Relation;
};
Plan copyToRelations(const Rows &rows, const QString &user, const QString &source,
                     const std::vector<TargetObject> &targets, ObjectKind objectKind, const Login &login);
// Makes each target's pairs equal the source's on every relation either side holds a row on.
Plan copyAllToUsers(const Rows &rows, const QString &source, const QStringList &targets, const Login &login);

// Grants a new name the source's pairs it lacks, on one object or (object empty) on all.
// newName is the name as typed; storedName as the server keeps it.
Plan copyToNewUser(const Rows &rows, const QString &source, const QString &newName, const QString &storedName,
                   const QString &object, ObjectKind objectKind, const Login &login);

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

} // namespace plans
