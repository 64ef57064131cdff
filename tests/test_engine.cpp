// The engine layer against real embedded Firebird databases: the alias session, the
// connection, the datasets and their behaviours, statements, the procedure cursor and
// positioning by name.

#include "platform/AliasSession.h"
#include "platform/Errors.h"
#include "platform/Query.h"
#include "privileges/Browsing.h"
#include "support/Support.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

using platform::DataSet;
using platform::Query;

namespace {

// A query over NAMES, with a field for the name and a counter of after-scroll events.
struct NamesQuery
{
    // The text is built clause by clause, so the filter has to be added between the SELECT and the
    // sort. Without an order the rows come back ascending, ALICE, FRED, SYSDBA, which the expected
    // values below rely on.
    explicit NamesQuery(platform::Connection *db, const QString &where = {}, const QString &order = {}) : query(db)
    {
        query.addField(QStringLiteral("NAME"), 31, {}, 25);
        query.addSql(QStringLiteral("SELECT NAME FROM NAMES"));
        if (!where.isEmpty())
            query.addSql(where);
        query.addSql(order.isEmpty() ? QStringLiteral("ORDER BY NAME") : order);
        // The handler holds the address of this object, so a copied or moved NamesQuery would
        // count into the wrong place. It is set before the caller opens the query, so the
        // opening's own event is counted too.
        query.afterScroll = [this](DataSet *) { ++scrolls; };
    }
    // Gives the name on the current row, or an empty string when the result has no row.
    QString name() const { return query.field(0)->asString(); }
    Query query;
    int scrolls = 0;
};

} // namespace

// Qt Test runs the private slots in declaration order and takes the rows for a test from the slot
// of the same name ending in _data. The tests share one database whose NAMES table starts with
// ALICE, FRED and SYSDBA, so a test that changes those rows has to put them back before it ends.
class TestEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void aliasSession_data();
    void aliasSession();
    void aliasWithoutDriverType();
    void aliasListedOnceFirstSectionWins();
    void aliasFileThatIsNoFile_data();
    void aliasFileThatIsNoFile();
    void aliasBytesThatAreNotUtf8();
    void connectTimeoutOfAnAlias_data();
    void connectTimeoutOfAnAlias();
    void loginUsesExactlyTheGivenUser();
    void failedOpenSaysWhy();

    void openAndClose();
    void navigation_data();
    void navigation();
    void bookmarks_data();
    void bookmarks();
    void disabledControls();
    void fieldValues();
    void fieldRenaming();
    void preparationAndText();
    void reopenSeesAnotherAttachmentsGrant();
    void statements();
    void namesAreRightTrimmed();

    void locateName_data();
    void locateName();
    void locateNameReopenFindsNewRow();

private:
    // Path of the shared database, set once in initTestCase and read by the tests that need a
    // second attachment or an alias to it.
    QString m_db;
    // Owned by the class from initTestCase to cleanupTestCase. Some tests create a further local
    // sandbox for their own alias file.
    testing::Sandbox *m_sandbox = nullptr;
    // Owned, and replaced around each test function and each of its data rows, so a test may close
    // it without affecting the next one.
    platform::Connection *m_connection = nullptr;
};

void TestEngine::initTestCase()
{
    m_sandbox = new testing::Sandbox;
    QStringList statements = testing::fixture();
    // NOTE is never filled by the inserts, which gives fieldValues its null. CODE is a CHAR(6), so
    // the engine pads 'S' with five blanks, which is what namesAreRightTrimmed needs.
    statements << QStringLiteral("CREATE TABLE NAMES (NAME VARCHAR(31), NOTE VARCHAR(10), CODE CHAR(6))");
    for (const char *name : {"ALICE", "FRED", "SYSDBA"})
        statements << QStringLiteral("INSERT INTO NAMES (NAME, CODE) VALUES ('%1', 'S')").arg(QLatin1String(name));
    statements << QStringLiteral("CREATE TABLE EMPTY_NAMES (NAME VARCHAR(31))");
    m_db = m_sandbox->createDatabase(QStringLiteral("engine.fdb"), statements);
    m_sandbox->writeAliases({{QStringLiteral("ENGINE"), m_db}});
}

void TestEngine::cleanupTestCase()
{
    delete m_sandbox;
}

