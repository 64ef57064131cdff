/*
 * Reads who holds which privileges from the Firebird system tables over one connection and hands
 * them on as Row values or small lists. The reads of whole rows share one column list, which a
 * single reader decodes by position, so the two have to change together. Query texts are built
 * from shared pieces and their statements are kept by key, so a repeated question is not prepared
 * again. Long name lists go to the server in groups of a fixed size, and the answers are merged
 * object by object. That merge is right only because a read brings an object's rows complete,
 * whoever holds them.
 */
#include "rules/ServerRows.h"

#include "platform/Connection.h"
#include "rules/Catalogue.h"

#include <QSet>
#include <algorithm>

#include <utility>

namespace plans {

namespace {

// The order of these nine columns is the order readRows() takes them in, 0 to 8; a column added in
// the middle shifts every index after it. The alias goes in at each %1, so "P" gives P.RDB$USER
// and so on. It must not be K, which the inner SELECT uses for itself.
QString rowColumns(const QString &alias)
{
    // A user's row whose name is also a role's is marked: a statement naming it bare reaches the
    // role.
    return QStringLiteral("%1.RDB$USER, %1.RDB$USER_TYPE, %1.RDB$RELATION_NAME, %1.RDB$OBJECT_TYPE, "
                          "%1.RDB$PRIVILEGE, %1.RDB$FIELD_NAME, %1.RDB$GRANT_OPTION, %1.RDB$GRANTOR, "
                          "IIF(%1.RDB$USER_TYPE = %2 AND EXISTS (SELECT 1 FROM RDB$ROLES K WHERE K.RDB$ROLE_NAME = "
                          "%1.RDB$USER), 1, 0)")
        .arg(alias)
        .arg(int(catalogue::GranteeType::User));
}

// Every object kind and the memberships of the database's roles, never a system relation, never
// a row without a grantor; whoever holds the row. No command changes RDB$ADMIN's members. The
// privilege rows are named P.
QString rowCondition()
{
    // Begins with a condition, not with WHERE or AND, so the caller writes the joining word before
    // it.
    return catalogue::everyObjectCondition(catalogue::Memberships::OfDatabaseRoles)
           + QStringLiteral(" AND P.RDB$GRANTOR IS NOT NULL AND ") + catalogue::notSystemRelation();
}

// The rows a prepared statement of rowColumns() answers, made as they are fetched.
Rows readRows(platform::PreparedStatement *statement, const QStringList &parameters)
{
    Rows rows;
    statement->fetch(parameters, [&](const platform::FetchedRow &in) {
        Row r;
        r.user = in.text(0);
        // The number is cast without a check, here and for the object kind, so both enums have to
        // keep the numbers the system tables store.
        r.userKind = static_cast<GranteeKind>(in.integer(1));
        r.object = in.text(2);
        r.objectKind = static_cast<ObjectKind>(in.integer(3));
        const QString code = in.text(4);
        // front() may not be called on an empty string, so an empty code becomes a null QChar.
        r.code = code.isEmpty() ? QChar() : code.front();
        r.column = in.text(5);
        // Any value but 0 counts: a membership's admin option is stored as 2, a plain grant option
        // as 1.
        r.grantOption = in.integer(6) != 0;
        r.grantor = in.text(7);
        r.userNamedLikeRole = in.integer(8) != 0;
        rows.push_back(std::move(r));
    });
    return rows;
}

} // namespace

ServerRows::ServerRows(platform::Connection *connection) : m_connection(connection) {}

ServerRows::~ServerRows() = default;

// Finds the statement kept under the key, or prepares one and keeps it. Once a prepared one is
// found the sql argument is not looked at, so a key must stand for one text only; a text that
// varies needs a key that varies with it. The map keeps ownership: callers use the pointer at once
// and do not store it.
platform::PreparedStatement *ServerRows::statement(const QString &key, const QString &sql)
{
    auto it = m_statements.find(key);
    // A statement that is no longer prepared is replaced under the same key, which drops the map's
    // hold on the old one.
    if (it == m_statements.end() || !it.value()->prepared())
        it = m_statements.insert(key, std::shared_ptr<platform::PreparedStatement>(m_connection->prepare(sql)));
    return it.value().get();
}

// Asks by name alone, so a table and a procedure both called PARTS answer together; the kind in
// each row tells them apart.
QString ServerRows::onObjectSql()
{
    return QStringLiteral("SELECT ") + rowColumns(QStringLiteral("P"))
           + QStringLiteral(" FROM RDB$USER_PRIVILEGES P WHERE P.RDB$RELATION_NAME = ? AND ") + rowCondition();
}

Rows ServerRows::onObject(const QString &object)
{
    static const QString sql = onObjectSql();
    return readRows(statement(QStringLiteral("onObject"), sql), {object});
}

// Answers the rows of everyone on the objects this user holds something on, not just the user's
// own.
Rows ServerRows::onObjectsOf(const QString &user)
{
    static const QString sql = onObjectsOfSql();
    return readRows(statement(QStringLiteral("onObjectsOf"), sql), {user});
}

namespace {

// placeholders(3) gives "?, ?, ?". A count of 0 would leave an empty IN list, which is not valid
// SQL.
QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// The relations first, through the index on the grantee; then their rows, through the index
// on the relation.
QString rowsOnObjectsOf(const QString &users)
{
    // The users text is the whole comparison, operator included: "= ?" or "IN (?, ...)". DISTINCT
    // matters: a user with SELECT and INSERT on PARTS has two rows there, and without it the join
    // would bring each row of PARTS twice. The arg() calls bind to the middle literal only, so the
    // columns and the condition around it are not searched for place markers.
    return QStringLiteral("SELECT ") + rowColumns(QStringLiteral("P"))
           + QStringLiteral(" FROM (SELECT DISTINCT H.RDB$RELATION_NAME, H.RDB$OBJECT_TYPE FROM RDB$USER_PRIVILEGES H "
                            "WHERE H.RDB$USER %1 AND H.RDB$USER_TYPE IN (%2, %3) AND H.RDB$OBJECT_TYPE IN (%4)) Q "
                            "JOIN RDB$USER_PRIVILEGES P ON P.RDB$RELATION_NAME = Q.RDB$RELATION_NAME "
                            "AND P.RDB$OBJECT_TYPE = Q.RDB$OBJECT_TYPE WHERE ")
                 .arg(users)
                 .arg(int(catalogue::GranteeType::User))
                 .arg(int(catalogue::GranteeType::Role))
                 .arg(catalogue::everyObjectType(true))
           + rowCondition();
}

} // namespace

QString ServerRows::onObjectsOfSql()
{
    return rowsOnObjectsOf(QStringLiteral("= ?"));
}

// The number of marks is fixed, so one prepared statement serves any number of names; filled()
// makes a short group fit.
QString ServerRows::onObjectsOfUsersSql()
{
    return rowsOnObjectsOf(QStringLiteral("IN (") + placeholders(namesAtOnce) + QLatin1Char(')'));
}

QString ServerRows::onObjectsSql()
{
    return QStringLiteral("SELECT ") + rowColumns(QStringLiteral("P"))
           + QStringLiteral(" FROM RDB$USER_PRIVILEGES P WHERE P.RDB$RELATION_NAME IN (") + placeholders(namesAtOnce)
           + QStringLiteral(") AND ") + rowCondition();
}

// Pads by repeating the first name, which changes nothing in an IN list. Were namesAtOnce 4, A and
// B would go as A, B, A, A. An empty list stays empty, since there is no name to repeat.
QStringList ServerRows::filled(const QStringList &names)
{
    QStringList out = names;
    while (!out.isEmpty() && out.size() < namesAtOnce)
        out << out.front();
    return out;
}

// The rows a text of namesAtOnce parameters answers for each group of that many names.
Rows ServerRows::inGroups(const QString &key, const QString &sql, const QStringList &names)
{
    // With groups of 4, ten names go as 4, 4 and 2 padded to 4. Users in different groups may hold
    // rights on the same object, which is then read whole twice; merge() keeps the first copy. No
    // names means no query and no rows.
    Rows rows;
    for (int i = 0; i < names.size(); i += namesAtOnce)
        merge(rows, readRows(statement(key, sql), filled(names.mid(i, namesAtOnce))));
    return rows;
}

Rows ServerRows::onObjects(const QStringList &objects)
{
    static const QString sql = onObjectsSql();
    return inGroups(QStringLiteral("onObjects"), sql, objects);
}

Rows ServerRows::onObjects(const ObjectNames &objects)
{
    QStringList names;
    // The query filters by name only, so the wanted pairs of name and kind are kept to sort the
    // answer afterwards.
    QSet<QPair<QString, int>> wanted;
    for (const ObjectName &object : objects) {
        if (!names.contains(object.name))
            names << object.name;
        wanted.insert({object.name, int(object.kind)});
    }
    Rows rows = onObjects(names);
    // Asked for the table PARTS, the server also sends the rows of a procedure PARTS; those go
    // here. Objects are kept or dropped whole, so what remains is still complete for a later
    // merge().
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const Row &r) {
                                  return !wanted.contains({r.object, int(r.objectKind)});
                              }),
               rows.end());
    return rows;
}

