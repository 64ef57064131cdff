// Commands change exactly what they name: the question about privileges given on to others,
// the row acted on staying in its list, long commands with their progress and Cancel, and a
// seeded model check of random commands through the real window.

#include "forms/CopyPriv.h"
#include "forms/PrivEdit.h"
#include "platform/Application.h"
#include "platform/Connection.h"
#include "platform/Journal.h"
#include "rules/ServerRows.h"
#include "support/Support.h"

#include <QFile>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using testing::current;
using testing::flags;
using testing::moveTo;

namespace {

// Every (grantee, relation, privilege, column) pair outside the system relations, as
// "GRANTEE RELATION CODE[/COLUMN]".
// Every (grantee, relation, privilege, column) pair outside the system relations, as
// "GRANTEE RELATION CODE[/COLUMN]", with whether any of its rows carries the grant option.
QMap<QString, bool> options(const QString &database)
{
    testing::Check check(database);
    QMap<QString, bool> out;
    for (const QString &line : check.rows(QStringLiteral(
             "SELECT K, MAX(G) FROM (SELECT TRIM(P.RDB$USER) || ' ' || TRIM(P.RDB$RELATION_NAME) || ' ' || "
             "TRIM(P.RDB$PRIVILEGE) || COALESCE('/' || TRIM(P.RDB$FIELD_NAME), '') K, P.RDB$GRANT_OPTION G "
             "FROM RDB$USER_PRIVILEGES P WHERE P.RDB$OBJECT_TYPE IN (0, 5) AND NOT EXISTS (SELECT 1 FROM "
             "RDB$RELATIONS S WHERE S.RDB$RELATION_NAME = P.RDB$RELATION_NAME AND S.RDB$SYSTEM_FLAG = 1)) GROUP BY K")))
        out.insert(line.section(QLatin1Char('|'), 0, 0), line.section(QLatin1Char('|'), 1) == QLatin1String("1"));
    return out;
}

// Every (grantee, relation, privilege, column) pair outside the system relations, as
// "GRANTEE RELATION CODE[/COLUMN]".
QSet<QString> pairs(const QString &database)
{
    const QList<QString> keys = options(database).keys();
    return QSet<QString>(keys.begin(), keys.end());
}

QString keywordCode(const QString &keyword)
{
    static const QMap<QString, QString> codes{{"SELECT", "S"}, {"UPDATE", "U"},     {"INSERT", "I"},
                                              {"DELETE", "D"}, {"REFERENCES", "R"}, {"EXECUTE", "X"}};
    return codes.value(keyword);
}

// The pairs a question lists: "This also removes privileges given on to others: A SELECT on T,
// B UPDATE (NAME) on T.\n..."
// The question's items as pairs, "GRANTEE RELATION CODE[/COLUMN]", a pair that only loses
// its grant option marked " (grant option)". The question reads "This also removes privileges
// given on to others: A SELECT on T, B UPDATE (NAME) on T (grant option) and 3 more.\n...".
QStringList listedItems(const QString &question, int *more = nullptr)
{
    const QString prefix = QStringLiteral("This also removes privileges given on to others: ");
    QString list = question.mid(prefix.size());
    list = list.left(list.indexOf(QStringLiteral(".\n")));
    static const QRegularExpression andMore(QStringLiteral(" and (\\d+) more$"));
    const QRegularExpressionMatch m = andMore.match(list);
    if (more)
        *more = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (m.hasMatch())
        list.chop(m.capturedLength());
    QStringList items;
    for (QString item : list.split(QStringLiteral(", "))) {
        const QString optionOnly = QStringLiteral(" (grant option)");
        const bool onlyOption = item.endsWith(optionOnly);
        if (onlyOption)
            item.chop(optionOnly.size());
        // "<kind> <user> <KEYWORD>[ (<column>)] on <relation>"
        item = item.mid(item.indexOf(QLatin1Char(' ')) + 1);
        const int on = item.lastIndexOf(QStringLiteral(" on "));
        const QString relation = item.mid(on + 4);
        const QString head = item.left(on);
        const int space = head.indexOf(QLatin1Char(' '));
        QString privilege = head.mid(space + 1);
        QString column;
        if (privilege.endsWith(QLatin1Char(')'))) {
            const int open = privilege.indexOf(QStringLiteral(" ("));
            column = privilege.mid(open + 2, privilege.size() - open - 3);
            privilege = privilege.left(open);
        }
        items << head.left(space) + QLatin1Char(' ') + relation + QLatin1Char(' ') + keywordCode(privilege)
                     + (column.isEmpty() ? QString() : QLatin1Char('/') + column)
                     + (onlyOption ? optionOnly : QString());
    }
    return items;
}

QSet<QString> listedPairs(const QString &question)
{
    const QStringList items = listedItems(question);
    return QSet<QString>(items.begin(), items.end());
}

QStringList sortedList(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

// Pairs of one grantee on one relation, and of a grantee anywhere.
bool onRelation(const QString &pair, const QString &user, const QString &relation)
{
    const QStringList w = pair.split(QLatin1Char(' '));
    return w[0] == user && w[1] == relation;
}

} // namespace

class TestExact : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void onwardGrants_data();
    void onwardGrants();
    void renameGivesOnwardGrantsBack();
    void renameOntoAHolder_data();
    void renameOntoAHolder();
    void togglePairs_data();
    void togglePairs();
    void updateColumnsNotCopied();
    void longCommandProgressAndCancel();
    void realProgressDialog();
    void modelCheck();
    void journalOfChanges();
    void readingManyNamesAtOnce();

private:
    void connectAs(const QString &user = QStringLiteral("SYSDBA"));
    void place(bool byUser, const QString &master, const QString &detail);
    void key(int key);

