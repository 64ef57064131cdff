// Taking a command back: the pairs it changed, how they differ now, and the plan that puts
// their rows back as they were.

#include "rules/Undo.h"

#include "rules/PlanBuilder.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace plans {

using namespace detail;

namespace {

// A row as one grant: its pair, its grantor and whether it carries the grant option.
bool sameRow(const Row &a, const Row &b)
{
    return a.sameGrant(b) && a.grantOption == b.grantOption;
}

const Row *findGrant(const Rows &rows, const Row &row)
{
    for (const Row &r : rows) {
        if (r.sameGrant(row))
            return &r;
    }
    return nullptr;
}

QSet<PairKey> pairsOf(const Change &change)
{
    QSet<PairKey> pairs;
    for (const Rows *side : {&change.before, &change.after}) {
        for (const Row &r : *side)
            pairs.insert(PairKey(r));
    }
    return pairs;
}

Rows sorted(Rows rows)
{
    std::sort(rows.begin(), rows.end(), rowLess);
    return rows;
}

} // namespace

ObjectNames objectsOf(const Plan &plan)
{
    ObjectNames objects;
    auto note = [&](const Row &r) {
        const ObjectName object{r.object, r.objectKind};
        if (std::find(objects.begin(), objects.end(), object) == objects.end())
            objects.push_back(object);
    };
    for (const Step &s : plan.steps)
        note(s.row);
    for (const Row &r : plan.onward)
        note(r);
    return objects;
}

Change changeBetween(const Rows &before, const Rows &after)
{
    // The rows of each pair on either side, in one order, to be compared as wholes.
    QHash<PairKey, std::pair<Rows, Rows>> byPair;
    for (const Row &r : before)
        byPair[PairKey(r)].first.push_back(r);
    for (const Row &r : after)
        byPair[PairKey(r)].second.push_back(r);
    auto same = [](Rows a, Rows b) {
        if (a.size() != b.size())
            return false;
        a = sorted(std::move(a));
        b = sorted(std::move(b));
        return std::equal(a.begin(), a.end(), b.begin(), sameRow);
    };
    Change change;
    for (auto it = byPair.cbegin(); it != byPair.cend(); ++it) {
        if (same(it.value().first, it.value().second))
            continue;
        change.before.insert(change.before.end(), it.value().first.begin(), it.value().first.end());
        change.after.insert(change.after.end(), it.value().second.begin(), it.value().second.end());
        const ObjectName object{it.key().object, it.key().objectKind};
        if (std::find(change.objects.begin(), change.objects.end(), object) == change.objects.end())
            change.objects.push_back(object);
    }
    change.before = sorted(std::move(change.before));
    change.after = sorted(std::move(change.after));
    // The rows of other pairs that an undo's revokes may take, as they stood when the command
    // ended: the other rows of those privileges the holders of its pairs held (their column
    // rows) and what they had given on, and onward. Taken, they come back.
    const QSet<PairKey> pairs = pairsOf(change);
    QSet<QString> givers; // "holder \n object \n kind \n code"
    auto giver = [](const QString &user, const Row &r) {
        return user + QLatin1Char('\n') + r.object + QLatin1Char('\n') + QString::number(int(r.objectKind))
               + QLatin1Char('\n') + r.code;
    };
    for (const Rows *side : {&change.before, &change.after}) {
        for (const Row &r : *side) {
            if (plain(r.userKind))
                givers.insert(giver(r.user, r));
        }
    }
    std::vector<bool> taken(after.size(), false);
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < after.size(); ++i) {
            const Row &r = after[i];
            if (taken[i] || pairs.contains(PairKey(r))
                || (!givers.contains(giver(r.grantor, r)) && !givers.contains(giver(r.user, r))))
                continue;
            taken[i] = true;
            grew = true;
            change.givenOn.push_back(r);
            if (plain(r.userKind))
                givers.insert(giver(r.user, r));
        }
    }
    change.givenOn = sorted(std::move(change.givenOn));
    // The grantors' own rights on the rows it took, as it left them.
    QSet<QString> grantors;
    for (const Row &r : change.before) {
        if (!r.grantor.isEmpty() && r.grantor != r.user)
            grantors.insert(giver(r.grantor, r));
    }
    for (const Row &r : after) {
        if (plain(r.userKind) && grantors.contains(giver(r.user, r)) && !pairs.contains(PairKey(r)))
            change.grantorsLeft.push_back(r);
    }
    change.grantorsLeft = sorted(std::move(change.grantorsLeft));
    std::sort(change.objects.begin(), change.objects.end(), [](const ObjectName &a, const ObjectName &b) {
        return a.name != b.name ? names::compare(a.name, b.name) < 0 : int(a.kind) < int(b.kind);
    });
    return change;
}

