// Names, the statement texts the program sends and the catalogue texts: exact strings, and
// what the server makes of them.

#include "platform/Errors.h"
#include "rules/Catalogue.h"
#include "rules/Names.h"
#include "rules/Plans.h"
#include "rules/ServerRows.h"
#include "support/Database.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <dlfcn.h>
#include <firebird/Interface.h>
#include <link.h>

using names::NameKind;

// Checks three things: the order and quoting of names, the exact text of grant and revoke
// statements, and the catalogue queries behind the lists. Some tests only compare strings, while
// the others build a database in their own testing::Sandbox and ask the server what a text did, so
// no test depends on another's rows. Where a test has a companion ending in _data, Qt calls that
// first and runs the test once for each row it adds. Statements start as a plans::Row, which
// grantSql or revokeSql turns into text. The sweep over the engine's words takes its input from
// the two helpers below.
class TestNames : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds tests by their place among the private slots and runs them in this order. It
    // pairs a test with its table purely by the _data suffix, so the two names must be changed
    // together.
    void readingManyNamesAtOnce();
    void ordinalComparison_data();
    void ordinalComparison();
    void statementTexts_data();
    void statementTexts();
    void eachStatementFormMakesItsRow_data();
    void eachStatementFormMakesItsRow();
    void typedUserNames_data();
    void typedUserNames();
    void catalogueTextsGiveTheListsRows();
    void quotedNamesReachExactlyThatGrantee_data();
    void quotedNamesReachExactlyThatGrantee();
    void reservedWordsAreRefusedBareByTheServer();
    void everyWordTheServerRefusesBareIsQuoted();
};

namespace {

// The engine libraries whose parser reads the statements: the one an embedded attachment
// loaded into this process, else those in the plugin folder under $FIREBIRD, the client
// library's own plugin folder, or one beside the client library.
QStringList engineLibraries()
{
    QStringList found;
    // The loader calls this for each object mapped into the process. It takes a plain C function
    // pointer, so the lambda may capture nothing and the list travels through the data argument
    // instead. Returning 0 keeps the walk going; any other value would end it at that object.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const QString path = QString::fromLocal8Bit(info->dlpi_name);
            if (QFileInfo(path).fileName().startsWith(QLatin1String("libEngine")))
                static_cast<QStringList *>(data)->append(path);
            return 0;
        },
        &found);
    // A library already loaded settles the question, because it is the one that parses this
    // process's statements. The folders below are searched only when there is none, as when a
    // separate server process does the parsing.
    if (!found.isEmpty())
        return found;
    QStringList folders;
    // The order of the folders is their precedence, since the search below stops at the first one
    // that holds a match. An explicit FIREBIRD setting therefore wins over what the client library
    // reports.
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        folders << qEnvironmentVariable("FIREBIRD") + QStringLiteral("/plugins");
    Firebird::IConfigManager *config = Firebird::fb_get_master_interface()->getConfigManager();
    folders << QString::fromLocal8Bit(config->getDirectory(Firebird::IConfigManager::DIR_PLUGINS));
    // dladdr maps an address back to the file it was loaded from, so the address of a client
    // function gives the place where the client library lies. It returns 0 when no loaded object
    // contains the address, and the file name is tested as well before a path is built from it.
    Dl_info client;
    if (dladdr(reinterpret_cast<void *>(&Firebird::fb_get_master_interface), &client) && client.dli_fname) {
        const QDir dir = QFileInfo(QString::fromLocal8Bit(client.dli_fname)).absoluteDir();
        folders << dir.filePath(QStringLiteral("../plugins"));
        // Covers a layout with one folder for each version beside the client library, such as
        // firebird/<version>/plugins. If the firebird folder does not exist, entryList is empty
        // and nothing is added.
        const QDir versions(dir.filePath(QStringLiteral("firebird")));
        for (const QString &version : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << versions.filePath(version + QStringLiteral("/plugins"));
    }
    // Libraries are taken from one folder only, so that the words of two different installations
    // are not mixed. Folders that do not exist simply yield no entries, and an empty result is
    // left for the caller to report.
    for (const QString &folder : folders) {
        for (const QFileInfo &file : QDir(folder).entryInfoList({QStringLiteral("libEngine*.so")}, QDir::Files))
            found << file.absoluteFilePath();
        if (!found.isEmpty())
            break;
    }
    return found;
}

// Every upper-case word of identifier shape in a binary, standing alone, at most 31
// characters: the parser's keywords are among them.
QSet<QString> upperCaseWords(const QByteArray &binary)
{
    // One letter plus up to 30 more characters makes the limit of 31. The assertions on both sides
    // reject part of a longer run: SELECT inside SELECTed or MY_SELECT does not count, and a run
    // of 32 capitals gives no match at all rather than its first 31. Because the assertions
    // consume nothing, two words parted by a single byte are both found.
    static const QRegularExpression word(QStringLiteral("(?<![A-Za-z0-9_$])[A-Z][A-Z0-9_$]{0,30}(?![A-Za-z0-9_$])"));
    QSet<QString> words;
    // Latin-1 maps each byte to one character, so the arbitrary bytes of a binary cannot form an
    // invalid sequence as they could when read as UTF-8.
    const QString text = QString::fromLatin1(binary);
    for (const QRegularExpressionMatch &m : word.globalMatch(text))
        words.insert(m.captured());
    return words;
}

} // namespace