Rows ServerRows::onObjectsOf(const QStringList &users)
{
    static const QString sql = onObjectsOfUsersSql();
    return inGroups(QStringLiteral("onObjectsOfUsers"), sql, users);
}

// The owner of the relation RDB$DATABASE is the owner of the database. That table holds a single
// row, so the query answers one.
QString ServerRows::loginSql()
{
    return QStringLiteral("SELECT CURRENT_USER, (SELECT R.RDB$OWNER_NAME FROM RDB$RELATIONS R "
                          "WHERE R.RDB$RELATION_NAME = 'RDB$DATABASE'), RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') "
                          "FROM RDB$DATABASE");
}

Login ServerRows::login()
{
    static const QString sql = loginSql();
    const platform::ResultSet result = statement(QStringLiteral("login"), sql)->run({});
    Login login;
    // Without a row the Login goes back as it was constructed.
    if (!result.rows.empty()) {
        login.name = result.rows[0][0];
        // Either being SYSDBA or owning the database is enough; a role the login holds is not
        // considered.
        login.administrator = login.name == QLatin1String("SYSDBA") || login.name == result.rows[0][1];
        login.engineVersion = result.rows[0][2];
        login.databaseOwner = result.rows[0][1];
    }
    return login;
}

// Compares with the name as the catalogue stores it: clerk does not find a role stored as CLERK.
bool ServerRows::isRole(const QString &name)
{
    static const QString sql = QStringLiteral("SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = ?");
    return !statement(QStringLiteral("isRole"), sql)->run({name}).rows.empty();
}

