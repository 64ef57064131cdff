// The journal of changes: where it lives, what its lines say, that it is only appended to,
// and that a journal that cannot be written is reported once and then left alone.

#include "platform/Journal.h"
#include "platform/Ui.h"
#include "support/Support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using platform::Journal;

namespace {

// A file that can't be opened gives an empty list, but an existing empty file gives one empty
// string, because split returns the whole text when it finds no separator.
QStringList readLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // The journal ends each line with a newline, so one is dropped to avoid a phantom last entry:
    // "a\nb\n" gives two entries, not three. A blank line at the end would still show up.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// A line without its time field, which the caller checks apart.
QString withoutTime(const QString &line)
{
    // Section 0 is the time, so "time, DEMO, SYSDBA, commit" comes back as "DEMO, SYSDBA, commit"
    // with its tabs kept. A line without a tab gives an empty string.
    return line.section(QLatin1Char('\t'), 1);
}

} // namespace

// Runs the one shared Journal against a fresh temporary folder for each test and data row. init()
// points HOME and XDG_STATE_HOME into that folder and cleanup() puts them back, so the tests rely
// on the journal following the environment as it stands at each call. What it writes is read back
// from disk, and ui.boxes shows whether it reported anything.
class TestJournal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void linesOfToggleFailedGrantAndRollback();
    void escaping_data();
    void escaping();
    void onlyEverAppended();
    void location_data();
    void location();
    void folderIsPrivate_data();
    void folderIsPrivate();
    // Qt Test runs the slots in the order declared here, so this one has to stay at the end.
    void unwritableIsReportedOnce();

private:
    // Created anew by init(); deleting it also removes the folder from disk.
    QTemporaryDir *m_dir = nullptr;
    QByteArray m_home;
    QByteArray m_state;
    // Tells an unset variable from an empty one, since qgetenv returns an empty array for both.
    bool m_hadState = false;
};

void TestJournal::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_home = qgetenv("HOME");
    m_hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    m_state = qgetenv("XDG_STATE_HOME");
    // Neither folder is created here, only named, so a test that needs one beforehand must make it
    // itself.
    qputenv("HOME", m_dir->filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_STATE_HOME", m_dir->filePath(QStringLiteral("state")).toUtf8());
}

void TestJournal::cleanup()
{
    qputenv("HOME", m_home);
    if (m_hadState)
        qputenv("XDG_STATE_HOME", m_state);
    else
        qunsetenv("XDG_STATE_HOME");
    delete m_dir;
    m_dir = nullptr;
}

