// The model of how the server applies grants and revokes to the privilege rows: which rows a
// revoke takes, and what goes with them when a holder loses the last row of a privilege he
// held with the grant option.

#include "rules/RevokeModel.h"
#include "rules/Catalogue.h"
#include "rules/PlanModel.h"

#include <QSet>
#include <algorithm>

namespace plans {

namespace detail {

namespace {

// Whether a member who loses a membership (or its admin option) loses those he gave on with it:
// Firebird 3 takes them, 4 and 5 leave them.
bool membershipsCascade = true;

void cascade(Rows &rows, const Row &lostBy);

// What the holder granted on of that privilege goes, and what its grantees granted on with it.
void dropGivenBy(Rows &rows, const Row &holder)
{
    Rows removed;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const Row &r) {
                                  const bool given
                                      = r.grantor == holder.user && sameObject(r, holder) && r.code == holder.code;
                                  if (given)
                                      removed.push_back(r);
                                  return given;
                              }),
               rows.end());
    for (const Row &r : removed)
        cascade(rows, r);
}

// When a user loses a row of a privilege that carried the grant option and holds no row of
// that privilege any more (any column, any grantor), the server removes what he granted on
// with it, and onward again. A row without the grant option takes nothing with it.
void cascade(Rows &rows, const Row &lostBy)
{
    if (lostBy.userKind != GranteeKind::User || !lostBy.grantOption
        || (lostBy.objectKind == ObjectKind::Role && !membershipsCascade))
        return;
    const bool stillHolds = std::any_of(rows.begin(), rows.end(), [&](const Row &r) {
        return r.user == lostBy.user && r.userKind == GranteeKind::User && sameObject(r, lostBy)
               && r.code == lostBy.code;
    });
    if (!stillHolds)
        dropGivenBy(rows, lostBy);
}

} // namespace

void applyStep(Rows &rows, const Step &step)
{
    const Row &s = step.row;
    // REVOKE DEFAULT rewrites every row of the member in the role: none is a default one any
    // more, and each names the revoker as its grantor (seen on 4.0.7 and 5.0.4).
    if (step.kind == Step::RevokeDefault) {
        for (Row &r : rows) {
            if (sameHolder(r, s) && sameObject(r, s) && r.code == s.code) {
                r.column.clear();
                r.grantor = s.grantor;
            }
        }
        return;
    }
    // A grant of a membership the member holds from the same grantor changes that row: the admin
    // option added, a GRANT DEFAULT makes it a default one, a plain GRANT leaves that as it is.
    if (step.kind == Step::Grant && s.objectKind == ObjectKind::Role) {
        for (Row &r : rows) {
            if (sameHolder(r, s) && sameObject(r, s) && r.code == s.code && r.grantor == s.grantor) {
                r.grantOption = r.grantOption || s.grantOption;
                if (isDefaultMembership(s))
                    r.column = s.column;
                return;
            }
        }
    }
    // Firebird 4 and later take a membership, or its admin option, from every row of the member
    // in the role, whoever granted it, and leave what the member gave on.
    if (s.objectKind == ObjectKind::Role && step.kind != Step::Grant && !membershipsCascade) {
        if (step.kind == Step::RevokeOption) {
            for (Row &r : rows) {
                if (sameHolder(r, s) && sameObject(r, s) && r.code == s.code)
                    r.grantOption = false;
            }
            return;
        }
        rows.erase(
            std::remove_if(rows.begin(), rows.end(),
                           [&](const Row &r) { return sameHolder(r, s) && sameObject(r, s) && r.code == s.code; }),
            rows.end());
        return;
    }
    if (step.kind == Step::RevokeOption) {
        bool took = false;
        int others = 0;
        for (Row &r : rows) {
            if (!sameHolder(r, s) || !sameObject(r, s) || r.code != s.code)
                continue;
            if (r.grantor == s.grantor && (s.column.isEmpty() || r.column == s.column) && r.grantOption) {
                r.grantOption = false;
                took = true;
            } else {
                ++others;
            }
        }
        // A holder who loses the grant option (of a membership, the admin option) and holds no
        // other row of that privilege loses what he granted on with it; another row, with the
        // grant option or not, keeps it (checked on the server for memberships).
        if (took && s.userKind == GranteeKind::User && others == 0
            && (s.objectKind != ObjectKind::Role || membershipsCascade))
            dropGivenBy(rows, s);
        return;
    }
    // ALL is each table privilege in turn, granted or revoked alike.
    if (s.code == QChar(catalogue::code::All)) {
        for (QChar code : catalogue::codesOfAll()) {
            Step one = step;
            one.row.code = code;
            applyStep(rows, one);
        }
        return;
    }
    if (step.kind == Step::Grant) {
        for (Row &r : rows) {
            if (r.sameGrant(s)) {
                r.grantOption = r.grantOption || s.grantOption;
                return;
            }
        }
        rows.push_back(s);
        return;
    }
    bool took = false;
    bool withGrantOption = false;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const Row &r) {
                                  const bool taken = sameHolder(r, s) && sameObject(r, s) && r.code == s.code
                                                     && r.grantor == s.grantor
                                                     && (s.column.isEmpty() || r.column == s.column);
                                  took = took || taken;
                                  withGrantOption = withGrantOption || (taken && r.grantOption);
                                  return taken;
                              }),
               rows.end());
    if (took) {
        Row lostBy = s;
        lostBy.grantOption = withGrantOption;
        cascade(rows, lostBy);
    }
}