Rows onPairsOf(const Rows &rows, const Change &change)
{
    const QSet<PairKey> pairs = pairsOf(change);
    Rows out;
    for (const Row &r : rows) {
        if (pairs.contains(PairKey(r)))
            out.push_back(r);
    }
    return sorted(std::move(out));
}

Differences differences(const Rows &left, const Rows &now)
{
    Differences d;
    auto in = [](const Rows &rows, const Row &row) {
        return std::any_of(rows.begin(), rows.end(), [&](const Row &r) { return sameRow(r, row); });
    };
    // The same grant with the other grant option is one row whose option changed.
    auto grant = [](const Rows &rows, const Row &row) { return findGrant(rows, row) != nullptr; };
    for (const Row &r : now) {
        if (in(left, r))
            continue;
        if (!grant(left, r))
            d.held.push_back(r);
        else if (r.grantOption)
            d.optionGained.push_back(r);
    }
    for (const Row &r : left) {
        if (in(now, r))
            continue;
        if (!grant(now, r))
            d.gone.push_back(r);
        else if (r.grantOption)
            d.optionLost.push_back(r);
    }
    d.held = sorted(std::move(d.held));
    d.gone = sorted(std::move(d.gone));
    d.optionGained = sorted(std::move(d.optionGained));
    d.optionLost = sorted(std::move(d.optionLost));
    return d;
}

Differences changedSince(const Rows &rowsNow, const Change &change)
{
    // The grantors' rights: every row of their privileges on those objects, whoever gave it.
    auto key = [](const QString &user, const Row &r) {
        return user + QLatin1Char('\n') + r.object + QLatin1Char('\n') + QString::number(int(r.objectKind))
               + QLatin1Char('\n') + r.code;
    };
    QSet<QString> grantors;
    for (const Row &r : change.before) {
        if (!r.grantor.isEmpty() && r.grantor != r.user)
            grantors.insert(key(r.grantor, r));
    }
    const QSet<PairKey> pairs = pairsOf(change);
    Rows left = change.after;
    left.insert(left.end(), change.grantorsLeft.begin(), change.grantorsLeft.end());
    Rows now;
    for (const Row &r : rowsNow) {
        if (pairs.contains(PairKey(r)) || (plain(r.userKind) && grantors.contains(key(r.user, r))))
            now.push_back(r);
    }
    return differences(left, now);
}

