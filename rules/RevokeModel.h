#pragma once

#include "rules/PlanRows.h"

// A small model of the server's own revoke rules: what a plan's steps leave of the rows.
namespace plans {

// The model of the server's revokes follows the rules of the login's server version from now on:
// Firebird 4 and later leave the memberships a member gave on when he loses his own.
void useServerRules(const Login &login);

// The rows after the steps, as the server leaves them.
Rows play(Rows rows, const std::vector<Step> &steps);

// What the server removes beyond the pairs the command names: pairs present before and gone
// after, other than the named ones.
Rows lost(const Rows &before, const Rows &after, const Rows &named);

} // namespace plans