// The expected order is that of the UTF-8 bytes, not of a language. The sign column holds exactly
// -1, 0 or 1, because the test compares the result for equality and not merely for its sign.
void TestNames::ordinalComparison_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("equal") << "FRED"
                           << "FRED" << 0;
    QTest::newRow("prefix is less") << "F"
                                    << "FRED" << -1;
    QTest::newRow("empty is least") << ""
                                    << "ALICE" << -1;
    // The byte values decide these three rows: f is 0x66 and Z is 0x5A, the underscore 0x5F also
    // follows Z, and the dollar sign 0x24 comes before A at 0x41. A comparison that ignored case
    // or followed a locale could order them differently.
    QTest::newRow("lower case after upper") << "fred"
                                            << "ZED" << 1;
    QTest::newRow("underscore after letters") << "A_B"
                                              << "AZ" << 1;
    QTest::newRow("dollar before letters") << "RDB$X"
                                           << "RDBA" << -1;
    QTest::newRow("non-ASCII after ASCII") << QString::fromUtf8("\xc3\x84RGER") << "zz" << 1;
    // UTF-16 puts a character beyond U+FFFF before U+FF21; UTF-8, as the server, after it.
    QTest::newRow("beyond U+FFFF after U+FF21")
        << QString::fromUtf8("\xf0\x9f\x98\x80") << QString::fromUtf8("\xef\xbc\xa1") << 1;
    // Both characters share the high surrogate D83D in UTF-16 and differ only in the low one, DE00
    // against DE01. A comparison that looked at the first unit alone and treated the pair as equal
    // would fail here.
    QTest::newRow("two beyond U+FFFF") << QString::fromUtf8("\xf0\x9f\x98\x80") << QString::fromUtf8("\xf0\x9f\x98\x81")
                                       << -1;
}

void TestNames::ordinalComparison()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    QCOMPARE(names::compare(a, b), sign);
    // Swapping the arguments must flip the sign, so each row also covers the opposite direction
    // and the table needs no mirrored rows. For the equal pair, -0 is still 0.
    QCOMPARE(names::compare(b, a), -sign);
}

