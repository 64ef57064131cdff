/*
 * Builds the query texts over RDB$USER_PRIVILEGES and turns a privilege code into a bit. The four
 * queries take their kind filter from one function, so the name lists and the privilege rows admit
 * the same objects and grantees.
 */
#include "privileges/Catalogue.h"

namespace catalogue {

// Position matters: flagBit shifts by the index, so reordering entries changes the bit of each
// moved privilege.
const Privilege privileges[5] = {
    {QLatin1Char('S'), "SELECT", "PRIVSELECT"}, {QLatin1Char('U'), "UPDATE", "PRIVUPDATE"},
    {QLatin1Char('I'), "INSERT", "PRIVINSERT"}, {QLatin1Char('D'), "DELETE", "PRIVDELETE"},
    {QLatin1Char('X'), "EXECUTE", "PRIVEXECUTE"},
};

QString catalogueCondition()
{
    // Gives RDB$OBJECT_TYPE IN (0, 5) AND RDB$USER_TYPE IN (8, 13).
    return QStringLiteral("RDB$OBJECT_TYPE IN (%1, %2) AND RDB$USER_TYPE IN (%3, %4)")
        .arg(int(ObjectType::Relation))
        .arg(int(ObjectType::Procedure))
        .arg(int(GranteeType::User))
        .arg(int(GranteeType::Role));
}

QStringList userListSql()
{
    // One user can have many privilege rows; DISTINCT lists the name once.
    return {QStringLiteral("SELECT DISTINCT RDB$USER"), QStringLiteral("FROM RDB$USER_PRIVILEGES"),
            QStringLiteral("WHERE ") + catalogueCondition(), QStringLiteral("ORDER BY RDB$USER")};
}

QStringList relationListSql()
{
    return {QStringLiteral("SELECT DISTINCT RDB$RELATION_NAME"),
            QStringLiteral("FROM RDB$USER_PRIVILEGES"), QStringLiteral("WHERE ") + catalogueCondition(),
            QStringLiteral("ORDER BY RDB$RELATION_NAME")};
}

QStringList privilegesOfUserSql()
{
    return {QStringLiteral("SELECT RDB$RELATION_NAME, RDB$PRIVILEGE"),
            QStringLiteral("FROM RDB$USER_PRIVILEGES"), QStringLiteral("WHERE RDB$USER = :User"),
            QStringLiteral("AND ") + catalogueCondition()};
}

QStringList privilegesOnRelationSql()
{
    return {QStringLiteral("SELECT RDB$USER, RDB$PRIVILEGE"),
            QStringLiteral("FROM RDB$USER_PRIVILEGES"),
            QStringLiteral("WHERE RDB$RELATION_NAME = :Table"),
            QStringLiteral("AND ") + catalogueCondition()};
}

unsigned flagBit(const QString &code)
{
    // front() needs at least one character; a null string counts as empty too.
    if (code.isEmpty())
        return 0;
    for (int i = 0; i < 5; ++i) {
        // Case-sensitive: "I" matches at index 2 and gives 4.
        if (code.front() == privileges[i].code)
            return 1u << i;
    }
    return 0;
}

} // namespace catalogue
