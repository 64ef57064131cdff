/*
 * Turns a flat list of privilege rows into what a detail list shows for a name or object: flag
 * bits, lines of text and a spoken phrase. The constructor of Rows sorts row indexes into buckets
 * by key and sets memberships aside as edges between names. Each later question joins the bucket
 * of the key's own rows with those that come through PUBLIC or a role, which reachOf works out
 * from the edges and caches by name. Memberships works beforehand on the membership rows of the
 * whole database and picks those that bear on one name, in the row form that Rows reads as edges.
 */
#include "rules/Shown.h"

#include "rules/Catalogue.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

namespace shown {

namespace {

bool isRole(const Row &r)
{
    return r.userKind == catalogue::GranteeType::Role;
}

// Kind and code must both match. A row that passes only links two names and never counts as a
// right.
bool isMembership(const Row &r)
{
    return r.objectKind == catalogue::ObjectType::Role && r.code == QLatin1Char('M');
}

const QString publicName = QStringLiteral("PUBLIC");

} // namespace

// The zero character and the type number keep objects of different types with the same name apart.
// Rows on an object use the holder's name alone, so a user and a role of one name share a key.
QString Rows::keyOf(const QString &name, catalogue::ObjectType type, bool ofUser)
{
    return ofUser ? name + QChar(0) + QString::number(int(type)) : name;
}

// The buckets hold indexes into m_rows, not pointers, so they stay right when the object is copied
// or moved. Within a bucket the rows keep the order they were read in.
Rows::Rows(std::vector<Row> rows, bool ofUser, const QString &user, const QSet<QString> &roles, bool rolesPassOn)
    : m_rows(std::move(rows)), m_ofUser(ofUser), m_user(user), m_roles(roles), m_passOn(rolesPassOn)
{
    // The list of roles may be empty, so one of the user's own rows with a role as holder settles
    // it too. That is why m_ownOnly and m_userIsRole are set only after the loop.
    bool userIsRole = roles.contains(user);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const Row &r = m_rows[size_t(i)];
        if (isMembership(r)) {
            // A default membership (Firebird 4 on) keeps "D" in the column.
            const bool isDefault = r.column == QLatin1String("D");
            m_edges[r.user].push_back({r.object, isDefault});
            continue;
        }
        // Rows of other holders are only candidates here. Whether the user has them depends on
        // memberships that may come later in the list, so through() decides.
        if (ofUser) {
            const QString key = keyOf(r.object, r.objectKind, true);
            if (r.user == user) {
                m_own[key].push_back(i);
                userIsRole = userIsRole || isRole(r);
            } else {
                m_throughRows[key].push_back(i);
            }
            continue;
        }
        // A holder's row on an object is its own and may also be somebody else's through PUBLIC or
        // a role, so it can go into a second bucket as well.
        m_own[r.user].push_back(i);
        if (r.user == publicName)
            m_public.push_back(i);
        else if (isRole(r))
            m_ofRole[r.user].push_back(i);
    }
    // PUBLIC has nothing through others; nor has a role where the server passes no role's rights
    // on to a role it is granted to (Firebird 3, which stores such a membership as a user's).
    m_ownOnly = ofUser && (user == publicName || (userIsRole && !rolesPassOn));
    m_userIsRole = ofUser && userIsRole;
}

// The name the rows were read for is answered from the flag the constructor settled. For rows on
// an object, a holder stored as a role counts even when the list of roles lacks it.
bool Rows::isRoleName(const QString &name) const
{
    if (m_ofUser && name == m_user)
        return m_userIsRole;
    return m_roles.contains(name) || m_ofRole.contains(name);
}

