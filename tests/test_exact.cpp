// Commands change exactly what they name: the question about privileges given on to others,
// the row acted on staying in its list, long commands with their progress and Cancel, and a
// seeded model check of random commands through the real window.

#include "forms/CopyPriv.h"
#include "forms/PrivEdit.h"
#include "forms/RolesForm.h"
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
#include <QTableWidget>
#include <QTest>

#include <memory>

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
             "FROM RDB$USER_PRIVILEGES P WHERE (P.RDB$OBJECT_TYPE IN (0, 5) AND NOT EXISTS (SELECT 1 FROM "
             "RDB$RELATIONS S WHERE S.RDB$RELATION_NAME = P.RDB$RELATION_NAME AND S.RDB$SYSTEM_FLAG = 1)) "
             "OR (P.RDB$OBJECT_TYPE IN (7, 14, 15, 18) AND P.RDB$GRANTOR IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
             "RDB$GENERATORS S WHERE S.RDB$GENERATOR_NAME = P.RDB$RELATION_NAME AND S.RDB$SYSTEM_FLAG = 1)) "
             "OR (P.RDB$OBJECT_TYPE = 13 AND P.RDB$GRANTOR IS NOT NULL AND P.RDB$RELATION_NAME <> 'RDB$ADMIN')) "
             "GROUP BY K")))
        // A membership's admin option is 2.
        out.insert(line.section(QLatin1Char('|'), 0, 0), line.section(QLatin1Char('|'), 1) != QLatin1String("0"));
    return out;
}

