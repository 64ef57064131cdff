#include "rules/Catalogue.h"
#include "rules/Kinds.h"

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace catalogue {

const Privilege privileges[flagCount] = {
    {QChar(code::Select), "SELECT", "PRIVSELECT"},    {QChar(code::Update), "UPDATE", "PRIVUPDATE"},
    {QChar(code::Insert), "INSERT", "PRIVINSERT"},    {QChar(code::Delete), "DELETE", "PRIVDELETE"},
    {QChar(code::Execute), "EXECUTE", "PRIVEXECUTE"},
};

const Privilege &privilegeOf(Flag flag)
{
    return privileges[int(flag) - 1];
}

bool flagApplies(Flag flag, ObjectType type)
{
    return (flag == Flag::Execute) == (type != ObjectType::Relation);
}

QChar codeOf(Flag flag, ObjectType type)
{
    // The fifth flag is the one privilege every other kind takes.
    if (flag == Flag::Execute && type != ObjectType::Relation) {
        if (const ObjectKindRow *row = kindRowOf(type))
            return QChar(row->privileges[0]);
    }
    return privilegeOf(flag).code;
}

QString kinds()
{
    static const QString all = [] {
        QString letters;
        for (const ObjectKindRow &row : objectKinds())
            letters += QChar(row.letter);
        return letters;
    }();
    return all;
}

ObjectType objectTypeOf(QChar k)
{
    const ObjectKindRow *row = kindRowOf(k);
    return row ? row->type : ObjectType::Relation;
}

QChar kindOf(ObjectType type)
{
    if (type == ObjectType::Role)
        return {};
    const ObjectKindRow *row = kindRowOf(type);
    return QChar(row ? row->letter : kind::Table);
}

QString kindText(QChar k)
{
    const ObjectKindRow *row = kindRowOf(k);
    return row ? QString::fromLatin1(row->caption) : QString();
}

namespace {

QString codes(std::initializer_list<char16_t> list)
{
    QString out;
    for (char16_t c : list)
        out += QChar(c);
    return out;
}

} // namespace

QString codesOfAll()
{
    static const QString all = codes({code::Select, code::Insert, code::Update, code::Delete, code::References});
    return all;
}

QString codeOrder()
{
    static const QString order
        = codes({code::Select, code::Update, code::Insert, code::Delete, code::References, code::Execute});
    return order;
}

QString copiedCodes(ObjectType type)
{
    // Asked for every row a copy compares: worked out once per type.
    static const QHash<int, QString> byType = [] {
        QHash<int, QString> out{{int(ObjectType::Role), QString(QChar(code::Member))}};
        for (const ObjectKindRow &row : objectKinds())
            out.insert(int(row.type), QString::fromUtf16(row.privileges));
        return out;
    }();
    return byType.value(int(type), QString(QChar(code::Execute)));
}

QString keyword(QChar c)
{
    switch (c.unicode()) {
    case code::Select:
        return QStringLiteral("SELECT");
    case code::Update:
        return QStringLiteral("UPDATE");
    case code::Insert:
        return QStringLiteral("INSERT");
    case code::Delete:
        return QStringLiteral("DELETE");
    case code::References:
        return QStringLiteral("REFERENCES");
    case code::Execute:
        return QStringLiteral("EXECUTE");
    case code::Usage:
        return QStringLiteral("USAGE");
    case code::Member:
        return QStringLiteral("membership");
    case code::All:
        return QStringLiteral("ALL");
    default:
        return QString(c);
    }
}

namespace {

QString grantees()
{
    return QStringLiteral("P.RDB$USER_TYPE IN (%1, %2)").arg(int(GranteeType::User)).arg(int(GranteeType::Role));
}

} // namespace

QString everyObjectType(bool memberships)
{
    QStringList types;
    for (const ObjectKindRow &row : objectKinds()) {
        const QString type = QString::number(int(row.type));
        if (!types.contains(type))
            types << type;
    }
    if (memberships)
        types << QString::number(int(ObjectType::Role));
    return types.join(QStringLiteral(", "));
}

QString systemPrivilegesText(const QString &hexMask)
{
    // Bit n (bit n % 8 of byte n / 8) stands for privilege n; bit 0 for none. Read off roles
    // made with each privilege on 4.0.7 and 5.0.4 (PROFILE_ANY_ATTACHMENT came with 5).
    static const char *const names[] = {nullptr,
                                        "USER_MANAGEMENT",
                                        "READ_RAW_PAGES",
                                        "CREATE_USER_TYPES",
                                        "USE_NBACKUP_UTILITY",
                                        "CHANGE_SHUTDOWN_MODE",
                                        "TRACE_ANY_ATTACHMENT",
                                        "MONITOR_ANY_ATTACHMENT",
                                        "ACCESS_SHUTDOWN_DATABASE",
                                        "CREATE_DATABASE",
                                        "DROP_DATABASE",
                                        "USE_GBAK_UTILITY",
                                        "USE_GSTAT_UTILITY",
                                        "USE_GFIX_UTILITY",
                                        "IGNORE_DB_TRIGGERS",
                                        "CHANGE_HEADER_SETTINGS",
                                        "SELECT_ANY_OBJECT_IN_DATABASE",
                                        "ACCESS_ANY_OBJECT_IN_DATABASE",
                                        "MODIFY_ANY_OBJECT_IN_DATABASE",
                                        "CHANGE_MAPPING_RULES",
                                        "USE_GRANTED_BY_CLAUSE",
                                        "GRANT_REVOKE_ON_ANY_OBJECT",
                                        "GRANT_REVOKE_ANY_DDL_RIGHT",
                                        "CREATE_PRIVILEGED_ROLES",
                                        "GET_DBCRYPT_INFO",
                                        "MODIFY_EXT_CONN_POOL",
                                        "REPLICATE_INTO_DATABASE",
                                        "PROFILE_ANY_ATTACHMENT"};
    const QByteArray mask = QByteArray::fromHex(hexMask.toLatin1());
    if (!mask.isEmpty() && std::all_of(mask.begin(), mask.end(), [](char c) { return quint8(c) == 0xff; }))
        return QStringLiteral("every system privilege");
    QStringList held;
    for (int bit = 1; bit < int(mask.size()) * 8; ++bit) {
        if (!(quint8(mask[bit / 8]) & (1u << (bit % 8))))
            continue;
        held << (bit < int(std::size(names)) ? QString::fromLatin1(names[bit])
                                             : QStringLiteral("system privilege %1").arg(bit));
    }
    return held.join(QStringLiteral(", "));
}

QString administratorRole()
{
    return QStringLiteral("RDB$ADMIN");
}

QString everyObjectCondition(Memberships memberships)
{
    // The server's own procedures, sequences, exceptions, functions and packages carry
    // RDB$SYSTEM_FLAG 1 (6 for the sequence of an identity column), and are all named RDB$... or
    // SQL$...: a row on any other name is passed without the look-up. rows narrows which rows of
    // such an object are left out.
    const auto notSystem = [](ObjectType type, const char *table, const char *nameColumn, bool packaged,
                              const char *rows = "") {
        return QStringLiteral(" AND NOT (P.RDB$OBJECT_TYPE = %1%5 AND (P.RDB$RELATION_NAME STARTING WITH 'RDB$' OR "
                              "P.RDB$RELATION_NAME STARTING WITH 'SQL$') AND EXISTS (SELECT 1 FROM %2 S WHERE S.%3 = "
                              "P.RDB$RELATION_NAME%4 AND S.RDB$SYSTEM_FLAG > 0))")
            .arg(int(type))
            .arg(QLatin1String(table), QLatin1String(nameColumn),
                 packaged ? QStringLiteral(" AND S.RDB$PACKAGE_NAME IS NULL") : QString(), QLatin1String(rows));
    };
    const bool roles = memberships != Memberships::None;
    QString condition = QStringLiteral("P.RDB$OBJECT_TYPE IN (") + everyObjectType(roles) + QLatin1Char(')');
    // On the server's own roles the database comes with rows without a grantor: the owner's
    // USAGE (Firebird 3), SYSDBA's membership of RDB$ADMIN with the admin option (4 and later).
    // Those granted, RDB$ADMIN's members', are memberships like any other.
    if (roles)
        condition += notSystem(
            ObjectType::Role, "RDB$ROLES", "RDB$ROLE_NAME", false,
            memberships == Memberships::Every ? " AND (P.RDB$PRIVILEGE <> 'M' OR P.RDB$GRANTOR IS NULL)" : "");
    // The system relations have their own test (notSystemRelation).
    for (const ObjectKindRow &row : objectKinds()) {
        if (row.table && row.type != ObjectType::Relation)
            condition += notSystem(row.type, row.table, row.nameColumn, row.packaged);
    }
    return condition;
}

QString userCondition()
{
    return everyObjectCondition(Memberships::Every) + QStringLiteral(" AND ") + grantees();
}

QString catalogueCondition()
{
    return everyObjectCondition() + QStringLiteral(" AND ") + grantees();
}

// The flag decides. The engine names its own relations RDB$..., MON$... and SEC$..., so a row
// on any other name is passed without the look-up: checking the flag of every row of a large
// catalogue would cost the user list three times its reading.
QString notSystemRelation()
{
    return QStringLiteral("(P.RDB$RELATION_NAME NOT STARTING WITH 'RDB$' AND P.RDB$RELATION_NAME NOT STARTING "
                          "WITH 'MON$' AND P.RDB$RELATION_NAME NOT STARTING WITH 'SEC$' OR NOT EXISTS (SELECT 1 "
                          "FROM RDB$RELATIONS S WHERE S.RDB$RELATION_NAME = P.RDB$RELATION_NAME AND "
                          "S.RDB$SYSTEM_FLAG = 1 AND P.RDB$OBJECT_TYPE = %1))")
        .arg(int(ObjectType::Relation));
}

// The user list has no index to go by: every privilege row is read once. A user or role holds a
// right on an object the lists show, or a role membership (RDB$ADMIN's too). A user is one name
// of any kind: its KIND is empty.
QStringList userListSql()
{
    return {QStringLiteral("SELECT DISTINCT P.RDB$USER, '' AS KIND"), QStringLiteral("FROM RDB$USER_PRIVILEGES P"),
            QStringLiteral("WHERE ") + userCondition(), QStringLiteral("AND ") + notSystemRelation(),
            QStringLiteral("ORDER BY P.RDB$USER")};
}

namespace {

// Where each kind of object is kept, as one block of a list's text. The objects are named R.
// The kinds with a table of their own to list them from (a view is listed with the tables).
std::vector<const ObjectKindRow *> sources()
{
    std::vector<const ObjectKindRow *> out;
    for (const ObjectKindRow &row : objectKinds()) {
        if (row.table)
            out.push_back(&row);
    }
    return out;
}

const ObjectKindRow &sourceOf(ObjectType type)
{
    for (const ObjectKindRow *source : sources()) {
        if (source->type == type)
            return *source;
    }
    return *sources().front();
}

// The objects of one kind, each with its kind, that a user or role holds a right on (when
// held); more, when given, is a further condition on R.
QStringList block(const ObjectKindRow &source, bool held, const QString &more = {})
{
    QStringList lines{QStringLiteral("SELECT R.%1 AS RDB$RELATION_NAME, %2 AS KIND")
                          .arg(QLatin1String(source.nameColumn), QLatin1String(source.letterExpression)),
                      QStringLiteral("FROM %1 R").arg(QLatin1String(source.table)),
                      QStringLiteral("WHERE %1%2")
                          .arg(source.packaged ? QStringLiteral("R.RDB$PACKAGE_NAME IS NULL AND ") : QString(),
                               QLatin1String(source.condition))};
    if (!more.isEmpty())
        lines << QStringLiteral("AND ") + more.arg(QLatin1String(source.nameColumn));
    if (held) {
        lines << QStringLiteral("AND EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P")
              << QStringLiteral("WHERE P.RDB$RELATION_NAME = R.%1 AND P.RDB$OBJECT_TYPE = %2 AND %3)")
                     .arg(QLatin1String(source.nameColumn))
                     .arg(int(source.type))
                     .arg(grantees());
    }
    return lines;
}

} // namespace

// The same names, in the same order, as the distinct object names of the privilege rows, but
// found from each kind's own table through the index on the privilege rows' relation name,
// which costs a tenth as much on a large catalogue. Each row says its kind: a table, a
// sequence, an exception, a function and a package may share a name, and are each their own
// row. Packaged procedures and functions hold no rows of their own.
QStringList relationListSql()
{
    QStringList lines;
    for (const ObjectKindRow *source : sources()) {
        if (!lines.isEmpty())
            lines << QStringLiteral("UNION ALL");
        lines << block(*source, true);
    }
    lines << QStringLiteral("ORDER BY 1, 2");
    return lines;
}

QString listedKindSql(ObjectType type)
{
    return block(sourceOf(type), true, QStringLiteral("R.%1 = ?")).join(QLatin1Char(' '));
}

QString objectsTakingRightsOfSql(ObjectType type)
{
    QStringList lines;
    for (const ObjectKindRow *source : sources()) {
        if (source->type == ObjectType::Relation || copiedCodes(source->type) != copiedCodes(type))
            continue;
        if (!lines.isEmpty())
            lines << QStringLiteral("UNION ALL");
        lines << block(*source, false);
    }
    lines << QStringLiteral("ORDER BY 1, 2");
    return lines.join(QLatin1Char(' '));
}

namespace {

// What the flags and their tooltips need of a privilege row P: the row, who holds it and
// whether its grantor may still give it (the grantor holds it with the grant option, is its
// holder, SYSDBA, the database's owner or a member of RDB$ADMIN, who connected with it may give
// anything; a row without a grantor is not marked). The cheaper tests come first: the server
// stops at the first that holds. The look-ups go by the object's name alone ("|| ''" keeps the
// holder's index out): a grantor holding a right on every object would make the server gather
// all of his rows for each row checked.
QString rowColumns(const QString &alias)
{
    return QStringLiteral(
               "%1.RDB$PRIVILEGE, %1.RDB$OBJECT_TYPE, %1.RDB$USER AS HOLDER, %1.RDB$USER_TYPE AS HOLDER_TYPE, "
               "%1.RDB$FIELD_NAME, %1.RDB$GRANT_OPTION, %1.RDB$GRANTOR, IIF(%1.RDB$GRANTOR IS NULL OR "
               "%1.RDB$GRANTOR = %1.RDB$USER OR %1.RDB$GRANTOR = 'SYSDBA' OR %1.RDB$GRANTOR = (SELECT "
               "O.RDB$OWNER_NAME FROM RDB$RELATIONS O WHERE O.RDB$RELATION_NAME = 'RDB$DATABASE') OR EXISTS "
               "(SELECT 1 FROM RDB$USER_PRIVILEGES G WHERE G.RDB$RELATION_NAME = %1.RDB$RELATION_NAME AND "
               "G.RDB$USER || '' = %1.RDB$GRANTOR AND G.RDB$OBJECT_TYPE = %1.RDB$OBJECT_TYPE AND G.RDB$PRIVILEGE = "
               "%1.RDB$PRIVILEGE AND G.RDB$GRANT_OPTION > 0) OR EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES A "
               "WHERE A.RDB$RELATION_NAME = '%2' AND A.RDB$USER || '' = %1.RDB$GRANTOR AND A.RDB$OBJECT_TYPE = %3 "
               "AND A.RDB$PRIVILEGE = 'M'), 0, 1) AS ORPHANED")
        .arg(alias, administratorRole())
        .arg(int(ObjectType::Role));
}

QString shownRows()
{
    return catalogueCondition() + QStringLiteral(" AND ") + notSystemRelation();
}

} // namespace

// The rows on the objects named from :From to :To, in the lists' order, held by :User, PUBLIC or
// any role: one range of the object's index, whatever number of rows the name holds elsewhere.
// Which roles count for the user the memberships tell, read apart.
QStringList privilegesOfUserSql()
{
    return {QStringLiteral("SELECT P.RDB$RELATION_NAME, ") + rowColumns(QStringLiteral("P")),
            QStringLiteral("FROM RDB$USER_PRIVILEGES P"),
            QStringLiteral("WHERE P.RDB$RELATION_NAME BETWEEN :From AND :To AND (P.RDB$USER = :User OR P.RDB$USER = "
                           "'PUBLIC' OR P.RDB$USER_TYPE = %1)")
                .arg(int(GranteeType::Role)),
            QStringLiteral("AND ") + shownRows()};
}

// Every role, whether it holds a right on an object the lists show (looked up once per role by
// its name in the holder's index), and each of its memberships: from the roles, each looked up
// by its name in the object's index, so that no holder's rows are gathered.
QString membershipsSql()
{
    return QStringLiteral("SELECT R.ROLE_NAME, R.SYSTEM_FLAG, M.RDB$USER, M.RDB$USER_TYPE, M.RDB$FIELD_NAME, "
                          "M.RDB$GRANT_OPTION, M.RDB$GRANTOR, R.HOLDS FROM (SELECT R.RDB$ROLE_NAME AS ROLE_NAME, "
                          "COALESCE(R.RDB$SYSTEM_FLAG, 0) AS SYSTEM_FLAG, IIF(EXISTS (SELECT 1 FROM "
                          "RDB$USER_PRIVILEGES P WHERE P.RDB$USER = R.RDB$ROLE_NAME AND P.RDB$USER_TYPE = %2 AND %3), "
                          "1, 0) AS HOLDS FROM RDB$ROLES R) R LEFT JOIN RDB$USER_PRIVILEGES M ON M.RDB$RELATION_NAME = "
                          "R.ROLE_NAME AND M.RDB$OBJECT_TYPE = %1 AND M.RDB$PRIVILEGE = 'M' ORDER BY 1, 3, 4, 5, 7")
        .arg(int(ObjectType::Role))
        .arg(int(GranteeType::Role))
        .arg(shownRows());
}

// Every row on the object of that kind, then the memberships of the roles among its holders and,
// from Firebird 4, of the roles granted those roles, at any depth: who has a role's rights, and
// how.
QStringList privilegesOnRelationSql()
{
    const QString ofObject = QStringLiteral("RDB$RELATION_NAME = :Table AND %1.RDB$OBJECT_TYPE = :Kind");
    const QString membership
        = QStringLiteral("M.RDB$OBJECT_TYPE = %1 AND M.RDB$PRIVILEGE = 'M'").arg(int(ObjectType::Role));
    return {QStringLiteral("WITH RECURSIVE H (ROLE_NAME) AS (SELECT DISTINCT R.RDB$USER FROM RDB$USER_PRIVILEGES R"),
            QStringLiteral("WHERE R.") + ofObject.arg(QLatin1Char('R'))
                + QStringLiteral(" AND R.RDB$USER_TYPE = %1").arg(int(GranteeType::Role)),
            QStringLiteral("UNION ALL SELECT M.RDB$USER FROM H JOIN RDB$USER_PRIVILEGES M ON M.RDB$RELATION_NAME = "
                           "H.ROLE_NAME AND ")
                + membership + QStringLiteral(" AND M.RDB$USER_TYPE = %1)").arg(int(GranteeType::Role)),
            QStringLiteral("SELECT P.RDB$USER, ") + rowColumns(QStringLiteral("P")),
            QStringLiteral("FROM RDB$USER_PRIVILEGES P"), QStringLiteral("WHERE P.") + ofObject.arg(QLatin1Char('P')),
            QStringLiteral("AND ") + grantees(), QStringLiteral("AND ") + notSystemRelation(),
            QStringLiteral("UNION ALL"),
            // A membership's holder is its role.
            QStringLiteral("SELECT M.RDB$USER, M.RDB$PRIVILEGE, M.RDB$OBJECT_TYPE, M.RDB$RELATION_NAME, "
                           "M.RDB$USER_TYPE, M.RDB$FIELD_NAME, M.RDB$GRANT_OPTION, M.RDB$GRANTOR, 0"),
            QStringLiteral("FROM (SELECT DISTINCT ROLE_NAME FROM H) H"),
            QStringLiteral("JOIN RDB$USER_PRIVILEGES M ON M.RDB$RELATION_NAME = H.ROLE_NAME AND ") + membership};
}

unsigned flagBit(const QString &code)
{
    if (code.isEmpty())
        return 0;
    if (code.front() == QChar(code::Usage))
        return 1u << (int(Flag::Execute) - 1);
    for (int i = 0; i < flagCount; ++i) {
        if (code.front() == privileges[i].code)
            return 1u << i;
    }
    return 0;
}

} // namespace catalogue
