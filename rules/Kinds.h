#pragma once

#include "rules/Catalogue.h"

#include <vector>

namespace catalogue {

// One kind of object a right is granted on, as the relation list shows it. Every switch on a
// kind reads this table: adding a kind is a row here and a test of its statements.
struct ObjectKindRow
{
    char16_t letter; // the list's KIND and the letter on its picture
    ObjectType type; // RDB$OBJECT_TYPE of its privilege rows
    const char *caption; // as a tooltip names it: "table"
    // Before its name where a message names the object ("sequence S1"); empty: the bare name.
    const char *subject;
    // What a GRANT or REVOKE names it by, with the privilege ("EXECUTE ON PROCEDURE "); empty:
    // the row's privilege, with its column, then ON and the name.
    const char *grantOn;
    const char16_t *privileges; // the codes it takes, as a copy compares them
    // Where the relation list finds it: its table and name column, the expression over the
    // table's row R that gives the letter, and what leaves the server's own out. A view is found
    // with the tables (no table of its own).
    const char *table;
    const char *nameColumn;
    const char *letterExpression;
    const char *condition;
    // Its table also holds the members of packages, which take no rights of their own.
    bool packaged;
    unsigned colour; // its picture's tile, 0xRRGGBB
};

// Every kind, in the order the legend gives them.
const std::vector<ObjectKindRow> &objectKinds();
// The row of a list letter; null for none.
const ObjectKindRow *kindRowOf(QChar letter);
// The first row of an object type (a relation's is the table's); null for a role.
const ObjectKindRow *kindRowOf(ObjectType type);

} // namespace catalogue