// Each row gives the parts of one privilege and the full statement expected from them, compared
// character by character, blanks and quotes included. No server takes part, so a row may hold a
// text that a server would refuse.
void TestNames::statementTexts_data()
{
    QTest::addColumn<bool>("grant");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("userKind");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QString>("code"); // one letter; A for ALL; "U/NAME" for a column
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<int>("object"); // another kind of object than the procedure flag says; -1: none
    QTest::addColumn<QString>("grantor"); // the login is SYSDBA
    QTest::addColumn<bool>("grantOption");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("expected");
    const int user = int(plans::GranteeKind::User);
    // Puts -1 in the object column, which leaves the choice between the table and the procedure
    // form to the procedure flag. The defaults fit the common case: the login itself as grantor,
    // no grant option and a catalogue name.
    auto row = [&](const char *name, bool grant, const char *grantee, int kind, const char *relation, const char *code,
                   bool procedure, const char *expected, const char *grantor = "SYSDBA", bool option = false,
                   bool typed = false) {
        QTest::newRow(name) << grant << grantee << kind << relation << code << procedure << -1 << grantor << option
                            << typed << expected;
    };
    // Rows for the remaining kinds of object. The explicit kind overrides the procedure flag,
    // which is therefore just false here, and the grantee is FRED throughout.
    auto onKind = [&](const char *name, bool grant, plans::ObjectKind object, const char *object_, const char *code,
                      const char *expected, const char *grantor = "SYSDBA") {
        QTest::newRow(name) << grant << "FRED" << user << object_ << code << false << int(object) << grantor << false
                            << false << expected;
    };
    row("grant table", true, "FRED", user, "CUSTOMER", "U", false, "GRANT UPDATE ON CUSTOMER TO FRED");
    row("revoke all", false, "FRED", user, "CUSTOMER", "A", false, "REVOKE ALL ON CUSTOMER FROM FRED");
    row("grant all", true, "FRED", user, "CUSTOMER", "A", false, "GRANT ALL ON CUSTOMER TO FRED");
    // The form follows the kind of object and not the privilege: X on a relation still gives a
    // statement without the word PROCEDURE.
    row("execute on a table keeps the table form", true, "FRED", user, "CUSTOMER", "X", false,
        "GRANT EXECUTE ON CUSTOMER TO FRED");
    // EXECUTE is the one right a procedure takes, so the code is not consulted: even A must give
    // EXECUTE and not ALL. The code goes into the row's name so that the three rows can be told
    // apart in a failure report.
    for (const char *code : {"S", "U", "A"}) {
        QTest::addRow("procedure ignores %s", code)
            << true << "FRED" << user << "GET_ONE" << code << true << -1 << "SYSDBA" << false << false
            << "GRANT EXECUTE ON PROCEDURE GET_ONE TO FRED";
    }
    row("procedure revoke", false, "FRED", user, "GET_ONE", "X", true, "REVOKE EXECUTE ON PROCEDURE GET_ONE FROM FRED");
    row("lower-case grantee delimited", false, "fred", user, "V", "S", false, "REVOKE SELECT ON V FROM \"fred\"");
    // Inside a delimited name each double quote is written twice, while the apostrophe and the
    // blank stay as they are. The two quotes around name thus become four, and the outer pair
    // brings the total to six.
    row("quote and blank", true, "we'ird \"name\"", user, "CUSTOMER", "S", false,
        "GRANT SELECT ON CUSTOMER TO \"we'ird \"\"name\"\"\"");
    row("reserved word grantee", true, "USER", user, "CUSTOMER", "S", false, "GRANT SELECT ON CUSTOMER TO \"USER\"");
    row("lower-case relation", true, "FRED", user, "orders", "S", false, "GRANT SELECT ON \"orders\" TO FRED");
    row("system relation bare", true, "FRED", user, "RDB$PAGES", "S", false, "GRANT SELECT ON RDB$PAGES TO FRED");
    // The counterpart of the delimited \"fred\" above. A typed name goes out without quotes, and
    // the server folds an undelimited name to upper case, so this statement reaches FRED, whereas
    // the catalogue form reaches the lower-case grantee.
    row("typed name sent as typed", true, "fred", user, "CUSTOMER", "S", false, "GRANT SELECT ON CUSTOMER TO fred",
        "SYSDBA", false, true);
    // Nothing is put in place of an empty name, so the two blanks that would surround it stand
    // side by side. The expected text has to keep both.
    row("empty relation stays malformed", true, "FRED", user, "", "A", false, "GRANT ALL ON  TO FRED");
    // Every grantee kind the catalogue holds that a statement can name.
    row("role", true, "MANAGER", int(plans::GranteeKind::Role), "PARTS", "S", false,
        "GRANT SELECT ON PARTS TO MANAGER");
    // PUBLIC is passed with the kind of an ordinary user and must stay bare. In quotes it would be
    // a delimited name and no longer the keyword.
    row("PUBLIC", true, "PUBLIC", user, "PARTS", "S", false, "GRANT SELECT ON PARTS TO PUBLIC");
    row("view", true, "V_ORDERS", int(plans::GranteeKind::View), "ORDERS", "S", false,
        "GRANT SELECT ON ORDERS TO VIEW V_ORDERS");
    row("trigger", false, "T_LOG", int(plans::GranteeKind::Trigger), "PARTS", "I", false,
        "REVOKE INSERT ON PARTS FROM TRIGGER T_LOG");
    row("procedure", true, "GET_ONE", int(plans::GranteeKind::Procedure), "PARTS", "S", false,
        "GRANT SELECT ON PARTS TO PROCEDURE GET_ONE");
    row("function", true, "F_ONE", int(plans::GranteeKind::Function), "PARTS", "S", false,
        "GRANT SELECT ON PARTS TO FUNCTION F_ONE");
    row("package", false, "TOOLS", int(plans::GranteeKind::Package), "PARTS", "S", false,
        "REVOKE SELECT ON PARTS FROM PACKAGE TOOLS");
    row("procedure grantee of a procedure", true, "GET_ONE", int(plans::GranteeKind::Procedure), "ADD_ONE", "X", true,
        "GRANT EXECUTE ON PROCEDURE ADD_ONE TO PROCEDURE GET_ONE");
    // Columns, the grant option and another grantor.
    row("a column", true, "FRED", user, "CUSTOMER", "U/NAME", false, "GRANT UPDATE (NAME) ON CUSTOMER TO FRED");
    row("a lower-case column", false, "FRED", user, "CUSTOMER", "R/name", false,
        "REVOKE REFERENCES (\"name\") ON CUSTOMER FROM FRED");
    row("with grant option", true, "FRED", user, "CUSTOMER", "S", false,
        "GRANT SELECT ON CUSTOMER TO FRED WITH GRANT OPTION", "SYSDBA", true);
    // GRANTED BY appears only when the row's grantor differs from the login, which is SYSDBA in
    // this test. The plain revokes above have SYSDBA as grantor and so end after the grantee.
    row("granted by another", false, "FRED", user, "CUSTOMER", "S", false,
        "REVOKE SELECT ON CUSTOMER FROM FRED GRANTED BY BOSS", "BOSS");
    // Every kind of object a privilege can be on.
    onKind("function", true, plans::ObjectKind::Function, "F_ONE", "X", "GRANT EXECUTE ON FUNCTION F_ONE TO FRED");
    onKind("package", false, plans::ObjectKind::Package, "TOOLS", "X", "REVOKE EXECUTE ON PACKAGE TOOLS FROM FRED");
    onKind("sequence", true, plans::ObjectKind::Sequence, "NUMBERS", "G", "GRANT USAGE ON SEQUENCE NUMBERS TO FRED");
    onKind("exception", false, plans::ObjectKind::Exception, "E_LATE", "G",
           "REVOKE USAGE ON EXCEPTION E_LATE FROM FRED GRANTED BY BOSS", "BOSS");
    onKind("a delimited sequence", true, plans::ObjectKind::Sequence, "nums", "G",
           "GRANT USAGE ON SEQUENCE \"nums\" TO FRED");
    row("granted by a delimited name", false, "FRED", user, "CUSTOMER", "U/NAME", false,
        "REVOKE UPDATE (NAME) ON CUSTOMER FROM FRED GRANTED BY \"boss\"", "boss");
}