// Every (grantee, relation, privilege, column) pair outside the system relations, as
// "GRANTEE RELATION CODE[/COLUMN]".
QSet<QString> pairs(const QString &database)
{
    const QList<QString> keys = options(database).keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// What the window asked about, as pairs "GRANTEE RELATION CODE[/COLUMN]", a pair that only
// loses its grant option marked " (grant option)": read from the plan it asked about.
QStringList askedItems()
{
    QStringList items;
    for (const plans::Row &r : KelvaronForm->askedPlan().onward) {
        items << r.user + QLatin1Char(' ') + r.object + QLatin1Char(' ') + QString(r.code)
                     + (r.column.isEmpty() ? QString() : QLatin1Char('/') + r.column)
                     + (r.grantOptionOnly ? QStringLiteral(" (grant option)") : QString());
    }
    return items;
}

QSet<QString> listedPairs()
{
    const QStringList items = askedItems();
    return QSet<QString>(items.begin(), items.end());
}

QStringList sortedList(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

// Every cell of the right-hand list against the server's rows of the left-hand name: a letter
// the name holds itself is its kind's letter (EXECUTE or USAGE in the fifth flag), upper case on
// the whole object, lower case on some columns only. Answers what differs, empty when nothing.
QString shownCellsDiffer(testing::Check &server)
{
    platform::DataSet *master = KelvaronForm->MasterQuery;
    platform::DataSet *detail = KelvaronForm->DetailQuery;
    if (master->recNo() < 0 || !detail->active())
        return {};
    const bool byUser = master == KelvaronForm->userSet();
    const QString name = master->valueAt(master->recNo(), 0);
    const auto masterType = catalogue::objectTypeOf(catalogue::kindIn(master->kindAt(master->recNo())));
    const QString quoted = QString(name).replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString where
        = byUser ? QStringLiteral("RDB$USER = '%1'").arg(quoted)
                 : QStringLiteral("RDB$RELATION_NAME = '%1' AND RDB$OBJECT_TYPE = %2").arg(quoted).arg(int(masterType));
    // "key|code|whole": key the object and its type (by user) or the user (by relation).
    QHash<QString, QString> held;
    for (const QString &row : server.rows(
             QStringLiteral("SELECT TRIM(RDB$USER), TRIM(RDB$RELATION_NAME), RDB$OBJECT_TYPE, TRIM(RDB$PRIVILEGE), "
                            "IIF(RDB$FIELD_NAME IS NULL, 1, 0) FROM RDB$USER_PRIVILEGES WHERE RDB$USER_TYPE IN (8, 13) "
                            "AND ")
             + where)) {
        const QStringList f = row.split(QLatin1Char('|'));
        const QString key = byUser ? f[1] + QLatin1Char('/') + f[2] : f[0];
        const QString code = f[3];
        // Whole beats columns: an upper-case letter once any row is on the whole object.
        QString &codes = held[key];
        if (f[4] == QLatin1String("1"))
            codes.remove(code.toLower()).append(code);
        else if (!codes.contains(code))
            codes.append(code.toLower());
    }
    QStringList differ;
    for (int r = 0; r < detail->recordCount(); ++r) {
        const QString rowName = detail->valueAt(r, 0);
        const auto type = byUser ? catalogue::objectTypeOf(catalogue::kindIn(detail->kindAt(r))) : masterType;
        const QString codes = held.value(byUser ? rowName + QLatin1Char('/') + QString::number(int(type)) : rowName);
        for (int f = 1; f <= catalogue::flagCount; ++f) {
            const QChar letter = catalogue::codeOf(catalogue::Flag(f), type);
            QString expected;
            if (catalogue::flagApplies(catalogue::Flag(f), type)) {
                if (codes.contains(letter))
                    expected = letter;
                else if (codes.contains(letter.toLower()))
                    expected = letter.toLower();
            }
            const QString field = KelvaronForm->heldLetter(r, catalogue::Flag(f));
            const QString shown = KelvaronForm->DetailGrid->model()->index(r, f).data(Qt::DisplayRole).toString();
            // A letter not held may be shown grey through PUBLIC or a role, never another one.
            const bool ok = expected.isEmpty() ? field.isEmpty() && (shown.isEmpty() || shown.toUpper() == letter)
                                               : field == QString(letter) && shown == expected;
            if (!ok)
                differ << QStringLiteral("%1 on %2 flag %3: field '%4', shown '%5', server '%6'")
                              .arg(name, rowName)
                              .arg(f)
                              .arg(field, shown, expected);
        }
    }
    return differ.join(QLatin1Char('\n'));
}

// Pairs of one grantee on one relation, and of a grantee anywhere.
bool onObject(const QString &pair, const QString &user, const QString &relation)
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
    void modelCheck();
    void journalOfChanges();

private:
    void place(bool byUser, const QString &master, const QString &detail);

    std::unique_ptr<testing::Window> w;
};

void TestExact::init()
{
    QStringList statements = testing::fixture();
    statements << QStringLiteral("CREATE ROLE MANAGER") << QStringLiteral("GRANT SELECT ON ORDERS TO MANAGER")
               << QStringLiteral("CREATE ROLE AUDIT")
               << QStringLiteral("CREATE FUNCTION F_ONE RETURNS INTEGER AS BEGIN RETURN 1; END")
               << QStringLiteral("CREATE PACKAGE TOOLS AS BEGIN PROCEDURE P; END")
               << QStringLiteral("CREATE PACKAGE BODY TOOLS AS BEGIN PROCEDURE P AS BEGIN END END")
               << QStringLiteral("CREATE SEQUENCE NUMBERS") << QStringLiteral("CREATE EXCEPTION E_LATE 'late'");
    w = std::make_unique<testing::Window>(statements, QStringLiteral("exact.fdb"));
}

void TestExact::cleanup()
{
    w.reset();
}

void TestExact::place(bool byUser, const QString &master, const QString &detail)
{
    w->view(byUser);
    w->place(master, detail);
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
        testing::Check(w->db, line.left(colon)).execute(line.mid(colon + 2));
    }
    const QSet<QString> before = pairs(w->db);
    w->connectAs();
    for (const bool yes : {false, true}) {
        place(byUser, byUser ? user : relation, byUser ? relation : user);
        w->ui().boxes.clear();
        w->statements().clear();
        w->ui().answers = {yes ? QMessageBox::Yes : QMessageBox::No};
        w->key(key);
        if (listed.isEmpty()) {
            QVERIFY(w->ui().boxes.isEmpty());
        } else {
            QCOMPARE(w->ui().boxes.size(), 1);
            const testing::Box &box = w->ui().boxes[0];
            QCOMPARE(box.caption, QStringLiteral("Kelvaron"));
            QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
            QVERIFY2(box.text.endsWith(QStringLiteral("\n\nGo on?")), qPrintable(box.text));
            QCOMPARE(sortedList(listedPairs()), listed);
        }
        if (!yes && !listed.isEmpty()) {
            QVERIFY(w->statements().isEmpty());
            QCOMPARE(pairs(w->db), before);
            continue;
        }
        QCOMPARE(w->statements(), statements);
        QSet<QString> expected = before;
        for (const QString &pair : before) {
            const QString code = pair.split(QLatin1Char(' '))[2].left(1);
            const bool named = onObject(pair, user, relation) && (key == Qt::Key_R || code == QString(QChar(key)));
            if (named || listed.contains(pair))
                expected.remove(pair);
        }
        QCOMPARE(sortedList(pairs(w->db)), sortedList(expected));
        // The row acted on is still current, with its flags re-read.
        QCOMPARE(current(KelvaronForm->userSet()), user);
        QCOMPARE(current(KelvaronForm->relationSet()), relation);
        break;
    }
}