void TestJournal::linesOfToggleFailedGrantAndRollback()
{
    testing::ScriptedUi ui;
    Journal &journal = Journal::instance();
    // Journal times carry milliseconds only, so the window is widened by one on each side to keep
    // rounding from pushing a line outside it.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);

    // A toggle, a grant the server refused, then a command in one transaction rolled back
    // after its second statement failed, and one committed with a warning in it.
    journal.statement("DEMO", "SYSDBA", "done", "GRANT UPDATE ON CUSTOMER TO FRED");
    // The server's message spans three lines; the journal must keep it in one, with each newline
    // written as a backslash and an n.
    journal.statement("DEMO", "SYSDBA",
                      "error: unsuccessful metadata update\n-GRANT failed\n-Table NOSUCH does not exist",
                      "GRANT SELECT ON NOSUCH TO FRED");
    journal.begin("DEMO", "SYSDBA", "Rename user...");
    journal.statement("DEMO", "SYSDBA", "done", "GRANT SELECT ON ORDERS TO BOSS");
    journal.statement("DEMO", "SYSDBA", "error: BOB is not grantor of DELETE on ORDERS to FRED.",
                      "REVOKE DELETE ON ORDERS FROM FRED");
    journal.rollback("DEMO", "SYSDBA");
    journal.begin("DEMO", "alice", "Remove user completely");
    journal.statement("DEMO", "alice", "warning: DELETE on CUSTOMER is not granted to NOBODY.",
                      "REVOKE DELETE ON CUSTOMER FROM NOBODY");
    journal.commit("DEMO", "alice");

    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
    // The path is spelled out instead of asking Journal::path(), so the location is checked
    // independently.
    const QStringList lines = readLines(m_dir->filePath(QStringLiteral("state/kelvaron/journal.log")));
    const QStringList expected{
        "DEMO\tSYSDBA\tdone\tGRANT UPDATE ON CUSTOMER TO FRED",
        "DEMO\tSYSDBA\terror: unsuccessful metadata update\\n-GRANT failed\\n-Table NOSUCH does not exist"
        "\tGRANT SELECT ON NOSUCH TO FRED",
        "DEMO\tSYSDBA\tbegin Rename user...",
        "DEMO\tSYSDBA\tdone\tGRANT SELECT ON ORDERS TO BOSS",
        "DEMO\tSYSDBA\terror: BOB is not grantor of DELETE on ORDERS to FRED.\tREVOKE DELETE ON ORDERS FROM FRED",
        "DEMO\tSYSDBA\trollback",
        "DEMO\talice\tbegin Remove user completely",
        "DEMO\talice\twarning: DELETE on CUSTOMER is not granted to NOBODY.\tREVOKE DELETE ON CUSTOMER FROM NOBODY",
        "DEMO\talice\tcommit",
    };
    QStringList got;
    for (const QString &line : lines)
        got << withoutTime(line);
    QCOMPARE(got, expected);

    const QRegularExpression timeFormat(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
    // Each time must be no earlier than the one before it. Equal times pass, as several lines can
    // fall in the same millisecond.
    QDateTime previous = before;
    for (const QString &line : lines) {
        const QString time = line.section(QLatin1Char('\t'), 0, 0);
        QVERIFY2(timeFormat.match(time).hasMatch(), qPrintable(time));
        const QDateTime at = QDateTime::fromString(time, Qt::ISODateWithMs);
        QCOMPARE(at.timeSpec(), Qt::UTC);
        QVERIFY2(at >= previous && at <= after, qPrintable(time));
        previous = at;
    }
    QVERIFY(ui.boxes.isEmpty());
}

void TestJournal::escaping_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "FRED"
                           << "FRED";
    QTest::newRow("tab") << "a\tb"
                         << "a\\tb";
    // The newline at the end must be escaped too, or the record would break across lines.
    QTest::newRow("newline") << "a\nb\n"
                             << "a\\nb\\n";
    QTest::newRow("backslash") << "a\\b"
                               << "a\\\\b";
    // A backslash before a t stays apart from an escaped tab.
    QTest::newRow("backslash and t") << "\\t\t"
                                     << "\\\\t\\t";
    QTest::newRow("quotes and blanks") << "\"we'ird name\""
                                       << "\"we'ird name\"";
    QTest::newRow("non-ASCII") << "K\u00e4se"
                               << "K\u00e4se";
}

void TestJournal::escaping()
{
    QFETCH(QString, field);
    QFETCH(QString, written);
    testing::ScriptedUi ui;
    Journal &journal = Journal::instance();
    // The same text goes into every argument, so each column of the line is checked for escaping.
    journal.statement(field, field, field, field);
    journal.begin(field, field, field);
    journal.commit(field, field);
    const QStringList lines = readLines(Journal::path());
    // A newline left raw would raise this count, and a raw tab would add columns to the
    // comparisons below.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].split(QLatin1Char('\t')).mid(1), QStringList({written, written, written, written}));
    QCOMPARE(lines[1].split(QLatin1Char('\t')).mid(1),
             QStringList({written, written, QStringLiteral("begin ") + written}));
}

void TestJournal::onlyEverAppended()
{
    testing::ScriptedUi ui;
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("state/kelvaron"))));
    const QString file = Journal::path();
    {
        // The inner block closes the file, so the earlier line is on disk before the journal adds
        // its own.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an earlier run's line\n");
    }
    Journal::instance().commit("DEMO", "SYSDBA");
    const QStringList lines = readLines(file);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("an earlier run's line"));
    QCOMPARE(withoutTime(lines[1]), QStringLiteral("DEMO\tSYSDBA\tcommit"));
}

void TestJournal::location_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("state"); // relative to the test folder when it starts with "@"
    QTest::addColumn<QString>("expected"); // relative to the test folder
    // The "@" stands in for the test folder because Qt Test calls this function before init(),
    // when m_dir is still null.
    QTest::newRow("absolute") << true << "@state"
                              << "state/kelvaron/journal.log";
    QTest::newRow("relative is ignored") << true << "state"
                                         << "home/.local/state/kelvaron/journal.log";
    QTest::newRow("empty is ignored") << true << ""
                                      << "home/.local/state/kelvaron/journal.log";
    QTest::newRow("unset") << false << ""
                           << "home/.local/state/kelvaron/journal.log";
}