// Rebuilds a plans::Row from the columns of the table and sends it through one of the two text
// builders.
void TestNames::statementTexts()
{
    QFETCH(bool, grant);
    QFETCH(QString, user);
    QFETCH(int, userKind);
    QFETCH(QString, relation);
    QFETCH(QString, code);
    QFETCH(bool, procedure);
    QFETCH(int, object);
    QFETCH(QString, grantor);
    QFETCH(bool, grantOption);
    QFETCH(bool, typed);
    QFETCH(QString, expected);
    plans::Row r;
    r.user = user;
    r.userKind = plans::GranteeKind(userKind);
    r.object = relation;
    // The first character is the privilege and whatever follows the slash is the column: U/NAME
    // gives U and NAME, while a plain S gives S and an empty column, which stands for the whole
    // relation.
    r.code = code.front();
    r.column = code.section(QLatin1Char('/'), 1);
    r.objectKind = object < 0 ? (procedure ? plans::ObjectKind::Procedure : plans::ObjectKind::Relation)
                              : plans::ObjectKind(object);
    r.grantor = grantor;
    r.grantOption = grantOption;
    // Only revokeSql takes the login, and only grantSql takes the kind of name. The grantor column
    // therefore matters to the revoke rows and the typed column to the grant rows; setting either
    // on the other sort of row would check nothing.
    const plans::Login login{QStringLiteral("SYSDBA"), true};
    QCOMPARE(grant ? plans::grantSql(r, typed ? NameKind::Typed : NameKind::Catalogue) : plans::revokeSql(r, login),
             expected);
}

// Each form of statement sent to the server once: the row it makes is exactly the one meant,
// and the revoke of that row takes it again. A package grantee is kept off tables with a
// column-limited grant, where the server stops the attachment.
void TestNames::eachStatementFormMakesItsRow_data()
{
    QTest::addColumn<QString>("grantee");
    QTest::addColumn<int>("userKind");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("grantOption");
    QTest::addColumn<QString>("grantor");
    // The line is what the server must store, with the column empty for a right on the whole
    // object. FRED|8|CUSTOMER|0|U|NAME|0|SYSDBA reads as user FRED holding UPDATE on column NAME
    // of relation CUSTOMER, without grant option, given by SYSDBA.
    QTest::addColumn<QString>("stored"); // USER|TYPE|RELATION|OBJECT TYPE|PRIVILEGE|FIELD|OPTION|GRANTOR
    const int user = int(plans::GranteeKind::User);
    auto row = [](const char *name, const char *grantee, int kind, const char *relation, bool procedure,
                  const char *code, bool option, const char *grantor, const char *stored) {
        QTest::newRow(name) << grantee << kind << relation << procedure << code << option << grantor << stored;
    };
    row("user", "FRED", user, "PARTS", false, "S", false, "SYSDBA", "FRED|8|PARTS|0|S||0|SYSDBA");
    row("role", "MANAGER", int(plans::GranteeKind::Role), "PARTS", false, "I", false, "SYSDBA",
        "MANAGER|13|PARTS|0|I||0|SYSDBA");
    row("PUBLIC", "PUBLIC", user, "PARTS", false, "D", false, "SYSDBA", "PUBLIC|8|PARTS|0|D||0|SYSDBA");
    row("view", "V_ORDERS", int(plans::GranteeKind::View), "PARTS", false, "S", false, "SYSDBA",
        "V_ORDERS|1|PARTS|0|S||0|SYSDBA");
    row("trigger", "T_LOG", int(plans::GranteeKind::Trigger), "PARTS", false, "I", false, "SYSDBA",
        "T_LOG|2|PARTS|0|I||0|SYSDBA");
    row("procedure", "GET_ONE", int(plans::GranteeKind::Procedure), "PARTS", false, "S", false, "SYSDBA",
        "GET_ONE|5|PARTS|0|S||0|SYSDBA");
    row("function", "F_ONE", int(plans::GranteeKind::Function), "PARTS", false, "S", false, "SYSDBA",
        "F_ONE|15|PARTS|0|S||0|SYSDBA");
    row("package", "TOOLS", int(plans::GranteeKind::Package), "PARTS", false, "S", false, "SYSDBA",
        "TOOLS|18|PARTS|0|S||0|SYSDBA");
    row("a column", "FRED", user, "CUSTOMER", false, "U/NAME", false, "SYSDBA", "FRED|8|CUSTOMER|0|U|NAME|0|SYSDBA");
    row("references on a column", "FRED", user, "CUSTOMER", false, "R/ID", false, "SYSDBA",
        "FRED|8|CUSTOMER|0|R|ID|0|SYSDBA");
    row("grant option", "FRED", user, "PARTS", false, "U", true, "SYSDBA", "FRED|8|PARTS|0|U||1|SYSDBA");
    row("the procedure form", "FRED", user, "ADD_ONE", true, "X", false, "SYSDBA", "FRED|8|ADD_ONE|5|X||0|SYSDBA");
    // The quotes around fred belong to this table only. The test strips them before it fills the
    // row, so it is the statement builder that has to add them again; the expected line shows the
    // stored name without them.
    row("granted by another", "\"fred\"", user, "ORDERS", false, "S", false, "BOSS", "fred|8|ORDERS|0|S||0|BOSS");
    // Objects of the other kinds, named "kind:NAME".
    row("execute on a function", "FRED", user, "function:F_ONE", false, "X", false, "SYSDBA",
        "FRED|8|F_ONE|15|X||0|SYSDBA");
    row("execute on a package", "FRED", user, "package:TOOLS", false, "X", true, "SYSDBA",
        "FRED|8|TOOLS|18|X||1|SYSDBA");
    row("usage on a sequence", "FRED", user, "sequence:NUMBERS", false, "G", false, "SYSDBA",
        "FRED|8|NUMBERS|14|G||0|SYSDBA");
    row("usage on an exception", "MANAGER", int(plans::GranteeKind::Role), "exception:E_LATE", false, "G", false,
        "BOSS", "MANAGER|13|E_LATE|7|G||0|BOSS");
}