// From each role a name is a member of: connected with it, that role and every role granted to
// it, at any depth (Firebird 4 on); at every connection, its default roles and those granted to
// them by default, at any depth.
QHash<QString, Rows::Reach> Rows::reachFrom(const std::vector<std::pair<QString, bool>> &memberships) const
{
    QHash<QString, Reach> out;
    // The list grows while the index walks it, which follows grants to any depth, and the contains
    // test ends cycles. Where roles are not passed on, the loop does not run and only the start is
    // returned.
    auto closure = [&](const QString &start, bool defaultsOnly) {
        QStringList found{start};
        for (int i = 0; m_passOn && i < found.size(); ++i) {
            for (const auto &[role, isDefault] : m_edges.value(found[i])) {
                if ((isDefault || !defaultsOnly) && !found.contains(role))
                    found << role;
            }
        }
        return found;
    };
    for (const auto &[role, isDefault] : memberships) {
        // What is recorded is the role the name is a member of, not the steps between. For a
        // member of SENIOR, which holds HR_CLERK, the entry for HR_CLERK gets SENIOR in
        // connectWith.
        for (const QString &reached : closure(role, false)) {
            if (!out[reached].connectWith.contains(role))
                out[reached].connectWith << role;
        }
        if (!isDefault)
            continue;
        // A role that is itself a default one wins over a default role that contains it, in
        // whichever order the two memberships come. Among several that contain it, the first
        // stays.
        for (const QString &reached : closure(role, true)) {
            if (out[reached].defaultRole.isEmpty() || reached == role)
                out[reached].defaultRole = role;
        }
    }
    for (Reach &reach : out)
        reach.connectWith.sort();
    return out;
}

// The roles whose rights a name has, and how: a user through his memberships and PUBLIC's; a
// role (Firebird 4 on) through those granted to it, connected with itself.
const QHash<QString, Rows::Reach> &Rows::reachOf(const QString &name) const
{
    // The result is a reference into the cache. Asking for another name may insert and move the
    // entries, so a caller must be done with one reference before it asks for the next.
    auto found = m_reach.constFind(name);
    if (found != m_reach.constEnd())
        return *found;
    QHash<QString, Reach> reach;
    if (name == publicName || (isRoleName(name) && !m_passOn)) {
    } else if (isRoleName(name)) {
        // The role is entered as a membership of itself, so each role it holds gets its name in
        // connectWith. Its own entry is then removed, since its rows are found by own() and would
        // otherwise count twice.
        reach = reachFrom({{name, false}});
        reach.remove(name);
    } else {
        // A copy is needed because PUBLIC's memberships are appended. A role found in both lists
        // does no harm, as reachFrom adds each name to connectWith once.
        std::vector<std::pair<QString, bool>> memberships = m_edges.value(name);
        const auto ofPublic = m_edges.value(publicName);
        memberships.insert(memberships.end(), ofPublic.begin(), ofPublic.end());
        reach = reachFrom(memberships);
    }
    return *m_reach.insert(name, reach);
}

// The pointers lead into m_rows and last only as long as this object keeps its rows. An unknown
// key gives an empty list.
std::vector<const Row *> Rows::own(const QString &key) const
{
    std::vector<const Row *> out;
    for (int i : m_own.value(key))
        out.push_back(&m_rows[size_t(i)]);
    return out;
}

// The two modes work in opposite directions: rows of a user are filtered by the roles he reaches,
// while rows on an object are collected from PUBLIC's bucket and from that of each role reached.
std::vector<const Row *> Rows::through(const QString &key) const
{
    std::vector<const Row *> out;
    if (m_ownOnly)
        return out;
    // PUBLIC's rights are every user's, never a role's.
    const QString name = m_ofUser ? m_user : key;
    const bool ofRole = isRoleName(name);
    const QHash<QString, Reach> &reach = reachOf(name);
    if (m_ofUser) {
        for (int i : m_throughRows.value(key)) {
            const Row &r = m_rows[size_t(i)];
            if (r.user == publicName ? !ofRole : reach.contains(r.user))
                out.push_back(&r);
        }
        return out;
    }
    // PUBLIC's rows are already its own here.
    if (key == publicName)
        return out;
    if (!ofRole) {
        for (int i : m_public)
            out.push_back(&m_rows[size_t(i)]);
    }
    // The keys of a hash come in no fixed order, and sorting them keeps the output the same from
    // one run to the next.
    QStringList roles = reach.keys();
    roles.sort();
    for (const QString &role : std::as_const(roles)) {
        for (int i : m_ofRole.value(role))
            out.push_back(&m_rows[size_t(i)]);
    }
    return out;
}

