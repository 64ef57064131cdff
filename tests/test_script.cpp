// The privileges as a script of grants, through the real window: run by isql-fb on a database
// whose grants were all taken away, it gives back exactly the rows the server held, grantors
// included; a script of one user or one object holds only theirs; an unwritable path is said.

#include "forms/PrivEdit.h"
#include "platform/Connection.h"
#include "rules/Script.h"
#include "rules/ServerRows.h"
#include "support/Support.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

class TestScript : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void roundTripOfTheWholeDatabase();
    void scriptOfOneUserOrObject();
    void anUnwritablePathIsSaid();
    void aDefaultRoleStaysDefault();
    void headerSaysHowToRunIt_data();
    void headerSaysHowToRunIt();

private:
    // Every row a script recreates, as text: holder and kind, object and type, privilege, column,
    // grant option, grantor.
    QStringList everyRow() const;
    QString save(int filter);

    std::unique_ptr<testing::Window> w;
};

void TestScript::init()
{
    // The header's text is a pure function of its fields: no window.
    if (QTest::currentTestFunction() == QLatin1String("headerSaysHowToRunIt"))
        return;
    QStringList statements = testing::fixture();
    statements
        // Delimited and non-ASCII names.
        << QStringLiteral("CREATE TABLE \"we'ird Tàble\" (\"Id\" INTEGER, NAME VARCHAR(10))")
        << QStringLiteral("GRANT SELECT, UPDATE (\"Id\") ON \"we'ird Tàble\" TO \"fred\" WITH GRANT OPTION")
        << QStringLiteral("GRANT REFERENCES (NAME) ON \"we'ird Tàble\" TO \"Zoë\"")
        // Every object kind.
        << QStringLiteral("CREATE SEQUENCE NUMBERS") << QStringLiteral("CREATE EXCEPTION E_LATE 'late'")
        << QStringLiteral("CREATE FUNCTION F_ONE RETURNS INTEGER AS BEGIN RETURN 1; END")
        << QStringLiteral("CREATE PACKAGE TOOLS AS BEGIN PROCEDURE P; END")
        << QStringLiteral("CREATE PACKAGE BODY TOOLS AS BEGIN PROCEDURE P AS BEGIN END END")
        << QStringLiteral("GRANT USAGE ON SEQUENCE NUMBERS TO ALICE WITH GRANT OPTION")
        << QStringLiteral("GRANT USAGE ON EXCEPTION E_LATE TO PUBLIC")
        << QStringLiteral("GRANT EXECUTE ON FUNCTION F_ONE TO FRED")
        << QStringLiteral("GRANT EXECUTE ON PACKAGE TOOLS TO ALICE")
        // Every grantee kind.
        << QStringLiteral("CREATE TRIGGER T_LOG FOR ORDERS BEFORE INSERT AS BEGIN END")
        << QStringLiteral("GRANT SELECT ON CUSTOMER TO TRIGGER T_LOG")
        << QStringLiteral("GRANT SELECT ON CUSTOMER TO PROCEDURE GET_ONE")
        << QStringLiteral("GRANT SELECT ON CUSTOMER TO VIEW V_ORDERS")
        << QStringLiteral("GRANT SELECT ON CUSTOMER TO FUNCTION F_ONE")
        << QStringLiteral("GRANT SELECT ON PARTS TO PACKAGE TOOLS")
        << QStringLiteral("GRANT SELECT ON PARTS TO PUBLIC")
        // Roles and memberships, and rows given by somebody else.
        << QStringLiteral("CREATE ROLE MANAGER") << QStringLiteral("GRANT DELETE ON ORDERS TO MANAGER")
        << QStringLiteral("GRANT MANAGER TO BOSS WITH ADMIN OPTION")
        // A role granted to a role: a role's membership from Firebird 4, a user's on 3.
        << QStringLiteral("CREATE ROLE SENIOR") << QStringLiteral("GRANT MANAGER TO SENIOR")
        << QStringLiteral("GRANT INSERT ON ORDERS TO BOSS WITH GRANT OPTION")
        // A user named like a role: the script names the grantee's kind.
        << QStringLiteral("GRANT SELECT ON ORDERS TO USER MANAGER")
        // Members of the server's own role, which holds no rows of its own.
        << QStringLiteral("GRANT RDB$ADMIN TO INTERN") << QStringLiteral("GRANT RDB$ADMIN TO BOSS WITH ADMIN OPTION");
    w = std::make_unique<testing::Window>(statements, QStringLiteral("script.fdb"));
    testing::Check boss(w->db, QStringLiteral("BOSS"));
    boss.execute(QStringLiteral("GRANT MANAGER TO WORKER"));
    boss.execute(QStringLiteral("GRANT INSERT ON ORDERS TO WORKER"));
}

