/*
 * Builds throwaway Firebird databases for the tests and reads their privilege catalogue back
 * through a separate attachment. A Sandbox redirects the configuration and state folders first,
 * then makes an empty file, runs the SQL fixture over it and writes the alias file that names it.
 * A Check attaches to such a file later and turns catalogue rows into plain strings that a test
 * can compare. Setup errors caught here end the process through qFatal, because no test could go
 * on without its database.
 */
#include "support/Database.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <firebird/Interface.h>
#include <ibase.h>

namespace testing {

// The statements run in list order, so each object is created before the view or grant that names
// it. Unquoted FRED and quoted "fred" are two different grantees, which lets tests catch lost
// quoting or case folding.
QStringList fixture()
{
    return {
        QStringLiteral("CREATE TABLE CUSTOMER (ID INTEGER, NAME VARCHAR(20))"),
        QStringLiteral("CREATE TABLE ORDERS (ID INTEGER, CUSTOMER_ID INTEGER)"),
        QStringLiteral("CREATE TABLE PARTS (ID INTEGER)"),
        QStringLiteral("CREATE VIEW V_ORDERS AS SELECT ID FROM ORDERS"),
        QStringLiteral("CREATE PROCEDURE GET_ONE RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END"),
        QStringLiteral("CREATE PROCEDURE ADD_ONE AS BEGIN END"),
        QStringLiteral("GRANT SELECT ON CUSTOMER TO ALICE"),
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ORDERS TO ALICE"),
        QStringLiteral("GRANT EXECUTE ON PROCEDURE ADD_ONE TO ALICE"),
        QStringLiteral("GRANT SELECT, DELETE ON CUSTOMER TO FRED"),
        QStringLiteral("GRANT SELECT ON V_ORDERS TO FRED"),
        QStringLiteral("GRANT EXECUTE ON PROCEDURE GET_ONE TO FRED"),
        QStringLiteral("GRANT SELECT ON PARTS TO \"fred\""),
    };
}

int engineMajor()
{
    // The version carries the major number above the low byte: 0x0500 >> 8 gives 5.
    return int(Firebird::fb_get_master_interface()->getUtilInterface()->getClientVersion() >> 8);
}

// ---- Sandbox ------------------------------------------------------------------------------

Sandbox::Sandbox()
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary folder");
    // These variables hold for the whole process, so a Sandbox has to exist before the code that
    // looks up its folders runs. A second Sandbox redirects them again.
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    // The journal of the changes a test makes stays in the test's own folder.
    qputenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toUtf8());
}

void createEmptyDatabase(const QString &file, bool forcedWrites)
{
    using namespace Firebird;
    IMaster *master = fb_get_master_interface();
    // The wrapper turns an error status into an FbException, so the calls below need no check of
    // their own.
    ThrowStatusWrapper st(master->getStatus());
    try {
        IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_password, "masterkey");
        dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
        dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
        if (!forcedWrites)
            dpb->insertInt(&st, isc_dpb_force_write, 0);
        IProvider *provider = master->getDispatcher();
        IAttachment *att
            = provider->createDatabase(&st, file.toUtf8().constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        // A successful detach also releases the attachment, which is why only the provider is
        // released by hand.
        att->detach(&st);
        provider->release();
        dpb->dispose();
    } catch (const FbException &e) {
        char buffer[1024];
        master->getUtilInterface()->formatStatus(buffer, sizeof buffer, e.getStatus());
        st.dispose();
        qFatal("cannot create %s: %s", qPrintable(file), buffer);
    }
    st.dispose();
}

QString Sandbox::createDatabase(const QString &name, const QStringList &statements)
{
    const QString file = path(name);
    // The engine refuses to create a database over an existing file, so calling this twice with
    // one name replaces the first database.
    QFile::remove(file);
    createEmptyDatabase(file);

    platform::Connection connection;
    connection.attach(file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    for (const QString &statement : statements) {
        try {
            connection.execute(statement);
        } catch (const platform::EngineError &e) {
            qFatal("fixture statement failed: %s\n%s", qPrintable(statement), qPrintable(e.message()));
        }
    }
    connection.close();
    return file;
}

void Sandbox::writeAliases(const QString &text)
{
    // Opening a file for writing doesn't create its folder, and a fresh sandbox has none; mkpath
    // also succeeds when the folder is already there.
    QDir().mkpath(m_dir.filePath(QStringLiteral("kelvaron")));
    QFile file(m_dir.filePath(QStringLiteral("kelvaron/aliases.conf")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the alias file");
    file.write(text.toUtf8());
}

void Sandbox::writeAliases(const QList<QPair<QString, QString>> &aliases)
{
    QString text;
    // Both values go into one arg() call, so a "%2" inside an alias name isn't replaced in turn.
    for (const auto &[alias, server] : aliases)
        text += QStringLiteral("[%1]\nTYPE=INTRBASE\nSERVER NAME=%2\n\n").arg(alias, server);
    writeAliases(text);
}

// ---- Check --------------------------------------------------------------------------------

Check::Check(const QString &database, const QString &user)
{
    m_connection.attach(database, user, QStringLiteral("masterkey"));
}

QStringList Check::rows(const QString &sql)
{
    const auto statement = m_connection.prepare(sql);
    QStringList out;
    // Columns are joined with a bar: a row of A and 1 becomes "A|1".
    for (const platform::Row &row : statement->run({}).rows)
        out << QStringList(row.begin(), row.end()).join(QLatin1Char('|'));
    return out;
}

bool Check::holds(const QString &grantee, const QString &relation, QChar code)
{
    // An entry such as "ORDERS:SUID" splits into the relation ORDERS and the codes SUID. The first
    // match decides, since privileges() gives one entry per relation.
    for (const QString &entry : privileges(grantee)) {
        if (entry.section(QLatin1Char(':'), 0, 0) == relation)
            return entry.section(QLatin1Char(':'), 1).contains(code);
    }
    return false;
}

QStringList Check::privileges(const QString &grantee)
{
    const auto statement = m_connection.prepare(
        QStringLiteral("SELECT RDB$RELATION_NAME, RDB$PRIVILEGE FROM RDB$USER_PRIVILEGES "
                       "WHERE RDB$USER = ? AND RDB$OBJECT_TYPE IN (0, 5) AND RDB$USER_TYPE IN (8, 13) "
                       "AND RDB$RELATION_NAME NOT STARTING WITH 'RDB$' AND RDB$RELATION_NAME NOT STARTING WITH 'MON$' "
                       "AND RDB$RELATION_NAME NOT STARTING WITH 'SEC$'"));
    QMap<QString, QString> codes;
    for (const platform::Row &row : statement->run({grantee}).rows) {
        // The same code can come back in several rows, for instance from two grantors or for two
        // columns, and is kept once. A grant on a single column counts like one on the whole
        // relation, as the column isn't read.
        QString &held = codes[row[0]];
        if (!held.contains(row[1]))
            held += row[1];
    }
    QStringList out;
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        QString ordered;
        // Rebuilding in this fixed order makes the result independent of row order: I, S, D
        // becomes SID. Other codes are dropped, and a relation holding nothing else gets no entry.
        for (QChar c : QStringLiteral("SUIDX")) {
            if (it.value().contains(c))
                ordered += c;
        }
        if (!ordered.isEmpty())
            out << it.key() + QLatin1Char(':') + ordered;
    }
    return out;
}

} // namespace testing