// One row is enough to set a bit, so a right held on the whole object and again on one column
// still reads as whole, and one row with the grant option marks the flag.
Look Rows::look(const QString &key) const
{
    Look look;
    for (const Row *r : own(key)) {
        const unsigned bit = catalogue::flagBit(QString(r->code));
        look.held |= bit;
        if (r->grantOption)
            look.grantOption |= bit;
        if (r->column.isEmpty())
            look.whole |= bit;
    }
    unsigned through = 0;
    // The local variable hides the method of the same name, hence this->.
    for (const Row *r : this->through(key)) {
        const unsigned bit = catalogue::flagBit(QString(r->code));
        through |= bit;
        if (r->column.isEmpty())
            look.throughWhole |= bit;
    }
    // A right the name holds itself is not shown as coming through others: held 1 and through 3
    // leave 2. The mask on the next line keeps throughWhole a subset of through.
    look.through = through & ~look.held;
    look.throughWhole &= look.through;
    return look;
}

QString Rows::whom(const Row &row, const QString &key) const
{
    if (row.user == publicName)
        return publicName;
    // The tests run from the strongest claim to the weakest: a default role counts at every
    // connection, so the roles to connect with are named only when there is none.
    const Reach reach = reachOf(m_ofUser ? m_user : key).value(row.user);
    if (reach.defaultRole == row.user)
        return QStringLiteral("default role ") + row.user;
    if (!reach.defaultRole.isEmpty())
        return QStringLiteral("role ") + row.user + QStringLiteral(", part of default role ") + reach.defaultRole;
    return QStringLiteral("role ") + row.user + QStringLiteral(", when connected with ") + connectText(reach, row.user);
}

// "it", "it or SENIOR", "SENIOR or SUPERVISOR": the roles to connect with for a role's rights.
QString Rows::connectText(const Reach &reach, const QString &role)
{
    QStringList names = reach.connectWith;
    // For HR_CLERK, the list HR_CLERK, SENIOR loses its first name and becomes "it or SENIOR",
    // while SENIOR alone stays as it is. An empty list gives "it".
    if (names.removeAll(role) > 0 || names.isEmpty())
        names.prepend(QStringLiteral("it"));
    return names.join(QStringLiteral(" or "));
}