// FIRST 1 lets the server stop at the first match, as only the existence of a row matters.
bool ServerRows::holdsAnything(const QString &name)
{
    static const QString sql = QStringLiteral("SELECT FIRST 1 1 FROM RDB$USER_PRIVILEGES P WHERE P.RDB$USER = ? AND ")
                               + catalogue::userCondition() + QStringLiteral(" AND ") + catalogue::notSystemRelation();
    return !statement(QStringLiteral("holdsAnything"), sql)->run({name}).rows.empty();
}

QString ServerRows::listedKind(const QString &name, ObjectKind kind)
{
    const auto type = catalogue::ObjectType(kind);
    // The text depends on the kind, so the kind is part of the key; under a shared key the first
    // kind asked about would answer for the others.
    const QString key = QStringLiteral("listedKind%1").arg(int(type));
    const platform::ResultSet found = statement(key, catalogue::listedKindSql(type))->run({name});
    return found.rows.empty() ? QString() : found.rows.front()[1];
}

// Looks for the rows that rowCondition() leaves out, those with no grantor, which the reads built
// on it never show.
bool ServerRows::holdsWithoutGrantor(const QString &user, const QString &relation, ObjectKind kind, QChar code)
{
    static const QString sql
        = QStringLiteral("SELECT FIRST 1 1 FROM RDB$USER_PRIVILEGES P WHERE P.RDB$RELATION_NAME = ? AND P.RDB$USER = ? "
                         "AND P.RDB$OBJECT_TYPE = ? AND P.RDB$PRIVILEGE = ? AND P.RDB$GRANTOR IS NULL AND ")
          + catalogue::catalogueCondition();
    // The parameters follow the question marks, so the relation comes before the user, the reverse
    // of this method's own arguments.
    return !statement(QStringLiteral("holdsWithoutGrantor"), sql)
                ->run({relation, user, QString::number(int(kind)), QString(code)})
                .rows.empty();
}

