#pragma once

#include "rules/PlanModel.h"

#include <QSet>
#include <algorithm>
#include <utility>

// The builder every command plan is made with; not for use outside rules/.
namespace plans::detail {

using names::NameKind;

// Rows grouped by the relation or procedure they are on: every rule of the server stays
// within one object, so each decision looks at that object's rows alone.
inline QHash<ObjectKey, Rows> byObject(const Rows &rows)
{
    QHash<ObjectKey, Rows> groups;
    for (const Row &r : rows)
        groups[objectKey(r.object, r.objectKind)].push_back(r);
    return groups;
}

// Whether each user and object name the plan's rows touch holds a row in the rows as the plan
// leaves them (after, by object); a name that holds none there may still hold rows the plan never
// read. Only the kinds the lists show count.
inline void noteTouchedNames(Plan &plan, const QHash<ObjectKey, Rows> &after)
{
    QStringList users;
    ObjectNames objects;
    QSet<QString> seenUsers;
    QSet<ObjectKey> seenObjects;
    // A membership puts its member in the user list; a role is not in the relation list.
    auto note = [&](const Row &r) {
        if (plain(r.userKind) && !seenUsers.contains(r.user)) {
            seenUsers.insert(r.user);
            users << r.user;
        }
        if (r.objectKind == ObjectKind::Role)
            return;
        const ObjectKey key = objectKey(r.object, r.objectKind);
        if (!seenObjects.contains(key)) {
            seenObjects.insert(key);
            objects.push_back({r.object, r.objectKind});
        }
    };
    for (const Step &step : plan.steps)
        note(step.row);
    for (const Row &r : plan.onward)
        note(r);
    for (const QString &user : users) {
        const bool held = std::any_of(after.cbegin(), after.cend(), [&](const Rows &rows) {
            return std::any_of(rows.begin(), rows.end(), [&](const Row &r) { return heldBy(r, user); });
        });
        (held ? plan.usersHeld : plan.usersToCheck) << user;
    }
    for (const ObjectName &named : objects) {
        const auto it = after.constFind(objectKey(named.name, named.kind));
        const bool held = it != after.constEnd()
                          && std::any_of(it->begin(), it->end(), [](const Row &r) { return plain(r.userKind); });
        (held ? plan.objectsHeld : plan.objectsToCheck).push_back(named);
    }
}

// Builds a plan step by step while playing it on the rows, so that each decision sees what
// the steps before it left.
class Builder
{
public:
    Builder(const Rows &rows, const Login &login) : m_objects(byObject(rows)), m_login(login) {}

    Rows state() const
    {
        Rows all;
        for (const Rows &rows : m_objects)
            all.insert(all.end(), rows.begin(), rows.end());
        return all;
    }
    const Rows &on(const QString &object, ObjectKind objectKind) { return m_objects[objectKey(object, objectKind)]; }
    Plan &plan() { return m_plan; }
    // The plan, handed over when it is complete, with the names it touched.
    Plan take()
    {
        noteTouchedNames(m_plan, m_objects);
        return std::move(m_plan);
    }

    bool holdsPair(const Row &pair)
    {
        const Rows &rows = on(pair.object, pair.objectKind);
        return std::any_of(rows.begin(), rows.end(), [&](const Row &r) { return r.samePair(pair); });
    }

    // Grants a pair the holder lacks, or lacks with the grant option when the row asks for it.
    void grant(const Row &row)
    {
        const Rows &rows = on(row.object, row.objectKind);
        const bool held = std::any_of(rows.begin(), rows.end(), [&](const Row &r) {
            return r.samePair(row) && (r.grantOption || !row.grantOption);
        });
        if (!held)
            sendGrant(row, row.user, NameKind::Catalogue);
    }

    // A grant to a name as the user typed it; row holds the name as the server stores it.
    // force: granted even when the name holds the pair.
    void grantTyped(const Row &row, const QString &typed, bool force = false)
    {
        if (!force && holdsPair(row))
            return;
        sendGrant(row, typed, NameKind::Typed);
    }

    // Revokes every row on the object the predicate picks, the whole relation's rows first.
    template <typename Pred> void revokeRows(const QString &object, ObjectKind objectKind, Pred picks)
    {
        Rows chosen;
        for (const Row &r : on(object, objectKind)) {
            if (picks(r))
                chosen.push_back(r);
        }
        std::sort(chosen.begin(), chosen.end(), rowLess);
        // The rows the login may revoke first: on a server where one revoke of a membership takes
        // every grantor's row, none of them is left alone.
        std::stable_partition(chosen.begin(), chosen.end(),
                              [&](const Row &r) { return r.grantor == m_login.name || m_login.administrator; });
        for (const Row &r : chosen) {
            const Rows &now = on(object, objectKind);
            const bool present = std::any_of(now.begin(), now.end(), [&](const Row &s) { return s.sameGrant(r); });
            if (!present)
                continue; // taken already by a revoke of the whole relation
            if (r.grantor != m_login.name && !m_login.administrator) {
                m_plan.leftAlone.push_back(r);
                continue;
            }
            // A revoke of the whole relation also takes the same grantor's column rows, in the
            // order the server stores them, and whether what the holder gave on goes with them
            // depends on which of them goes last. When some have the grant option and some
            // not, the column rows go first, each by a statement of its own, those with the
            // grant option first; the whole relation's row goes last.
            if (r.column.isEmpty()) {
                const Rows columns = columnRowsTakenWith(r);
                if (mixedGrantOption(columns, r)) {
                    for (const Row &c : columns)
                        revokeOne(c);
                }
            }
            revokeOne(r);
        }
    }