void TestNames::eachStatementFormMakesItsRow()
{
    QFETCH(QString, grantee);
    QFETCH(int, userKind);
    QFETCH(QString, relation);
    QFETCH(bool, procedure);
    QFETCH(QString, code);
    QFETCH(bool, grantOption);
    QFETCH(QString, grantor);
    QFETCH(QString, stored);
    // Each row gets a fresh database, so a right left behind by one form cannot make the next one
    // pass.
    testing::Sandbox sandbox;
    const QString db = sandbox.createDatabase(
        QStringLiteral("forms.fdb"),
        testing::fixture() << QStringLiteral("CREATE ROLE MANAGER")
                           << QStringLiteral("CREATE TRIGGER T_LOG FOR ORDERS BEFORE INSERT AS BEGIN END")
                           << QStringLiteral("CREATE FUNCTION F_ONE RETURNS INTEGER AS BEGIN RETURN 1; END")
                           << QStringLiteral("CREATE PACKAGE TOOLS AS BEGIN PROCEDURE P; END")
                           << QStringLiteral("CREATE PACKAGE BODY TOOLS AS BEGIN PROCEDURE P AS BEGIN END END")
                           << QStringLiteral("CREATE SEQUENCE NUMBERS")
                           << QStringLiteral("CREATE EXCEPTION E_LATE 'late'"));
    static const QMap<QString, plans::ObjectKind> kinds{{"function", plans::ObjectKind::Function},
                                                        {"package", plans::ObjectKind::Package},
                                                        {"sequence", plans::ObjectKind::Sequence},
                                                        {"exception", plans::ObjectKind::Exception}};
    // The kind must be worked out before the prefix is cut off below. function:F_ONE first yields
    // the kind Function and then the bare name F_ONE. A name without a colon falls back to the
    // procedure flag and comes through the cut unchanged.
    const plans::ObjectKind object = relation.contains(QLatin1Char(':'))
                                         ? kinds.value(relation.section(QLatin1Char(':'), 0, 0))
                                         : (procedure ? plans::ObjectKind::Procedure : plans::ObjectKind::Relation);
    relation = relation.section(QLatin1Char(':'), -1);
    plans::Row r;
    r.user = grantee.startsWith(QLatin1Char('"')) ? grantee.mid(1, grantee.size() - 2) : grantee;
    r.userKind = plans::GranteeKind(userKind);
    r.object = relation;
    r.objectKind = object;
    r.code = code.front();
    r.column = code.section(QLatin1Char('/'), 1);
    r.grantOption = grantOption;
    r.grantor = grantor;
    const plans::Login login{QStringLiteral("SYSDBA"), true};
    // grantSql is not told the login and so writes no GRANTED BY. The test appends it when the row
    // names another grantor, quoted by the same rule as other catalogue names. The revoke further
    // down gets the login and adds the clause itself.
    QString grant = plans::grantSql(r);
    if (grantor != login.name)
        grant += QStringLiteral(" GRANTED BY ") + names::sqlName(grantor, NameKind::Catalogue);
    testing::Check check(db);
    // COALESCE is needed because a right on the whole object has no field name, and one NULL would
    // turn the whole concatenated line into NULL. The filter leaves out both types, so a row
    // stored under the wrong type still shows up and fails the comparison. The names go into the
    // text unescaped and must hold no apostrophe.
    const QString read = QStringLiteral("SELECT TRIM(RDB$USER) || '|' || RDB$USER_TYPE || '|' || "
                                        "TRIM(RDB$RELATION_NAME) || '|' || RDB$OBJECT_TYPE "
                                        "|| '|' || TRIM(RDB$PRIVILEGE) || '|' || COALESCE(TRIM(RDB$FIELD_NAME), '') || "
                                        "'|' || RDB$GRANT_OPTION || '|' "
                                        "|| TRIM(RDB$GRANTOR) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = '%1' AND "
                                        "RDB$RELATION_NAME = '%2' AND RDB$PRIVILEGE = '%3'")
                             .arg(r.user, relation, QString(r.code));
    KELVARON_CHECK(check.execute(grant));
    // Comparing with a list of one entry also fails when the statement makes extra rows, not just
    // when it makes the wrong one.
    QCOMPARE(check.rows(read), QStringList{stored});
    KELVARON_CHECK(check.execute(plans::revokeSql(r, login)));
    QCOMPARE(check.rows(read), QStringList());
}