std::vector<std::pair<QString, QChar>> ServerRows::objectsTakingRightsOf(ObjectKind kind)
{
    const auto type = catalogue::ObjectType(kind);
    std::vector<std::pair<QString, QChar>> objects;
    // Keyed by the copied codes, not by the kind: kinds with equal codes share one statement, so
    // their text has to be equal too.
    const QString key = QStringLiteral("objectsTakingRightsOf") + catalogue::copiedCodes(type);
    for (const platform::Row &row : statement(key, catalogue::objectsTakingRightsOfSql(type))->run({}).rows)
        objects.emplace_back(row[0], row[1].isEmpty() ? QChar() : row[1].front());
    return objects;
}

// The query sets no order, so callers cannot count on the columns' position. An unknown relation
// gives an empty list.
QStringList ServerRows::columnsOf(const QString &relation)
{
    static const QString sql
        = QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?");
    QStringList columns;
    for (const platform::Row &row : statement(QStringLiteral("columnsOf"), sql)->run({relation}).rows)
        columns << row[0];
    return columns;
}

// Pairs each role that is not a system role with whether the login has it to give: as its owner,
// as a direct member with the admin option, or as administrator. A null system flag counts as 0,
// so such a role is listed.
std::vector<std::pair<QString, bool>> ServerRows::roles()
{
    static const QString sql
        = QStringLiteral(
              "SELECT R.RDB$ROLE_NAME, IIF(R.RDB$OWNER_NAME = CURRENT_USER OR EXISTS (SELECT 1 FROM "
              "RDB$USER_PRIVILEGES M "
              "WHERE M.RDB$USER = CURRENT_USER AND M.RDB$RELATION_NAME = R.RDB$ROLE_NAME AND M.RDB$OBJECT_TYPE = %1 "
              "AND "
              "M.RDB$GRANT_OPTION > 0), 1, 0) FROM RDB$ROLES R WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1")
              .arg(int(catalogue::ObjectType::Role));
    const bool administrator = login().administrator;
    std::vector<std::pair<QString, bool>> roles;
    for (const platform::Row &row : statement(QStringLiteral("roles"), sql)->run({}).rows)
        roles.emplace_back(row[0], administrator || row[1] == QLatin1String("1"));
    return roles;
}

namespace {

// A script recreates RDB$ADMIN's memberships too, which no command changes.
QString everyRowSql(const QString &more)
{
    // Unlike rowCondition(), this adds no demand for a grantor, and privilegeScript() has a
    // comment form for rows without one. The extra text is put straight after a condition, so it
    // must be empty or begin with " AND ".
    return QStringLiteral("SELECT ") + rowColumns(QStringLiteral("P"))
           + QStringLiteral(" FROM RDB$USER_PRIVILEGES P WHERE ")
           + catalogue::everyObjectCondition(catalogue::Memberships::Every) + QStringLiteral(" AND ")
           + catalogue::notSystemRelation() + more;
}

} // namespace

Rows ServerRows::everyRow()
{
    static const QString sql = everyRowSql({});
    return readRows(statement(QStringLiteral("everyRow"), sql), {});
}

// Filters by the grantee's name but not its type, so a user and a role of the same name answer
// together; userKind tells them apart.
Rows ServerRows::everyRowOf(const QString &user)
{
    static const QString sql = everyRowSql(QStringLiteral(" AND P.RDB$USER = ?"));
    return readRows(statement(QStringLiteral("everyRowOf"), sql), {user});
}