    testing::Sandbox *m_sandbox = nullptr;
    testing::Forms *m_forms = nullptr;
    QString m_db;
};

void TestExact::init()
{
    m_sandbox = new testing::Sandbox;
    QStringList statements = testing::fixture();
    statements << QStringLiteral("CREATE ROLE MANAGER") << QStringLiteral("GRANT SELECT ON ORDERS TO MANAGER");
    m_db = m_sandbox->createDatabase(QStringLiteral("exact.fdb"), statements);
    m_sandbox->writeAliases({{QStringLiteral("TEST"), m_db}});
    m_forms = new testing::Forms;
    m_forms->show();
}

void TestExact::cleanup()
{
    delete m_forms;
    delete m_sandbox;
}

void TestExact::connectAs(const QString &user)
{
    m_forms->choose(QStringLiteral("TEST"), user);
    QVERIFY(KelvaronForm->Database->connected());
}

void TestExact::place(bool byUser, const QString &master, const QString &detail)
{
    (byUser ? KelvaronForm->ByUserRadio : KelvaronForm->ByTableRadio)->click();
    moveTo(KelvaronForm->MasterQuery, master);
    moveTo(KelvaronForm->DetailQuery, detail);
}

void TestExact::key(int key)
{
    KelvaronForm->MasterGrid->setFocus();
    QTest::keyClick(KelvaronForm->MasterGrid, Qt::Key(key), Qt::ControlModifier);
}

void TestExact::onwardGrants_data()
{
    QTest::addColumn<QStringList>("setup"); // "<login>: <statement>"
    QTest::addColumn<bool>("byUser");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("listed"); // empty: no question
    QTest::addColumn<QStringList>("statements");

    QTest::newRow("the owner's own privilege")
        << QStringList{} << true << "SYSDBA"
        << "CUSTOMER" << int(Qt::Key_S) << QStringList{"ALICE CUSTOMER S", "FRED CUSTOMER S"}
        << QStringList{"REVOKE SELECT ON CUSTOMER FROM SYSDBA"};
    const QStringList chain{"SYSDBA: GRANT SELECT ON PARTS TO BOSS WITH GRANT OPTION",
                            "BOSS: GRANT SELECT ON PARTS TO WORKER WITH GRANT OPTION",
                            "WORKER: GRANT SELECT ON PARTS TO W3"};
    QTest::newRow("an onward grant two levels deep")
        << chain << false << "BOSS"
        << "PARTS" << int(Qt::Key_S) << QStringList{"W3 PARTS S", "WORKER PARTS S"}
        << QStringList{"REVOKE SELECT ON PARTS FROM BOSS"};
    QTest::newRow("a holder with the grant option from two grantors")
        << QStringList{"SYSDBA: GRANT SELECT ON ORDERS TO BOSS WITH GRANT OPTION",
                       "SYSDBA: GRANT SELECT ON ORDERS TO CAROL WITH GRANT OPTION",
                       "CAROL: GRANT SELECT ON ORDERS TO BOSS WITH GRANT OPTION",
                       "BOSS: GRANT SELECT ON ORDERS TO WORKER"}
        << true << "BOSS"
        << "ORDERS" << int(Qt::Key_R) << QStringList{"WORKER ORDERS S"}
        << QStringList{"REVOKE SELECT ON ORDERS FROM BOSS GRANTED BY CAROL", "REVOKE SELECT ON ORDERS FROM BOSS"};
    // The column row with the grant option is stored first: one revoke of the whole relation
    // would take it first and the last row, without the grant option, would take nothing on.
    QTest::newRow("the grant option on a column only")
        << QStringList{"SYSDBA: GRANT UPDATE (NAME) ON CUSTOMER TO BOSS WITH GRANT OPTION",
                       "SYSDBA: GRANT UPDATE ON CUSTOMER TO BOSS", "BOSS: GRANT UPDATE (NAME) ON CUSTOMER TO WORKER"}
        << true << "BOSS"
        << "CUSTOMER" << int(Qt::Key_U) << QStringList{}
        << QStringList{"REVOKE UPDATE (NAME) ON CUSTOMER FROM BOSS", "REVOKE UPDATE ON CUSTOMER FROM BOSS"};
    QTest::newRow("a revoke with no onward grants")
        << QStringList{} << true << "FRED"
        << "CUSTOMER" << int(Qt::Key_D) << QStringList{} << QStringList{"REVOKE DELETE ON CUSTOMER FROM FRED"};
}