void TestJournal::location()
{
    QFETCH(bool, set);
    QFETCH(QString, state);
    QFETCH(QString, expected);
    testing::ScriptedUi ui;
    if (state.startsWith(QLatin1Char('@')))
        state = m_dir->filePath(state.mid(1));
    if (set)
        qputenv("XDG_STATE_HOME", state.toUtf8());
    else
        qunsetenv("XDG_STATE_HOME");
    // A relative state folder must not be taken from the current directory either.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("cwd"))));
    QDir::setCurrent(m_dir->filePath(QStringLiteral("cwd")));
    const QString path = Journal::path();
    Journal::instance().commit("DEMO", "SYSDBA");
    // Restored before the checks, since a failing QCOMPARE returns at once and would leave the
    // process in a folder about to be deleted.
    QDir::setCurrent(previous);

    QCOMPARE(path, m_dir->filePath(expected));
    QCOMPARE(readLines(path).size(), 1);
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("cwd"))).isEmpty());
    QVERIFY(ui.boxes.isEmpty());
}

void TestJournal::folderIsPrivate_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("usual mask") << 022;
    QTest::newRow("no mask") << 0;
    // A folder requested with 0700 under this mask comes out as 0500, so the mode given at
    // creation is not enough to reach 0700.
    QTest::newRow("mask taking the owner's write bit") << 0277;
}

void TestJournal::folderIsPrivate()
{
    QFETCH(int, mask);
    testing::ScriptedUi ui;
    // The state folder itself does not exist yet either.
    qputenv("XDG_STATE_HOME", m_dir->filePath(QStringLiteral("deep/state")).toUtf8());
    // The mask belongs to the whole process, so it is changed for this one call only and restored
    // before any check can return early.
    const mode_t previous = ::umask(mode_t(mask));
    Journal::instance().commit("DEMO", "SYSDBA");
    ::umask(previous);

    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(m_dir->filePath(QStringLiteral("deep/state/kelvaron"))).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    // 07777 drops the file type but keeps the setuid, setgid and sticky bits, which must therefore
    // be clear as well.
    QCOMPARE(int(info.st_mode & 07777), 0700);
    QCOMPARE(readLines(Journal::path()).size(), 1);
    QVERIFY(ui.boxes.isEmpty());
}

// Last: the warning is shown once per run, so no test after this one could see it again.
void TestJournal::unwritableIsReportedOnce()
{
    testing::ScriptedUi ui;
    platform::showJournalWarnings(); // as the program's start-up does
    Journal &journal = Journal::instance();

    // A file where the journal's folder belongs.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("state"))));
    {
        // An ordinary file in the folder's place makes any path below it fail with "Not a
        // directory", the reason expected in the box.
        QFile blocker(m_dir->filePath(QStringLiteral("state/kelvaron")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QString path = Journal::path();
    journal.statement("DEMO", "SYSDBA", "done", "GRANT SELECT ON ORDERS TO FRED");
    QCOMPARE(ui.boxes.size(), 1);
    QCOMPARE(ui.boxes[0].caption, QStringLiteral("Kelvaron"));
    QCOMPARE(ui.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(ui.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(ui.boxes[0].text, QStringLiteral("The journal %1 cannot be written: Not a directory. "
                                              "Changes are not being recorded.")
                                   .arg(path));

    // Another failure, for another reason: no second box.
    qputenv("XDG_STATE_HOME", m_dir->filePath(QStringLiteral("other")).toUtf8());
    // Here mkpath makes journal.log itself a directory, so the folder is fine but the file can't
    // be opened for writing.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("other/kelvaron/journal.log"))));
    journal.commit("DEMO", "SYSDBA");
    QCOMPARE(ui.boxes.size(), 1);

    // The program went on: once the journal can be written again, lines are recorded.
    qputenv("XDG_STATE_HOME", m_dir->filePath(QStringLiteral("fine")).toUtf8());
    journal.rollback("DEMO", "SYSDBA");
    // One line, not three: the two changes that failed earlier are not written afterwards.
    QCOMPARE(readLines(Journal::path()).size(), 1);
    QCOMPARE(ui.boxes.size(), 1);
}

QTEST_MAIN(TestJournal)
#include "test_journal.moc"