// Qt Test calls this before each test function and again for each data row, so no open dataset or
// preparation carries over from one case to another.
void TestEngine::init()
{
    m_connection = new platform::Connection;
    m_connection->attach(m_db, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
}

// Runs after the test function has returned, when its local queries are already destroyed, so the
// connection outlives the datasets built on it.
void TestEngine::cleanup()
{
    delete m_connection;
    m_connection = nullptr;
}

// ---- Alias session and connection ---------------------------------------------------------

void TestEngine::aliasSession_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("names");
    // The order is that of the file, not alphabetical, and ALPHA stays in the list although its
    // driver type differs from the others.
    QTest::newRow("engine order kept") << "[ZED]\nTYPE=INTRBASE\n[ALPHA]\nTYPE=DBASE\n[MID]\nTYPE=INTRBASE\n"
                                       << QStringList{"ZED", "ALPHA", "MID"};
    // Lines starting with a semicolon or a hash are skipped both outside a section and within one,
    // and a blank line does not end the reading.
    QTest::newRow("comments and blanks") << "; engine aliases\n\n[ONE]\n# note\nTYPE=INTRBASE\n" << QStringList{"ONE"};
    QTest::newRow("empty file") << "" << QStringList{};
}

void TestEngine::aliasSession()
{
    QFETCH(QString, file);
    QFETCH(QStringList, names);
    testing::Sandbox sandbox;
    sandbox.writeAliases(file);
    QCOMPARE(platform::AliasSession::defaultSession().aliasNames(), names);
    // A missing alias file is an empty list, not an error.
    QFile::remove(platform::AliasSession::aliasFilePath());
    // The same session has just answered from the file, so this also shows that it does not go on
    // returning names it read earlier.
    QVERIFY(platform::AliasSession::defaultSession().aliasNames().isEmpty());
    m_sandbox->writeAliases({{QStringLiteral("ENGINE"), m_db}});
}

// A section lacking TYPE is an error only when that alias is asked for its driver type. GOOD
// stands after BROKEN in the file and still has to answer.
void TestEngine::aliasWithoutDriverType()
{
    testing::Sandbox sandbox;
    sandbox.writeAliases(QStringLiteral("[BROKEN]\nSERVER NAME=/nowhere.fdb\n[GOOD]\nTYPE=INTRBASE\n"));
    auto &session = platform::AliasSession::defaultSession();
    QCOMPARE(session.driverType(QStringLiteral("GOOD")), QStringLiteral("INTRBASE"));
    try {
        session.driverType(QStringLiteral("BROKEN"));
        // QFAIL records a failure and leaves the function, so this line is reached only if the
        // call above did not throw. The other try blocks in this class use the same pattern.
        QFAIL("no error for an alias without a driver type");
    } catch (const platform::EngineError &e) {
        // The message has to name the alias, since a user with many aliases could not otherwise
        // tell which section to mend. qPrintable shows the actual text if the check fails.
        QVERIFY2(e.message().contains(QStringLiteral("BROKEN")), qPrintable(e.message()));
    }
}

// Section names are matched without regard to case, so [db] repeats [DB] and is dropped as a
// whole. Its CONNECT TIMEOUT=3 is not merged into the first section either: that one gives no
// timeout, so the default is returned and not 3.
void TestEngine::aliasListedOnceFirstSectionWins()
{
    testing::Sandbox sandbox;
    sandbox.writeAliases(QStringLiteral("[DB]\nTYPE=INTRBASE\nSERVER NAME=/first.fdb\n"
                                        "[OTHER]\nTYPE=INTRBASE\nSERVER NAME=/other.fdb\n"
                                        "[db]\nTYPE=DBASE\nSERVER NAME=/second.fdb\nCONNECT TIMEOUT=3\n"));
    auto &session = platform::AliasSession::defaultSession();
    QCOMPARE(session.aliasNames(), QStringList({"DB", "OTHER"}));
    for (const QString &name : {QStringLiteral("DB"), QStringLiteral("db")}) {
        QCOMPARE(session.serverName(name), QStringLiteral("/first.fdb"));
        QCOMPARE(session.driverType(name), QStringLiteral("INTRBASE"));
        QCOMPARE(session.connectTimeout(name), platform::AliasSession::defaultConnectTimeout);
    }
}

void TestEngine::aliasFileThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    // Opening a pipe for reading blocks until some process opens it for writing, so the kind of
    // file has to be checked before a blocking open.
    QTest::newRow("a pipe") << "fifo";
    QTest::newRow("a folder") << "folder";
}