// Each case twice: No sends nothing; Yes takes exactly what the command names and what the
// question listed.
void TestExact::onwardGrants()
{
    QFETCH(QStringList, setup);
    QFETCH(bool, byUser);
    QFETCH(QString, user);
    QFETCH(QString, relation);
    QFETCH(int, key);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, statements);
    for (const QString &line : setup) {
        const int colon = line.indexOf(QStringLiteral(": "));
        testing::Check(m_db, line.left(colon)).execute(line.mid(colon + 2));
    }
    const QSet<QString> before = pairs(m_db);
    connectAs();
    for (const bool yes : {false, true}) {
        place(byUser, byUser ? user : relation, byUser ? relation : user);
        m_forms->ui.boxes.clear();
        m_forms->statements.clear();
        m_forms->ui.answers = {yes ? QMessageBox::Yes : QMessageBox::No};
        TestExact::key(key);
        if (listed.isEmpty()) {
            QVERIFY(m_forms->ui.boxes.isEmpty());
        } else {
            QCOMPARE(m_forms->ui.boxes.size(), 1);
            const testing::Box &box = m_forms->ui.boxes[0];
            QCOMPARE(box.caption, QStringLiteral("Kelvaron"));
            QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
            QVERIFY2(box.text.endsWith(QStringLiteral("\n\nGo on?")), qPrintable(box.text));
            QCOMPARE(sortedList(listedPairs(box.text)), listed);
        }
        if (!yes && !listed.isEmpty()) {
            QVERIFY(m_forms->statements.isEmpty());
            QCOMPARE(pairs(m_db), before);
            continue;
        }
        QCOMPARE(m_forms->statements, statements);
        QSet<QString> expected = before;
        for (const QString &pair : before) {
            const QString code = pair.split(QLatin1Char(' '))[2].left(1);
            const bool named = onRelation(pair, user, relation) && (key == Qt::Key_R || code == QString(QChar(key)));
            if (named || listed.contains(pair))
                expected.remove(pair);
        }
        QCOMPARE(sortedList(pairs(m_db)), sortedList(expected));
        // The row acted on is still current, with its flags re-read.
        QCOMPARE(current(KelvaronForm->userSet()), user);
        QCOMPARE(current(KelvaronForm->relationSet()), relation);
        break;
    }
}

void TestExact::renameGivesOnwardGrantsBack()
{
    testing::Check(m_db).execute(QStringLiteral("GRANT SELECT ON PARTS TO BOSS WITH GRANT OPTION"));
    testing::Check(m_db, QStringLiteral("BOSS"))
        .execute(QStringLiteral("GRANT SELECT ON PARTS TO WORKER WITH GRANT OPTION"));
    testing::Check(m_db, QStringLiteral("WORKER")).execute(QStringLiteral("GRANT SELECT ON PARTS TO W3"));
    const QSet<QString> before = pairs(m_db);
    connectAs();
    place(true, QStringLiteral("BOSS"), QStringLiteral("PARTS"));
    m_forms->ui.inputs << QStringLiteral("chief");
    m_forms->ui.answers << QMessageBox::Yes;
    KelvaronForm->RenameItem->trigger();
    QCOMPARE(m_forms->ui.boxes.size(), 1);
    QCOMPARE(
        m_forms->ui.boxes[0].text,
        QStringLiteral(
            "This also removes privileges given on to others: user W3 SELECT on PARTS, user WORKER SELECT on PARTS.\n"
            "They will be granted again by SYSDBA.\n\nGo on?"));
    QCOMPARE(m_forms->statements,
             QStringList({"GRANT SELECT ON PARTS TO chief WITH GRANT OPTION", "REVOKE ALL ON PARTS FROM BOSS",
                          "GRANT SELECT ON PARTS TO W3", "GRANT SELECT ON PARTS TO WORKER WITH GRANT OPTION"}));
    QSet<QString> expected = before;
    expected.remove(QStringLiteral("BOSS PARTS S"));
    expected.insert(QStringLiteral("CHIEF PARTS S"));
    QCOMPARE(sortedList(pairs(m_db)), sortedList(expected));
    testing::Check check(m_db);
    QCOMPARE(check.rows(QStringLiteral("SELECT TRIM(RDB$GRANTOR) || RDB$GRANT_OPTION FROM RDB$USER_PRIVILEGES "
                                       "WHERE RDB$USER = 'WORKER' AND RDB$RELATION_NAME = 'PARTS'")),
             QStringList{"SYSDBA1"});
}

void TestExact::renameOntoAHolder_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("question");
    QTest::newRow("a delimited name onto its upper-case namesake")
        << "fred"
        << "fred"
        << "FRED already holds privileges. Move the privileges of fred to FRED and keep both?";
    QTest::newRow("a user onto another")
        << "FRED"
        << "Alice"
        << "ALICE already holds privileges. Move the privileges of FRED to ALICE and keep both?";
}

