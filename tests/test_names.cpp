// Names, statement texts and catalogue texts: exact strings, and what the server makes of them.

#include "platform/Errors.h"
#include "privileges/Catalogue.h"
#include "privileges/Names.h"
#include "privileges/Statements.h"
#include "support/Support.h"

#include <QRegularExpression>
#include <QTest>

using names::NameKind;

class TestNames : public QObject
{
    Q_OBJECT
private slots:
    void ordinalComparison_data();
    void ordinalComparison();
    void statementTexts_data();
    void statementTexts();
    void typedUserNames_data();
    void typedUserNames();
    void catalogueTextsGiveTheListsRows();
    void quotedNamesReachExactlyThatGrantee_data();
    void quotedNamesReachExactlyThatGrantee();
    void reservedWordsAreRefusedBareByTheServer();
};

void TestNames::ordinalComparison_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("equal") << "FRED" << "FRED" << 0;
    QTest::newRow("prefix is less") << "F" << "FRED" << -1;
    QTest::newRow("empty is least") << "" << "ALICE" << -1;
    QTest::newRow("lower case after upper") << "fred" << "ZED" << 1;
    QTest::newRow("underscore after letters") << "A_B" << "AZ" << 1;
    QTest::newRow("dollar before letters") << "RDB$X" << "RDBA" << -1;
    QTest::newRow("non-ASCII after ASCII") << QString::fromUtf8("\xc3\x84RGER") << "zz" << 1;
    // UTF-16 puts a character beyond U+FFFF before U+FF21; UTF-8, as the server, after it.
    QTest::newRow("beyond U+FFFF after U+FF21") << QString::fromUtf8("\xf0\x9f\x98\x80") << QString::fromUtf8("\xef\xbc\xa1") << 1;
    QTest::newRow("two beyond U+FFFF") << QString::fromUtf8("\xf0\x9f\x98\x80") << QString::fromUtf8("\xf0\x9f\x98\x81") << -1;
}

void TestNames::ordinalComparison()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    QCOMPARE(names::compare(a, b), sign);
    QCOMPARE(names::compare(b, a), -sign);
}

void TestNames::statementTexts_data()
{
    QTest::addColumn<bool>("grant");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QString>("privilege");
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<int>("userKind");
    QTest::addColumn<QString>("expected");
    const int catalogue = int(NameKind::Catalogue);
    const int typed = int(NameKind::Typed);
    QTest::newRow("grant table") << true << "FRED" << "CUSTOMER" << "UPDATE" << false << catalogue
                                 << "GRANT UPDATE ON CUSTOMER TO FRED";
    QTest::newRow("revoke all") << false << "FRED" << "CUSTOMER" << "ALL" << false << catalogue
                                << "REVOKE ALL ON CUSTOMER FROM FRED";
    QTest::newRow("execute on a table keeps the table form")
        << true << "FRED" << "CUSTOMER" << "EXECUTE" << false << catalogue << "GRANT EXECUTE ON CUSTOMER TO FRED";
    for (const char *keyword : {"SELECT", "UPDATE", "ALL"}) {
        QTest::addRow("procedure ignores %s", keyword)
            << true << "FRED" << "GET_ONE" << keyword << true << catalogue
            << "GRANT EXECUTE ON PROCEDURE GET_ONE TO FRED";
    }
    QTest::newRow("procedure revoke") << false << "FRED" << "GET_ONE" << "ALL" << true << catalogue
                                      << "REVOKE EXECUTE ON PROCEDURE GET_ONE FROM FRED";
    QTest::newRow("lower-case grantee delimited") << false << "fred" << "V" << "SELECT" << false
                                                  << catalogue << "REVOKE SELECT ON V FROM \"fred\"";
    QTest::newRow("quote and blank") << true << "we'ird \"name\"" << "CUSTOMER" << "SELECT" << false
                                     << catalogue << "GRANT SELECT ON CUSTOMER TO \"we'ird \"\"name\"\"\"";
    QTest::newRow("reserved word grantee") << true << "USER" << "CUSTOMER" << "SELECT" << false
                                           << catalogue << "GRANT SELECT ON CUSTOMER TO \"USER\"";
    QTest::newRow("lower-case relation") << true << "FRED" << "orders" << "SELECT" << false << catalogue
                                         << "GRANT SELECT ON \"orders\" TO FRED";
    QTest::newRow("system relation bare") << true << "FRED" << "RDB$PAGES" << "SELECT" << false
                                          << catalogue << "GRANT SELECT ON RDB$PAGES TO FRED";
    QTest::newRow("typed name sent as typed") << true << "fred" << "CUSTOMER" << "SELECT" << false
                                              << typed << "GRANT SELECT ON CUSTOMER TO fred";
    QTest::newRow("empty relation stays malformed") << true << "FRED" << "" << "ALL" << false << catalogue
                                                    << "GRANT ALL ON  TO FRED";
}