// Refused at once with a clear error; a pipe nobody writes to never holds up the start.
void TestEngine::aliasFileThatIsNoFile()
{
    QFETCH(QString, kind);
    testing::Sandbox sandbox;
    const QString path = platform::AliasSession::aliasFilePath();
    // Creates only the parent folder and leaves the path itself free, because both mkfifo and
    // mkdir fail on a name that already exists.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(path));
    try {
        platform::AliasSession::defaultSession().aliasNames();
        QFAIL("an alias file that is no regular file was read");
    } catch (const platform::FileError &e) {
        // The path must be in the message along with the reason, so that the user can find the
        // offending entry.
        QVERIFY2(e.message().contains(path) && e.message().contains(QStringLiteral("not a regular file")),
                 qPrintable(e.message()));
    }
}

// A name is shown with the bytes that are not UTF-8 replaced, and its alias opens its path; a
// connection string reaches the engine as the file holds it, byte for byte.
void TestEngine::aliasBytesThatAreNotUtf8()
{
    testing::Sandbox sandbox;
    // The byte e9 opens a three-byte sequence in UTF-8, so followed by a dot or a bracket it is
    // invalid. In the literals, a hex escape takes in all hex digits that follow it; the dot here
    // and the bracket below end it, while a letter from a to f would be swallowed.
    const QByteArray latinPath = QFile::encodeName(sandbox.path(QStringLiteral("caf"))) + "\xe9.fdb";
    const QByteArray file = "[CAF\xe9]\nTYPE=INTRBASE\nSERVER NAME=" + QFile::encodeName(m_db)
                            + "\n"
                              "[LATIN]\nTYPE=INTRBASE\nSERVER NAME="
                            + latinPath + "\n";
    sandbox.writeAliases(QString()); // makes the folder
    QFile out(platform::AliasSession::aliasFilePath());
    // The file is written as raw bytes because a QString cannot carry a lone e9 through to UTF-8
    // output unchanged.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
    // Closing flushes the buffered bytes to disk before the session reads the file.
    out.close();

    auto &session = platform::AliasSession::defaultSession();
    // The single bad byte becomes one replacement character, so the shown name is four characters
    // long.
    const QString shown = QStringLiteral("CAF") + QChar(QChar::ReplacementCharacter);
    QCOMPARE(session.aliasNames(), QStringList({shown, "LATIN"}));
    // The path is compared as bytes. Had it passed through the same decoding as the name, the e9
    // would be lost and the engine would look for another file.
    QCOMPARE(session.connectionString(QStringLiteral("LATIN")), latinPath);
    platform::Connection db;
    // The shown name no longer equals the bytes in the file, yet looking it up must lead back to
    // the same section.
    db.aliasName = shown;
    db.params << QStringLiteral("USER NAME=SYSDBA") << QStringLiteral("PASSWORD=masterkey");
    db.open();
    QVERIFY(db.connected());
    // Three rows in NAMES prove that the alias led to the shared database. Values arrive as text,
    // hence the comparison with a string.
    QCOMPARE(db.prepare(QStringLiteral("SELECT COUNT(*) FROM NAMES"))->run({}).rows.at(0).at(0), QStringLiteral("3"));
}

void TestEngine::connectTimeoutOfAnAlias_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("seconds"); // 0: an error
    QTest::newRow("none given") << "" << platform::AliasSession::defaultConnectTimeout;
    QTest::newRow("given") << "CONNECT TIMEOUT=2" << 2;
    // The key is recognised in lower case and with blanks around the equals sign.
    QTest::newRow("with blanks") << "connect timeout = 40" << 40;
    // A value that is given but unusable is an error and does not fall back to the default, which
    // is kept for aliases without the line.
    QTest::newRow("not a number") << "CONNECT TIMEOUT=soon" << 0;
    QTest::newRow("zero") << "CONNECT TIMEOUT=0" << 0;
}

void TestEngine::connectTimeoutOfAnAlias()
{
    QFETCH(QString, line);
    QFETCH(int, seconds);
    testing::Sandbox sandbox;
    // For the row without a timeout the placeholder becomes empty, which leaves a harmless blank
    // line in the section.
    sandbox.writeAliases(QStringLiteral("[DB]\nTYPE=INTRBASE\nSERVER NAME=/x.fdb\n%1\n").arg(line));
    auto &session = platform::AliasSession::defaultSession();
    // Rows that expect a number end here; those with 0 go on to the part that expects the
    // exception.
    if (seconds > 0) {
        QCOMPARE(session.connectTimeout(QStringLiteral("DB")), seconds);
        return;
    }
    try {
        session.connectTimeout(QStringLiteral("DB"));
        QFAIL("a timeout that is no number of seconds was taken");
    } catch (const platform::EngineError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("CONNECT TIMEOUT")), qPrintable(e.message()));
    }
}

