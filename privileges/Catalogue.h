#pragma once

#include <QString>
#include <QStringList>

// What the windows read from the server's catalogue, and the privilege codes.
namespace catalogue {

// RDB$USER_PRIVILEGES.RDB$OBJECT_TYPE: what a privilege is on.
enum class ObjectType { Relation = 0, Procedure = 5 };
// RDB$USER_PRIVILEGES.RDB$USER_TYPE: what kind of grantee holds it.
enum class GranteeType { User = 8, Role = 13 };

// The lists hold relations and stored procedures only (not character sets, collations,
// domains or generators), and users and roles only (not the procedures, triggers and views
// that hold rights: a statement naming one of those without its kind would reach a user).
// The privilege rows are named P in every text.
QString catalogueCondition();
// The system relations (RDB$SYSTEM_FLAG = 1: RDB$..., MON$..., SEC$...), on which the server
// grants rights to PUBLIC and the owner of the database, are in neither list and show no flags.
QString notSystemRelation();

// The text of each query, as lines.
QStringList userListSql();
QStringList relationListSql();
QStringList privilegesOfUserSql();     // parameter :User
QStringList privilegesOnRelationSql(); // parameter :Table

// The five privileges of the detail list, in field order 1 to 5.
struct Privilege
{
    QChar code;
    const char *keyword;
    const char *fieldName;
};
extern const Privilege privileges[5];

// The flag bit of a privilege code (first character of RDB$PRIVILEGE); 0 for any other.
unsigned flagBit(const QString &code);

} // namespace catalogue