void TestExact::renameOntoAHolder()
{
    QFETCH(QString, old);
    QFETCH(QString, typed);
    QFETCH(QString, question);
    const QSet<QString> before = pairs(m_db);
    connectAs();
    moveTo(KelvaronForm->MasterQuery, old);
    for (const bool yes : {false, true}) {
        m_forms->ui.boxes.clear();
        m_forms->ui.inputs << typed;
        m_forms->ui.answers = {yes ? QMessageBox::Yes : QMessageBox::No};
        KelvaronForm->RenameItem->trigger();
        QCOMPARE(m_forms->ui.boxes.size(), 1);
        QCOMPARE(m_forms->ui.boxes[0].text, question);
        QCOMPARE(m_forms->ui.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        if (!yes) {
            QVERIFY(m_forms->statements.isEmpty());
            QCOMPARE(pairs(m_db), before);
        }
    }
    // Both names' privileges now belong to the one name.
    QSet<QString> expected;
    const QString stored = typed.toUpper();
    for (const QString &pair : before) {
        QStringList w = pair.split(QLatin1Char(' '));
        if (w[0] == old)
            w[0] = stored;
        expected.insert(w.join(QLatin1Char(' ')));
    }
    QCOMPARE(sortedList(pairs(m_db)), sortedList(expected));
}

void TestExact::togglePairs_data()
{
    QTest::addColumn<bool>("byUser");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("flagsAfter");
    for (const bool byUser : {true, false}) {
        const char *mode = byUser ? "by user" : "by relation";
        // "fred" alone holds anything on PARTS, FRED alone on GET_ONE: either row leaves its
        // list when the privilege goes.
        QTest::addRow("%s, table, Ctrl+S twice", mode)
            << byUser << "fred"
            << "PARTS" << int(Qt::Key_S) << int(Qt::Key_S)
            << QStringList{"REVOKE SELECT ON PARTS FROM \"fred\"", "GRANT SELECT ON PARTS TO \"fred\""} << "S----";
        QTest::addRow("%s, table, Ctrl+R then Ctrl+G", mode)
            << byUser << "fred"
            << "PARTS" << int(Qt::Key_R) << int(Qt::Key_G)
            << QStringList{"REVOKE ALL ON PARTS FROM \"fred\"", "GRANT ALL ON PARTS TO \"fred\""} << "SUID-";
        QTest::addRow("%s, procedure, Ctrl+X twice", mode)
            << byUser << "FRED"
            << "GET_ONE" << int(Qt::Key_X) << int(Qt::Key_X)
            << QStringList{"REVOKE EXECUTE ON PROCEDURE GET_ONE FROM FRED",
                           "GRANT EXECUTE ON PROCEDURE GET_ONE TO FRED"}
            << "----X";
        QTest::addRow("%s, procedure, Ctrl+R then Ctrl+G", mode)
            << byUser << "FRED"
            << "GET_ONE" << int(Qt::Key_R) << int(Qt::Key_G)
            << QStringList{"REVOKE EXECUTE ON PROCEDURE GET_ONE FROM FRED",
                           "GRANT EXECUTE ON PROCEDURE GET_ONE TO FRED"}
            << "----X";
    }
}

// The row acted on stays in its list, with empty flags, so the next key acts on it again.
void TestExact::togglePairs()
{
    QFETCH(bool, byUser);
    QFETCH(QString, user);
    QFETCH(QString, relation);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QStringList, statements);
    QFETCH(QString, flagsAfter);
    connectAs();
    place(byUser, byUser ? user : relation, byUser ? relation : user);
    key(first);
    QCOMPARE(current(KelvaronForm->userSet()), user);
    QCOMPARE(current(KelvaronForm->relationSet()), relation);
    QCOMPARE(flags(), QStringLiteral("-----"));
    key(second);
    QCOMPARE(m_forms->statements, statements);
    QCOMPARE(current(KelvaronForm->userSet()), user);
    QCOMPARE(current(KelvaronForm->relationSet()), relation);
    QCOMPARE(flags(), flagsAfter);
    QVERIFY(m_forms->ui.boxes.isEmpty());
    // Moving the list off the row lets it go at the next re-read.
    if (flagsAfter == QLatin1String("-----"))
        return;
    KelvaronForm->DetailQuery->first();
    KelvaronForm->MasterQuery->first();
}

void TestExact::updateColumnsNotCopied()
{
    testing::Check sysdba(m_db);
    sysdba.execute(QStringLiteral("GRANT UPDATE (NAME) ON CUSTOMER TO FRED"));
    sysdba.execute(QStringLiteral("GRANT UPDATE ON PARTS TO FRED"));
    connectAs();
    place(true, QStringLiteral("FRED"), QStringLiteral("CUSTOMER"));
    m_forms->ui.onModal = [](QDialog *dialog) {
        if (dialog != CopyForm)
            return int(QDialog::Accepted);
        for (int i = 0; i < CopyForm->CopyList->count(); ++i) {
            QListWidgetItem *item = CopyForm->CopyList->item(i);
            item->setSelected(item->text() == QLatin1String("PARTS") || item->text() == QLatin1String("ORDERS"));
        }
        CopyForm->OKButton->click();
        return CopyForm->result();
    };
    KelvaronForm->TableCopyItem->trigger();
    // ORDERS has no NAME column: its UPDATE is left as it is; PARTS neither.
    QCOMPARE(m_forms->statements, QStringList({"GRANT SELECT ON ORDERS TO FRED", "GRANT DELETE ON ORDERS TO FRED",
                                               "GRANT SELECT ON PARTS TO FRED", "GRANT DELETE ON PARTS TO FRED"}));
    QCOMPARE(m_forms->ui.texts(), QStringList{"UPDATE (NAME) was not copied to: ORDERS, PARTS."});
    QCOMPARE(m_forms->ui.boxes[0].caption, QStringLiteral("Kelvaron"));
    QCOMPARE(m_forms->ui.boxes[0].icon, QMessageBox::Information);
    QVERIFY(pairs(m_db).contains(QStringLiteral("FRED PARTS U")));
}