// Typed names are sent without quotes, so the accepted ones are those the server can read as a
// plain identifier: a letter first, then letters, digits, dollar signs or underscores, 31
// characters at most. The rows with 31 and 32 characters stand on either side of that limit.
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
    // Reserved words must be caught in lower case too, since the server reads an undelimited
    // select as SELECT.
    QTest::newRow("reserved lower") << "select" << false;
    QTest::newRow("reserved user") << "user" << false;
}

void TestNames::typedUserNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    const QString problem = names::checkTypedUserName(name);
    QCOMPARE(problem.isEmpty(), accepted);
    // An empty result means the name is accepted. Otherwise the message has to quote the name
    // exactly as typed, so the user can see which input it refers to.
    if (!accepted)
        QVERIFY2(problem.contains(name), qPrintable(problem));
}

// The lists hold every object kind with rows of users and roles, never the server's own
// objects; the relation list, read from each kind's own table, gives the same names in the
// same order as the distinct object names of those rows.
void TestNames::catalogueTextsGiveTheListsRows()
{
    testing::Sandbox sandbox;
    const QString db = sandbox.createDatabase(
        QStringLiteral("lists.fdb"),
        testing::fixture() << QStringLiteral("CREATE ROLE MANAGER")
                           << QStringLiteral("GRANT SELECT ON PARTS TO MANAGER")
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
    // The parameters by name (:User or :Table, then :Kind), each in every place it stands; a
    // user's rows on every object the lists can hold.
    auto rows = [&](const QStringList &lines, const QStringList &parameters = {}) {
        QString text = lines.join(QLatin1Char('\n'));
        text.replace(QStringLiteral(":From"), QStringLiteral("''"))
            .replace(QStringLiteral(":To"), QLatin1Char('\'') + QChar(0xFFFD) + QLatin1Char('\''));
        const QStringList names{QStringLiteral(":User"), QStringLiteral(":Table"), QStringLiteral(":Kind")};
        for (const QString &name : names) {
            if (!text.contains(name))
                continue;
            // The first parameter serves as the user or the table and the second as the kind. A
            // parameter that was not given becomes an empty string, because value() does not fail
            // on an index out of range.
            const QString value = name == QLatin1String(":Kind") ? parameters.value(1) : parameters.value(0);
            text.replace(name, QLatin1Char('\'') + value + QLatin1Char('\''));
        }
        return check.rows(text);
    };
    auto names = [](const QStringList &rows) {
        QStringList out;
        for (const QString &row : rows)
            out << row.section(QLatin1Char('|'), 0, 0);
        return out;
    };
    // The order is part of the check: fred comes last because lower-case letters follow upper-case
    // ones. The procedure GET_ONE holds a right on CUSTOMER in this database, yet it must not
    // appear, as it is neither a user nor a role.
    QCOMPARE(names(rows(catalogue::userListSql())),
             QStringList({"ALICE", "BOB", "CAROL", "DORA", "FRED", "MANAGER", "SYSDBA", "fred"}));
    const QStringList relations{"ADD_ONE", "CUSTOMER", "GET_ONE", "MON$NOTES", "NUMBERS",
                                "ORDERS",  "PARTS",    "TOOLS",   "V_ORDERS"};
    // Each row with its kind: a view is told from a table, the package's procedure PARTS from
    // the table.
    QCOMPARE(rows(catalogue::relationListSql()),
             QStringList({"ADD_ONE|P", "CUSTOMER|T", "GET_ONE|P", "MON$NOTES|T", "NUMBERS|S", "ORDERS|T", "PARTS|T",
                          "TOOLS|K", "V_ORDERS|V"}));
    const QStringList distinct
        = rows({QStringLiteral("SELECT DISTINCT P.RDB$RELATION_NAME FROM RDB$USER_PRIVILEGES P"),
                QStringLiteral("WHERE ") + catalogue::catalogueCondition(),
                QStringLiteral("AND ") + catalogue::notSystemRelation(), QStringLiteral("ORDER BY 1")});
    QVERIFY2(distinct == relations, qPrintable(distinct.join(' ')));

    // The owner's rows on the system relations show nowhere.
    const QStringList ofOwner = rows(catalogue::privilegesOfUserSql(), {QStringLiteral("SYSDBA")});
    QStringList owned = names(ofOwner);
    owned.removeDuplicates();
    owned.sort();
    QCOMPARE(owned, relations);
    QVERIFY(
        rows(catalogue::privilegesOnRelationSql(), {QStringLiteral("RDB$RELATIONS"), QStringLiteral("0")}).isEmpty());
    // The count covers the rights from the shared fixture and MANAGER's SELECT granted above.
    // Changing the grants on PARTS in either place changes this number.
    QCOMPARE(rows(catalogue::privilegesOnRelationSql(), {QStringLiteral("PARTS"), QStringLiteral("0")}).size(), 7);
    // The rows of a name are those of its kind.
    QStringList onSequence
        = rows(catalogue::privilegesOnRelationSql(), {QStringLiteral("NUMBERS"), QStringLiteral("14")});
    onSequence.sort();
    // Each row with its holder, column, grant option, grantor and whether that grantor still
    // may give it.
    QCOMPARE(onSequence, QStringList({"BOB|G|14|BOB|8||0|SYSDBA|0", "SYSDBA|G|14|SYSDBA|8||1|SYSDBA|0"}));
    // The same name asked for as a relation gives nothing: the kind is part of the key, so a
    // sequence's rows cannot turn up under a table that shares its name.
    QVERIFY(rows(catalogue::privilegesOnRelationSql(), {QStringLiteral("NUMBERS"), QStringLiteral("0")}).isEmpty());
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
    // The kinds of grantee and object are not set here, so the row relies on the defaults of
    // plans::Row meaning a user and a relation.
    plans::Row r;
    r.user = grantee;
    r.object = QStringLiteral("PARTS");
    r.code = QLatin1Char('U');
    r.grantor = QStringLiteral("SYSDBA");
    KELVARON_CHECK(check.execute(plans::grantSql(r)));
    // holds is asked with the grantee as the catalogue stores it. If the quoting let fred out
    // bare, the right would land on FRED and this check would fail.
    QVERIFY(check.holds(grantee, QStringLiteral("PARTS"), QLatin1Char('U')));
    KELVARON_CHECK(check.execute(plans::revokeSql(r, {QStringLiteral("SYSDBA"), true})));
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
        // The name is sent without quotes on purpose, to see the server's own verdict. Only an
        // EngineError counts as a refusal; without one, the flag stays false and the check below
        // names the word.
        try {
            check.execute(QStringLiteral("GRANT SELECT ON PARTS TO %1").arg(QLatin1String(word)));
        } catch (const platform::EngineError &) {
            refused = true;
        }
        QVERIFY2(refused, word);
    }
    // Not reserved in Firebird 3: accepted bare.
    QVERIFY(!names::isReservedWord(QStringLiteral("MANAGER")));
    // No role or user MANAGER is created here. The server records a grant to a user name without
    // looking it up, so the statement can fail only if the bare word itself is refused.
    check.execute(QStringLiteral("GRANT SELECT ON PARTS TO MANAGER"));
}