QStringList Rows::lines(const QString &key, int flag, catalogue::ObjectType type) const
{
    // Rows alike but for their column make one line: "UPDATE (DEPT_NO, SALARY), granted by SYSDBA".
    using Group = std::tuple<int, QString, QChar, QString, bool, bool, bool>;
    // The map only finds the group a row belongs to; the order of the lines comes from the vector.
    // The last member of the key keeps a grant on the whole object apart from grants on columns.
    std::map<Group, QStringList> groups;
    std::vector<Group> order;
    auto take = [&](const std::vector<const Row *> &rows, int part) {
        for (const Row *r : rows) {
            // Flag 3 lets through only codes whose bit is 1u << 2, which is 4. Flag 0 lets every
            // code through.
            if (flag != 0 && catalogue::flagBit(QString(r->code)) != 1u << (flag - 1))
                continue;
            const QString by = part == 0 ? QString() : whom(*r, key);
            const Group group{part, by, r->code, r->grantor, r->grantOption, r->orphaned, r->column.isEmpty()};
            auto it = groups.find(group);
            if (it == groups.end()) {
                it = groups.emplace(group, QStringList()).first;
                order.push_back(group);
            }
            if (!r->column.isEmpty())
                it->second << r->column;
        }
    };
    take(own(key), 0);
    take(through(key), 1);
    // Own rows first, then PUBLIC's, then each role's, by name; each by privilege.
    static const QString codeOrder = catalogue::codeOrder() + QChar(catalogue::code::Usage);
    // Comparing the phrases gives PUBLIC, then "default role", then "role", as capitals sort
    // before small letters. Groups that differ only in grantor or options compare equal and keep
    // the order they were read in.
    std::stable_sort(order.begin(), order.end(), [](const Group &a, const Group &b) {
        if (std::get<0>(a) != std::get<0>(b))
            return std::get<0>(a) < std::get<0>(b);
        if (std::get<1>(a) != std::get<1>(b))
            return std::get<1>(a) < std::get<1>(b);
        return codeOrder.indexOf(std::get<2>(a)) < codeOrder.indexOf(std::get<2>(b));
    });
    QStringList out;
    for (const Group &group : order) {
        const auto &[part, by, code, grantor, grantOption, orphaned, whole] = group;
        QStringList columns = groups[group];
        // SALARY, DEPT_NO, SALARY becomes DEPT_NO, SALARY.
        columns.sort();
        columns.removeDuplicates();
        QString line = catalogue::keyword(code);
        if (!whole)
            line += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
        if (!by.isEmpty())
            line += QStringLiteral(" through ") + by;
        if (grantor.isEmpty())
            line += QStringLiteral(", with no recorded grantor");
        else
            line += QStringLiteral(", granted by ") + grantor;
        if (orphaned)
            line += QStringLiteral(", who no longer holds it");
        if (grantOption)
            line += QStringLiteral(", with grant option");
        // The server does not let a user give on what he has through PUBLIC.
        if (grantOption && by == publicName)
            line += QStringLiteral(", which does not let a user give it on");
        out << line;
    }
    // An empty cell still gets a line, which tells a right not granted from one the object type
    // does not take. With flag 0 the list may stay empty.
    if (out.isEmpty() && flag != 0) {
        const QString keyword = catalogue::keyword(catalogue::codeOf(catalogue::Flag(flag), type));
        out << (catalogue::flagApplies(catalogue::Flag(flag), type)
                    ? keyword + QStringLiteral(" not granted")
                    : keyword + QStringLiteral(" does not apply to a ") + catalogue::kindText(catalogue::kindOf(type)));
    }
    return out;
}

// The flag must be 1 or more, as it is used as a shift. A right of the name's own is spoken alone,
// even if it also comes through a role.
QString Rows::spoken(const QString &key, int flag, const QString &keyword) const
{
    const unsigned bit = 1u << (flag - 1);
    const Look look = this->look(key);
    if (look.held & bit) {
        QString text = keyword + QStringLiteral(" granted");
        if (!(look.whole & bit))
            text += QStringLiteral(" on some columns");
        if (look.grantOption & bit)
            text += QStringLiteral(" with grant option");
        return text;
    }
    if (look.through & bit) {
        QStringList whomList;
        // Several rows can come from one source, on different columns for instance, so each source
        // is named once.
        for (const Row *r : through(key)) {
            if (catalogue::flagBit(QString(r->code)) != bit)
                continue;
            const QString who = whom(*r, key);
            if (!whomList.contains(who))
                whomList << who;
        }
        return keyword + ((look.throughWhole & bit) ? QString() : QStringLiteral(" on some columns"))
               + QStringLiteral(" through ") + whomList.join(QStringLiteral(" and "));
    }
    return keyword + QStringLiteral(" not granted");
}