void TestScript::cleanup()
{
    w.reset();
}

QStringList TestScript::everyRow() const
{
    return testing::Check(w->db).rows(
        QStringLiteral("SELECT P.RDB$USER || '|' || P.RDB$USER_TYPE || '|' || P.RDB$RELATION_NAME || '|' || "
                       "P.RDB$OBJECT_TYPE || '|' || P.RDB$PRIVILEGE || '|' || COALESCE(P.RDB$FIELD_NAME, '') || '|' "
                       "|| P.RDB$GRANT_OPTION || '|' || COALESCE(P.RDB$GRANTOR, '-') FROM RDB$USER_PRIVILEGES P "
                       "WHERE ")
        + catalogue::everyObjectCondition(catalogue::Memberships::Every) + QStringLiteral(" AND ")
        + catalogue::notSystemRelation() + QStringLiteral(" ORDER BY 1"));
}

QString TestScript::save(int filter)
{
    const QString file = w->sandbox.path(QStringLiteral("grants"));
    QFile::remove(file + QStringLiteral(".sql"));
    w->ui().saveAs = file;
    w->ui().saveFilter = filter;
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_E, Qt::ControlModifier);
    QFile in(file + QStringLiteral(".sql"));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(in.readAll());
}

void TestScript::roundTripOfTheWholeDatabase()
{
    w->connectAs();
    const QStringList before = everyRow();
    const QString script = save(0);
    QVERIFY2(w->ui().boxes.isEmpty(), qPrintable(w->ui().texts().join('\n')));
    QVERIFY(script.startsWith(QStringLiteral("-- Privileges of TEST, the whole database, saved by SYSDBA")));
    QVERIFY(script.contains(QStringLiteral("GRANT MANAGER TO WORKER GRANTED BY BOSS;\n")));
    QVERIFY(script.contains(QStringLiteral("GRANT RDB$ADMIN TO INTERN;\n")));
    // Firebird 3 keeps a role's membership of a role as a user's, and the script says so.
    QVERIFY(script.contains(testing::engineMajor() >= 4 ? QStringLiteral("GRANT MANAGER TO SENIOR;\n")
                                                        : QStringLiteral("GRANT MANAGER TO USER SENIOR;\n")));
    QVERIFY(script.contains(QStringLiteral("GRANT SELECT ON CUSTOMER TO TRIGGER T_LOG;\n")));
    QVERIFY(script.contains(QStringLiteral("GRANT SELECT ON ORDERS TO USER MANAGER;\n")));
    QVERIFY(script.contains(QStringLiteral("GRANT UPDATE (\"Id\") ON \"we'ird Tàble\" TO \"fred\" WITH GRANT "
                                           "OPTION;\n")));
    QVERIFY(script.trimmed().endsWith(QStringLiteral("COMMIT;")));
    QVERIFY(!script.contains(QStringLiteral("REVOKE")));

    // Every grant taken away, then the script run as the header says.
    KelvaronForm->Database->close();
    // The background reader's attachment goes too: isql-fb opens the file in a process of its own.
    KelvaronForm->reader()->stop();
    QTRY_VERIFY(!KelvaronForm->reader()->attached());
    {
        platform::Connection connection;
        connection.attach(w->db, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        plans::ServerRows rows(&connection);
        const plans::Login sysdba{QStringLiteral("SYSDBA"), true};
        for (const plans::Row &r : rows.everyRow()) {
            if (!r.grantor.isEmpty())
                connection.execute(plans::revokeSql(r, sysdba));
        }
    }
    QVERIFY(everyRow().isEmpty());
    // The command of the header, run by the shell as it stands.
    const QString prefix = QStringLiteral("-- Run it with: ");
    QString command;
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            command = line.mid(prefix.size());
    }
    QVERIFY2(command.startsWith(QStringLiteral("isql-fb -user SYSDBA -ch UTF8 -i ")), qPrintable(command));
    QProcess isql;
    isql.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    QVERIFY(isql.waitForFinished(60000));
    const QString errors = QString::fromUtf8(isql.readAllStandardError());
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(everyRow(), before);
}