Rows ServerRows::everyRowOn(const QString &object, ObjectKind kind)
{
    static const QString sql = everyRowSql(QStringLiteral(" AND P.RDB$RELATION_NAME = ? AND P.RDB$OBJECT_TYPE = ?"));
    return readRows(statement(QStringLiteral("everyRowOn"), sql), {object, QString::number(int(kind))});
}

std::vector<QVector<QString>> ServerRows::memberships()
{
    return statement(QStringLiteral("memberships"), catalogue::membershipsSql())->run({}).rows;
}

// DISTINCT because one member may hold the role from several grantors, a row for each.
QStringList ServerRows::membersOf(const QString &role)
{
    static const QString sql = QStringLiteral("SELECT DISTINCT RDB$USER FROM RDB$USER_PRIVILEGES WHERE "
                                              "RDB$RELATION_NAME = ? AND RDB$OBJECT_TYPE = %1 ORDER BY 1")
                                   .arg(int(catalogue::ObjectType::Role));
    QStringList members;
    for (const platform::Row &row : statement(QStringLiteral("membersOf"), sql)->run({role}).rows)
        members << row[0];
    return members;
}

QHash<QString, bool> ServerRows::administrators()
{
    // MAX folds a member's several grants into one: with the options 0 and 2 the result is 2, and
    // the member counts as having the admin option.
    static const QString sql = QStringLiteral("SELECT RDB$USER, MAX(RDB$GRANT_OPTION) FROM RDB$USER_PRIVILEGES WHERE "
                                              "RDB$RELATION_NAME = ? AND RDB$OBJECT_TYPE = %1 AND RDB$PRIVILEGE = 'M' "
                                              "GROUP BY RDB$USER")
                                   .arg(int(catalogue::ObjectType::Role));
    QHash<QString, bool> members;
    for (const platform::Row &row :
         statement(QStringLiteral("administrators"), sql)->run({catalogue::administratorRole()}).rows)
        members.insert(row[0], row[1].toInt() > 0);
    return members;
}

QHash<QString, QString> ServerRows::systemPrivileges()
{
    static const QString sql
        = QStringLiteral("SELECT RDB$ROLE_NAME, HEX_ENCODE(RDB$SYSTEM_PRIVILEGES) FROM RDB$ROLES WHERE "
                         "RDB$SYSTEM_PRIVILEGES IS NOT NULL");
    QHash<QString, QString> held;
    for (const platform::Row &row : statement(QStringLiteral("system privileges"), sql)->run({}).rows) {
        // The column holds raw bytes, so the server sends them as hexadecimal text for decoding.
        // Roles whose decoded text is empty are left out, so a missing key means nothing to show.
        const QString text = catalogue::systemPrivilegesText(row[1]);
        if (!text.isEmpty())
            held.insert(row[0], text);
    }
    return held;
}

QStringList ServerRows::defaultMembersOf(const QString &role)
{
    // For a membership row the field name column carries the default mark instead of a column
    // name.
    static const QString sql = QStringLiteral("SELECT DISTINCT RDB$USER FROM RDB$USER_PRIVILEGES WHERE "
                                              "RDB$RELATION_NAME = ? AND RDB$OBJECT_TYPE = %1 AND RDB$PRIVILEGE = 'M' "
                                              "AND RDB$FIELD_NAME = '%2'")
                                   .arg(int(catalogue::ObjectType::Role))
                                   .arg(defaultMark());
    QStringList members;
    for (const platform::Row &row : statement(QStringLiteral("default members"), sql)->run({role}).rows)
        members << row[0];
    return members;
}

void merge(Rows &into, const Rows &more)
{
    // Each kind apart: a procedure, a function or a sequence may share a table's name.
    QSet<QPair<QString, int>> present;
    // Taken before the loop and not added to inside it; otherwise only the first row of each new
    // object would get in. If the table PARTS is present and more brings two rows of it and three
    // of a procedure PARTS, the three are added.
    for (const Row &r : into)
        present.insert({r.object, int(r.objectKind)});
    // A read of an object brings all its rows: an object already present is complete.
    for (const Row &r : more) {
        if (!present.contains({r.object, int(r.objectKind)}))
            into.push_back(r);
    }
}

} // namespace plans
