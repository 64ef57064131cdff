#pragma once

#include "rules/Plans.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <memory>
#include <utility>
#include <vector>

namespace platform {
class Connection;
class PreparedStatement;
} // namespace platform

namespace plans {

// Reads the privilege rows a command's plan is computed from, as the server holds them at that
// moment: objects of every kind the lists show, no system relation, no row without a grantor.
// Statements are prepared once per attachment and run in the connection's read transaction,
// which sees every commit at once.
class ServerRows
{
public:
    explicit ServerRows(platform::Connection *connection);
    ~ServerRows();

    // Every row on one object of any kind, whoever holds it.
    Rows onObject(const QString &object);
    // Every row on each object the user or role holds a row on.
    Rows onObjectsOf(const QString &user);
    // The same for several names, read together: one query for up to namesAtOnce of them.
    Rows onObjects(const QStringList &objects);
    Rows onObjectsOf(const QStringList &users);
    // Every row on each of the objects, of its own kind only.
    Rows onObjects(const ObjectNames &objects);
    static constexpr int namesAtOnce = 8;
    // The login as the server names it, and whether it may revoke what others granted.
    Login login();
    bool isRole(const QString &name);
    // Whether the user list shows the name: it holds a row outside the system relations.
    bool holdsAnything(const QString &name);
    // The kind the relation list shows the object as (a relation: table or view), when a user
    // or role holds a row on it; empty when the list does not show it.
    QString listedKind(const QString &name, ObjectKind kind);
    // Whether the user or role holds rows of the privilege on the object without a recorded
    // grantor: rows no statement can revoke.
    bool holdsWithoutGrantor(const QString &user, const QString &relation, ObjectKind kind, QChar code);
    // Every object of the database that takes the same rights as one of the kind (not tables
    // and views), with its list kind, in list order.
    std::vector<std::pair<QString, QChar>> objectsTakingRightsOf(ObjectKind kind);
    QStringList columnsOf(const QString &relation);
    // Every role of the database but the server's own, in name order, and whether the login may
    // give and take its membership (it owns the role or holds it with the admin option; an
    // administrator may always).
    std::vector<std::pair<QString, bool>> roles();
    // Every row a script of the privileges recreates, rows without a grantor, every kind of
    // grantee and the memberships of RDB$ADMIN included: of the whole database, of one user or
    // role, or on one object.
    Rows everyRow();
    Rows everyRowOf(const QString &user);
    Rows everyRowOn(const QString &object, ObjectKind kind);
    // Every role with its memberships, as catalogue::membershipsSql() gives them.
    std::vector<QVector<QString>> memberships();
    // The members of a role, in name order.
    QStringList membersOf(const QString &role);
    // Each role that holds system privileges (Firebird 4 on), with them as words.
    QHash<QString, QString> systemPrivileges();
    // The members of RDB$ADMIN, each with whether it holds the admin option.
    QHash<QString, bool> administrators();
    // The members of a role whose membership is a default one (Firebird 4 on).
    QStringList defaultMembersOf(const QString &role);

    // The texts, for measuring them beside the commands.
    static QString onObjectSql();
    static QString onObjectsOfSql();
    // For namesAtOnce names; fewer are sent with the first repeated.
    static QString onObjectsSql();
    static QString onObjectsOfUsersSql();
    static QStringList filled(const QStringList &names);
    static QString loginSql();

private:
    platform::PreparedStatement *statement(const QString &key, const QString &sql);
    Rows inGroups(const QString &key, const QString &sql, const QStringList &names);

    platform::Connection *m_connection;
    QHash<QString, std::shared_ptr<platform::PreparedStatement>> m_statements;
};

// Rows from different reads, each row once.
void merge(Rows &into, const Rows &more);

} // namespace plans
