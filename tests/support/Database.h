#pragma once

#include "platform/Connection.h"

#include <QStringList>
#include <QTemporaryDir>

// What the database tests share, below any window: a private folder per test process with its
// own alias file and journal, real Firebird databases made from short SQL fixtures, and a
// second attachment to look at what the program did.
namespace testing {

// The small catalogue most tests start from. Users ALICE, FRED, "fred" and SYSDBA (PUBLIC
// holds rights on the system relations only);
// tables CUSTOMER, ORDERS, PARTS; view V_ORDERS; procedures ADD_ONE, GET_ONE.
QStringList fixture();
// An empty database file, dialect 3, UTF8, owned by SYSDBA; without forced writes when asked
// (a generated file: speed over safety). Ends the process when it cannot be made.
void createEmptyDatabase(const QString &file, bool forcedWrites = true);
// The major version of the Firebird client the tests run with, which is the embedded engine's:
// 3, 4 or 5. What the server does differs between them in places.
int engineMajor();

class Sandbox
{
public:
    Sandbox(); // points XDG_CONFIG_HOME and XDG_STATE_HOME into a fresh folder
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Creates a database (owner SYSDBA, UTF8) and runs each statement in its own transaction.
    QString createDatabase(const QString &name, const QStringList &statements);
    // Writes the engine's alias file.
    void writeAliases(const QString &text);
    // Writes an alias file with one INTRBASE alias per (alias, connection string).
    void writeAliases(const QList<QPair<QString, QString>> &aliases);

private:
    QTemporaryDir m_dir;
};

// A second attachment in the test's own process, for checking what the program did.
class Check
{
public:
    explicit Check(const QString &database, const QString &user = QStringLiteral("SYSDBA"));
    // The codes a grantee holds per relation, "RELATION:CODES" (codes from S, U, I, D, X in
    // that order), for relations and procedures outside the system tables, sorted.
    QStringList privileges(const QString &grantee);
    // Whether the grantee holds the privilege code on the relation.
    bool holds(const QString &grantee, const QString &relation, QChar code);
    QStringList rows(const QString &sql);
    void execute(const QString &sql) { m_connection.execute(sql); }

private:
    platform::Connection m_connection;
};

} // namespace testing

// Runs a statement of the engine; when it raises, the test fails with the server's message.
#define KELVARON_CHECK(statement)                                                                                      \
    do {                                                                                                               \
        try {                                                                                                          \
            statement;                                                                                                 \
        } catch (const platform::EngineError &kelvaronError) {                                                         \
            QFAIL(qPrintable(QStringLiteral(#statement ": ") + kelvaronError.message()));                              \
        }                                                                                                              \
    } while (false)
