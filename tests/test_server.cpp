// Logging in and working through a Firebird server on loopback, where the password matters.

#include "forms/PrivEdit.h"
#include "support/Support.h"

#include "platform/Journal.h"

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the private server's script (start or stop) for a folder of its own.
void privateServer(const QString &command, const QString &dir)
{
    // Error output is merged into standard output, so the message of a failed check below carries
    // both.
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {qEnvironmentVariable("KELVARON_SERVER_SCRIPT"), command, dir});
    // Waits for up to a minute; a script that could not be started fails here too.
    QVERIFY(script.waitForFinished(60000));
    // The exit code means something only after a normal exit, so that is tested first.
    QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0, script.readAll().constData());
}

} // namespace

// The tests share one server and one database, made once, while each gets a new window. The two
// tests that stop a server start their own, so the shared one stays up for the rest.
class TestServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void wrongPasswordIsRefused();
    void browseAndEditThroughTheServer();
    void serverGoneAway();
    void connectionLostDuringCommit();
    void savedScriptRunsAsItsHeaderSays();

private:
    void connectToOwnServer(const QTemporaryDir &dir, const QString &alias);

    // Both are owned here and deleted by hand: the sandbox lasts for the whole run, the forms for
    // one test. They start as null so that deleting them is harmless if the setup stopped early.
    testing::Sandbox *m_sandbox = nullptr;
    testing::Forms *m_forms = nullptr;
    QString m_server; // host/port:path of the test database
};

// The server is already running by now; its folder comes from the environment and its port from a
// file in that folder.
void TestServer::initTestCase()
{
    const QString dir = qEnvironmentVariable("KELVARON_SERVER_DIR");
    QFile portFile(dir + QStringLiteral("/port"));
    // Without a folder the path would be "/port", so the empty value is refused before the file is
    // tried.
    if (dir.isEmpty() || !portFile.open(QIODevice::ReadOnly))
        QFAIL("the private server is not running: run the tests through ctest");
    const QString port = QString::fromLatin1(portFile.readAll()).trimmed();
    m_sandbox = new testing::Sandbox;
    const QString file = m_sandbox->createDatabase(QStringLiteral("server.fdb"), testing::fixture());
    // Port 3055 and file /tmp/a/server.fdb give "localhost/3055:/tmp/a/server.fdb". Both values go
    // in with one call, so a percent sign in the path is not taken for a place marker.
    m_server = QStringLiteral("localhost/%1:%2").arg(port, file);
    m_sandbox->writeAliases({{QStringLiteral("SERVER"), m_server}});
}

void TestServer::cleanupTestCase()
{
    delete m_sandbox;
}

// A new window for each test, so the counts of boxes and statements start from nothing.
void TestServer::init()
{
    m_forms = new testing::Forms;
    m_forms->show();
}

void TestServer::cleanup()
{
    delete m_forms;
}

void TestServer::wrongPasswordIsRefused()
{
    m_forms->choose(QStringLiteral("SERVER"), QStringLiteral("SYSDBA"), QStringLiteral("not-the-password"));
    QVERIFY(!KelvaronForm->Database->connected());
    // An index of -1 means no entry is selected: the refused database must not stay shown as if it
    // were open.
    QCOMPARE(KelvaronForm->DBCombo->currentIndex(), -1);
    QCOMPARE(m_forms->ui.boxes.size(), 1);
    QCOMPARE(m_forms->ui.boxes[0].caption, QStringLiteral("Kelvaron"));
    QVERIFY2(m_forms->ui.boxes[0].text.startsWith(QStringLiteral("Your user name and password are not defined")),
             qPrintable(m_forms->ui.boxes[0].text));
}