    // The column rows a revoke of the whole relation would take with the row given, those
    // with the grant option first.
    Rows columnRowsTakenWith(const Row &whole)
    {
        Rows columns;
        for (const Row &c : on(whole.object, whole.objectKind)) {
            if (!c.column.isEmpty() && c.code == whole.code && c.grantor == whole.grantor && sameHolder(c, whole))
                columns.push_back(c);
        }
        std::stable_sort(columns.begin(), columns.end(),
                         [](const Row &a, const Row &b) { return a.grantOption && !b.grantOption; });
        return columns;
    }

    static bool mixedGrantOption(const Rows &columns, const Row &whole)
    {
        return std::any_of(columns.begin(), columns.end(),
                           [&](const Row &c) { return c.grantOption != whole.grantOption; });
    }

    // Only the grant option of the row (of a membership, the admin option).
    void revokeOption(const Row &r)
    {
        if (r.grantor != m_login.name && !m_login.administrator) {
            Row left = r;
            left.grantOptionOnly = true;
            m_plan.leftAlone.push_back(left);
            return;
        }
        Step step;
        step.kind = Step::RevokeOption;
        step.row = r;
        step.sql = revokeSql(r, m_login, true);
        add(std::move(step));
    }

    // The server's one statement makes every row of the membership an ordinary one, and names
    // the revoker as their grantor: the default row's own grantor, as GRANTED BY, from SYSDBA
    // and the owner. Any other login would put his own name on rows somebody else gave: those
    // are left as they are.
    void revokeDefault(const Row &r)
    {
        if (!m_login.administrator) {
            const Rows &rows = on(r.object, r.objectKind);
            if (std::any_of(rows.begin(), rows.end(), [&](const Row &o) {
                    return sameHolder(o, r) && o.code == r.code && o.grantor != m_login.name;
                })) {
                m_plan.leftAlone.push_back(r);
                return;
            }
        }
        Step step;
        step.kind = Step::RevokeDefault;
        step.row = r;
        step.sql = revokeDefaultSql(step.row, m_login);
        add(std::move(step));
    }

    void revokeOne(const Row &r)
    {
        Step step;
        step.kind = Step::Revoke;
        step.row = r;
        step.sql = revokeSql(r, m_login);
        add(std::move(step));
    }

    // Every row the holder has on the relation: one REVOKE ALL when the login granted them all
    // (it takes every table privilege and its columns at once, and fails on a privilege that
    // only somebody else granted), else row by row.
    void revokeEverything(const QString &user, const QString &object, ObjectKind objectKind)
    {
        auto picks = [&](const Row &r) { return heldBy(r, user); };
        Rows held;
        for (const Row &r : on(object, objectKind)) {
            if (picks(r))
                held.push_back(r);
        }
        if (held.empty())
            return;
        const bool allOurs
            = std::all_of(held.begin(), held.end(), [&](const Row &r) { return r.grantor == m_login.name; });
        // One statement takes the rows of a privilege in the order they are stored: only when
        // they agree on the grant option does that order not matter.
        const bool agreeing = std::all_of(held.begin(), held.end(), [&](const Row &r) {
            return std::all_of(held.begin(), held.end(),
                               [&](const Row &o) { return o.code != r.code || o.grantOption == r.grantOption; });
        });
        // REVOKE ALL is a table's form only.
        if (objectKind != ObjectKind::Relation || !allOurs || !agreeing) {
            revokeRows(object, objectKind, picks);
            return;
        }
        Row all = held.front();
        all.code = QChar(catalogue::code::All);
        all.column.clear();
        all.grantor = m_login.name;
        Step step;
        step.kind = Step::Revoke;
        step.row = all;
        step.sql = revokeSql(all, m_login);
        add(std::move(step));
    }

    // What the plan itself granted, whoever holds it.
    const Rows &granted() const { return m_granted; }

    // What the plan would leave missing that it did not name, on the objects its revokes
    // reached: rows held before, and rows the plan granted itself and then lost to one of its
    // own revokes.
    Rows lostOnRevoked(const Rows &before, const Rows &named) const
    {
        auto reached = [&](const Row &r) { return m_revoked.contains(objectKey(r.object, r.objectKind)); };
        std::vector<const Row *> intended;
        for (const Rows *rows : {&before, &m_granted}) {
            for (const Row &r : *rows) {
                if (reached(r))
                    intended.push_back(&r);
            }
        }
        std::vector<const Row *> after;
        for (const ObjectKey &key : m_revoked) {
            const auto it = m_objects.constFind(key);
            if (it == m_objects.constEnd())
                continue;
            for (const Row &r : it.value())
                after.push_back(&r);
        }
        return lostOf(intended, after, named);
    }

private:
    // The grant step, by the login, naming the grantee as given.
    void sendGrant(Row row, const QString &grantee, NameKind kind)
    {
        row.grantor = m_login.name;
        Row sent = row;
        sent.user = grantee;
        Step step;
        step.kind = Step::Grant;
        step.row = row;
        step.sql = grantSql(sent, kind);
        add(std::move(step));
    }

    void add(Step step)
    {
        const ObjectKey objectKind = objectKey(step.row.object, step.row.objectKind);
        applyStep(m_objects[objectKind], step);
        if (step.kind == Step::Grant)
            m_granted.push_back(step.row);
        else
            m_revoked.insert(objectKind);
        m_plan.steps.push_back(std::move(step));
    }

    QHash<ObjectKey, Rows> m_objects;
    Login m_login;
    Plan m_plan;
    Rows m_granted;
    QSet<ObjectKey> m_revoked; // the objects a revoke of the plan reached
};

} // namespace plans::detail
