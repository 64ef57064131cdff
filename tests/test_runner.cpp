// The one write path without a window: a command's plan asked about through scripted answers,
// worked out again after a Yes, sent in one transaction against a real database, journalled,
// kept for undo, or rolled back whole.

#include "platform/Connection.h"
#include "platform/Errors.h"
#include "platform/Journal.h"
#include "platform/Query.h"
#include "rules/Runner.h"
#include "rules/ServerRows.h"
#include "support/Database.h"

#include <QFile>
#include <QTest>
#include <memory>

namespace {

// Answers as scripted, and keeps what was asked and told.
struct Scripted : plans::Questions
{
    // Taken from the front, one for each question. Once the list is empty every further question
    // gets a No, so a question the test did not expect cannot pass as a Yes.
    QList<bool> answers;
    QStringList asked;
    QStringList told;
    std::function<void()> whileAsking;

    bool agree(const QString &question) override
    {
        asked << question;
        // The hook is emptied before it runs, so it fires during the first question only and a
        // second question leaves the database alone.
        if (whileAsking)
            std::exchange(whileAsking, nullptr)();
        return !answers.isEmpty() && answers.takeFirst();
    }
    bool progress(int, int) override { return true; }
    void endProgress() override {}
    void tell(const QString &, const QString &text, Level level) override
    {
        // The level goes in front as its number and the title is dropped: a text told at level 0
        // is kept as "0 text".
        told << QString::number(int(level)) + QLatin1Char(' ') + text;
    }
};

// The journal's lines without their time.
QStringList journalLines()
{
    // A journal that cannot be opened reads as no lines, so a test expecting silence also passes
    // when no file was written.
    QFile file(platform::Journal::path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Fields count from 0 and the first two are cut: a line of five fields keeps its user,
        // outcome and statement. The empty piece after the last newline is skipped.
        if (!line.isEmpty())
            lines << QString::fromUtf8(line).section(QLatin1Char('\t'), 2);
    }
    return lines;
}

// Fills in the kind and the SQL only; a test that needs the step's row sets it itself.
plans::Step grantStep(const QString &sql)
{
    plans::Step step;
    step.kind = plans::Step::Grant;
    step.sql = sql;
    return step;
}

} // namespace

// One object serves all the test functions, so whatever a test leaves in the members is there for
// the next one until init() replaces it.
class TestRunner : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sendsJournalsAndKeepsForUndo();
    void aNoSendsNothing();
    void aYesIsCheckedAgainInTheTransaction();
    void aFailedStatementTakesTheWholeBack();
    void aRefusedLoneGrantIsToldReadOnly();

private:
    plans::Outcome run(const plans::Command &command, const std::function<plans::Plan()> &planner,
                       plans::Plan *sent = nullptr);

    // Declared first and so destroyed last: the database has to outlast the connection, and the
    // connection the two objects built on it.
    std::unique_ptr<testing::Sandbox> m_sandbox;
    QString m_db;
    std::unique_ptr<platform::Connection> m_connection;
    std::unique_ptr<platform::Query> m_statements;
    std::unique_ptr<plans::ServerRows> m_rows;
    plans::History m_history;
    Scripted m_ui;
};

