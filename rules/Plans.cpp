#include "rules/Plans.h"

#include "rules/Catalogue.h"
#include "rules/PlanBuilder.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <utility>

using names::NameKind;
using names::sqlName;

namespace plans {

using namespace detail;

namespace {

Rows sorted(Rows rows)
{
    std::sort(rows.begin(), rows.end(), rowLess);
    return rows;
}

// The distinct (privilege, column) pairs a holder has on an object among the given codes.
Rows pairsOf(const Rows &rows, const QString &user, const QString &object, ObjectKind objectKind, const QString &codes)
{
    Rows held;
    for (const Row &r : rows) {
        if (heldBy(r, user) && r.objectKind == objectKind && codes.contains(r.code) && r.object == object)
            held.push_back(r);
    }
    Rows pairs;
    for (const Row &r : sorted(std::move(held))) {
        if (!std::any_of(pairs.begin(), pairs.end(), [&](const Row &p) { return p.samePair(r); }))
            pairs.push_back(r);
    }
    return pairs;
}

Row pair(const QString &user, GranteeKind kind, const QString &object, ObjectKind objectKind, QChar code,
         const QString &column, bool grantOption = false)
{
    Row r;
    r.user = user;
    r.userKind = kind;
    r.object = object;
    r.objectKind = objectKind;
    r.code = code;
    r.column = column;
    r.grantOption = grantOption;
    return r;
}

// The pairs of the target on the relation become those of the source (codes given). A code in
// skipped is left as it is.
// On one relation, the pairs of each target become those of the source (codes given; a code in
// skipped is left as it is). Every target loses what it must before any target gains: a revoke
// can take, through the server's rule on onward grants, what an earlier grant gave, never the
// other way round. What each target must lose is read off the rows as they were.
void mirror(Builder &b, const Rows &sourcePairs, const QStringList &targets, const QHash<QString, GranteeKind> &kinds,
            const QString &object, ObjectKind objectKind, const QString &codes, const QString &skipped, Rows *named)
{
    auto wanted = [&](const Row &r) {
        return std::any_of(sourcePairs.begin(), sourcePairs.end(),
                           [&](const Row &p) { return p.code == r.code && p.column == r.column; });
    };
    auto extraOf = [&](const QString &target) {
        return [&, target](const Row &r) {
            return heldBy(r, target) && codes.contains(r.code) && !skipped.contains(r.code) && !wanted(r);
        };
    };
    const Rows before = b.on(object, objectKind);
    for (const QString &target : targets) {
        for (const Row &r : before) {
            if (extraOf(target)(r))
                named->push_back(r);
        }
    }
    for (const QString &target : targets)
        b.revokeRows(object, objectKind, extraOf(target));
    for (const QString &target : targets) {
        for (const Row &p : sourcePairs) {
            if (skipped.contains(p.code))
                continue;
            Row want = pair(target, kinds.value(target, GranteeKind::User), object, objectKind, p.code, p.column);
            // A pair the target held with the grant option, taken by a revoke of its whole
            // privilege, comes back as it was.
            want.grantOption = std::any_of(before.begin(), before.end(),
                                           [&](const Row &r) { return r.samePair(want) && r.grantOption; });
            b.grant(want);
        }
    }
}

// Whatever the plan would leave missing that it did not name: rows held before, and rows the
// plan granted itself and then lost to one of its own revokes.
// Only an object a revoke reached can lose anything: the rest is not looked at.
void finish(Builder &b, const Rows &before, const Rows &named)
{
    b.plan().onward = b.lostOnRevoked(before, named);
}

// The kind each user or role name holds its rows as.
QHash<QString, GranteeKind> kindsOf(const Rows &rows)
{
    QHash<QString, GranteeKind> kinds;
    for (const Row &r : rows) {
        if (plain(r.userKind) && !kinds.contains(r.user))
            kinds.insert(r.user, r.userKind);
    }
    return kinds;
}

// The objects on which any of the users holds a privilege a copy compares, in name order.
std::vector<Rows> objectsHeld(const QHash<ObjectKey, Rows> &groups, const QStringList &users)
{
    std::vector<Rows> held;
    for (const Rows &group : groups) {
        const bool any = std::any_of(group.begin(), group.end(), [&](const Row &r) {
            return plain(r.userKind) && users.contains(r.user) && copiedCodes(r.objectKind).contains(r.code);
        });
        if (any)
            held.push_back(group);
    }
    std::sort(held.begin(), held.end(), [](const Rows &a, const Rows &b) {
        if (a.front().object != b.front().object)
            return names::compare(a.front().object, b.front().object) < 0;
        return int(a.front().objectKind) < int(b.front().objectKind);
    });
    return held;
}

} // namespace

bool updateLimitedToColumns(const Rows &rows, const QString &user, const QString &object, ObjectKind objectKind)
{
    return std::any_of(rows.begin(), rows.end(), [&](const Row &r) {
        return heldBy(r, user) && r.object == object && r.objectKind == objectKind
               && r.code == QChar(catalogue::code::Update) && !r.column.isEmpty();
    });
}

QChar soleCode(ObjectKind kind)
{
    if (kind == ObjectKind::Relation)
        return QChar(catalogue::code::All);
    return copiedCodes(kind).front();
}

bool takeSameRights(ObjectKind a, ObjectKind b)
{
    return copiedCodes(a) == copiedCodes(b);
}

Plan toggle(const Rows &rowsOnObject, const QString &user, const QString &object, ObjectKind objectKind, QChar code,
            bool makeHeld, const Login &login)
{
    Builder b(rowsOnObject, login);
    const Row wanted = pair(user, kindsOf(rowsOnObject).value(user, GranteeKind::User), object, objectKind, code, {});
    auto picks = [&](const Row &r) {
        return heldBy(r, user) && r.object == object && r.objectKind == objectKind && r.code == code;
    };
    const bool held = std::any_of(rowsOnObject.begin(), rowsOnObject.end(), picks);
    Rows named;
    if (held && !makeHeld) {
        for (const Row &r : rowsOnObject) {
            if (picks(r))
                named.push_back(r);
        }
        b.revokeRows(object, objectKind, picks);
    } else if (!held && makeHeld) {
        b.grant(wanted);
    }
    finish(b, rowsOnObject, named);
    return b.take();
}

// One grant, sent whatever the server holds: it adds nothing the user holds already.
Plan grantAll(const QString &user, const QString &object, ObjectKind objectKind, const Login &login)
{
    Builder b({}, login);
    b.grant(pair(user, GranteeKind::User, object, objectKind, soleCode(objectKind), {}));
    return b.take();
}

Plan addNewUser(const QString &typedName, const QString &storedName, const QString &object, ObjectKind objectKind,
                const Login &login)
{
    const Row row
        = pair(storedName, GranteeKind::User, object, objectKind,
               objectKind == ObjectKind::Relation ? QChar(catalogue::code::Select) : soleCode(objectKind), {});
    Builder b({}, login);
    b.grantTyped(row, typedName, true);
    return b.take();
}

Plan revokeAll(const Rows &rowsOnObject, const QString &user, const QString &object, ObjectKind objectKind,
               const Login &login)
{
    Builder b(rowsOnObject, login);
    auto picks = [&](const Row &r) { return heldBy(r, user) && r.object == object && r.objectKind == objectKind; };
    Rows named;
    for (const Row &r : rowsOnObject) {
        if (picks(r))
            named.push_back(r);
    }
    b.revokeEverything(user, object, objectKind);
    finish(b, rowsOnObject, named);
    return b.take();
}

Plan copyToUsers(const Rows &rowsOnObject, const QString &source, const QStringList &targets, const QString &object,
                 ObjectKind objectKind, const Login &login)
{
    Builder b(rowsOnObject, login);
    const QString codes = copiedCodes(objectKind);
    const Rows sourcePairs = pairsOf(rowsOnObject, source, object, objectKind, codes);
    Rows named;
    mirror(b, sourcePairs, targets, kindsOf(rowsOnObject), object, objectKind, codes, {}, &named);
    finish(b, rowsOnObject, named);
    return b.take();
}

Plan copyToRelations(const Rows &rows, const QString &user, const QString &source,
                     const std::vector<TargetObject> &targets, ObjectKind objectKind, const Login &login)
{
    Builder b(rows, login);
    const QString codes = copiedCodes(objectKind);
    const Rows sourcePairs = pairsOf(rows, user, source, objectKind, codes);
    QStringList limitedColumns;
    for (const Row &p : sourcePairs) {
        if (p.code == QChar(catalogue::code::Update) && !p.column.isEmpty())
            limitedColumns << p.column;
    }
    Rows named;
    const GranteeKind kind = kindsOf(rows).value(user, GranteeKind::User);
    for (const TargetObject &target : targets) {
        QString skipped;
        // An UPDATE limited to columns the target lacks cannot be copied; the target's own
        // UPDATE is then left as it is.
        const bool lacksColumn = std::any_of(limitedColumns.begin(), limitedColumns.end(),
                                             [&](const QString &c) { return !target.columns.contains(c); });
        if (lacksColumn) {
            skipped = QString(QChar(catalogue::code::Update));
            b.plan().notCopiedTo << target.name;
        }
        // Only a target that takes the same rights can be given them.
        if (!takeSameRights(target.objectKind, objectKind))
            continue;
        mirror(b, sourcePairs, {user}, {{user, kind}}, target.name, target.objectKind, codes, skipped, &named);
    }
    if (!b.plan().notCopiedTo.isEmpty())
        b.plan().notCopiedColumns = limitedColumns;
    finish(b, rows, named);
    return b.take();
}

Plan copyAllToUsers(const Rows &rows, const QString &source, const QStringList &targets, const Login &login)
{
    Builder b(rows, login);
    QStringList both = targets;
    both << source;
    const QHash<ObjectKey, Rows> groups = byObject(rows);
    const QHash<QString, GranteeKind> kinds = kindsOf(rows);
    Rows named;
    // No command makes a role a member of a role: on Firebird 3 a grant of a role to a role's name
    // would make a user of that name a member.
    QStringList users;
    for (const QString &target : targets) {
        if (kinds.value(target, GranteeKind::User) != GranteeKind::Role)
            users << target;
    }
    for (const Rows &group : objectsHeld(groups, both)) {
        const QString &object = group.front().object;
        const ObjectKind objectKind = group.front().objectKind;
        const QString codes = copiedCodes(objectKind);
        const Rows sourcePairs = pairsOf(group, source, object, objectKind, codes);
        mirror(b, sourcePairs, objectKind == ObjectKind::Role ? users : targets, kinds, object, objectKind, codes, {},
               &named);
    }
    finish(b, rows, named);
    return b.take();
}

Plan copyToNewUser(const Rows &rows, const QString &source, const QString &newName, const QString &storedName,
                   const QString &object, ObjectKind objectKind, const Login &login)
{
    Builder b(rows, login);
    const QHash<ObjectKey, Rows> groups = byObject(rows);
    std::vector<Rows> objects;
    if (object.isEmpty()) {
        objects = objectsHeld(groups, {source});
    } else {
        for (const Rows &group : groups) {
            if (group.front().object == object && group.front().objectKind == objectKind)
                objects.push_back(group);
        }
    }
    // Grants only: nothing of anybody else can go.
    for (const Rows &group : objects) {
        const ObjectKind kind = group.front().objectKind;
        for (const Row &p : pairsOf(group, source, group.front().object, kind, copiedCodes(kind)))
            b.grantTyped(pair(storedName, GranteeKind::User, p.object, kind, p.code, p.column), newName);
    }
    return b.take();
}

Plan rename(const Rows &rows, const QString &oldName, const QString &newName, const QString &storedName,
            const Login &login)
{
    Builder b(rows, login);
    Rows named;
    for (const Row &r : sorted(rows)) {
        if (heldBy(r, oldName))
            named.push_back(r);
    }
    // Relation by relation: the new name gains each pair the old user holds (with the grant
    // option where any of his rows has it), then the old user loses every row there.
    for (size_t i = 0; i < named.size();) {
        const Row &first = named[i];
        size_t end = i;
        while (end < named.size() && sameObject(named[end], first))
            ++end;
        Rows pairs;
        for (size_t k = i; k < end; ++k) {
            const Row &r = named[k];
            auto it = std::find_if(pairs.begin(), pairs.end(), [&](const Row &p) { return p.samePair(r); });
            if (it == pairs.end())
                pairs.push_back(r);
            else
                it->grantOption = it->grantOption || r.grantOption;
        }
        // A login renaming itself loses its rows first: what it grants afterwards stays,
        // while what it granted before would go with them.
        const bool renamingLogin = oldName == login.name;
        if (renamingLogin)
            b.revokeEverything(oldName, first.object, first.objectKind);
        for (const Row &p : pairs) {
            const Row want
                = pair(storedName, GranteeKind::User, p.object, p.objectKind, p.code, p.column, p.grantOption);
            // What the new name holds only from the old user goes with the old user's rows.
            const Rows &now = b.on(p.object, p.objectKind);
            const bool held = std::any_of(now.begin(), now.end(), [&](const Row &r) {
                return r.samePair(want) && r.grantor != oldName && (r.grantOption || !want.grantOption);
            });
            if (!held)
                b.grantTyped(want, newName, true);
        }
        if (!renamingLogin)
            b.revokeEverything(oldName, first.object, first.objectKind);
        i = end;
    }
    const Rows onward = b.lostOnRevoked(rows, named);
    // What went with the old user's rows is given back, by the login, as each grantee held it;
    // a Unix group cannot be named in a GRANT.
    for (const Row &r : onward) {
        if (r.userKind == GranteeKind::UnixGroup)
            b.plan().notRegranted.push_back(r);
        else
            b.grant(r);
    }
    b.plan().onward = onward;
    return b.take();
}

Plan remove(const Rows &rows, const QString &user, const Login &login)
{
    Builder b(rows, login);
    Rows named;
    for (const Row &r : rows) {
        if (heldBy(r, user))
            named.push_back(r);
    }
    // A relation already done holds nothing of the user's any more.
    for (const Row &r : sorted(named))
        b.revokeEverything(user, r.object, r.objectKind);
    finish(b, rows, named);
    return b.take();
}

Plan memberships(const Rows &rowsOnRoles, const QString &user, const std::vector<Membership> &wanted,
                 const Login &login)
{
    Builder b(rowsOnRoles, login);
    Rows named;
    for (const Membership &m : wanted) {
        Rows held;
        for (const Row &r : rowsOnRoles) {
            if (heldBy(r, user) && r.object == m.role && r.objectKind == ObjectKind::Role)
                held.push_back(r);
        }
        const bool member = !held.empty();
        const bool admin = std::any_of(held.begin(), held.end(), [](const Row &r) { return r.grantOption; });
        const bool isDefault
            = std::any_of(held.begin(), held.end(), [](const Row &r) { return isDefaultMembership(r); });
        if (member && !m.member) {
            named.insert(named.end(), held.begin(), held.end());
            b.revokeRows(m.role, ObjectKind::Role, [&](const Row &r) { return heldBy(r, user); });
            continue;
        }
        if (!m.member)
            continue;
        // A grant with the admin option adds it to a membership already held, GRANT DEFAULT makes
        // it a default one; neither takes anything away.
        if (!member || (m.admin && !admin) || (m.isDefault && !isDefault)) {
            named.insert(named.end(), held.begin(), held.end());
            b.grant(pair(user, kindsOf(rowsOnRoles).value(user, GranteeKind::User), m.role, ObjectKind::Role,
                         QChar(catalogue::code::Member), m.isDefault ? defaultMark() : QString(), m.admin));
        }
        if (member && admin && !m.admin) {
            for (const Row &r : sorted(held)) {
                if (r.grantOption) {
                    Row option = r;
                    option.grantOptionOnly = true;
                    named.push_back(option);
                    b.revokeOption(r);
                }
            }
        }
        if (member && isDefault && !m.isDefault) {
            named.insert(named.end(), held.begin(), held.end());
            b.revokeDefault(
                *std::find_if(held.begin(), held.end(), [](const Row &r) { return isDefaultMembership(r); }));
        }
    }
    finish(b, rowsOnRoles, named);
    return b.take();
}

QString serverCannotTake(const Rows &rowsOnObjects, const Plan &plan, const Login &login)
{
    // Each grant meets the rows on its table and those the plan granted before it.
    Rows rows = rowsOnObjects;
    for (const Step &step : plan.steps) {
        if (step.kind != Step::Grant || step.row.objectKind != ObjectKind::Relation)
            continue;
        const Row &g = step.row;
        const bool toPackage = g.userKind == GranteeKind::Package;
        if (toPackage || !g.column.isEmpty()) {
            for (const Row &r : rows) {
                if (r.object != g.object || r.objectKind != ObjectKind::Relation)
                    continue;
                const Row *column = toPackage ? &r : &g;
                const Row *package = toPackage ? &g : &r;
                if (column->column.isEmpty() || package->userKind != GranteeKind::Package)
                    continue;
                return QStringLiteral("Nothing was sent: on this server (Firebird %1) a grant on some columns of a "
                                      "table and a grant to a package on the same table stop the connection with an "
                                      "internal error (\"bad ACL\"). %2 would meet %3.")
                    .arg(login.engineVersion, step.sql, describeRows({r}));
            }
        }
        rows.push_back(g);
    }
    return {};
}

} // namespace plans
