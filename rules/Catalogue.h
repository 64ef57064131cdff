#pragma once

#include <QString>
#include <QStringList>

// What the windows read from the server's catalogue, and the privilege codes.
namespace catalogue {

// The server's object type codes, one set for both ends of a privilege row:
// RDB$USER_PRIVILEGES.RDB$OBJECT_TYPE, what a privilege is on (a relation, a procedure, an
// exception, a role, a sequence, a function or a package; a role membership is a row on the
// role, its name in RDB$RELATION_NAME, privilege M), and RDB$USER_TYPE, who holds it (a user, a
// role, PUBLIC as a user, a Unix group, or a view, trigger, procedure, function or package).
enum class ObjectType {
    Relation = 0,
    View = 1,
    Trigger = 2,
    Procedure = 5,
    Exception = 7,
    User = 8,
    UnixGroup = 12,
    Role = 13,
    Sequence = 14,
    Function = 15,
    Package = 18
};
// Who holds a privilege row, by the same codes.
using GranteeType = ObjectType;

// The lists hold the objects a right is granted on by name: tables and views, stand-alone
// procedures and functions, packages, sequences and exceptions, none of the server's own (not
// character sets, collations or domains); and users and roles only (not the procedures,
// triggers and views that hold rights: a statement naming one of those without its kind would
// reach a user). The privilege rows are named P in every text.
QString catalogueCondition();
// What puts a name in the user list: a right of a user or role on an object the lists show, or a
// role membership, of the server's own RDB$ADMIN too.
QString userCondition();
// The server's own administrator role. It holds no rows of its own: a member connected with it
// has every right on the database, as SYSDBA.
QString administratorRole();
// A role's system privileges (Firebird 4 on) from RDB$ROLES.RDB$SYSTEM_PRIVILEGES as hexadecimal
// text (HEX_ENCODE): "USER_MANAGEMENT, USE_GBAK_UTILITY", "every system privilege" (RDB$ADMIN's,
// every bit set); empty for none. A bit this program does not know is named by its number.
QString systemPrivilegesText(const QString &hexMask);
// Which role memberships a condition takes besides the rights on objects: none; those of the
// database's own roles, what a command on a whole user carries; or those of RDB$ADMIN as well,
// which no command changes but which a user holds all the same.
enum class Memberships { None, OfDatabaseRoles, Every };
// Every kind of object the lists show, none of the server's own, whoever holds the rows, with the
// memberships asked for (never the owner's rows on the server's own roles).
QString everyObjectCondition(Memberships memberships = Memberships::None);
// The object types of every kind, as a list for IN (...).
QString everyObjectType(bool memberships = false);
// The system relations (RDB$SYSTEM_FLAG = 1: RDB$..., MON$..., SEC$...), on which the server
// grants rights to PUBLIC and the owner of the database, are in neither list and show no flags.
QString notSystemRelation();

// What a row of the relation list is, as its KIND column gives it. A table and a view are both
// relations to the server; the other kinds are each their own object type.
namespace kind {
inline constexpr char16_t Table = u'T';
inline constexpr char16_t View = u'V';
inline constexpr char16_t Procedure = u'P';
inline constexpr char16_t Function = u'F';
inline constexpr char16_t Package = u'K';
inline constexpr char16_t Sequence = u'S';
inline constexpr char16_t Exception = u'E';
} // namespace kind
// The kind a KIND value holds; null for none.
inline QChar kindIn(const QString &value)
{
    return value.isEmpty() ? QChar() : value.front();
}
// The list kinds, in the order the legend gives them.
QString kinds();
ObjectType objectTypeOf(QChar kind);
// The list kind of an object type: a relation answers Table, whether it is a view or not.
QChar kindOf(ObjectType type);
// "table", "view", "procedure", "function", "package", "sequence", "exception".
QString kindText(QChar kind);

// The text of each query, as lines.
QStringList userListSql();
QStringList relationListSql();
// The kind the relation list would show one name of an object type as, if it shows it at all
// (one parameter, the name).
QString listedKindSql(ObjectType type);
// Every object, whether anybody holds a right on it or not, that takes the same rights as one
// of the given type (not tables and views), with its kind, in list order.
QString objectsTakingRightsOfSql(ObjectType type);
// The privilege rows a step in the left list reads, with what the flags' looks and tooltips
// need: PRIVILEGE, OBJECT_TYPE, HOLDER (who holds the row), HOLDER_TYPE, FIELD_NAME,
// GRANT_OPTION, GRANTOR and ORPHANED (1 when the grantor no longer holds the privilege with the
// grant option). Of a user (:User), for the objects the screen shows (:From to :To, names in
// the lists' order): the rows of the user, PUBLIC and every role; which roles count comes from
// membershipsSql(). On an object (:Table and :Kind, its object type, in every place): every row,
// then the memberships (privilege M, object type 13, holder the role) of the roles among its
// holders and of the roles granted to them, at any depth.
QStringList privilegesOfUserSql();
// Every role of the database, with SYSTEM_FLAG, and each of its memberships: member, member type,
// FIELD_NAME ("D" for a default one), GRANT_OPTION (the admin option) and GRANTOR; a role no
// one is a member of once, with nulls.
QString membershipsSql();
QStringList privilegesOnRelationSql();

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
inline constexpr char16_t Member = u'M';
inline constexpr char16_t All = u'A';
} // namespace code
// What ALL covers on a table or view, in the order the server applies it.
QString codesOfAll();
// The order rows and privileges are listed in.
QString codeOrder();
// The codes a copy compares: the table privileges on a relation, EXECUTE on a procedure,
// function or package, USAGE on a sequence or exception.
QString copiedCodes(ObjectType type);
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
// Whether a flag applies to an object: the fifth to every kind but tables and views, the others
// to tables and views.
bool flagApplies(Flag flag, ObjectType type);
// The code a flag stands for on an object: the fifth is EXECUTE on procedures, functions and
// packages and USAGE on sequences and exceptions.
QChar codeOf(Flag flag, ObjectType type);

// The flag bit of a privilege code (first character of RDB$PRIVILEGE); 0 for any other. USAGE
// shares the fifth flag with EXECUTE.
unsigned flagBit(const QString &code);

} // namespace catalogue