QStringList Rows::roleLines() const
{
    QStringList roles;
    if (m_ownOnly || !m_ofUser)
        return {};
    const QHash<QString, Reach> &reach = reachOf(m_user);
    // These roles were found to hold rights somewhere, though the rows read here may cover only
    // some objects. The loop after this adds roles seen in the rows themselves.
    if (m_holdingKnown) {
        for (auto it = reach.begin(); it != reach.end(); ++it) {
            if (it.key() != m_user && m_holding.contains(it.key()))
                roles << it.key();
        }
    }
    for (const Row &r : m_rows) {
        if (isRole(r) && r.user != m_user && !isMembership(r) && reach.contains(r.user) && !roles.contains(r.user))
            roles << r.user;
    }
    roles.sort();
    QStringList out;
    for (const QString &role : std::as_const(roles)) {
        const Reach how = reach.value(role);
        // The first match wins, so the order matters. A role reached only through others falls to
        // the last branch: with SENIOR and SUPERVISOR in connectWith it is "part of role SENIOR
        // and SUPERVISOR" and counts when connected with "SENIOR or SUPERVISOR".
        if (m_userIsRole)
            out << QStringLiteral("holds role ") + role + QStringLiteral(": its rights count when connected with ")
                       + m_user;
        else if (how.defaultRole == role)
            out << QStringLiteral("member of default role ") + role
                       + QStringLiteral(": its rights count at every connection");
        else if (!how.defaultRole.isEmpty())
            out << QStringLiteral("role ") + role + QStringLiteral(", part of default role ") + how.defaultRole
                       + QStringLiteral(": its rights count at every connection");
        else if (how.connectWith == QStringList{role})
            out << QStringLiteral("member of role ") + role
                       + QStringLiteral(": its rights count when connected with it");
        else if (how.connectWith.contains(role) || how.connectWith.isEmpty())
            out << QStringLiteral("member of role ") + role + QStringLiteral(": its rights count when connected with ")
                       + connectText(how, role);
        else
            out << QStringLiteral("role ") + role + QStringLiteral(", part of role ")
                       + how.connectWith.join(QStringLiteral(" and "))
                       + QStringLiteral(": its rights count when connected with ") + connectText(how, role);
    }
    return out;
}

Memberships::Memberships(const std::vector<QVector<QString>> &rows)
{
    // The columns are read by position, so they must match the query. value() gives an empty
    // string past the end, which reads as 0 or as no member.
    for (const QVector<QString> &r : rows) {
        if (r.value(1).toInt() == 0)
            m_roleNames.insert(r.value(0));
        if (r.value(7).toInt() != 0)
            m_holding.insert(r.value(0));
        // A role without members comes with an empty holder. It still counts in the two sets above
        // but makes no membership row.
        if (r.value(2).isEmpty())
            continue;
        Row row;
        row.object = r.value(0);
        row.objectKind = catalogue::ObjectType::Role;
        row.code = QLatin1Char('M');
        row.user = r.value(2);
        row.userKind = catalogue::GranteeType(r.value(3).toInt());
        row.column = r.value(4);
        row.grantOption = r.value(5).toInt() != 0;
        row.grantor = r.value(6);
        // The size before the push is the index the new row will get, and row.user has to be read
        // before the row is moved away.
        m_byHolder[row.user].push_back(int(m_rows.size()));
        m_rows.push_back(std::move(row));
    }
}

std::vector<Row> Memberships::reaching(const QString &name) const
{
    std::vector<Row> out;
    QStringList roles;
    auto take = [&](const QString &holder, bool asRole) {
        for (int i : m_byHolder.value(holder)) {
            const Row &r = m_rows[size_t(i)];
            // A user and a role can share a name. Past the first step only what the name holds as
            // a role leads further.
            if (asRole && r.userKind != catalogue::GranteeType::Role)
                continue;
            out.push_back(r);
            if (!roles.contains(r.object))
                roles << r.object;
        }
    };
    take(name, false);
    if (name != publicName)
        take(publicName, false);
    // The list grows as take() finds new roles, and each is visited once, so cycles end. The name
    // and PUBLIC are skipped because their rows were taken above and would appear twice.
    for (int i = 0; i < roles.size(); ++i) {
        if (roles[i] != name && roles[i] != publicName)
            take(roles[i], true);
    }
    return out;
}

} // namespace shown