// The quoting covers every word the server refuses bare as a grantee, and the check of typed
// names refuses each: every upper-case word of the engine library is put to the server's own
// parser, bare and then as the quoting writes it. Preparing is enough; nothing runs.
void TestNames::everyWordTheServerRefusesBareIsQuoted()
{
    testing::Sandbox sandbox;
    const QString db
        = sandbox.createDatabase(QStringLiteral("words.fdb"), {QStringLiteral("CREATE TABLE PARTS (ID INTEGER)")});
    platform::Connection connection;
    // Attaching comes before the search for the engine library, because an embedded attachment is
    // what loads it into this process, and engineLibraries looks there first.
    KELVARON_CHECK(connection.attach(db, QStringLiteral("SYSDBA"), QString()));
    const QStringList engines = engineLibraries();
    if (engines.isEmpty())
        QFAIL("No engine library (libEngine*.so) found: none loaded in this process, none in $FIREBIRD/plugins, "
              "in the client library's plugin folder or beside the client library.");
    QSet<QString> words;
    for (const QString &engine : engines) {
        QFile file(engine);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(QStringLiteral("cannot read ") + engine));
        words.unite(upperCaseWords(file.readAll()));
    }
    // An EngineError while preparing is taken as a refusal. The rest of the statement is fixed and
    // names a table that exists, so the grantee is the one part that varies between calls.
    auto accepted = [&](const QString &grantee) {
        try {
            const auto statement = connection.prepare(QStringLiteral("GRANT SELECT ON PARTS TO ") + grantee);
            return statement != nullptr;
        } catch (const platform::EngineError &) {
            return false;
        }
    };
    // The order of a QSet is unspecified; sorting keeps the words in a failure message in the same
    // order from run to run.
    QStringList sorted(words.begin(), words.end());
    sorted.sort();
    QStringList refused;
    QStringList bare; // refused bare, yet sent bare: by the quoting, or typed and let through
    QStringList stillRefused; // refused even as the quoting writes them
    for (const QString &word : sorted) {
        // A word accepted bare needs no quotes, so it is skipped. Quoting such a word needlessly
        // does no harm and is not reported.
        if (accepted(word))
            continue;
        // The full list of refusals is kept to prove that the sweep met real keywords. Without
        // that check, a library that yielded no useful words would leave the other two lists empty
        // and the test would pass without having tested anything.
        refused << word;
        // Two routes lead to a bare word in a statement: the catalogue quoting may leave it as it
        // is, or the check of typed names may let it through. A refused word has to be stopped on
        // both, and only then is its quoted form tried.
        const QString quoted = names::sqlName(word, NameKind::Catalogue);
        if (quoted == word || names::checkTypedUserName(word).isEmpty())
            bare << word;
        else if (!accepted(quoted))
            stillRefused << word;
    }
    // The words gathered hold the parser's keywords, whatever the version of the engine.
    for (const char *keyword : {"SELECT", "GRANT", "USER", "TABLE"})
        QVERIFY2(refused.contains(QLatin1String(keyword)),
                 qPrintable(QStringLiteral("%1 not among the words read from %2").arg(keyword, engines.join(", "))));
    QVERIFY2(bare.isEmpty(), qPrintable(QStringLiteral("refused bare, yet sent bare: ") + bare.join(' ')));
    QVERIFY2(stillRefused.isEmpty(), qPrintable(QStringLiteral("refused quoted: ") + stillRefused.join(' ')));
}