void TestNames::statementTexts()
{
    QFETCH(bool, grant);
    QFETCH(QString, user);
    QFETCH(QString, relation);
    QFETCH(QString, privilege);
    QFETCH(bool, procedure);
    QFETCH(int, userKind);
    QFETCH(QString, expected);
    const auto kind = NameKind(userKind);
    QCOMPARE(grant ? statements::grant(user, relation, privilege, procedure, kind)
                   : statements::revoke(user, relation, privilege, procedure, kind),
             expected);
}

void TestNames::typedUserNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "NEWUSER" << true;
    QTest::newRow("lower case") << "fred" << true;
    QTest::newRow("digits dollar underscore") << "a1$_b" << true;
    QTest::newRow("31 characters") << QString(31, QLatin1Char('A')) << true;
    QTest::newRow("32 characters") << QString(32, QLatin1Char('A')) << false;
    QTest::newRow("blank") << "NEW USER" << false;
    QTest::newRow("quote") << "X\"Y" << false;
    QTest::newRow("apostrophe") << "O'NEIL" << false;
    QTest::newRow("semicolon") << "A;DROP" << false;
    QTest::newRow("comment") << "A--" << false;
    QTest::newRow("leading digit") << "1ABC" << false;
    QTest::newRow("non-ASCII") << QString::fromUtf8("J\xc3\xb6rg") << false;
    QTest::newRow("reserved lower") << "select" << false;
    QTest::newRow("reserved user") << "user" << false;
}

void TestNames::typedUserNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    const QString problem = names::checkTypedUserName(name);
    QCOMPARE(problem.isEmpty(), accepted);
    if (!accepted)
        QVERIFY2(problem.contains(name), qPrintable(problem));
}

// The lists hold relations and procedures with rows of users and roles, never the system
// relations; the relation list, read from the relations and procedures, gives the same names
// in the same order as the distinct relation names of those rows.
void TestNames::catalogueTextsGiveTheListsRows()
{
    testing::Sandbox sandbox;
    const QString db = sandbox.createDatabase(
        QStringLiteral("lists.fdb"),
        testing::fixture()
            << QStringLiteral("CREATE ROLE MANAGER") << QStringLiteral("GRANT SELECT ON PARTS TO MANAGER")
            << QStringLiteral("CREATE SEQUENCE NUMBERS")
            << QStringLiteral("GRANT USAGE ON SEQUENCE NUMBERS TO BOB")
            << QStringLiteral("GRANT SELECT ON CUSTOMER TO PROCEDURE GET_ONE")
            << QStringLiteral("CREATE PACKAGE TOOLS AS BEGIN PROCEDURE PARTS; END")
            << QStringLiteral("CREATE PACKAGE BODY TOOLS AS BEGIN PROCEDURE PARTS AS BEGIN END END")
            << QStringLiteral("GRANT EXECUTE ON PACKAGE TOOLS TO CAROL")
            // A user's own relation may carry a system-like name: only the flag counts.
            << QStringLiteral("CREATE TABLE \"MON$NOTES\" (ID INTEGER)")
            << QStringLiteral("GRANT SELECT ON \"MON$NOTES\" TO DORA"));
    testing::Check check(db);
    auto rows = [&](const QStringList &lines, const QString &parameter = {}) {
        QString text = lines.join(QLatin1Char('\n'));
        text.replace(QRegularExpression(QStringLiteral(":[A-Za-z]+")), QLatin1Char('\'') + parameter + QLatin1Char('\''));
        return check.rows(text);
    };
    QCOMPARE(rows(catalogue::userListSql()), QStringList({"ALICE", "DORA", "FRED", "MANAGER", "SYSDBA", "fred"}));
    const QStringList relations{"ADD_ONE", "CUSTOMER", "GET_ONE", "MON$NOTES", "ORDERS", "PARTS", "V_ORDERS"};
    QCOMPARE(rows(catalogue::relationListSql()), relations);
    QCOMPARE(rows({QStringLiteral("SELECT DISTINCT P.RDB$RELATION_NAME FROM RDB$USER_PRIVILEGES P"),
                   QStringLiteral("WHERE ") + catalogue::catalogueCondition(),
                   QStringLiteral("AND ") + catalogue::notSystemRelation(), QStringLiteral("ORDER BY 1")}),
             relations);

    // The owner's rows on the system relations show nowhere.
    QStringList owned;
    for (const QString &row : rows(catalogue::privilegesOfUserSql(), QStringLiteral("SYSDBA")))
        owned << row.section(QLatin1Char('|'), 0, 0);
    owned.removeDuplicates();
    owned.sort();
    QCOMPARE(owned, relations);
    QVERIFY(rows(catalogue::privilegesOnRelationSql(), QStringLiteral("RDB$RELATIONS")).isEmpty());
    QCOMPARE(rows(catalogue::privilegesOnRelationSql(), QStringLiteral("PARTS")).size(), 7);
}