// The alias names one user and the parameters another, and the parameters must win. The name is
// asked from the engine through CURRENT_USER, so the test sees who is really logged in and not
// what the connection object remembers.
void TestEngine::loginUsesExactlyTheGivenUser()
{
    testing::Sandbox sandbox;
    sandbox.writeAliases(QStringLiteral("[DB]\nTYPE=INTRBASE\nSERVER NAME=%1\nUSER NAME=NOBODY\n").arg(m_db));
    platform::Connection db;
    db.aliasName = QStringLiteral("DB");
    // The embedded engine does not check the password, so any text will do here.
    db.params << QStringLiteral("USER NAME=ALICE") << QStringLiteral("PASSWORD=any");
    db.open();
    QVERIFY(db.connected());
    const platform::ResultSet result = db.prepare(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE"))->run({});
    QCOMPARE(result.rows.at(0).at(0), QStringLiteral("ALICE"));
    db.close();
    QVERIFY(!db.connected());
}

void TestEngine::failedOpenSaysWhy()
{
    platform::Connection db;
    try {
        // The folder is missing as well as the file, so the engine can neither open nor create
        // anything at this path.
        db.attach(m_sandbox->path(QStringLiteral("missing/none.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("x"));
        QFAIL("opened a missing database");
    } catch (const platform::EngineError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("none.fdb")), qPrintable(e.message()));
    }
    // A failed attach must leave the object unconnected, not half open.
    QVERIFY(!db.connected());
}

// ---- Datasets -------------------------------------------------------------------------------

void TestEngine::openAndClose()
{
    NamesQuery names(m_connection);
    names.query.open();
    // Opening fires one scroll event for landing on the first row, and closing fires none, so the
    // count is still 1 after the close below.
    QCOMPARE(names.scrolls, 1);
    // Row numbers start at 0; -1 means there is no current row, as the empty result below shows.
    QCOMPARE(names.query.recNo(), 0);
    QVERIFY(names.query.bof());
    QVERIFY(!names.query.eof());
    QCOMPARE(names.query.recordCount(), 3);
    names.query.close();
    QCOMPARE(names.scrolls, 1);
    // A count of -1 marks a closed dataset, which keeps it distinct from an open one without rows.
    QCOMPARE(names.query.recordCount(), -1);

    NamesQuery empty(m_connection, QStringLiteral("WHERE NAME = 'NOBODY'"));
    empty.query.open();
    // The opening event fires even when there is no row to land on, so handlers must cope with an
    // empty dataset.
    QCOMPARE(empty.scrolls, 1);
    QVERIFY(empty.query.bof() && empty.query.eof());
    QCOMPARE(empty.query.recNo(), -1);
    QCOMPARE(empty.query.recordCount(), 0); // never -1 while open
}

void TestEngine::navigation_data()
{
    // Moves after opening on ALICE, FRED, SYSDBA: F first, L last, N next, P prior.
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");
    QTest::addColumn<int>("scrolls"); // after the opening's own
    QTest::newRow("next") << "N"
                          << ""
                          << "FRED" << false << false << 1;
    // Standing on the last row is not yet EOF. The flag is set by a next that finds no further
    // row, or at once by last.
    QTest::newRow("next to last") << "NN"
                                  << ""
                                  << "SYSDBA" << false << false << 2;
    // Opening lands on ALICE, the first N moves to FRED, the second to SYSDBA, and the third finds
    // nothing: the cursor stays on SYSDBA, EOF is set and the event still fires, making 3.
    QTest::newRow("next from last sets EOF and fires") << "NNN"
                                                       << ""
                                                       << "SYSDBA" << false << true << 3;
    QTest::newRow("next at EOF fires nothing") << "NNNN"
                                               << ""
                                               << "SYSDBA" << false << true << 3;
    // Opening already sets BOF, so a prior has nothing to change and stays silent.
    QTest::newRow("prior at BOF fires nothing") << "P"
                                                << ""
                                                << "ALICE" << true << false << 0;
    QTest::newRow("prior from second row") << "NP"
                                           << ""
                                           << "ALICE" << false << false << 2;
    // N goes to FRED, the first P returns to ALICE with BOF still clear, and the second P cannot
    // move, so it sets BOF and fires the third event.
    QTest::newRow("prior from first sets BOF and fires") << "NPP"
                                                         << ""
                                                         << "ALICE" << true << false << 3;
    QTest::newRow("last") << "L"
                          << ""
                          << "SYSDBA" << false << true << 1;
    QTest::newRow("last then prior") << "LP"
                                     << ""
                                     << "FRED" << false << false << 2;
    QTest::newRow("first") << "LF"
                           << ""
                           << "ALICE" << true << false << 2;
    // Unlike next and prior, first fires its event even on an empty result.
    QTest::newRow("empty first") << "F"
                                 << "WHERE NAME = 'X'"
                                 << "" << true << true << 1;
    QTest::newRow("empty next") << "N"
                                << "WHERE NAME = 'X'"
                                << "" << true << true << 0;
    QTest::newRow("empty prior") << "P"
                                 << "WHERE NAME = 'X'"
                                 << "" << true << true << 0;
    // The failed next sets EOF but leaves the cursor where opening put it, so BOF stays set too
    // and both flags are true on a result that has a row.
    QTest::newRow("one row next") << "N"
                                  << "WHERE NAME = 'FRED'"
                                  << "FRED" << true << true << 1;
}

void TestEngine::navigation()
{
    QFETCH(QString, moves);
    QFETCH(QString, where);
    QFETCH(QString, name);
    QFETCH(bool, bof);
    QFETCH(bool, eof);
    QFETCH(int, scrolls);
    NamesQuery names(m_connection, where);
    names.query.open();
    // Drops the opening's event, so the expected counts cover the moves alone.
    names.scrolls = 0;
    for (QChar move : moves) {
        switch (move.toLatin1()) {
        case 'F':
            names.query.first();
            break;
        case 'L':
            names.query.last();
            break;
        case 'N':
            names.query.next();
            break;
        case 'P':
            names.query.prior();
            break;
        }
    }
    QCOMPARE(names.name(), name);
    QCOMPARE(names.query.bof(), bof);
    QCOMPARE(names.query.eof(), eof);
    QCOMPARE(names.scrolls, scrolls);
}

void TestEngine::bookmarks_data()
{
    QTest::addColumn<QString>("before"); // statement run after the bookmark is taken
    QTest::addColumn<bool>("reopen");
    QTest::addColumn<QString>("expected");
    QTest::newRow("same opening") << "" << false << "FRED";
    QTest::newRow("after re-open") << "" << true << "FRED";
    // With AARON added, FRED moves from row 1 to row 2, and with ALICE removed it moves to row 0.
    // A bookmark that kept just the row number would land on the wrong name in both cases.
    QTest::newRow("rows added before it") << "INSERT INTO NAMES (NAME) VALUES ('AARON')" << true << "FRED";
    QTest::newRow("rows removed before it") << "DELETE FROM NAMES WHERE NAME = 'ALICE'" << true << "FRED";
    QTest::newRow("its name gone: first row") << "DELETE FROM NAMES WHERE NAME = 'FRED'" << true << "ALICE";
}

void TestEngine::bookmarks()
{
    QFETCH(QString, before);
    QFETCH(bool, reopen);
    QFETCH(QString, expected);
    NamesQuery names(m_connection);
    names.query.open();
    // Moves to FRED, the name the bookmark is to remember.
    names.query.next();
    platform::Bookmark bookmark = names.query.getBookmark();
    QVERIFY(bookmark);
    if (!before.isEmpty())
        m_connection->execute(before);
    if (reopen) {
        names.query.close();
        names.query.open();
    }
    // Leaves the bookmarked row, so that going back is a real move in the cases that keep the same
    // opening.
    names.query.last();
    names.scrolls = 0;
    names.query.gotoBookmark(bookmark);
    QCOMPARE(names.name(), expected);
    QCOMPARE(names.scrolls, 1);
    // Freeing takes the variable by reference and empties it, which lets the next lines use it as
    // no bookmark.
    DataSet::freeBookmark(bookmark);
    QVERIFY(!bookmark);
    names.query.gotoBookmark(bookmark); // going to no bookmark does nothing
    QCOMPARE(names.scrolls, 1);
    QCOMPARE(names.name(), expected);

    // Restores the shared rows for the later tests. SYSDBA is not touched by the data rows, so
    // only the other two may need to be put back.
    m_connection->execute(QStringLiteral("DELETE FROM NAMES WHERE NAME NOT IN ('ALICE', 'FRED', 'SYSDBA')"));
    for (const char *name : {"ALICE", "FRED"}) {
        // Updates the row if the name exists and inserts it otherwise, so the same statement fits
        // every data row. CODE is written too, because namesAreRightTrimmed reads it from FRED.
        m_connection->execute(
            QStringLiteral("UPDATE OR INSERT INTO NAMES (NAME, CODE) VALUES ('%1', 'S') MATCHING (NAME)")
                .arg(QLatin1String(name)));
    }
    // No bookmark of a closed dataset.
    names.query.close();
    QVERIFY(!names.query.getBookmark());
}

void TestEngine::disabledControls()
{
    NamesQuery names(m_connection);
    QSignalSpy refreshes(&names.query, &DataSet::dataChanged);
    QSignalSpy moves(&names.query, &DataSet::rowChanged);
    // Disabling is counted: two calls need two enables before the controls hear anything again.
    names.query.disableControls();
    names.query.disableControls();
    names.query.open();
    names.query.next();
    names.query.close();
    names.query.open();
    // The first open, the next and the second open fire one event each; the close fires none.
    QCOMPARE(names.scrolls, 3); // events keep firing while controls hear nothing
    QCOMPARE(refreshes.count(), 0);
    QCOMPARE(moves.count(), 0);
    names.query.enableControls();
    QCOMPARE(refreshes.count(), 0);
    names.query.enableControls();
    QCOMPARE(refreshes.count(), 1); // one refresh when the count returns to zero
    names.query.enableControls(); // never below zero
    QCOMPARE(refreshes.count(), 1);
    QVERIFY(!names.query.controlsDisabled());
    // With the count back at zero, a move reaches the controls again as a row change, not as a
    // full refresh.
    names.query.next();
    QCOMPARE(moves.count(), 1);
}

void TestEngine::fieldValues()
{
    Query query(m_connection);
    query.addField(QStringLiteral("NAME"), 31);
    query.addField(QStringLiteral("NOTE"), 10);
    query.addSql(QStringLiteral("SELECT NAME, NOTE FROM NAMES WHERE NAME = :Name"));
    // A field reads as an empty string in three states, checked in turn: dataset closed, value
    // null, and no row. Callers cannot tell these apart by the text alone.
    QCOMPARE(query.field(1)->asString(), QString()); // closed
    query.setParam(0, QStringLiteral("FRED"));
    query.open();
    QCOMPARE(query.field(0)->asString(), QStringLiteral("FRED"));
    QCOMPARE(query.field(1)->asString(), QString()); // null
    query.close();
    query.setParam(0, QStringLiteral("NOBODY"));
    query.open();
    QCOMPARE(query.field(0)->asString(), QString()); // empty result
    // The text has one parameter, so index 0 is the only valid one and index 1 must throw.
    QVERIFY_THROWS_EXCEPTION(platform::EngineError, query.setParam(1, QStringLiteral("X")));
}

void TestEngine::fieldRenaming()
{
    NamesQuery names(m_connection);
    names.query.clearSql();
    names.query.addSql(QStringLiteral("SELECT NAME, 'X' AS OTHER FROM NAMES ORDER BY NAME"));
    // A second field is needed so that a rename can clash with a name other than the field's own.
    names.query.addField(QStringLiteral("OTHER"), 1, {}, 1);
    platform::Field *name = names.query.field(0);
    try {
        name->setFieldName(QStringLiteral("NAME")); // its own name counts
        QFAIL("renamed a field to the name it has");
    } catch (const platform::EngineError &e) {
        QCOMPARE(e.message(), QStringLiteral("Duplicate field name 'NAME'"));
    }
    QVERIFY_THROWS_EXCEPTION(platform::EngineError, name->setFieldName(QStringLiteral("OTHER")));
    // A name that has been given up can be taken again. The field must be called NAME once more
    // before opening, since it has to match a column of the result.
    name->setFieldName(QStringLiteral("N"));
    name->setFieldName(QStringLiteral("NAME"));
    names.query.open();
    // An open dataset refuses any rename, even to a free name, and the old name stays in force.
    QVERIFY_THROWS_EXCEPTION(platform::EngineError, name->setFieldName(QStringLiteral("N")));
    QCOMPARE(name->fieldName(), QStringLiteral("NAME"));
    QCOMPARE(name->size, 31);
    QCOMPARE(name->displayWidth, 25);
    names.query.close();
    names.query.open();
    // Callers may therefore hold on to a field pointer across closing and opening.
    QCOMPARE(names.query.field(0), name); // the field keeps its identity
}

void TestEngine::preparationAndText()
{
    Query query(m_connection);
    query.addField(QStringLiteral("NAME"), 31);
    query.addSql(QStringLiteral("SELECT NAME FROM NAMES"));
    // The colon inside the quotes belongs to a literal. The scan for parameters has to skip quoted
    // text, or a second name would be found beside From.
    query.addSql(QStringLiteral("WHERE NAME >= :From AND NAME <> ':not a parameter'"));
    // Each addSql call adds a line break after its text, the last one included.
    QCOMPARE(query.text(),
             QStringLiteral("SELECT NAME FROM NAMES\nWHERE NAME >= :From AND NAME <> ':not a parameter'\n"));
    QCOMPARE(query.paramNames(), QStringList{"From"});
    QVERIFY(!query.prepared());
    query.prepare();
    QVERIFY(query.prepared());
    query.setParam(0, QStringLiteral("B"));
    query.open();
    // Of the three names, FRED and SYSDBA are not less than B.
    QCOMPARE(query.recordCount(), 2);
    query.close();
    query.open(); // the parameter keeps its value across a re-open
    QCOMPARE(query.recordCount(), 2);
    // Closing a query keeps its preparation; replacing the text or closing the connection discards
    // it.
    QVERIFY(query.prepared());
    // A new text closes the query and discards the preparation and the parameters.
    query.clearSql();
    QVERIFY(!query.active());
    QVERIFY(!query.prepared());
    query.addSql(QStringLiteral("SELECT NAME FROM NAMES"));
    QVERIFY(query.paramNames().isEmpty());
    query.open();
    QCOMPARE(query.recordCount(), 3);
    // Closing the connection closes its datasets.
    m_connection->close();
    QVERIFY(!query.active());
    QVERIFY(!query.prepared());
}

// The first opening must not pin what later ones see. If the query went on reading in a snapshot
// taken before the grant, the count after reopening would still be 0.
void TestEngine::reopenSeesAnotherAttachmentsGrant()
{
    Query privileges(m_connection);
    privileges.addField(QStringLiteral("RDB$RELATION_NAME"), 31);
    privileges.addSql(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$USER_PRIVILEGES WHERE RDB$USER = :User"));
    privileges.prepare();
    privileges.setParam(0, QStringLiteral("NEWCOMER"));
    privileges.open();
    QCOMPARE(privileges.recordCount(), 0);

    // A separate attachment makes the change, so nothing the first connection knows can account
    // for the new row.
    testing::Check other(m_db);
    other.execute(QStringLiteral("GRANT SELECT ON PARTS TO NEWCOMER"));
    privileges.close();
    privileges.open();
    QCOMPARE(privileges.recordCount(), 1);
    other.execute(QStringLiteral("REVOKE SELECT ON PARTS FROM NEWCOMER"));
    privileges.close();
    privileges.open();
    QCOMPARE(privileges.recordCount(), 0);
}

void TestEngine::statements()
{
    Query change(m_connection);
    QSignalSpy executed(&change, &Query::executing);
    change.addSql(QStringLiteral("GRANT UPDATE ON PARTS TO WORKER"));
    change.execSql();
    QCOMPARE(executed.count(), 1);
    // The signal carries the statement without the line break that addSql puts at the end of the
    // text.
    QCOMPARE(executed.at(0).at(0).toString(), QStringLiteral("GRANT UPDATE ON PARTS TO WORKER"));
    // The grant is looked up through an attachment of its own, which sees it only if execSql has
    // committed. U is the engine's catalog code for the UPDATE privilege.
    QVERIFY(testing::Check(m_db).holds(QStringLiteral("WORKER"), QStringLiteral("PARTS"), QLatin1Char('U')));

    // Revoking what is not held only warns: no error.
    change.clearSql();
    change.addSql(QStringLiteral("REVOKE DELETE ON CUSTOMER FROM NOBODY"));
    change.execSql();

    change.clearSql();
    change.addSql(QStringLiteral("GRANT SELECT ON NOSUCH TO WORKER"));
    try {
        change.execSql();
        QFAIL("a grant on a missing table succeeded");
    } catch (const platform::EngineError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("NOSUCH")), qPrintable(e.message()));
        // The error carries the engine's SQL code as well as its message, so callers can tell an
        // engine failure by number.
        QVERIFY(e.sqlCode() != 0);
    }
}

void TestEngine::namesAreRightTrimmed()
{
    Query query(m_connection);
    query.addField(QStringLiteral("CODE"), 6);
    query.addField(QStringLiteral("RDB$USER"), 31);
    query.addSql(QStringLiteral("SELECT N.CODE, P.RDB$USER FROM NAMES N CROSS JOIN RDB$USER_PRIVILEGES P"));
    // ALICE may hold several privileges, and the cross join would give one row for each, so the
    // result is cut to a single row.
    query.addSql(QStringLiteral("WHERE N.NAME = 'FRED' AND P.RDB$USER = 'ALICE' ROWS 1"));
    query.open();
    // The column arrives as S and five blanks; without trimming, a comparison with a plain name
    // would fail.
    QCOMPARE(query.field(0)->asString(), QStringLiteral("S"));
    QCOMPARE(query.field(1)->asString(), QStringLiteral("ALICE"));
}

// ---- Positioning by name ------------------------------------------------------------------

void TestEngine::locateName_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("eof");
    QTest::newRow("F") << "F"
                       << ""
                       << ""
                       << "FRED" << false;
    // FRED is less than G and SYSDBA is not, so the cursor goes to SYSDBA: the nearest following
    // name, not an exact match.
    QTest::newRow("G") << "G"
                       << ""
                       << ""
                       << "SYSDBA" << false;
    // When no name is as great as the value, the cursor stays on the last row and EOF tells the
    // caller that nothing matched.
    QTest::newRow("Z: last row, EOF") << "Z"
                                      << ""
                                      << ""
                                      << "SYSDBA" << true;
    QTest::newRow("exact") << "FRED"
                           << ""
                           << ""
                           << "FRED" << false;
    QTest::newRow("empty value: first row") << ""
                                            << ""
                                            << ""
                                            << "ALICE" << false;
    QTest::newRow("empty list") << "F"
                                << "WHERE NAME = 'X'"
                                << ""
                                << "" << true;
    // Names compare by character code, where a (97) comes after S (83), so no row qualifies. A
    // comparison ignoring case would stop on ALICE.
    QTest::newRow("lower case after upper") << "a"
                                            << ""
                                            << ""
                                            << "SYSDBA" << true;
    // Rows out of order are walked from the top: the first row not less than the value.
    QTest::newRow("rows out of order") << "G"
                                       << ""
                                       << "ORDER BY NAME DESC"
                                       << "SYSDBA" << false;
    QTest::newRow("rows out of order, none not less") << "Z"
                                                      << ""
                                                      << "ORDER BY NAME DESC"
                                                      << "ALICE" << true;
}