// The rows of many names read together, several queries of a few names each, are the rows of
// each name read alone.
void TestNames::readingManyNamesAtOnce()
{
    QStringList statements;
    QStringList relations;
    QStringList users;
    // Table Ti gives SELECT to Ui and INSERT to the next user, with i % 11 + 1 closing the ring:
    // T1 gives INSERT to U2, and T11 gives it to U1. Each user thus holds rights on two tables and
    // each table has two holders besides the owner, so the sets of objects overlap from user to
    // user.
    for (int i = 1; i <= 11; ++i) {
        const QString table = QStringLiteral("T%1").arg(i);
        const QString user = QStringLiteral("U%1").arg(i);
        relations << table;
        users << user;
        statements << QStringLiteral("CREATE TABLE %1 (ID INTEGER)").arg(table)
                   << QStringLiteral("GRANT SELECT ON %1 TO %2").arg(table, user)
                   << QStringLiteral("GRANT INSERT ON %1 TO U%2").arg(table).arg(i % 11 + 1);
    }
    testing::Sandbox sandbox;
    const QString db = sandbox.createDatabase(QStringLiteral("many.fdb"), statements);
    platform::Connection connection;
    connection.attach(db, QStringLiteral("SYSDBA"), QString());
    plans::ServerRows read(&connection);
    // Reduces rows to sorted text, so that two reads compare equal whatever order their queries
    // returned. Duplicates are kept, and a row delivered twice makes the comparison fail.
    auto text = [](const plans::Rows &rows) {
        QStringList out;
        for (const plans::Row &r : rows)
            out << r.user + QLatin1Char(' ') + r.object + QLatin1Char(' ') + r.code + QLatin1Char(' ') + r.grantor;
        out.sort();
        return out;
    };
    plans::Rows alone;
    for (const QString &relation : relations)
        plans::merge(alone, read.onObject(relation));
    QCOMPARE(alone.size(), size_t(11 * (5 + 2))); // the owner's five rows on each table too
    // NONE exists nowhere and must add nothing, and T1 is asked for twice but its rows must come
    // back once. The thirteen names therefore still give the 77 rows of the eleven tables.
    QCOMPARE(text(read.onObjects(relations + QStringList{QStringLiteral("NONE"), relations.front()})), text(alone));
    // Reads the rows on the objects a user holds rights on, other holders included. U1 to U9 reach
    // T1 to T9 and, through U1, T11, but not T10, whose holders are U10 and U11. U1 and U2 both
    // lead to T1, so merge has to drop rows already gathered for the comparison to hold.
    plans::Rows held;
    for (const QString &user : users.mid(0, 9))
        plans::merge(held, read.onObjectsOf(user));
    QCOMPARE(text(read.onObjectsOf(users.mid(0, 9))), text(held));
    // All eleven users together reach all eleven tables, so this read must equal the one made
    // table by table, the owner's rows included.
    QCOMPARE(text(read.onObjectsOf(users)), text(alone));
}

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestNames)
#include "test_names.moc"
