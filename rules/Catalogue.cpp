#include "rules/Catalogue.h"

#include <initializer_list>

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

bool flagApplies(Flag flag, bool procedure)
{
    return (flag == Flag::Execute) == procedure;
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

QString copiedCodes(bool procedure)
{
    static const QString table = codes({code::Select, code::Update, code::Insert, code::Delete});
    static const QString executable = codes({code::Execute});
    return procedure ? executable : table;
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

QString objectCondition()
{
    return QStringLiteral("P.RDB$OBJECT_TYPE IN (%1, %2)")
        .arg(int(ObjectType::Relation))
        .arg(int(ObjectType::Procedure));
}

QString everyObjectType()
{
    QStringList types;
    for (ObjectType t : {ObjectType::Relation, ObjectType::Procedure, ObjectType::Exception, ObjectType::Sequence,
                         ObjectType::Function, ObjectType::Package})
        types << QString::number(int(t));
    return types.join(QStringLiteral(", "));
}

QString everyObjectCondition()
{
    // The server's own sequences, exceptions, functions and packages carry RDB$SYSTEM_FLAG = 1.
    const auto notSystem = [](ObjectType type, const char *table, const char *nameColumn, const char *more) {
        return QStringLiteral(" AND NOT (P.RDB$OBJECT_TYPE = %1 AND EXISTS (SELECT 1 FROM %2 S WHERE S.%3 = "
                              "P.RDB$RELATION_NAME%4 AND S.RDB$SYSTEM_FLAG = 1))")
            .arg(int(type))
            .arg(QLatin1String(table), QLatin1String(nameColumn), QLatin1String(more));
    };
    return QStringLiteral("P.RDB$OBJECT_TYPE IN (") + everyObjectType() + QLatin1Char(')')
           + notSystem(ObjectType::Sequence, "RDB$GENERATORS", "RDB$GENERATOR_NAME", "")
           + notSystem(ObjectType::Exception, "RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME", "")
           + notSystem(ObjectType::Function, "RDB$FUNCTIONS", "RDB$FUNCTION_NAME", " AND S.RDB$PACKAGE_NAME IS NULL")
           + notSystem(ObjectType::Package, "RDB$PACKAGES", "RDB$PACKAGE_NAME", "");
}

QString catalogueCondition()
{
    return objectCondition() + QStringLiteral(" AND ") + grantees();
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

// The user list has no index to go by: every privilege row is read once.
QStringList userListSql()
{
    return {QStringLiteral("SELECT DISTINCT P.RDB$USER"), QStringLiteral("FROM RDB$USER_PRIVILEGES P"),
            QStringLiteral("WHERE ") + catalogueCondition(), QStringLiteral("AND ") + notSystemRelation(),
            QStringLiteral("ORDER BY P.RDB$USER")};
}

// The same names, in the same order, as the distinct relation names of the privilege rows,
// but found from the relations and procedures through the index on the privilege rows'
// relation name, which costs a tenth as much on a large catalogue. A relation and a packaged
// procedure may share a name: the UNION gives it once.
QStringList relationListSql()
{
    return {QStringLiteral("SELECT R.RDB$RELATION_NAME"),
            QStringLiteral("FROM RDB$RELATIONS R"),
            QStringLiteral("WHERE R.RDB$SYSTEM_FLAG IS DISTINCT FROM 1"),
            QStringLiteral("AND EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P"),
            QStringLiteral("WHERE P.RDB$RELATION_NAME = R.RDB$RELATION_NAME AND P.RDB$OBJECT_TYPE = %1 AND %2)")
                .arg(int(ObjectType::Relation))
                .arg(grantees()),
            QStringLiteral("UNION"),
            QStringLiteral("SELECT R.RDB$PROCEDURE_NAME"),
            QStringLiteral("FROM RDB$PROCEDURES R"),
            QStringLiteral("WHERE EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P"),
            QStringLiteral("WHERE P.RDB$RELATION_NAME = R.RDB$PROCEDURE_NAME AND P.RDB$OBJECT_TYPE = %1 AND %2)")
                .arg(int(ObjectType::Procedure))
                .arg(grantees()),
            QStringLiteral("ORDER BY 1")};
}

QStringList privilegesOfUserSql()
{
    return {QStringLiteral("SELECT P.RDB$RELATION_NAME, P.RDB$PRIVILEGE"), QStringLiteral("FROM RDB$USER_PRIVILEGES P"),
            QStringLiteral("WHERE P.RDB$USER = :User"), QStringLiteral("AND ") + catalogueCondition(),
            QStringLiteral("AND ") + notSystemRelation()};
}

QStringList privilegesOnRelationSql()
{
    return {QStringLiteral("SELECT P.RDB$USER, P.RDB$PRIVILEGE"), QStringLiteral("FROM RDB$USER_PRIVILEGES P"),
            QStringLiteral("WHERE P.RDB$RELATION_NAME = :Table"), QStringLiteral("AND ") + catalogueCondition(),
            QStringLiteral("AND ") + notSystemRelation()};
}

unsigned flagBit(const QString &code)
{
    if (code.isEmpty())
        return 0;
    for (int i = 0; i < flagCount; ++i) {
        if (code.front() == privileges[i].code)
            return 1u << i;
    }
    return 0;
}

} // namespace catalogue
