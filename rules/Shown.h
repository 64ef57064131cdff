#pragma once

#include "rules/Catalogue.h"
#include "rules/PlanRows.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// What the detail list shows of the privilege rows a step read: for each of its rows, the
// flags held by the name itself (with the grant option, or only on some columns) and those it
// has only through PUBLIC or a role it is a member of, and the rows behind each cell as words.
// A pure function of the rows: no connection, no widget.
namespace shown {

// One privilege row as the step reads it. Its holder is the user (a membership's member); the
// detail's name is its object in the rows of a user and its holder in the rows on an object.
using Row = plans::Row;

// Flag bits (bit i - 1 for catalogue::Flag i).
struct Look
{
    unsigned held = 0; // rows of the name itself
    unsigned grantOption = 0; // of those, held with the grant option
    unsigned whole = 0; // of those, on the whole object
    unsigned through = 0; // only through PUBLIC or a role
    unsigned throughWhole = 0;
};

class Rows
{
public:
    Rows() = default;
    // The rows of a user (ofUser) or on one object. user: the master's name when the rows are
    // a user's. PUBLIC and a role have no rights through anybody: Firebird 3 does not pass a
    // role's rights on to a role it is granted to, whose membership it stores as a user's.
    // roles: the roles of the database, for telling them from users. rolesPassOn: the server
    // does pass them on (Firebird 4 and later), and a role's rows are read as a user's are.
    Rows(std::vector<Row> rows, bool ofUser, const QString &user = {}, const QSet<QString> &roles = {},
         bool rolesPassOn = false);

    // The detail row's key: the object's name and type (rows of a user), the user's name (rows on
    // an object).
    static QString keyOf(const QString &name, catalogue::ObjectType type, bool ofUser);

    Look look(const QString &key) const;

    // The rows behind a cell (flag) or a whole detail row (flag 0), as lines: own rows first,
    // then those through PUBLIC and roles. REFERENCES is among a whole row's lines.
    QStringList lines(const QString &key, int flag, catalogue::ObjectType type) const;
    // How a cell reads aloud: "SELECT granted with grant option", "UPDATE granted on some
    // columns", "SELECT through role HR_CLERK", "SELECT through PUBLIC", "SELECT not granted".
    QString spoken(const QString &key, int flag, const QString &keyword) const;
    // The roles whose rights the user has, one line each, and when they count (rows of a user):
    // "member of role HR_CLERK: its rights count when connected with it", "member of default role
    // HR_CLERK: its rights count at every connection". None for PUBLIC, nor for a role where the
    // server passes no role's rights on.
    QStringList roleLines() const;
    // Rows of a user read for some objects only: the roles that hold a right on any object, of
    // which roleLines names those the user has.
    void setRolesHoldingRights(const QSet<QString> &roles)
    {
        m_holding = roles;
        m_holdingKnown = true;
    }

private:
    // How a role's rights come to a name: at every connection, through the default role named
    // (itself or one that holds it by default); else when connected with one of the roles named.
    struct Reach
    {
        QString defaultRole;
        QStringList connectWith;
    };
    using Memberships = std::vector<std::pair<QString, bool>>; // each role, whether by default
    QHash<QString, Reach> reachFrom(const Memberships &memberships) const;
    const QHash<QString, Reach> &reachOf(const QString &name) const;
    static QString connectText(const Reach &reach, const QString &role);
    bool isRoleName(const QString &name) const;

    std::vector<const Row *> own(const QString &key) const;
    std::vector<const Row *> through(const QString &key) const;
    // "PUBLIC", "role HR_CLERK, when connected with it", "default role HR_CLERK", "role HR_CLERK,
    // when connected with SENIOR", "role HR_CLERK, part of default role SENIOR"
    QString whom(const Row &row, const QString &key) const;

    std::vector<Row> m_rows;
    bool m_ofUser = true;
    QString m_user;
    QSet<QString> m_roles;
    bool m_passOn = false;
    bool m_ownOnly = false; // PUBLIC, or a role where the server passes no role's rights on
    bool m_userIsRole = false; // rows of a user: the user is a role
    QHash<QString, std::vector<int>> m_own; // by key
    QHash<QString, std::vector<int>> m_throughRows; // rows of a user: by key
    QHash<QString, std::vector<int>> m_ofRole; // rows on an object: each role's rows
    QHash<QString, Memberships> m_edges; // each member's roles, PUBLIC's and a role's too
    mutable QHash<QString, QHash<QString, Reach>> m_reach; // by name, worked out when first asked
    std::vector<int> m_public; // rows on an object: PUBLIC's rows
    QSet<QString> m_holding;
    bool m_holdingKnown = false;
};

// Every role's memberships, read once with the lists; a step takes from them those that tell
// which roles count for its name: the name's own and PUBLIC's, then those the roles reached
// hold as roles, at any depth (Firebird 3 stores a role's membership of a role as a user's, and
// the walk stops there, as the server's does).
class Memberships
{
public:
    Memberships() = default;
    // The rows of catalogue::membershipsSql(), in its order.
    explicit Memberships(const std::vector<QVector<QString>> &rows);

    // The membership rows (role as name, member as holder) behind the roles of a name.
    std::vector<Row> reaching(const QString &name) const;
    // The roles of the database but the server's own.
    const QSet<QString> &roleNames() const { return m_roleNames; }
    // The roles that hold a right on an object the lists show.
    const QSet<QString> &rolesHoldingRights() const { return m_holding; }

private:
    std::vector<Row> m_rows;
    QHash<QString, std::vector<int>> m_byHolder;
    QSet<QString> m_roleNames;
    QSet<QString> m_holding;
};

} // namespace shown
