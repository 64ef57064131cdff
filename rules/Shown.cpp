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
    return r.holderType == int(catalogue::GranteeType::Role);
}

bool isMembership(const Row &r)
{
    return r.objectType == catalogue::ObjectType(int(catalogue::GranteeType::Role)) && r.code == QLatin1Char('M');
}

const QString publicName = QStringLiteral("PUBLIC");

} // namespace

QString Rows::keyOf(const QString &name, catalogue::ObjectType type, bool ofUser)
{
    return ofUser ? name + QChar(0) + QString::number(int(type)) : name;
}

Rows::Rows(std::vector<Row> rows, bool ofUser, const QString &user, const QSet<QString> &roles, bool rolesPassOn)
    : m_rows(std::move(rows)), m_ofUser(ofUser), m_user(user),
      m_ownOnly(ofUser && (user == publicName || (!rolesPassOn && roles.contains(user)))), m_roles(roles)
{
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const Row &r = m_rows[size_t(i)];
        // A default role's rights count at every connection (Firebird 4 on).
        const bool defaultRole = isMembership(r) && r.column == QLatin1String("D");
        if (ofUser) {
            if (isMembership(r)) {
                if (defaultRole)
                    m_defaultOf[user] << r.name;
                continue;
            }
            const QString key = keyOf(r.name, r.objectType, true);
            if (r.holder == user) {
                m_own[key].push_back(i);
                m_ownOnly = m_ownOnly || isRole(r);
            } else {
                m_throughRows[key].push_back(i);
            }
            continue;
        }
        if (isMembership(r)) {
            m_memberOf[r.name] << r.holder;
            if (defaultRole)
                m_defaultOf[r.name] << r.holder;
        } else {
            m_own[r.name].push_back(i);
            if (r.name == publicName)
                m_public.push_back(i);
            else if (isRole(r))
                m_ofRole[r.name].push_back(i);
        }
    }
    for (QStringList &memberOf : m_memberOf)
        memberOf.removeDuplicates();
    // What every user has: PUBLIC's rows and those of the roles PUBLIC is a member of.
    std::vector<int> everyone = m_public;
    for (const QString &role : m_memberOf.value(publicName)) {
        const std::vector<int> ofRole = m_ofRole.value(role);
        everyone.insert(everyone.end(), ofRole.begin(), ofRole.end());
    }
    for (int i : everyone) {
        const Row &r = m_rows[size_t(i)];
        const unsigned bit = catalogue::flagBit(QString(r.code));
        m_everyone |= bit;
        if (r.column.isEmpty())
            m_everyoneWhole |= bit;
    }
}

std::vector<const Row *> Rows::own(const QString &key) const
{
    std::vector<const Row *> out;
    for (int i : m_own.value(key))
        out.push_back(&m_rows[size_t(i)]);
    return out;
}

std::vector<const Row *> Rows::through(const QString &key) const
{
    std::vector<const Row *> out;
    if (m_ownOnly)
        return out;
    if (m_ofUser) {
        for (int i : m_throughRows.value(key))
            out.push_back(&m_rows[size_t(i)]);
        return out;
    }
    // A role and PUBLIC have nothing through others.
    if (key == publicName || m_roles.contains(key) || m_ofRole.contains(key))
        return out;
    for (int i : m_public)
        out.push_back(&m_rows[size_t(i)]);
    QStringList roles = m_memberOf.value(key) + m_memberOf.value(publicName);
    roles.removeDuplicates();
    for (const QString &role : std::as_const(roles)) {
        for (int i : m_ofRole.value(role))
            out.push_back(&m_rows[size_t(i)]);
    }
    return out;
}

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
    for (const Row *r : this->through(key)) {
        const unsigned bit = catalogue::flagBit(QString(r->code));
        through |= bit;
        if (r->column.isEmpty())
            look.throughWhole |= bit;
    }
    look.through = through & ~look.held;
    look.throughWhole &= look.through;
    return look;
}

QStringList Rows::keys() const
{
    QStringList out = m_own.keys();
    if (m_ofUser) {
        for (auto it = m_throughRows.cbegin(); it != m_throughRows.cend(); ++it) {
            if (!m_own.contains(it.key()))
                out << it.key();
        }
    } else {
        for (auto it = m_memberOf.cbegin(); it != m_memberOf.cend(); ++it) {
            if (!m_own.contains(it.key()))
                out << it.key();
        }
    }
    return out;
}

QString Rows::whom(const Row &row, const QString &key) const
{
    if (row.holder == publicName)
        return publicName;
    if (m_defaultOf.value(m_ofUser ? m_user : key).contains(row.holder))
        return QStringLiteral("default role ") + row.holder;
    return QStringLiteral("role ") + row.holder + QStringLiteral(", when connected with it");
}

QStringList Rows::lines(const QString &key, int flag, catalogue::ObjectType type) const
{
    // Rows alike but for their column make one line: "UPDATE (DEPT_NO, SALARY), granted by SYSDBA".
    using Group = std::tuple<int, QString, QChar, QString, bool, bool, bool>;
    std::map<Group, QStringList> groups;
    std::vector<Group> order;
    auto take = [&](const std::vector<const Row *> &rows, int part) {
        for (const Row *r : rows) {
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
    if (out.isEmpty() && flag != 0) {
        const QString keyword = catalogue::keyword(catalogue::codeOf(catalogue::Flag(flag), type));
        out << (catalogue::flagApplies(catalogue::Flag(flag), type)
                    ? keyword + QStringLiteral(" not granted")
                    : keyword + QStringLiteral(" does not apply to a ") + catalogue::kindText(catalogue::kindOf(type)));
    }
    return out;
}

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

QStringList Rows::roles() const
{
    QStringList out;
    if (m_ownOnly)
        return out;
    for (const Row &r : m_rows) {
        if (m_ofUser && isRole(r) && r.holder != m_user && !out.contains(r.holder))
            out << r.holder;
    }
    out.sort();
    return out;
}

} // namespace shown