// More than a hundred statements: the progress is asked about before each; Cancel rolls back.
void TestExact::longCommandProgressAndCancel()
{
    QStringList tables;
    {
        testing::Check sysdba(m_db);
        for (int i = 0; i < 60; ++i) {
            const QString table = QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0'));
            sysdba.execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER)").arg(table));
            sysdba.execute(QStringLiteral("GRANT SELECT, DELETE ON %1 TO BIG").arg(table));
        }
    }
    const QSet<QString> before = pairs(m_db);
    connectAs();
    place(true, QStringLiteral("BIG"), QStringLiteral("T00"));
    m_forms->ui.cancelBefore = 50;
    m_forms->ui.inputs << QStringLiteral("COPY1");
    KelvaronForm->CopyNewAllItem->trigger();
    QCOMPARE(m_forms->ui.progressTotal, 120);
    QVERIFY(m_forms->ui.progressEnded);
    QCOMPARE(m_forms->statements.size(), 50);
    QCOMPARE(pairs(m_db), before);
    QVERIFY(m_forms->ui.boxes.isEmpty());
    // Not cancelled: every statement, committed once.
    m_forms->ui.cancelBefore = -1;
    m_forms->statements.clear();
    m_forms->ui.inputs << QStringLiteral("COPY1");
    KelvaronForm->CopyNewAllItem->trigger();
    QCOMPARE(m_forms->statements.size(), 120);
    QCOMPARE(testing::Check(m_db).privileges(QStringLiteral("COPY1")).size(), 60);
}

// The real progress dialog: none for a moment, then modal, with its caption, label and Cancel.
void TestExact::realProgressDialog()
{
    platform::Ui real;
    auto findDialog = [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible())
                return d;
        }
        return static_cast<QProgressDialog *>(nullptr);
    };
    QVERIFY(real.progress(0, 150));
    QVERIFY(!findDialog());
    QTest::qWait(550);
    QVERIFY(real.progress(1, 150));
    QProgressDialog *dialog = findDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Kelvaron"));
    QCOMPARE(dialog->labelText(), QStringLiteral("Sending statement 2 of 150\u2026"));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QPushButton *cancel = dialog->findChild<QPushButton *>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    QVERIFY(!real.progress(2, 150));
    real.endProgress();
    QVERIFY(!findDialog());
}