void TestExact::renameGivesOnwardGrantsBack()
{
    testing::Check(w->db).execute(QStringLiteral("GRANT SELECT ON PARTS TO BOSS WITH GRANT OPTION"));
    testing::Check(w->db, QStringLiteral("BOSS"))
        .execute(QStringLiteral("GRANT SELECT ON PARTS TO WORKER WITH GRANT OPTION"));
    testing::Check(w->db, QStringLiteral("WORKER")).execute(QStringLiteral("GRANT SELECT ON PARTS TO W3"));
    const QSet<QString> before = pairs(w->db);
    w->connectAs();
    place(true, QStringLiteral("BOSS"), QStringLiteral("PARTS"));
    w->ui().inputs << QStringLiteral("chief");
    w->ui().answers << QMessageBox::Yes;
    KelvaronForm->RenameItem->trigger();
    QCOMPARE(w->ui().boxes.size(), 1);
    QVERIFY(w->ui().boxes[0].defaultNo);
    QCOMPARE(askedItems(), QStringList({"W3 PARTS S", "WORKER PARTS S"}));
    // Who gives them back is no row of the plan: the question says it.
    QVERIFY2(w->ui().boxes[0].text.contains(QStringLiteral("\nThey will be granted again by SYSDBA.\n")),
             qPrintable(w->ui().boxes[0].text));
    QCOMPARE(w->statements(),
             QStringList({"GRANT SELECT ON PARTS TO chief WITH GRANT OPTION", "REVOKE ALL ON PARTS FROM BOSS",
                          "GRANT SELECT ON PARTS TO W3", "GRANT SELECT ON PARTS TO WORKER WITH GRANT OPTION"}));
    QSet<QString> expected = before;
    expected.remove(QStringLiteral("BOSS PARTS S"));
    expected.insert(QStringLiteral("CHIEF PARTS S"));
    QCOMPARE(sortedList(pairs(w->db)), sortedList(expected));
    testing::Check check(w->db);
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
    const QSet<QString> before = pairs(w->db);
    w->connectAs();
    moveTo(KelvaronForm->MasterQuery, old);
    for (const bool yes : {false, true}) {
        w->ui().boxes.clear();
        w->ui().inputs << typed;
        w->ui().answers = {yes ? QMessageBox::Yes : QMessageBox::No};
        KelvaronForm->RenameItem->trigger();
        QCOMPARE(w->ui().boxes.size(), 1);
        QCOMPARE(w->ui().boxes[0].text, question);
        QCOMPARE(w->ui().boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        if (!yes) {
            QVERIFY(w->statements().isEmpty());
            QCOMPARE(pairs(w->db), before);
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
    QCOMPARE(sortedList(pairs(w->db)), sortedList(expected));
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
    w->connectAs();
    place(byUser, byUser ? user : relation, byUser ? relation : user);
    w->key(first);
    QCOMPARE(current(KelvaronForm->userSet()), user);
    QCOMPARE(current(KelvaronForm->relationSet()), relation);
    QCOMPARE(flags(), QStringLiteral("-----"));
    w->key(second);
    QCOMPARE(w->statements(), statements);
    QCOMPARE(current(KelvaronForm->userSet()), user);
    QCOMPARE(current(KelvaronForm->relationSet()), relation);
    QCOMPARE(flags(), flagsAfter);
    QVERIFY(w->ui().boxes.isEmpty());
    // Moving the list off the row lets it go at the next re-read.
    if (flagsAfter == QLatin1String("-----"))
        return;
    KelvaronForm->DetailQuery->first();
    KelvaronForm->MasterQuery->first();
}

void TestExact::updateColumnsNotCopied()
{
    testing::Check sysdba(w->db);
    sysdba.execute(QStringLiteral("GRANT UPDATE (NAME) ON CUSTOMER TO FRED"));
    sysdba.execute(QStringLiteral("GRANT UPDATE ON PARTS TO FRED"));
    w->connectAs();
    place(true, QStringLiteral("FRED"), QStringLiteral("CUSTOMER"));
    w->ui().onModal = [](QDialog *dialog) {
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
    QCOMPARE(w->statements(), QStringList({"GRANT SELECT ON ORDERS TO FRED", "GRANT DELETE ON ORDERS TO FRED",
                                           "GRANT SELECT ON PARTS TO FRED", "GRANT DELETE ON PARTS TO FRED"}));
    QCOMPARE(w->ui().texts(), QStringList{"UPDATE (NAME) was not copied to: ORDERS, PARTS."});
    QCOMPARE(w->ui().boxes[0].caption, QStringLiteral("Kelvaron"));
    QCOMPARE(w->ui().boxes[0].icon, QMessageBox::Information);
    QVERIFY(pairs(w->db).contains(QStringLiteral("FRED PARTS U")));
}

// More than a hundred statements: the progress is asked about before each; Cancel rolls back.
void TestExact::longCommandProgressAndCancel()
{
    QStringList tables;
    {
        testing::Check sysdba(w->db);
        for (int i = 0; i < 60; ++i) {
            const QString table = QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0'));
            sysdba.execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER)").arg(table));
            sysdba.execute(QStringLiteral("GRANT SELECT, DELETE ON %1 TO BIG").arg(table));
        }
    }
    const QSet<QString> before = pairs(w->db);
    w->connectAs();
    place(true, QStringLiteral("BIG"), QStringLiteral("T00"));
    w->ui().cancelBefore = 50;
    w->ui().inputs << QStringLiteral("COPY1");
    KelvaronForm->CopyNewAllItem->trigger();
    QCOMPARE(w->ui().progressTotal, 120);
    QVERIFY(w->ui().progressEnded);
    QCOMPARE(w->statements().size(), 50);
    QCOMPARE(pairs(w->db), before);
    QVERIFY(w->ui().boxes.isEmpty());
    // Not cancelled: every statement, committed once.
    w->ui().cancelBefore = -1;
    w->statements().clear();
    w->ui().inputs << QStringLiteral("COPY1");
    KelvaronForm->CopyNewAllItem->trigger();
    QCOMPARE(w->statements().size(), 120);
    QCOMPARE(testing::Check(w->db).privileges(QStringLiteral("COPY1")).size(), 60);
}

// Random commands through the real window on a small catalogue. After each, every grantee's
// pairs, and whether each is held with the grant option, equal a model that applies what the
// command names and, after a Yes, removes exactly what the question listed (rename gives it
// back); Ctrl+Z among them brings back the exact rows before the command it takes back.
// KELVARON_SEED replays a seed; KELVARON_MODEL_COMMANDS sets the count.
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
        testing::Check sysdba(w->db);
        for (const char *s :
             {"GRANT SELECT ON CUSTOMER TO BOSS WITH GRANT OPTION",
              "GRANT UPDATE (NAME) ON CUSTOMER TO BOSS WITH GRANT OPTION", "GRANT REFERENCES (ID) ON ORDERS TO ALICE",
              "GRANT EXECUTE ON PROCEDURE GET_ONE TO MANAGER", "GRANT SELECT ON V_ORDERS TO PUBLIC",
              "GRANT SELECT ON PARTS TO BOSS WITH GRANT OPTION", "GRANT SELECT, DELETE ON CUSTOMER TO FRED",
              "GRANT SELECT ON PARTS TO \"fred\"", "GRANT EXECUTE ON FUNCTION F_ONE TO FRED",
              "GRANT EXECUTE ON PACKAGE TOOLS TO ALICE", "GRANT USAGE ON SEQUENCE NUMBERS TO BOSS WITH GRANT OPTION",
              "GRANT MANAGER TO FRED", "GRANT AUDIT TO BOSS WITH ADMIN OPTION",
              "GRANT USAGE ON EXCEPTION E_LATE TO ALICE"})
            sysdba.execute(QLatin1String(s));
        testing::Check boss(w->db, QStringLiteral("BOSS"));
        boss.execute(QStringLiteral("GRANT SELECT ON CUSTOMER TO WORKER WITH GRANT OPTION"));
        boss.execute(QStringLiteral("GRANT USAGE ON SEQUENCE NUMBERS TO WORKER"));
        boss.execute(QStringLiteral("GRANT AUDIT TO WORKER"));
        boss.execute(QStringLiteral("GRANT UPDATE (NAME) ON CUSTOMER TO \"fred\""));
        testing::Check(w->db, QStringLiteral("WORKER")).execute(QStringLiteral("GRANT SELECT ON CUSTOMER TO W3"));
    };
    seedCatalogue();
    testing::Check server(w->db);
    const QMap<QString, QStringList> columns{
        {"CUSTOMER", {"ID", "NAME"}}, {"ORDERS", {"ID", "CUSTOMER_ID"}}, {"PARTS", {"ID"}}, {"V_ORDERS", {"ID"}}};
    w->connectAs();
    // The walk makes no procedure: the catalogue's stand-alone procedures are read once.
    const QStringList procedures = testing::Check(w->db).rows(
        QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE RDB$PACKAGE_NAME IS NULL"));
    const QStringList userKeys{"S", "U", "I", "D", "X", "G", "R"};
    int fresh = 0;
    int acted = 0;
    // What Ctrl+Z can take back, as the window keeps it: the rows before each command that
    // changed any, and the catalogue's seeding they came after. Ctrl+Z in a row walks back.
    struct Undoable
    {
        QStringList before;
        int seeding;
    };
    std::vector<Undoable> history;
    int nextUndo = -1;
    int seeding = 0;
    int undone = 0;
    for (int n = 0; n < commands; ++n) {
        int others = 0;
        for (const QString &p : options(w->db).keys())
            others += p.startsWith(QStringLiteral("SYSDBA ")) ? 0 : 1;
        if (others < 8) {
            seedCatalogue();
            ++seeding;
        }
        const bool byUser = random.bounded(2) == 0;
        (byUser ? KelvaronForm->ByUserRadio : KelvaronForm->ByTableRadio)->click();
        for (platform::Query *list : {KelvaronForm->MasterQuery, KelvaronForm->DetailQuery}) {
            if (list->recordCount() > 0)
                list->moveTo(random.bounded(list->recordCount()));
        }
        const QString user = current(KelvaronForm->userSet());
        const QString relation = current(KelvaronForm->relationSet());
        if (relation.isEmpty() || user.isEmpty())
            continue;
        ++acted;
        const QMap<QString, bool> before = options(w->db);
        const QStringList rowsBefore = w->everyRow();
        const bool yes = random.bounded(4) != 0;
        w->ui().boxes.clear();
        w->ui().answers = {yes ? QMessageBox::Yes : QMessageBox::No};
        w->statements().clear();

        // Undo, when what it takes back came after the last seeding (another connection's
        // change, which the undo would ask about): the exact rows before that command come
        // back, grantors included, unless the user said No to its question.
        if (random.bounded(12) == 0 && nextUndo >= 0 && history[size_t(nextUndo)].seeding == seeding) {
            w->key(Qt::Key_Z);
            bool asked = false;
            for (const testing::Box &box : w->ui().boxes) {
                if (!box.defaultNo)
                    QFAIL(qPrintable(QStringLiteral("seed %1, command %2 (undo): unexpected box: %3")
                                         .arg(seed)
                                         .arg(n)
                                         .arg(box.text)));
                asked = true;
            }
            const QStringList rowsAfter = w->everyRow();
            if (asked && !yes) {
                QCOMPARE(rowsAfter, rowsBefore);
                continue;
            }
            if (rowsAfter != history[size_t(nextUndo)].before)
                qWarning("seed %u, command %d: undo\nstatements: %s\nbefore undo: %s\nafter: %s\nexpected: %s", seed, n,
                         qPrintable(w->statements().join(QStringLiteral("; "))), qPrintable(rowsBefore.join(", ")),
                         qPrintable(rowsAfter.join(", ")), qPrintable(history[size_t(nextUndo)].before.join(", ")));
            QCOMPARE(rowsAfter, history[size_t(nextUndo)].before);
            ++undone;
            const int taken = nextUndo;
            if (rowsAfter != rowsBefore)
                history.push_back({rowsBefore, seeding});
            nextUndo = taken - 1;
            continue;
        }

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
        auto isProcedure = [&](const QString &rel) { return procedures.contains(rel); };
        // What a copy compares on an object, by its kind as the catalogue knows it.
        const QStringList roles{"MANAGER", "AUDIT"};
        auto codesOn = [&](const QString &object) {
            if (roles.contains(object))
                return QStringLiteral("M");
            if (object == QLatin1String("NUMBERS") || object == QLatin1String("E_LATE"))
                return QStringLiteral("G");
            if (object == QLatin1String("F_ONE") || object == QLatin1String("TOOLS") || isProcedure(object))
                return QStringLiteral("X");
            return QStringLiteral("SUID");
        };
        // The pairs of a target on a relation become the source's; kept pairs keep their option.
        auto mirror = [&](const QString &source, const QString &from, const QString &target, const QString &to,
                          const QString &skipped) {
            const QString codes = codesOn(from);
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
        int pick = random.bounded(11);
        // The login removing or renaming itself takes nearly everything with it (the question
        // says so); the walk goes on with a toggle instead so that the catalogue stays rich.
        if ((pick == 6 || pick == 7) && user == QLatin1String("SYSDBA"))
            pick = 0;
        if (pick < 6) {
            const QString k = userKeys[random.bounded(userKeys.size())];
            what = QStringLiteral("Ctrl+") + k;
            w->key(Qt::Key_A + (k.front().unicode() - 'A'));
            // Ctrl+X toggles the one privilege of any kind but a table or view: EXECUTE or USAGE.
            const QString codes = codesOn(relation);
            const bool table = codes.size() > 1;
            const bool applies = (k == QLatin1String("X")) != table;
            const QString toggled = table ? k : codes;
            const QString prefix = user + QLatin1Char(' ') + relation + QLatin1Char(' ');
            if (k == QLatin1String("G")) {
                for (QChar c : table ? QStringLiteral("SUIDR") : codes)
                    addPlain(prefix + c);
            } else if (k == QLatin1String("R")) {
                dropWhere([&](const QString &p) { return p.startsWith(prefix); });
            } else if (applies) {
                bool held = false;
                for (auto it = before.cbegin(); it != before.cend(); ++it)
                    held = held || (it.key().startsWith(prefix) && code(it.key()) == toggled);
                if (held)
                    dropWhere([&](const QString &p) { return p.startsWith(prefix) && code(p) == toggled; });
                else
                    addPlain(prefix + toggled);
            }
        } else if (pick == 6) {
            what = QStringLiteral("remove");
            w->ui().answers.prepend(QMessageBox::Yes);
            KelvaronForm->RemoveItem->trigger();
            dropWhere([&](const QString &p) { return field(p, 0) == user; });
        } else if (pick == 7) {
            const QString name = QStringLiteral("NEW%1").arg(++fresh);
            what = QStringLiteral("rename to ") + name;
            w->ui().inputs << name;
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
            w->ui().onModal = [&](QDialog *dialog) {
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
            w->ui().onModal = nullptr;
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
                        if ((w[0] == user || chosen.contains(w[0])) && codesOn(w[1]).contains(w[2].left(1)))
                            relations.insert(w[1]);
                    }
                } else {
                    relations.insert(relation);
                }
                for (const QString &rel : relations) {
                    for (const QString &target : chosen)
                        // A role is a member of nothing.
                        if (codesOn(rel) != QLatin1String("M") || !roles.contains(target))
                            mirror(user, rel, target, rel, {});
                }
            }
        } else if (pick == 10) {
            // The roles dialog: each role left, made a membership, one with the admin option, or
            // none. PUBLIC and a role have no roles dialog; the ticks of RDB$ADMIN cannot be set.
            what = QStringLiteral("roles");
            QMap<QString, int> wanted; // 0 none, 1 member, 2 with the admin option
            w->ui().onModal = [&](QDialog *dialog) {
                if (dialog != RolesForm)
                    return int(QDialog::Accepted);
                for (int row = 0; row < RolesForm->RolesTable->rowCount(); ++row) {
                    QTableWidgetItem *member = RolesForm->RolesTable->item(row, 0);
                    QTableWidgetItem *admin = RolesForm->RolesTable->item(row, 1);
                    if (!member->flags().testFlag(Qt::ItemIsEnabled))
                        continue;
                    const int state = int(random.bounded(4)) - 1;
                    if (state < 0)
                        continue;
                    member->setCheckState(state > 0 ? Qt::Checked : Qt::Unchecked);
                    admin->setCheckState(state > 1 ? Qt::Checked : Qt::Unchecked);
                    wanted[member->text()] = state;
                }
                RolesForm->OKButton->click();
                return RolesForm->result();
            };
            KelvaronForm->RolesItem->trigger();
            w->ui().onModal = nullptr;
            what += QStringLiteral(" ") + QStringList(wanted.keys()).join(QLatin1Char(','));
            for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
                const QString pair = user + QLatin1Char(' ') + it.key() + QStringLiteral(" M");
                if (!w->ui().modalsShown.contains(QStringLiteral("RolesForm")))
                    break;
                if (it.value() == 0)
                    model.remove(pair);
                else if (it.value() == 2)
                    model[pair] = true;
                else if (model.contains(pair))
                    model[pair] = false;
                else
                    model.insert(pair, false);
            }
            w->ui().modalsShown.clear();
        } else {
            const QString name = QStringLiteral("NEW%1").arg(++fresh);
            const bool all = random.bounded(2) == 0;
            what = (all ? QStringLiteral("copy all to new ") : QStringLiteral("copy to new ")) + name;
            w->ui().inputs << name;
            (all ? KelvaronForm->CopyNewAllItem : KelvaronForm->CopyNewItem)->trigger();
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                const QStringList w = it.key().split(QLatin1Char(' '));
                if (w[0] == user && (all || w[1] == relation) && codesOn(w[1]).contains(w[2].left(1)))
                    addPlain(name + QLatin1Char(' ') + w[1] + QLatin1Char(' ') + w[2]);
            }
        }

        QString question;
        for (const testing::Box &box : w->ui().boxes) {
            if (box.defaultNo)
                question = box.text;
            else if (box.text != QLatin1String("Remove ALL privileges for this user?")
                     && !box.text.startsWith(QStringLiteral("UPDATE (")))
                QFAIL(qPrintable(QStringLiteral("seed %1, command %2 (%3 on %4/%5): unexpected box: %6")
                                     .arg(seed)
                                     .arg(n)
                                     .arg(what, user, relation, box.text)));
        }
        const QMap<QString, bool> after = options(w->db);
        auto report = [&] {
            QStringList a, e;
            for (auto it = after.cbegin(); it != after.cend(); ++it)
                a << it.key() + (it.value() ? QStringLiteral("+") : QString());
            for (auto it = model.cbegin(); it != model.cend(); ++it)
                e << it.key() + (it.value() ? QStringLiteral("+") : QString());
            qWarning("seed %u, command %d: %s with %s on %s (%s); question: %s\nstatements: %s\nafter: %s\nmodel: %s",
                     seed, n, qPrintable(what), qPrintable(user), qPrintable(relation),
                     byUser ? "by user" : "by relation", qPrintable(question),
                     qPrintable(w->statements().join(QStringLiteral("; "))), qPrintable(a.join(QStringLiteral(", "))),
                     qPrintable(e.join(QStringLiteral(", "))));
        };
        if (!question.isEmpty() && !yes) {
            model = before;
        } else if (!question.isEmpty() && !regrants) {
            // The plan asked about holds every pair it takes beyond what the command named.
            // A row the question listed may stay: when a holder loses two rows of a privilege, one
            // with the grant option, whether what he gave on goes depends on the order in which the
            // server takes them, which the rows do not show, and the question lists it to be safe.
            const QMap<QString, bool> afterCommand = options(w->db);
            for (const QString &item : askedItems()) {
                if (item.endsWith(QStringLiteral(" (grant option)"))) {
                    const QString pair = item.chopped(15);
                    model[pair] = afterCommand.value(pair, false);
                } else if (afterCommand.contains(item)) {
                    model[item] = afterCommand.value(item);
                } else {
                    model.remove(item);
                }
            }
            // The model no longer holds what the command named nor what the plan asked about, so
            // nothing else may have gone, the acting user's own rows included (a copy's source
            // can lose some).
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
            if (beyond != 0)
                report();
            QCOMPARE(beyond, 0);
        }
        if (after != model) {
            report();
            QCOMPARE(after, model);
        }
        if (w->everyRow() != rowsBefore) {
            history.push_back({rowsBefore, seeding});
            nextUndo = int(history.size()) - 1;
        }
        // A few steps of the left list by keyboard, across kinds: every cell shows the server's rows.
        KelvaronForm->MasterGrid->setFocus();
        const Qt::Key step = random.bounded(2) == 0 ? Qt::Key_Down : Qt::Key_Up;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(KelvaronForm->MasterGrid, step);
            const QString differ = shownCellsDiffer(server);
            if (!differ.isEmpty())
                QFAIL(qPrintable(QStringLiteral("seed %1, command %2 (%3, %4), step %5:\n%6")
                                     .arg(seed)
                                     .arg(n)
                                     .arg(what, byUser ? QStringLiteral("by user") : QStringLiteral("by relation"))
                                     .arg(i)
                                     .arg(differ)));
        }
    }
    qInfo("model check: %d commands acted on the catalogue, %d of them undos", acted, undone);
}

