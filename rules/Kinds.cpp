/*
 * Holds the one table of object kinds and the two lookups over it, by list letter and by object
 * type. Both walk the rows from the top and hand out pointers into the table, which stays constant
 * once built, so those pointers hold until the program ends.
 */
#include "rules/Kinds.h"

namespace catalogue {

const std::vector<ObjectKindRow> &objectKinds()
{
    // Built on the first call. The view row has null query fields because the table row's letter
    // expression already tells T from V, so code that builds queries from the rows must skip a
    // null table.
    static const std::vector<ObjectKindRow> rows = {
        {kind::Table, ObjectType::Relation, "table", "", "", u"SUID", "RDB$RELATIONS", "RDB$RELATION_NAME",
         "IIF(R.RDB$VIEW_BLR IS NULL, 'T', 'V')", "R.RDB$SYSTEM_FLAG IS DISTINCT FROM 1", false, 0x285aaa},
        {kind::View, ObjectType::Relation, "view", "", "", u"SUID", nullptr, nullptr, nullptr, nullptr, false,
         0x008080},
        {kind::Procedure, ObjectType::Procedure, "procedure", "", "EXECUTE ON PROCEDURE ", u"X", "RDB$PROCEDURES",
         "RDB$PROCEDURE_NAME", "'P'", "R.RDB$SYSTEM_FLAG IS DISTINCT FROM 1", true, 0x783296},
        {kind::Function, ObjectType::Function, "function", "function", "EXECUTE ON FUNCTION ", u"X", "RDB$FUNCTIONS",
         "RDB$FUNCTION_NAME", "'F'", "R.RDB$SYSTEM_FLAG IS DISTINCT FROM 1", true, 0xbe6400},
        {kind::Package, ObjectType::Package, "package", "package", "EXECUTE ON PACKAGE ", u"X", "RDB$PACKAGES",
         "RDB$PACKAGE_NAME", "'K'", "R.RDB$SYSTEM_FLAG IS DISTINCT FROM 1", false, 0x785028},
        // A sequence the server made for an identity column carries flag 6.
        {kind::Sequence, ObjectType::Sequence, "sequence", "sequence", "USAGE ON SEQUENCE ", u"G", "RDB$GENERATORS",
         "RDB$GENERATOR_NAME", "'S'", "COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0", false, 0x1e8232},
        {kind::Exception, ObjectType::Exception, "exception", "exception", "USAGE ON EXCEPTION ", u"G",
         "RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME", "'E'", "R.RDB$SYSTEM_FLAG IS DISTINCT FROM 1", false, 0xb41e1e},
    };
    return rows;
}

const ObjectKindRow *kindRowOf(QChar letter)
{
    for (const ObjectKindRow &row : objectKinds()) {
        if (row.letter == letter.unicode())
            return &row;
    }
    return nullptr;
}

// Row order matters here: Table and View share ObjectType::Relation, and the first match wins, so
// View must stay below Table.
const ObjectKindRow *kindRowOf(ObjectType type)
{
    for (const ObjectKindRow &row : objectKinds()) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

} // namespace catalogue
