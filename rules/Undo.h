#pragma once

#include "rules/Plans.h"

#include <QString>
#include <vector>

// Taking a command back: what it changed, kept as the rows before and after it on every pair
// whose rows it changed, and the plan that puts those rows back. Pure functions of rows.
namespace plans {

struct Change
{
    QString caption; // the command's, as the journal frames it: "Grant SELECT"
    QString subject; // the relation or user to check when a commit's outcome is unknown
    // The objects whose rows it changed, and every row on the pairs it changed, before and after
    // it, grantors and grant options included.
    ObjectNames objects;
    Rows before;
    Rows after;
    // The rows of other pairs on those objects that an undo's revokes may take with them (the
    // column rows of the pairs' holders, what they had given on, and onward), as they stood when
    // it ended.
    Rows givenOn;
    // The rights of the grantors of the rows it took, on those objects, as it left them: an undo
    // that names such a grantor relies on them.
    Rows grantorsLeft;

    bool empty() const { return objects.empty(); }
};

// The objects a plan's statements are on; the rows the server takes with them are on the same.
ObjectNames objectsOf(const Plan &plan);

// What a command changed, from every row on its objects before and after it: the pairs (holder,
// object, privilege, column) whose rows differ in any way, with their rows on either side.
Change changeBetween(const Rows &before, const Rows &after);

// The rows of rows on the change's pairs.
Rows onPairsOf(const Rows &rows, const Change &change);

// How rows now differ from what a command left: rows there that it did not leave (held), rows it
// left that are gone (gone), and rows whose grant option alone differs (optionGained, optionLost).
struct Differences
{
    Rows held;
    Rows gone;
    Rows optionGained;
    Rows optionLost;
    bool empty() const { return held.empty() && gone.empty() && optionGained.empty() && optionLost.empty(); }
};
Differences differences(const Rows &left, const Rows &now);
// How the rows on the change's pairs, and the rights of the grantors an undo names, now differ
// from what it left. rowsNow: every row on its objects.
Differences changedSince(const Rows &rowsNow, const Change &change);

// The plan that makes the rows on the change's pairs what they were before it, every other row
// on its objects as it is now (rowsNow: every row on them). A row of another pair that a revoke
// takes with it comes back when it was there as the command ended; one given on since goes with
// the right the undo takes back and is listed in the plan's onward, to be asked about. The
// login names each grantor as it was where it may (SYSDBA and the owner); otherwise the row
// comes back granted by the login and is listed in the plan's grantorChanged. Rows of others
// the login may not revoke are left (the plan's leftAlone). A row whose grantor held the right
// with the grant option as the command ended and no longer does is not given back, as the
// server's own revoke would not have left it: the plan's grantorGone.
Plan undo(const Rows &rowsNow, const Change &change, const Login &login);

// The commands that can be taken back, newest last. Ctrl+Z in a row walks back from the newest;
// an undo is a command too, so once another command has run, Ctrl+Z can take the undo back.
class History
{
public:
    // A command that changed rows; undone: it was the taking back of the entry at that place.
    void push(Change change, int undone = -1);
    // The entry the next undo takes back; null when there is none.
    const Change *next() const;
    int nextIndex() const { return m_next; }
    void clear();
    size_t size() const { return m_entries.size(); }

private:
    std::vector<Change> m_entries;
    int m_next = -1;
};

} // namespace plans