// A catalogue name sent through the quoting reaches exactly the stored grantee.
void TestNames::quotedNamesReachExactlyThatGrantee_data()
{
    QTest::addColumn<QString>("grantee");
    QTest::newRow("upper") << "FRED";
    QTest::newRow("lower") << "fred";
    QTest::newRow("quote and blank") << "we'ird \"name\"";
    QTest::newRow("reserved word") << "USER";
    QTest::newRow("mixed case") << "Fred";
}

void TestNames::quotedNamesReachExactlyThatGrantee()
{
    QFETCH(QString, grantee);
    testing::Sandbox sandbox;
    const QString db = sandbox.createDatabase(QStringLiteral("names.fdb"), testing::fixture());
    testing::Check check(db);
    check.execute(statements::grant(grantee, QStringLiteral("PARTS"), QStringLiteral("UPDATE"), false));
    QVERIFY(check.holds(grantee, QStringLiteral("PARTS"), QLatin1Char('U')));
    check.execute(statements::revoke(grantee, QStringLiteral("PARTS"), QStringLiteral("UPDATE"), false));
    QVERIFY(!check.holds(grantee, QStringLiteral("PARTS"), QLatin1Char('U')));
    // Nobody else was touched: the bare upper-case namesake keeps what it had.
    if (grantee == QLatin1String("fred"))
        QCOMPARE(check.privileges(QStringLiteral("FRED")).size(), 3);
}

// Every word the quoting treats as reserved is one the server refuses bare, so a typed name
// that passes the check can never turn into a syntax error reported as "read-only".
void TestNames::reservedWordsAreRefusedBareByTheServer()
{
    testing::Sandbox sandbox;
    const QString db = sandbox.createDatabase(QStringLiteral("reserved.fdb"), testing::fixture());
    testing::Check check(db);
    for (const char *word : {"SELECT", "USER", "LOWER", "TABLE", "CURRENT_ROLE", "RETURNING_VALUES", "ROWS"}) {
        QVERIFY(names::isReservedWord(QLatin1String(word)));
        bool refused = false;
        try {
            check.execute(QStringLiteral("GRANT SELECT ON PARTS TO %1").arg(QLatin1String(word)));
        } catch (const platform::EngineError &) {
            refused = true;
        }
        QVERIFY2(refused, word);
    }
    // Not reserved in Firebird 3: accepted bare.
    QVERIFY(!names::isReservedWord(QStringLiteral("MANAGER")));
    check.execute(QStringLiteral("GRANT SELECT ON PARTS TO MANAGER"));
}

QTEST_GUILESS_MAIN(TestNames)
#include "test_names.moc"