// Random commands through the real window on a small catalogue. After each, every grantee's
// pairs, and whether each is held with the grant option, equal a model that applies what the
// command names and, after a Yes, removes exactly what the question listed (rename gives it
// back). KELVARON_SEED replays a seed; KELVARON_MODEL_COMMANDS sets the count.
void TestExact::modelCheck()
{
    const quint32 seed = qEnvironmentVariableIsSet("KELVARON_SEED") ? qEnvironmentVariable("KELVARON_SEED").toUInt()
                                                                    : QRandomGenerator::global()->generate();
    const int commands = qEnvironmentVariableIsSet("KELVARON_MODEL_COMMANDS")
                             ? qEnvironmentVariableIntValue("KELVARON_MODEL_COMMANDS")
                             : 300;
    qInfo("model check: KELVARON_SEED=%u, %d commands", seed, commands);
    QRandomGenerator random(seed);
    // The owner and PUBLIC aside, a user who gave on with the grant option, a column-limited
    // UPDATE, REFERENCES, a procedure held by a role, a delimited lower-case user. Given again
    // whenever the walk has taken nearly everything away.
    auto seedCatalogue = [&] {
        testing::Check sysdba(m_db);
        for (const char *s :
             {"GRANT SELECT ON CUSTOMER TO BOSS WITH GRANT OPTION",
              "GRANT UPDATE (NAME) ON CUSTOMER TO BOSS WITH GRANT OPTION", "GRANT REFERENCES (ID) ON ORDERS TO ALICE",
              "GRANT EXECUTE ON PROCEDURE GET_ONE TO MANAGER", "GRANT SELECT ON V_ORDERS TO PUBLIC",
              "GRANT SELECT ON PARTS TO BOSS WITH GRANT OPTION", "GRANT SELECT, DELETE ON CUSTOMER TO FRED",
              "GRANT SELECT ON PARTS TO \"fred\""})
            sysdba.execute(QLatin1String(s));
        testing::Check boss(m_db, QStringLiteral("BOSS"));
        boss.execute(QStringLiteral("GRANT SELECT ON CUSTOMER TO WORKER WITH GRANT OPTION"));
        boss.execute(QStringLiteral("GRANT UPDATE (NAME) ON CUSTOMER TO \"fred\""));
        testing::Check(m_db, QStringLiteral("WORKER")).execute(QStringLiteral("GRANT SELECT ON CUSTOMER TO W3"));
    };
    seedCatalogue();
    const QMap<QString, QStringList> columns{
        {"CUSTOMER", {"ID", "NAME"}}, {"ORDERS", {"ID", "CUSTOMER_ID"}}, {"PARTS", {"ID"}}, {"V_ORDERS", {"ID"}}};
    connectAs();
    const QStringList userKeys{"S", "U", "I", "D", "X", "G", "R"};
    int fresh = 0;
    int acted = 0;
    for (int n = 0; n < commands; ++n) {
        int others = 0;
        for (const QString &p : options(m_db).keys())
            others += p.startsWith(QStringLiteral("SYSDBA ")) ? 0 : 1;
        if (others < 8)
            seedCatalogue();
        const bool byUser = random.bounded(2) == 0;
        (byUser ? KelvaronForm->ByUserRadio : KelvaronForm->ByTableRadio)->click();
        for (platform::Query *list : {KelvaronForm->MasterQuery, KelvaronForm->DetailQuery}) {
            if (list->recordCount() > 0)
                list->moveTo(random.bounded(list->recordCount()));
        }
        const QString user = current(KelvaronForm->userSet());
        const QString relation = current(KelvaronForm->relationSet());
        const bool procedure = KelvaronForm->isProcedure();
        if (relation.isEmpty() || user.isEmpty())
            continue;
        ++acted;
        const QMap<QString, bool> before = options(m_db);
        const bool yes = random.bounded(4) != 0;
        m_forms->ui.boxes.clear();
        m_forms->ui.answers = {yes ? QMessageBox::Yes : QMessageBox::No};
        m_forms->statements.clear();

        // The model: pair -> held with the grant option.
        QMap<QString, bool> model = before;
        auto field = [](const QString &pair, int i) { return pair.split(QLatin1Char(' '))[i]; };
        auto code = [&](const QString &pair) { return field(pair, 2).left(1); };
        auto dropWhere = [&](const std::function<bool(const QString &)> &picks) {
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                if (picks(it.key()))
                    model.remove(it.key());
            }
        };
        auto addPlain = [&](const QString &pair) {
            if (!model.contains(pair))
                model.insert(pair, false);
        };
        auto copiedCodes = [](bool proc) { return proc ? QStringLiteral("X") : QStringLiteral("SUID"); };
        auto isProcedure = [&](const QString &rel) { return rel.endsWith(QStringLiteral("_ONE")); };
        // The pairs of a target on a relation become the source's; kept pairs keep their option.
        auto mirror = [&](const QString &source, const QString &from, const QString &target, const QString &to,
                          const QString &skipped) {
            const QString codes = copiedCodes(isProcedure(from));
            QSet<QString> wanted;
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                const QStringList w = it.key().split(QLatin1Char(' '));
                if (w[0] == source && w[1] == from && codes.contains(w[2].left(1)) && !skipped.contains(w[2].left(1)))
                    wanted.insert(target + QLatin1Char(' ') + to + QLatin1Char(' ') + w[2]);
            }
            dropWhere([&](const QString &p) {
                return field(p, 0) == target && field(p, 1) == to && codes.contains(code(p))
                       && !skipped.contains(code(p)) && !wanted.contains(p);
            });
            for (const QString &p : wanted)
                addPlain(p);
        };
        bool regrants = false;
        QString what;
        int pick = random.bounded(10);
        // The login removing or renaming itself takes nearly everything with it (the question
        // says so); the walk goes on with a toggle instead so that the catalogue stays rich.
        if ((pick == 6 || pick == 7) && user == QLatin1String("SYSDBA"))
            pick = 0;
        if (pick < 6) {
            const QString k = userKeys[random.bounded(userKeys.size())];
            what = QStringLiteral("Ctrl+") + k;
            key(Qt::Key_A + (k.front().unicode() - 'A'));
            const bool applies = (k == QLatin1String("X")) == procedure;
            const QString prefix = user + QLatin1Char(' ') + relation + QLatin1Char(' ');
            if (k == QLatin1String("G")) {
                for (QChar c : procedure ? QStringLiteral("X") : QStringLiteral("SUIDR"))
                    addPlain(prefix + c);
            } else if (k == QLatin1String("R")) {
                dropWhere([&](const QString &p) { return p.startsWith(prefix); });
            } else if (applies) {
                bool held = false;
                for (auto it = before.cbegin(); it != before.cend(); ++it)
                    held = held || (it.key().startsWith(prefix) && code(it.key()) == k);
                if (held)
                    dropWhere([&](const QString &p) { return p.startsWith(prefix) && code(p) == k; });
                else
                    addPlain(prefix + k);
            }
        } else if (pick == 6) {
            what = QStringLiteral("remove");
            m_forms->ui.answers.prepend(QMessageBox::Yes);
            KelvaronForm->RemoveItem->trigger();
            dropWhere([&](const QString &p) { return field(p, 0) == user; });
        } else if (pick == 7) {
            const QString name = QStringLiteral("NEW%1").arg(++fresh);
            what = QStringLiteral("rename to ") + name;
            m_forms->ui.inputs << name;
            KelvaronForm->RenameItem->trigger();
            regrants = true;
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                QStringList w = it.key().split(QLatin1Char(' '));
                if (w[0] != user)
                    continue;
                model.remove(it.key());
                w[0] = name;
                model.insert(w.join(QLatin1Char(' ')), it.value());
            }
        } else if (pick == 8) {
            const int kind = random.bounded(3); // to users, to relations, everything to users
            const bool all = kind == 2 && byUser;
            QStringList chosen;
            m_forms->ui.onModal = [&](QDialog *dialog) {
                if (dialog != CopyForm)
                    return int(QDialog::Accepted);
                for (int i = 0; i < CopyForm->CopyList->count(); ++i) {
                    const bool take = random.bounded(3) == 0;
                    CopyForm->CopyList->item(i)->setSelected(take);
                    if (take)
                        chosen << CopyForm->CopyList->item(i)->text();
                }
                (chosen.isEmpty() ? CopyForm->CancelButton : CopyForm->OKButton)->click();
                return CopyForm->result();
            };
            QAction *item = kind == 1 ? KelvaronForm->TableCopyItem
                            : all     ? KelvaronForm->AllCopyItem
                                      : KelvaronForm->UserCopyItem;
            item->trigger();
            m_forms->ui.onModal = nullptr;
            what = item->objectName() + QStringLiteral(" to ") + chosen.join(QLatin1Char(','));
            if (kind == 1) {
                QStringList limited;
                for (auto it = before.cbegin(); it != before.cend(); ++it) {
                    const QStringList w = it.key().split(QLatin1Char(' '));
                    if (w[0] == user && w[1] == relation && w[2].startsWith(QStringLiteral("U/")))
                        limited << w[2].mid(2);
                }
                for (const QString &target : chosen) {
                    bool lacks = false;
                    for (const QString &c : limited)
                        lacks = lacks || !columns.value(target).contains(c);
                    mirror(user, relation, user, target, lacks ? QStringLiteral("U") : QString());
                }
            } else {
                QSet<QString> relations;
                if (all) {
                    for (auto it = before.cbegin(); it != before.cend(); ++it) {
                        const QStringList w = it.key().split(QLatin1Char(' '));
                        if ((w[0] == user || chosen.contains(w[0]))
                            && copiedCodes(isProcedure(w[1])).contains(w[2].left(1)))
                            relations.insert(w[1]);
                    }
                } else {
                    relations.insert(relation);
                }
                for (const QString &rel : relations) {
                    for (const QString &target : chosen)
                        mirror(user, rel, target, rel, {});
                }
            }
        } else {
            const QString name = QStringLiteral("NEW%1").arg(++fresh);
            const bool all = random.bounded(2) == 0;
            what = (all ? QStringLiteral("copy all to new ") : QStringLiteral("copy to new ")) + name;
            m_forms->ui.inputs << name;
            (all ? KelvaronForm->CopyNewAllItem : KelvaronForm->CopyNewItem)->trigger();
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                const QStringList w = it.key().split(QLatin1Char(' '));
                if (w[0] == user && (all || w[1] == relation) && copiedCodes(isProcedure(w[1])).contains(w[2].left(1)))
                    addPlain(name + QLatin1Char(' ') + w[1] + QLatin1Char(' ') + w[2]);
            }
        }

        QString question;
        for (const testing::Box &box : m_forms->ui.boxes) {
            if (box.text.startsWith(QStringLiteral("This also removes")))
                question = box.text;
            else if (box.text != QLatin1String("Remove ALL privileges for this user?")
                     && !box.text.startsWith(QStringLiteral("UPDATE (")))
                QFAIL(qPrintable(QStringLiteral("seed %1, command %2 (%3 on %4/%5): unexpected box: %6")
                                     .arg(seed)
                                     .arg(n)
                                     .arg(what, user, relation, box.text)));
        }
        const QMap<QString, bool> after = options(m_db);
        auto report = [&] {
            QStringList a, e;
            for (auto it = after.cbegin(); it != after.cend(); ++it)
                a << it.key() + (it.value() ? QStringLiteral("+") : QString());
            for (auto it = model.cbegin(); it != model.cend(); ++it)
                e << it.key() + (it.value() ? QStringLiteral("+") : QString());
            qWarning("seed %u, command %d: %s with %s on %s (%s); question: %s\nstatements: %s\nafter: %s\nmodel: %s",
                     seed, n, qPrintable(what), qPrintable(user), qPrintable(relation),
                     byUser ? "by user" : "by relation", qPrintable(question),
                     qPrintable(m_forms->statements.join(QStringLiteral("; "))),
                     qPrintable(a.join(QStringLiteral(", "))), qPrintable(e.join(QStringLiteral(", "))));
        };
        if (!question.isEmpty() && !yes) {
            model = before;
        } else if (!question.isEmpty() && !regrants) {
            int more = 0;
            for (const QString &item : listedItems(question, &more)) {
                if (item.endsWith(QStringLiteral(" (grant option)")))
                    model[item.chopped(15)] = false;
                else
                    model.remove(item);
            }
            // Past the first ten the question only counts them: as many more went, no other.
            // The model no longer holds what the command named, so whatever else went, the
            // acting user's own rows included (a copy's source can lose some), was counted.
            int beyond = 0;
            for (auto it = model.begin(); it != model.end();) {
                if (!after.contains(it.key())) {
                    ++beyond;
                    it = model.erase(it);
                    continue;
                }
                if (it.value() && !after.value(it.key())) {
                    ++beyond;
                    it.value() = false;
                }
                ++it;
            }
            if (beyond != more)
                report();
            QCOMPARE(beyond, more);
        }
        if (after != model) {
            report();
            QCOMPARE(after, model);
        }
    }
    qInfo("model check: %d commands acted on the catalogue", acted);
}