// The journal has a line for every statement sent, framed when a command sends several.
void TestExact::journalOfChanges()
{
    testing::Check(w->db).execute(QStringLiteral("GRANT SELECT ON PARTS TO BOSS WITH GRANT OPTION"));
    w->connectAs();
    place(true, QStringLiteral("FRED"), QStringLiteral("CUSTOMER"));
    w->key(Qt::Key_U); // a toggle
    w->forms().choose(QStringLiteral("TEST"), QStringLiteral("BOSS"));
    place(true, QStringLiteral("FRED"), QStringLiteral("ORDERS"));
    w->key(Qt::Key_S); // a failed grant
    w->ui().inputs << QStringLiteral("HELPER");
    moveTo(KelvaronForm->MasterQuery, QStringLiteral("BOSS"));
    // BOSS may give on his SELECT on PARTS, not his DELETE on V_ORDERS: the rename rolls back.
    testing::Check(w->db).execute(QStringLiteral("GRANT DELETE ON V_ORDERS TO BOSS"));
    w->ui().answers << QMessageBox::Yes; // SYSDBA's grants to BOSS stay with him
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
        if (fields[1].startsWith(QStringLiteral("connect Firebird ")))
            fields[1] = QStringLiteral("connect");
        shapes << fields.join(QLatin1Char('|'));
    }
    QCOMPARE(shapes, QStringList({"SYSDBA|connect", "SYSDBA|done|GRANT UPDATE ON CUSTOMER TO FRED", "BOSS|connect",
                                  "BOSS|error: ...|GRANT SELECT ON ORDERS TO FRED", "BOSS|begin Rename user...",
                                  "BOSS|done|GRANT SELECT ON PARTS TO HELPER WITH GRANT OPTION",
                                  "BOSS|error: ...|GRANT DELETE ON V_ORDERS TO HELPER", "BOSS|rollback"}));
}

QTEST_MAIN(TestExact)
#include "test_exact.moc"
