#pragma once

#include "rules/Plans.h"

#include <QHash>
#include <vector>

// What the statement texts, the model of the server's revoke rules and the command plans
// share; not for use outside rules/.
namespace plans::detail {

// Users and roles are named bare in a statement and reached alike; procedures, triggers and
// views that hold rights are told apart by their kind.
inline bool plain(GranteeKind kind)
{
    return kind == GranteeKind::User || kind == GranteeKind::Role;
}

inline bool sameHolderKind(GranteeKind a, GranteeKind b)
{
    return a == b || (plain(a) && plain(b));
}

inline bool sameObject(const Row &a, const Row &b)
{
    return a.object == b.object && a.objectKind == b.objectKind;
}

// A row held by the user or role of that name (not by a procedure, trigger or view so named).
inline bool heldBy(const Row &r, const QString &user)
{
    return r.user == user && plain(r.userKind);
}

inline bool sameHolder(const Row &a, const Row &b)
{
    return a.user == b.user && sameHolderKind(a.userKind, b.userKind);
}

// An object of any kind, as a hash key.
struct ObjectKey
{
    QString object;
    ObjectKind objectKind;
    bool operator==(const ObjectKey &o) const { return objectKind == o.objectKind && object == o.object; }
};

inline size_t qHash(const ObjectKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.object, int(k.objectKind));
}

inline ObjectKey objectKey(const QString &relation, ObjectKind object)
{
    return {relation, object};
}

// A (holder, object, privilege, column) pair as a hash key; users and roles count as one kind.
struct PairKey
{
    explicit PairKey(const Row &r)
        : user(r.user), userKind(plain(r.userKind) ? -1 : int(r.userKind)), object(r.object), objectKind(r.objectKind),
          code(r.code), column(r.column)
    {}
    bool operator==(const PairKey &o) const
    {
        return userKind == o.userKind && objectKind == o.objectKind && code == o.code && user == o.user
               && object == o.object && column == o.column;
    }
    QString user;
    int userKind;
    QString object;
    ObjectKind objectKind;
    QChar code;
    QString column;
};

inline size_t qHash(const PairKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.user, k.userKind, k.object, int(k.objectKind), k.code, k.column);
}

// The order rows are revoked and listed in: by relation, holder, privilege, column, grantor.
bool rowLess(const Row &a, const Row &b);
// Plays one step on the rows of one object as the server would apply it.
void applyStep(Rows &rows, const Step &step);
// What went: the pairs of before that after lacks (or holds without the grant option they had),
// other than the named ones, each once, in row order.
Rows lostOf(const std::vector<const Row *> &before, const std::vector<const Row *> &after, const Rows &named);

} // namespace plans::detail
