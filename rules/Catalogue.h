#pragma once

#include <QString>
#include <QStringList>

// What the windows read from the server's catalogue, and the privilege codes.
namespace catalogue {

// RDB$USER_PRIVILEGES.RDB$OBJECT_TYPE: what a privilege is on.
enum class ObjectType { Relation = 0, Procedure = 5, Exception = 7, Sequence = 14, Function = 15, Package = 18 };
// RDB$USER_PRIVILEGES.RDB$USER_TYPE: what kind of grantee holds it.
enum class GranteeType { User = 8, Role = 13 };

// The lists hold relations and stored procedures only (not character sets, collations,
// domains or generators), and users and roles only (not the procedures, triggers and views
// that hold rights: a statement naming one of those without its kind would reach a user).
// The privilege rows are named P in every text.
QString catalogueCondition();
// Relations and stored procedures only, whoever holds the rows.
QString objectCondition();
// Every kind of object a command on a user carries: relations, procedures, functions,
// packages, sequences and exceptions, none of the server's own.
QString everyObjectCondition();
// The object types of every kind, as a list for IN (...).
QString everyObjectType();
// The system relations (RDB$SYSTEM_FLAG = 1: RDB$..., MON$..., SEC$...), on which the server
// grants rights to PUBLIC and the owner of the database, are in neither list and show no flags.
QString notSystemRelation();

// The text of each query, as lines.
QStringList userListSql();
QStringList relationListSql();
QStringList privilegesOfUserSql(); // parameter :User
QStringList privilegesOnRelationSql(); // parameter :Table

// RDB$USER_PRIVILEGES.RDB$PRIVILEGE codes. All is not stored: a step that grants or revokes ALL
// carries it, and stands for every table privilege.
namespace code {
inline constexpr char16_t Select = u'S';
inline constexpr char16_t Update = u'U';
inline constexpr char16_t Insert = u'I';
inline constexpr char16_t Delete = u'D';
inline constexpr char16_t References = u'R';
inline constexpr char16_t Execute = u'X';
inline constexpr char16_t Usage = u'G';
inline constexpr char16_t All = u'A';
} // namespace code
// What ALL covers on a table or view, in the order the server applies it.
QString codesOfAll();
// The order rows and privileges are listed in.
QString codeOrder();
// The codes a copy compares: the table privileges, or EXECUTE on a procedure.
QString copiedCodes(bool procedure);
// The statement keyword of a code ("SELECT"); the code itself for any other.
QString keyword(QChar code);

// The detail list's flag columns, by the field they are (field 0 is the name).
enum class Flag { Select = 1, Update, Insert, Delete, Execute };
inline constexpr int flagCount = 5;

// The five privileges of the detail list, in field order 1 to 5.
struct Privilege
{
    QChar code;
    const char *keyword;
    const char *fieldName;
};
extern const Privilege privileges[flagCount];
const Privilege &privilegeOf(Flag flag);
// Whether a flag applies to a relation or a procedure: EXECUTE to procedures, the others to
// tables and views.
bool flagApplies(Flag flag, bool procedure);

// The flag bit of a privilege code (first character of RDB$PRIVILEGE); 0 for any other.
unsigned flagBit(const QString &code);

} // namespace catalogue