void TestEngine::locateName()
{
    QFETCH(QString, value);
    QFETCH(QString, where);
    QFETCH(QString, order);
    QFETCH(QString, name);
    QFETCH(bool, eof);
    NamesQuery names(m_connection, where, order);
    names.query.open();
    // Created after the opening, so the refresh that opening causes is not counted.
    QSignalSpy refreshes(&names.query, &DataSet::dataChanged);
    browsing::locateName(&names.query, 0, value, false);
    QCOMPARE(names.name(), name);
    QCOMPARE(names.query.eof(), eof);
    QVERIFY(!names.query.controlsDisabled());
    QCOMPARE(refreshes.count(), 1); // the attached grid redraws once
}

void TestEngine::locateNameReopenFindsNewRow()
{
    NamesQuery names(m_connection);
    names.query.open();
    m_connection->execute(QStringLiteral("INSERT INTO NAMES (NAME) VALUES ('GEORGE')"));
    // Without reopening, the walk sees the rows fetched earlier, so GEORGE is missed and SYSDBA is
    // the first name not less than G. With true as the last argument the query is opened again and
    // GEORGE is found.
    browsing::locateName(&names.query, 0, QStringLiteral("G"), false);
    QCOMPARE(names.name(), QStringLiteral("SYSDBA"));
    browsing::locateName(&names.query, 0, QStringLiteral("G"), true);
    QCOMPARE(names.name(), QStringLiteral("GEORGE"));
    // Removes the extra row, because the table is shared and other tests count three names.
    m_connection->execute(QStringLiteral("DELETE FROM NAMES WHERE NAME = 'GEORGE'"));

    // The controls are re-enabled however the walk ends, an error included.
    Query broken(m_connection);
    // The field has no matching column in the SELECT, so the opening inside locateName throws.
    broken.addField(QStringLiteral("MISSING"), 31);
    broken.addSql(QStringLiteral("SELECT NAME FROM NAMES"));
    QVERIFY_THROWS_EXCEPTION(platform::EngineError, browsing::locateName(&broken, 0, QStringLiteral("A"), true));
    QVERIFY(!broken.controlsDisabled());
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestEngine)
#include "test_engine.moc"