// The journal has a line for every statement sent, framed when a command sends several.
void TestExact::journalOfChanges()
{
    testing::Check(m_db).execute(QStringLiteral("GRANT SELECT ON PARTS TO BOSS WITH GRANT OPTION"));
    connectAs();
    place(true, QStringLiteral("FRED"), QStringLiteral("CUSTOMER"));
    key(Qt::Key_U); // a toggle
    m_forms->choose(QStringLiteral("TEST"), QStringLiteral("BOSS"));
    place(true, QStringLiteral("FRED"), QStringLiteral("ORDERS"));
    key(Qt::Key_S); // a failed grant
    m_forms->ui.inputs << QStringLiteral("HELPER");
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("BOSS"));
    // BOSS may give on his SELECT on PARTS, not his DELETE on V_ORDERS: the rename rolls back.
    testing::Check(m_db).execute(QStringLiteral("GRANT DELETE ON V_ORDERS TO BOSS"));
    m_forms->ui.answers << QMessageBox::Yes; // SYSDBA's grants to BOSS stay with him
    KelvaronForm->RenameItem->trigger();

    QFile file(platform::Journal::path());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(platform::Journal::path()));
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList shapes;
    for (const QString &line : lines) {
        QStringList fields = line.split(QLatin1Char('\t'));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                     .match(fields[0])
                     .hasMatch(),
                 qPrintable(fields[0]));
        QCOMPARE(fields[1], QStringLiteral("TEST"));
        fields.removeFirst();
        fields.removeFirst();
        if (fields.size() > 2 && fields[1].startsWith(QStringLiteral("error: ")))
            fields[1] = QStringLiteral("error: ...");
        shapes << fields.join(QLatin1Char('|'));
    }
    QCOMPARE(shapes, QStringList({"SYSDBA|done|GRANT UPDATE ON CUSTOMER TO FRED",
                                  "BOSS|error: ...|GRANT SELECT ON ORDERS TO FRED", "BOSS|begin Rename user...",
                                  "BOSS|done|GRANT SELECT ON PARTS TO HELPER WITH GRANT OPTION",
                                  "BOSS|error: ...|GRANT DELETE ON V_ORDERS TO HELPER", "BOSS|rollback"}));
}