// Builds from the bottom up: the database, the connection to it, then the query and the rows that
// take that connection.
void TestRunner::init()
{
    m_sandbox = std::make_unique<testing::Sandbox>();
    // FRED's grant has to come before BOB's, since only a grant option lets FRED be the grantor.
    // The pair gives the revoke tests a right that depends on another.
    m_db = m_sandbox->createDatabase(QStringLiteral("runner.fdb"),
                                     testing::fixture()
                                         << QStringLiteral("GRANT SELECT ON PARTS TO FRED WITH GRANT OPTION")
                                         << QStringLiteral("GRANT SELECT ON PARTS TO BOB GRANTED BY FRED"));
    m_connection = std::make_unique<platform::Connection>();
    m_connection->attach(m_db, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    m_statements = std::make_unique<platform::Query>(m_connection.get());
    m_rows = std::make_unique<plans::ServerRows>(m_connection.get());
    m_history.clear();
    // Also drops unused answers and a hook that never fired.
    m_ui = {};
}

// The reverse of init(), so nothing outlives the connection it was built on and the database is
// closed before its sandbox goes.
void TestRunner::cleanup()
{
    m_rows.reset();
    m_statements.reset();
    m_connection.reset();
    m_sandbox.reset();
}

// Makes a new Runner for each call; what carries over between calls is the connection, the rows
// and the history. An engine error is not caught here and reaches the test.
plans::Outcome TestRunner::run(const plans::Command &command, const std::function<plans::Plan()> &planner,
                               plans::Plan *sent)
{
    plans::Runner runner(m_connection.get(), m_statements.get(), *m_rows, m_history);
    return runner.run(command, planner, m_rows->login(), QStringLiteral("TEST"), m_ui, sent);
}

// The plain case: a grant that takes nothing from anybody goes without a question, and its traces
// are compared in the database, the journal and the history.
void TestRunner::sendsJournalsAndKeepsForUndo()
{
    plans::Command command(QStringLiteral("Grant all..."), QStringLiteral("ORDERS"));
    command.framed = true;
    const plans::Login login = m_rows->login();
    QCOMPARE(run(command,
                 [&] {
                     return plans::grantAll(QStringLiteral("CAROL"), QStringLiteral("ORDERS"),
                                            plans::ObjectKind::Relation, login);
                 }),
             plans::Outcome::Sent);
    // No answers were scripted, so a question would have been declined and the outcome would not
    // be Sent.
    QVERIFY(m_ui.asked.isEmpty());
    QCOMPARE(testing::Check(m_db).privileges(QStringLiteral("CAROL")), QStringList{QStringLiteral("ORDERS:SUID")});
    // The whole journal is compared, so the test relies on starting with an empty one. The caption
    // keeps its dots here, while the history below holds it without them.
    QCOMPARE(journalLines(), QStringList({"SYSDBA\tbegin Grant all...", "SYSDBA\tdone\tGRANT ALL ON ORDERS TO CAROL",
                                          "SYSDBA\tcommit"}));
    QCOMPARE(m_history.size(), size_t(1));
    QCOMPARE(m_history.next()->caption, QStringLiteral("Grant all"));
}

// A revoke that takes what FRED gave on asks first; No sends nothing, journals nothing and
// keeps nothing.
void TestRunner::aNoSendsNothing()
{
    m_ui.answers = {false};
    const plans::Login login = m_rows->login();
    // The rows are read inside the planner, so each call plans from what the server holds at that
    // moment.
    auto planner = [&] {
        return plans::revokeAll(m_rows->onObject(QStringLiteral("PARTS")), QStringLiteral("FRED"),
                                QStringLiteral("PARTS"), plans::ObjectKind::Relation, login);
    };
    QCOMPARE(run({QStringLiteral("Revoke all"), QStringLiteral("PARTS")}, planner), plans::Outcome::Declined);
    QCOMPARE(m_ui.asked.size(), 1);
    // BOB holds the right from FRED, so it falls with FRED's; the question has to name who else
    // loses.
    QVERIFY2(m_ui.asked[0].contains(QStringLiteral("BOB")), qPrintable(m_ui.asked[0]));
    QVERIFY(testing::Check(m_db).holds(QStringLiteral("BOB"), QStringLiteral("PARTS"), QLatin1Char('S')));
    QVERIFY(journalLines().isEmpty());
    QCOMPARE(m_history.size(), size_t(0));
}

// While the question is open another connection gives more on: the plan worked out again inside
// the transaction takes more, so nothing goes and the user is asked again, with CAROL named.
void TestRunner::aYesIsCheckedAgainInTheTransaction()
{
    // One Yes for each expected question; a third would be declined and the outcome would not be
    // Sent.
    m_ui.answers = {true, true};
    m_ui.whileAsking
        = [&] { testing::Check(m_db).execute(QStringLiteral("GRANT SELECT ON PARTS TO CAROL GRANTED BY FRED")); };
    const plans::Login login = m_rows->login();
    // Reading the rows here is what lets the second plan differ: a plan worked out once beforehand
    // would never contain CAROL.
    auto planner = [&] {
        return plans::revokeAll(m_rows->onObject(QStringLiteral("PARTS")), QStringLiteral("FRED"),
                                QStringLiteral("PARTS"), plans::ObjectKind::Relation, login);
    };
    QCOMPARE(run({QStringLiteral("Revoke all"), QStringLiteral("PARTS")}, planner), plans::Outcome::Sent);
    QCOMPARE(m_ui.asked.size(), 2);
    // The text was put together before the hook granted to CAROL, so only the second question can
    // name that user.
    QVERIFY(!m_ui.asked[0].contains(QStringLiteral("CAROL")));
    QVERIFY2(m_ui.asked[1].contains(QStringLiteral("CAROL")), qPrintable(m_ui.asked[1]));
    testing::Check check(m_db);
    for (const QString &user : {QStringLiteral("FRED"), QStringLiteral("BOB"), QStringLiteral("CAROL")})
        QVERIFY2(!check.holds(user, QStringLiteral("PARTS"), QLatin1Char('S')), qPrintable(user));
}

// The second statement fails: the first is taken back with it, the journal says so, and the
// error names the statement.
void TestRunner::aFailedStatementTakesTheWholeBack()
{
    // The plan is fixed, so working it out again gives the same steps and the failure can only
    // come from sending them.
    plans::Plan plan;
    plan.steps = {grantStep(QStringLiteral("GRANT SELECT ON ORDERS TO CAROL")),
                  grantStep(QStringLiteral("GRANT SELECT ON NOSUCH TO CAROL"))};
    // Stays empty if nothing is thrown, and the check of its beginning then fails.
    QString error;
    try {
        run({QStringLiteral("Copy"), QStringLiteral("CAROL")}, [&] { return plan; });
    } catch (const platform::EngineError &e) {
        error = e.message();
    }
    QVERIFY2(error.startsWith(QStringLiteral("Statement: GRANT SELECT ON NOSUCH TO CAROL\n\n")), qPrintable(error));
    QVERIFY(testing::Check(m_db).privileges(QStringLiteral("CAROL")).isEmpty());
    const QStringList lines = journalLines();
    // Begin, the first statement, the error, the rollback; the second line is counted but its text
    // is not compared.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("SYSDBA\tbegin Copy"));
    QVERIFY(lines[2].startsWith(QStringLiteral("SYSDBA\terror: ")));
    QCOMPARE(lines[3], QStringLiteral("SYSDBA\trollback"));
    QCOMPARE(m_history.size(), size_t(0));
}

// The statement that raises an error in the test above is here the only step of a command with
// loneGrantReadOnly set: the result is an outcome and a message, not an exception.
void TestRunner::aRefusedLoneGrantIsToldReadOnly()
{
    plans::Plan plan;
    plans::Step step = grantStep(QStringLiteral("GRANT SELECT ON NOSUCH TO CAROL"));
    // The name the message is expected to begin with; grantStep() leaves the row unset.
    step.row.object = QStringLiteral("NOSUCH");
    plan.steps = {step};
    plans::Command command(QStringLiteral("Grant SELECT"), QStringLiteral("NOSUCH"));
    command.loneGrantReadOnly = true;
    QCOMPARE(run(command, [&] { return plan; }), plans::Outcome::Refused);
    QCOMPARE(m_ui.told.size(), 1);
    // The leading 0 is the level as Scripted writes it, so this checks the level together with the
    // text.
    QVERIFY2(m_ui.told[0].startsWith(QStringLiteral("0 NOSUCH is read-only.")), qPrintable(m_ui.told[0]));
    QCOMPARE(m_history.size(), size_t(0));
}

// No window is opened, so the application object is made without a GUI and the test needs no
// display.
QTEST_GUILESS_MAIN(TestRunner)
#include "test_runner.moc"