bool rowLess(const Row &a, const Row &b)
{
    static const QString order = catalogue::codeOrder();
    if (a.object != b.object)
        return names::compare(a.object, b.object) < 0;
    // A table, a sequence, an exception, a function and a package may share a name.
    if (a.objectKind != b.objectKind)
        return int(a.objectKind) < int(b.objectKind);
    if (a.user != b.user)
        return names::compare(a.user, b.user) < 0;
    if (a.code != b.code)
        return order.indexOf(a.code) < order.indexOf(b.code);
    // The whole relation before its columns: its revoke takes the column rows with it.
    if (a.column != b.column)
        return names::compare(a.column, b.column) < 0;
    return names::compare(a.grantor, b.grantor) < 0;
}

Rows lostOf(const std::vector<const Row *> &before, const std::vector<const Row *> &after, const Rows &named)
{
    QHash<PairKey, bool> afterOption; // pair -> held with the grant option afterwards
    afterOption.reserve(qsizetype(after.size()));
    for (const Row *r : after) {
        bool &option = afterOption[PairKey(*r)];
        option = option || r->grantOption;
    }
    QSet<PairKey> namedPairs;
    for (const Row &r : named)
        namedPairs.insert(PairKey(r));
    // The rows that went, in row order; each pair once.
    std::vector<const Row *> gone;
    for (const Row *r : before) {
        const PairKey key(*r);
        if (namedPairs.contains(key))
            continue;
        const auto kept = afterOption.constFind(key);
        // A pair that stays is lost only in its grant option, and only if it had one.
        if (kept != afterOption.constEnd() && (kept.value() || !r->grantOption))
            continue;
        gone.push_back(r);
    }
    std::sort(gone.begin(), gone.end(), [](const Row *a, const Row *b) { return rowLess(*a, *b); });
    Rows result;
    QHash<PairKey, size_t> seen;
    for (const Row *r : gone) {
        const PairKey key(*r);
        auto it = seen.find(key);
        if (it == seen.end()) {
            seen.insert(key, result.size());
            result.push_back(*r);
            result.back().grantOptionOnly = afterOption.contains(key);
        } else {
            result[it.value()].grantOption = result[it.value()].grantOption || r->grantOption;
        }
    }
    return result;
}

} // namespace detail

using namespace detail;

void useServerRules(const Login &login)
{
    // A login read from no server (empty version) keeps Firebird 3's rules.
    detail::membershipsCascade = login.engineVersion.section(QLatin1Char('.'), 0, 0).toInt() < 4;
}

Rows play(Rows rows, const std::vector<Step> &steps)
{
    for (const Step &s : steps)
        applyStep(rows, s);
    return rows;
}

Rows lost(const Rows &before, const Rows &after, const Rows &named)
{
    auto pointers = [](const Rows &rows) {
        std::vector<const Row *> out;
        out.reserve(rows.size());
        for (const Row &r : rows)
            out.push_back(&r);
        return out;
    };
    return lostOf(pointers(before), pointers(after), named);
}

} // namespace plans