Plan undo(const Rows &rowsNow, const Change &change, const Login &login)
{
    // What the rows on the change's objects are to become: as they are now off its pairs, as
    // they were before it on them.
    const QSet<PairKey> pairs = pairsOf(change);
    Rows wanted = change.before;
    for (const Row &r : rowsNow) {
        if (!pairs.contains(PairKey(r)))
            wanted.push_back(r);
    }
    wanted = sorted(std::move(wanted));

    Plan plan;
    // The rows as they will stand after each step; the revokes go in row order.
    Rows rows = rowsNow;
    const Rows now = sorted(rowsNow);
    // First the revokes: each row that is not wanted, or carries a grant option that is not. A
    // revoke may take others with it (a whole privilege its column rows, a grant option what
    // was given on with it); those come back with the grants.
    for (const Row &r : now) {
        if (!findGrant(rows, r))
            continue; // taken by an earlier revoke
        const Row *w = findGrant(wanted, r);
        if (w && (w->grantOption || !r.grantOption))
            continue;
        if (r.userKind == GranteeKind::UnixGroup) {
            plan.notRegranted.push_back(r);
            continue;
        }
        if (r.grantor != login.name && !login.administrator) {
            plan.leftAlone.push_back(r);
            continue;
        }
        const bool optionOnly = w != nullptr;
        Step step;
        step.kind = optionOnly ? Step::RevokeOption : Step::Revoke;
        step.row = r;
        step.sql = revokeSql(r, login, optionOnly);
        applyStep(rows, step);
        plan.steps.push_back(step);
    }
    // Then the grants: the rows the change's pairs held before it, and the rows of others a
    // revoke took with it that were there when the command ended. What was given on since with
    // the right the undo takes back goes with it, and the question says so. A grantor's own
    // right goes before what he gave on with it.
    struct Pending
    {
        Row row; // as it is to be granted
        Row was; // as it was
    };
    std::vector<Pending> pending;
    auto stands = [&](const Row &g) {
        const Row *held = findGrant(rows, g);
        return held && (held->grantOption || !g.grantOption);
    };
    auto addPending = [&](const Row &w) {
        if (stands(w))
            return;
        Row g = w;
        if (g.grantor != login.name && !login.administrator)
            g.grantor = login.name;
        if (stands(g)) {
            // The login's own row of the pair stands in for it: the question says so.
            if (g.grantor != w.grantor)
                plan.grantorChanged.push_back(w);
            return;
        }
        if (g.userKind == GranteeKind::UnixGroup) {
            plan.notRegranted.push_back(w);
            return;
        }
        pending.push_back({g, w});
    };
    for (const Row &w : wanted) {
        if (pairs.contains(PairKey(w)))
            addPending(w);
    }
    for (const Row &r : now) {
        if (pairs.contains(PairKey(r)) || findGrant(rows, r))
            continue;
        if (std::any_of(change.givenOn.begin(), change.givenOn.end(), [&](const Row &g) { return sameRow(g, r); }))
            addPending(r);
        else
            plan.onward.push_back(r);
    }
    // Whether the row's grantor may give it: an administrator, or a holder of the privilege on
    // the object (on the row's column, or on the whole) with the grant option.
    auto gives = [&](const Rows &of, const Row &g) {
        return std::any_of(of.begin(), of.end(), [&](const Row &r) {
            return r.user == g.grantor && plain(r.userKind) && sameObject(r, g) && r.code == g.code && r.grantOption
                   && (r.column.isEmpty() || r.column == g.column);
        });
    };
    // Only a right the grantor held as the command ended and has lost since is missed: one who
    // gives by a right no row shows (a member of RDB$ADMIN, a role's owner) gives as before, and
    // a row already granted by somebody without the right comes back as it was.
    auto grantorHolds = [&](const Row &g) {
        if (g.grantor == QLatin1String("SYSDBA") || g.grantor == login.databaseOwner)
            return true;
        return !gives(change.grantorsLeft, g) || gives(rows, g);
    };
    // Whether q gives p's grantor, as p is granted or as it was, the right p passes on.
    auto givesGrantorTheRight = [](const Pending &q, const Pending &p) {
        return q.row.grantOption && plain(q.row.userKind) && sameObject(q.row, p.row) && q.row.code == p.row.code
               && (q.row.user == p.row.grantor || q.row.user == p.was.grantor);
    };
    while (!pending.empty()) {
        auto ready = std::find_if(pending.begin(), pending.end(), [&](const Pending &p) {
            return std::none_of(pending.begin(), pending.end(),
                                [&](const Pending &q) { return &q != &p && givesGrantorTheRight(q, p); });
        });
        if (ready == pending.end())
            ready = pending.begin(); // a circle of grantors: in row order
        const Pending p = *ready;
        pending.erase(ready);
        // A grantor who no longer holds the right could not have given the row: it stays away.
        if (p.row.grantor != login.name && !grantorHolds(p.row)) {
            plan.grantorGone.push_back(p.was);
            continue;
        }
        Step step;
        step.kind = Step::Grant;
        step.row = p.row;
        step.sql = grantSql(p.row);
        if (p.row.grantor != login.name)
            step.sql += QStringLiteral(" GRANTED BY ") + names::sqlName(p.row.grantor, names::NameKind::Catalogue);
        applyStep(rows, step);
        plan.steps.push_back(step);
        if (p.row.grantor != p.was.grantor)
            plan.grantorChanged.push_back(p.was);
    }
    noteTouchedNames(plan, byObject(rows));
    return plan;
}

void History::push(Change change, int undone)
{
    if (undone >= 0)
        m_next = undone - 1;
    if (change.empty())
        return;
    m_entries.push_back(std::move(change));
    if (undone < 0)
        m_next = int(m_entries.size()) - 1;
}

const Change *History::next() const
{
    return m_next >= 0 && m_next < int(m_entries.size()) ? &m_entries[size_t(m_next)] : nullptr;
}

void History::clear()
{
    m_entries.clear();
    m_next = -1;
}

} // namespace plans