// The rows of many names read together, several queries of a few names each, are the rows of
// each name read alone.
void TestExact::readingManyNamesAtOnce()
{
    QStringList statements;
    QStringList relations;
    QStringList users;
    for (int i = 1; i <= 11; ++i) {
        const QString table = QStringLiteral("T%1").arg(i);
        const QString user = QStringLiteral("U%1").arg(i);
        relations << table;
        users << user;
        statements << QStringLiteral("CREATE TABLE %1 (ID INTEGER)").arg(table)
                   << QStringLiteral("GRANT SELECT ON %1 TO %2").arg(table, user)
                   << QStringLiteral("GRANT INSERT ON %1 TO U%2").arg(table).arg(i % 11 + 1);
    }
    const QString db = m_sandbox->createDatabase(QStringLiteral("many.fdb"), statements);
    platform::Connection connection;
    connection.attach(db, QStringLiteral("SYSDBA"), QString());
    plans::ServerRows read(&connection);
    auto text = [](const plans::Rows &rows) {
        QStringList out;
        for (const plans::Row &r : rows)
            out << r.user + QLatin1Char(' ') + r.relation + QLatin1Char(' ') + r.code + QLatin1Char(' ') + r.grantor;
        out.sort();
        return out;
    };
    plans::Rows alone;
    for (const QString &relation : relations)
        plans::merge(alone, read.onRelation(relation));
    QCOMPARE(alone.size(), size_t(11 * (5 + 2))); // the owner's five rows on each table too
    QCOMPARE(text(read.onRelations(relations + QStringList{QStringLiteral("NONE"), relations.front()})), text(alone));
    plans::Rows held;
    for (const QString &user : users.mid(0, 9))
        plans::merge(held, read.onRelationsOf(user));
    QCOMPARE(text(read.onRelationsOf(users.mid(0, 9))), text(held));
    QCOMPARE(text(read.onRelationsOf(users)), text(alone));
}

QTEST_MAIN(TestExact)
#include "test_exact.moc"