void TestServer::browseAndEditThroughTheServer()
{
    m_forms->choose(QStringLiteral("SERVER"), QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    QVERIFY2(KelvaronForm->Database->connected(), qPrintable(m_forms->ui.texts().join('\n')));
    QStringList users;
    // Column 0 of each row, in the order the query returns them, so the comparison below checks
    // the order as well.
    for (int r = 0; r < KelvaronForm->MasterQuery->recordCount(); ++r)
        users << KelvaronForm->MasterQuery->valueAt(r, 0);
    // PUBLIC holds rights on the system relations only.
    QCOMPARE(users, QStringList({"ALICE", "FRED", "SYSDBA", "fred"}));

    platform::Query *detail = KelvaronForm->DetailQuery;
    detail->first();
    // Stops on PARTS, or at the end if it is missing; the key below acts on the row the query
    // stands on.
    while (!detail->eof() && detail->field(0)->asString() != QLatin1String("PARTS"))
        detail->next();
    KelvaronForm->MasterGrid->setFocus();
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(m_forms->statements, QStringList{"GRANT UPDATE ON PARTS TO ALICE"});
    QCOMPARE(testing::flag(2), QStringLiteral("U"));

    // A second connection sees only what was committed, so this shows that the grant reached the
    // server and not just the window.
    platform::Connection other;
    other.attach(m_server, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    const auto check = other.prepare(QStringLiteral(
        "SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'ALICE' AND RDB$RELATION_NAME = 'PARTS'"));
    // Values come back as text. Exactly one row means that ALICE held nothing on PARTS before and
    // that the grant was recorded once.
    QCOMPARE(check->run({}).rows.at(0).at(0), QStringLiteral("1"));
    QVERIFY(m_forms->ui.boxes.isEmpty());
}

// Starts a private server of the test's own in dir, with a database under the alias given
// beside SERVER, and connects a new window to it.
void TestServer::connectToOwnServer(const QTemporaryDir &dir, const QString &alias)
{
    QVERIFY(dir.isValid());
    // The start has to finish before the port is read, since the port file lies in the new
    // server's own folder.
    privateServer(QStringLiteral("start"), dir.path());
    QFile portFile(dir.filePath(QStringLiteral("port")));
    QVERIFY(portFile.open(QIODevice::ReadOnly));
    const QString port = QString::fromLatin1(portFile.readAll()).trimmed();
    // The alias names the file, GONE giving gone.fdb, so the databases of these tests do not
    // collide in the shared sandbox.
    const QString file = m_sandbox->createDatabase(alias.toLower() + QStringLiteral(".fdb"), testing::fixture());
    // SERVER is written again because savedScriptRunsAsItsHeaderSays() runs later and chooses it.
    m_sandbox->writeAliases(
        {{QStringLiteral("SERVER"), m_server}, {alias, QStringLiteral("localhost/%1:%2").arg(port, file)}});
    // Replaces the window init() made, after the aliases are written, so that the new one starts
    // with the new alias in place. cleanup() deletes the replacement.
    delete m_forms;
    m_forms = new testing::Forms;
    m_forms->show();
    m_forms->choose(alias);
    QVERIFY2(KelvaronForm->Database->connected(), qPrintable(m_forms->ui.texts().join('\n')));
}

// The server ends under the window: the loss is told once and the window is not connected.
void TestServer::serverGoneAway()
{
    QTemporaryDir dir;
    connectToOwnServer(dir, QStringLiteral("GONE"));

    privateServer(QStringLiteral("stop"), dir.path());
    KelvaronForm->MasterGrid->setFocus();
    // The window has not touched the server since it stopped, so this command is the first to meet
    // the loss.
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(m_forms->ui.boxes.size(), 1);
    QVERIFY2(m_forms->ui.boxes[0].text.startsWith(QStringLiteral("The connection to GONE was lost: ")),
             qPrintable(m_forms->ui.boxes[0].text));
    QVERIFY(!KelvaronForm->Database->connected());
    QCOMPARE(KelvaronForm->DBCombo->currentIndex(), -1);
    QCOMPARE(KelvaronForm->MasterGrid->model()->rowCount(), 0);
    // The same key on a window that is no longer connected must add no second box; the count below
    // stays at 1.
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(m_forms->ui.boxes.size(), 1);
}

// The server ends while a command's COMMIT is on its way: whether it took effect cannot be
// known, and neither the journal nor the box claims it was undone.
void TestServer::connectionLostDuringCommit()
{
    QTemporaryDir dir;
    connectToOwnServer(dir, QStringLiteral("COMMIT"));
    // Stops the server after the statement was sent but before its COMMIT, the one moment at which
    // the client cannot tell the outcome.
    KelvaronForm->Database->beforeCommit = [&] { privateServer(QStringLiteral("stop"), dir.path()); };
    // Read while still connected, as the message has to name the object the command was about.
    const QString relation = KelvaronForm->DetailQuery->field(0)->asString();
    KelvaronForm->MasterGrid->setFocus();
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(m_forms->ui.boxes.size(), 1);
    const QString expected
        = QStringLiteral("The connection was lost during COMMIT: reconnect and check %1.\n\n").arg(relation);
    QVERIFY2(m_forms->ui.boxes[0].text.startsWith(expected), qPrintable(m_forms->ui.boxes[0].text));
    QVERIFY(!KelvaronForm->Database->connected());
    QCOMPARE(KelvaronForm->DBCombo->currentIndex(), -1);

    QFile journal(platform::Journal::path());
    QVERIFY(journal.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(journal.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 2);
    // Counting from 0, field 3 is the outcome and field 4 the statement. value() gives an empty
    // string for a field that is not there, so a short line fails the comparison instead of
    // reading out of range.
    const QStringList last = lines.last().split(QLatin1Char('\t'));
    QVERIFY2(last.value(3).startsWith(QStringLiteral("outcome unknown: ")), qPrintable(lines.last()));
    QCOMPARE(last.value(4), QStringLiteral("COMMIT"));
    // A rollback line would say that the change was undone, which nobody can know here, so no line
    // may end with one.
    for (const QString &line : lines)
        QVERIFY2(!line.endsWith(QStringLiteral("\trollback")), qPrintable(line));
}

// A script saved through the server runs with the command its header gives: isql-fb asks for
// the password (here on its standard input), which the script does not hold, and a row taken
// away comes back.
void TestServer::savedScriptRunsAsItsHeaderSays()
{
    m_forms->choose(QStringLiteral("SERVER"));
    QVERIFY2(KelvaronForm->Database->connected(), qPrintable(m_forms->ui.texts().join('\n')));
    const QString file = m_sandbox->path(QStringLiteral("grants.sql"));
    m_forms->ui.saveAs = file;
    KelvaronForm->MasterGrid->setFocus();
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key_E, Qt::ControlModifier);
    QVERIFY2(m_forms->ui.boxes.isEmpty(), qPrintable(m_forms->ui.texts().join('\n')));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(in.readAll());
    // The password used to log in must not reach the file.
    QVERIFY(!script.contains(QStringLiteral("masterkey")));
    const QString prefix = QStringLiteral("-- Run it with: ");
    // Stays empty if the header has no such line, and the check after the loop then fails.
    QString command;
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            command = line.mid(prefix.size());
    }
    // Holds only while the path needs no shell quoting: a quoted name would end with a quote mark.
    QVERIFY2(command.endsWith(m_server), qPrintable(command));

    const QString held = QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'FRED' AND "
                                        "RDB$RELATION_NAME = 'V_ORDERS'");
    // Connects anew for each count, so it reads the state committed at that moment and leaves no
    // connection open while isql-fb runs.
    auto count = [&] {
        platform::Connection other;
        other.attach(m_server, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        return other.prepare(held)->run({}).rows.at(0).at(0);
    };
    {
        platform::Connection other;
        other.attach(m_server, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        other.execute(QStringLiteral("REVOKE SELECT ON V_ORDERS FROM FRED"));
    }
    // Shows that the row is really gone, so that the 1 at the end can only come from the script.
    QCOMPARE(count(), QStringLiteral("0"));
    QProcess isql;
    isql.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    // The command reads the password from standard input; closing the channel after the line gives
    // isql-fb an end of input instead of a wait for more.
    isql.write("masterkey\n");
    isql.closeWriteChannel();
    QVERIFY(isql.waitForFinished(60000));
    const QString errors = QString::fromUtf8(isql.readAllStandardError());
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(isql.exitCode(), 0);
    QCOMPARE(count(), QStringLiteral("1"));
}

// The tests open real windows, so they need the full application object that this macro makes.
QTEST_MAIN(TestServer)
#include "test_server.moc"