// The script of one user holds only the user's rows; that of one object only the rows on it.
void TestScript::scriptOfOneUserOrObject()
{
    w->connectAs();
    w->place(QStringLiteral("BOSS"), QStringLiteral("ORDERS"));
    auto grants = [](const QString &script) {
        QStringList out;
        for (const QString &line : script.split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("GRANT")))
                out << line;
        }
        return out;
    };
    QCOMPARE(grants(save(1)), QStringList({"GRANT MANAGER TO BOSS WITH ADMIN OPTION;",
                                           "GRANT INSERT ON ORDERS TO BOSS WITH GRANT OPTION;",
                                           "GRANT RDB$ADMIN TO BOSS WITH ADMIN OPTION;"}));
    QCOMPARE(w->ui().saveFilters.value(1), QStringLiteral("The current user, BOSS (*.sql)"));
    const QStringList onOrders = grants(save(2));
    QVERIFY(onOrders.contains(QStringLiteral("GRANT INSERT ON ORDERS TO WORKER GRANTED BY BOSS;")));
    QVERIFY(onOrders.contains(QStringLiteral("GRANT DELETE ON ORDERS TO MANAGER;")));
    for (const QString &line : onOrders)
        QVERIFY2(line.contains(QStringLiteral(" ON ORDERS TO ")), qPrintable(line));
}

void TestScript::anUnwritablePathIsSaid()
{
    w->connectAs();
    w->ui().saveAs = w->sandbox.path(QStringLiteral("no/such/folder/grants.sql"));
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(w->ui().boxes.size(), 1);
    QVERIFY2(w->ui().boxes[0].text.startsWith(QStringLiteral("Cannot write ")), qPrintable(w->ui().boxes[0].text));
    QVERIFY(!QFile::exists(w->ui().saveAs));
    QVERIFY(KelvaronForm->Database->connected());
}

// A membership granted as a default role (Firebird 4 on) is saved as one.
void TestScript::aDefaultRoleStaysDefault()
{
    if (testing::engineMajor() < 4)
        QSKIP("default roles came with Firebird 4");
    testing::Check(w->db).execute(QStringLiteral("GRANT DEFAULT MANAGER TO ALICE"));
    w->connectAs();
    const QString script = save(0);
    QVERIFY2(script.contains(QStringLiteral("GRANT DEFAULT MANAGER TO ALICE;\n")), qPrintable(script));
}

// The header's command runs the script as it stands: on the embedded engine without a
// password, on a server with isql-fb asking for it; no password is ever written.
void TestScript::headerSaysHowToRunIt_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("command"); // after "-- Run it with: "
    QTest::addColumn<bool>("server");
    QTest::newRow("embedded file") << "/srv/db/shop.fdb"
                                   << "isql-fb -user SYSDBA -ch UTF8 -i /home/me/grants.sql /srv/db/shop.fdb" << false;
    QTest::newRow("embedded alias") << "shop"
                                    << "isql-fb -user SYSDBA -ch UTF8 -i /home/me/grants.sql shop" << false;
    QTest::newRow("server and port") << "localhost/3050:/srv/my db/shop.fdb"
                                     << "isql-fb -user SYSDBA -fetch_password stdin -ch UTF8 -i /home/me/grants.sql "
                                        "'localhost/3050:/srv/my db/shop.fdb'"
                                     << true;
    QTest::newRow("server alias") << "dbhost:shop"
                                  << "isql-fb -user SYSDBA -fetch_password stdin -ch UTF8 -i /home/me/grants.sql "
                                     "dbhost:shop"
                                  << true;
    QTest::newRow("server URL") << "inet://dbhost/shop"
                                << "isql-fb -user SYSDBA -fetch_password stdin -ch UTF8 -i /home/me/grants.sql "
                                   "inet://dbhost/shop"
                                << true;
}

void TestScript::headerSaysHowToRunIt()
{
    QFETCH(QString, database);
    QFETCH(QString, command);
    QFETCH(bool, server);
    plans::ScriptHeader header;
    header.alias = QStringLiteral("SHOP");
    header.database = database;
    header.scope = QStringLiteral("the whole database");
    header.file = QStringLiteral("/home/me/grants.sql");
    header.savedAt = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    QStringList expected{"-- Privileges of SHOP, the whole database, saved by SYSDBA at 2024-05-01T10:00:00Z.",
                         "-- Run it with: " + command};
    if (server)
        expected << "-- isql-fb asks for the password of SYSDBA; unattended, leave out -fetch_password stdin and set "
                    "ISC_PASSWORD in the environment.";
    expected << "-- Only SYSDBA and the owner of the database may run the lines with GRANTED BY."
             << ""
             << ""
             << "COMMIT;"
             << "";
    QCOMPARE(plans::privilegeScript({}, header, {QStringLiteral("SYSDBA"), true}).split(QLatin1Char('\n')), expected);
}

QTEST_MAIN(TestScript)
#include "test_script.moc"
