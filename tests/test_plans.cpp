// What each command sends, worked out from privilege rows: exact statements, the rows the
// server would take from others with them, and the rows a login may not revoke.

#include "rules/Plans.h"

#include <QTest>

#include <algorithm>

using plans::GranteeKind;
using plans::Row;
using plans::Rows;

namespace {

// "<user> <relation> <code>[/<column>] <grantor> [go] [role|proc]"; a relation written
// "p:NAME" is a stored procedure.
Row row(const QString &text)
{
    // Empty parts are skipped, so a stray trailing space does no harm; renameGivesBackByKind
    // relies on this when its holder has no kind word. The first four words go by position and
    // must all be there.
    const QStringList w = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    Row r;
    r.user = w[0];
    r.object = w[1];
    // The prefix only marks the kind and is cut off, so "p:GET_ONE" is stored as GET_ONE and
    // matches the plain name a command uses.
    if (r.object.startsWith(QStringLiteral("p:"))) {
        r.object = r.object.mid(2);
        r.objectKind = plans::ObjectKind::Procedure;
    }
    // "U/NAME" gives code U and column NAME. A bare "U" has no second part, so value(1) yields an
    // empty column, which stands for the whole relation.
    const QStringList code = w[2].split(QLatin1Char('/'));
    r.code = code[0].front();
    r.column = code.value(1);
    r.grantor = w[3];
    // The flag words may come in any order after the grantor. The search covers the whole list, so
    // a user, relation or grantor in a test row must not itself be spelled like one of them.
    r.grantOption = w.contains(QStringLiteral("go"));
    // With no kind word the row keeps the default kind of Row, which the tests expect to be a
    // plain user.
    if (w.contains(QStringLiteral("role")))
        r.userKind = GranteeKind::Role;
    if (w.contains(QStringLiteral("proc")))
        r.userKind = GranteeKind::Procedure;
    if (w.contains(QStringLiteral("func")))
        r.userKind = GranteeKind::Function;
    if (w.contains(QStringLiteral("pkg")))
        r.userKind = GranteeKind::Package;
    if (w.contains(QStringLiteral("group")))
        r.userKind = GranteeKind::UnixGroup;
    return r;
}

// The order of the texts is kept.
Rows rows(const QStringList &texts)
{
    Rows out;
    for (const QString &t : texts)
        out.push_back(row(t));
    return out;
}

// One line per row, such as "WORKER SELECT on PARTS by BOSS (grant option)". The ending appears
// only where the holder loses the grant option but keeps the privilege; a row that merely carries
// the grant option, and the kind of its user, do not show here.
QStringList described(const Rows &rows)
{
    QStringList out;
    for (const Row &r : rows)
        out << r.user + QLatin1Char(' ') + plans::privilegeText(r.code, r.column) + QStringLiteral(" on ") + r.object
                   + (r.grantor.isEmpty() ? QString() : QStringLiteral(" by ") + r.grantor)
                   + (r.grantOptionOnly ? QStringLiteral(" (grant option)") : QString());
    return out;
}

// The command as words: "toggle USER REL CODE", "revokeAll USER REL", "copyToUsers SOURCE REL
// T1,T2", "copyToRelations USER SOURCE T1:COL1,COL2;T2", "copyAll SOURCE T1,T2",
// "copyNew SOURCE TYPED REL|-", "rename OLD TYPED", "remove USER".
plans::Plan run(const QString &command, const Rows &rows, const plans::Login &login)
{
    // Words are taken by position and empty ones are not skipped, so a command needs single
    // spaces, and its comma and semicolon lists must hold none.
    const QStringList w = command.split(QLatin1Char(' '));
    const QString &verb = w[0];
    // What an object is, from its rows: these catalogues give no two kinds one name.
    auto kindOf = [&](const QString &relation) {
        // The first row that names the object decides.
        for (const Row &r : rows)
            if (r.object == relation)
                return r.objectKind;
        // A name without rows counts as a relation. T3 in the copyToRelations case gets its kind
        // this way, and so does the "-" of copyNew.
        return plans::ObjectKind::Relation;
    };
    if (verb == QLatin1String("toggle")) {
        // The cell shows the letter when the user holds the privilege: the toggle asks for the
        // other state.
        const bool shown = std::any_of(rows.begin(), rows.end(), [&](const Row &r) {
            // Column and grantor are left out of the comparison: FRED's U/NAME row alone makes
            // "toggle FRED T U" a revoke. Names are compared with their case, so fred and FRED are
            // two users.
            return r.user == w[1] && r.object == w[2] && r.code == w[3].front();
        });
        return plans::toggle(rows, w[1], w[2], kindOf(w[2]), w[3].front(), !shown, login);
    }
    if (verb == QLatin1String("revokeAll"))
        return plans::revokeAll(rows, w[1], w[2], kindOf(w[2]), login);
    // The command names the relation before the targets, the function takes the targets first,
    // hence w[3] ahead of w[2].
    if (verb == QLatin1String("copyToUsers"))
        return plans::copyToUsers(rows, w[1], w[3].split(QLatin1Char(',')), w[2], kindOf(w[2]), login);
    if (verb == QLatin1String("copyToRelations")) {
        std::vector<plans::TargetObject> targets;
        for (const QString &t : w[3].split(QLatin1Char(';'))) {
            const QStringList parts = t.split(QLatin1Char(':'));
            // "T2:ID;T3:ID,NAME" gives T2 with the column ID and T3 with ID and NAME. A target
            // written without a colon gets an empty column list.
            targets.push_back({parts[0], parts.value(1).split(QLatin1Char(','), Qt::SkipEmptyParts), kindOf(parts[0])});
        }
        return plans::copyToRelations(rows, w[1], w[2], targets, kindOf(w[2]), login);
    }
    if (verb == QLatin1String("copyAll"))
        return plans::copyAllToUsers(rows, w[1], w[2].split(QLatin1Char(',')), login);
    // The new name goes in twice, as typed for the statements and in upper case to find the rows
    // it already holds. A "-" turns into a null relation, which copies over all of the source's
    // relations.
    if (verb == QLatin1String("copyNew"))
        return plans::copyToNewUser(rows, w[1], w[2], w[2].toUpper(), w[3] == QLatin1String("-") ? QString() : w[3],
                                    kindOf(w[3]), login);
    if (verb == QLatin1String("rename"))
        return plans::rename(rows, w[1], w[2], w[2].toUpper(), login);
    if (verb == QLatin1String("remove"))
        return plans::remove(rows, w[1], login);
    // A misspelled verb aborts the whole test program instead of failing one case. qFatal does not
    // return, so no plan is needed after it.
    qFatal("unknown command %s", qPrintable(verb));
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data first fills the
// table for the slot it is named after, which then runs once per row. The two names must therefore
// stay in step.
class TestPlans : public QObject
{
    Q_OBJECT
private slots:
    void plans_data();
    void plans();
    void playFollowsTheServersRules_data();
    void playFollowsTheServersRules();
    void questionText();
    void renameGivesBackByKind_data();
    void renameGivesBackByKind();
};

void TestPlans::plans_data()
{
    // The columns are fetched by these names in plans(), and each row must supply its values in
    // this order and with these types.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("login"); // "!" in front: not an administrator
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QStringList>("onward");
    QTest::addColumn<QStringList>("leftAlone");

    QTest::newRow("toggle off the owner's privilege takes what he granted")
        << "toggle SYSDBA PARTS S" << QStringList{"SYSDBA PARTS S SYSDBA go", "ALICE PARTS S SYSDBA"} << "SYSDBA"
        << QStringList{"REVOKE SELECT ON PARTS FROM SYSDBA"} << QStringList{"ALICE SELECT on PARTS by SYSDBA"}
        << QStringList{};
    // BOSS loses SELECT, so WORKER's row from him falls, and then W3's row from WORKER. W4 keeps
    // UPDATE, since the cascade follows one privilege at a time.
    QTest::newRow("onward grant two levels deep")
        << "toggle BOSS T S" << QStringList{"BOSS T S SYSDBA go", "WORKER T S BOSS go", "W3 T S WORKER", "W4 T U BOSS"}
        << "SYSDBA" << QStringList{"REVOKE SELECT ON T FROM BOSS"}
        << QStringList{"W3 SELECT on T by WORKER", "WORKER SELECT on T by BOSS"} << QStringList{};
    // After ALICE's grant is revoked BOSS still holds SELECT from SYSDBA, so WORKER's row falls
    // only with the second statement. GRANTED BY is written just for the grantor who is not the
    // login.
    QTest::newRow("holder with the grant option from two grantors, both revoked")
        << "toggle BOSS T S"
        << QStringList{"BOSS T S SYSDBA go", "BOSS T S ALICE go", "ALICE T S SYSDBA go", "WORKER T S BOSS"} << "SYSDBA"
        << QStringList{"REVOKE SELECT ON T FROM BOSS GRANTED BY ALICE", "REVOKE SELECT ON T FROM BOSS"}
        << QStringList{"WORKER SELECT on T by BOSS"} << QStringList{};
    // ALICE may revoke only her own grant. CAROL's row stays, and although it lacks the grant
    // option it still counts as BOSS holding SELECT, so WORKER loses nothing.
    QTest::newRow("a row left by a non-administrator keeps the onward grants")
        << "toggle BOSS T S" << QStringList{"BOSS T S ALICE go", "BOSS T S CAROL", "WORKER T S BOSS"} << "!ALICE"
        << QStringList{"REVOKE SELECT ON T FROM BOSS"} << QStringList{} << QStringList{"BOSS SELECT on T by CAROL"};
    // WORKER's row from BOSS goes, but the one from SYSDBA remains without the grant option, so
    // only that option is reported as lost.
    QTest::newRow("a grantee keeps the privilege but not its grant option")
        << "toggle BOSS PARTS S"
        << QStringList{"BOSS PARTS S SYSDBA go", "WORKER PARTS S BOSS go", "WORKER PARTS S SYSDBA"} << "SYSDBA"
        << QStringList{"REVOKE SELECT ON PARTS FROM BOSS"}
        << QStringList{"WORKER SELECT on PARTS by BOSS (grant option)"} << QStringList{};
    // All revokes come before any grant, across all targets. Taking UPDATE from SYSDBA also takes
    // FRED's row, the very source of the copy, yet the grants still carry what FRED held at the
    // start.
    QTest::newRow("copy to several users, the owner among them: revokes first")
        << "copyToUsers FRED T ALICE,SYSDBA"
        << QStringList{"SYSDBA T S SYSDBA go", "SYSDBA T U SYSDBA go", "FRED T U/NAME SYSDBA"} << "SYSDBA"
        << QStringList{"REVOKE SELECT ON T FROM SYSDBA", "REVOKE UPDATE ON T FROM SYSDBA",
                       "GRANT UPDATE (NAME) ON T TO ALICE", "GRANT UPDATE (NAME) ON T TO SYSDBA"}
        << QStringList{"FRED UPDATE (NAME) on T by SYSDBA"} << QStringList{};
    QTest::newRow("revoke with no onward grants")
        << "toggle FRED T S" << QStringList{"FRED T S SYSDBA"} << "SYSDBA"
        << QStringList{"REVOKE SELECT ON T FROM FRED"} << QStringList{} << QStringList{};
    QTest::newRow("toggle of a column-limited update")
        << "toggle FRED T U" << QStringList{"FRED T U/NAME SYSDBA", "FRED T S SYSDBA"} << "SYSDBA"
        << QStringList{"REVOKE UPDATE (NAME) ON T FROM FRED"} << QStringList{} << QStringList{};
    // One statement takes a privilege's rows in the order the server stores them; with the
    // grant option on some of them only, the column rows go one by one, before the whole
    // relation's row, and the last to go decides what goes on with them.
    QTest::newRow("the whole relation without the grant option, a column with it: nothing goes on")
        << "toggle BOSS T U" << QStringList{"BOSS T U SYSDBA", "BOSS T U/NAME SYSDBA go", "fred T U/NAME BOSS"}
        << "SYSDBA" << QStringList{"REVOKE UPDATE (NAME) ON T FROM BOSS", "REVOKE UPDATE ON T FROM BOSS"}
        << QStringList{} << QStringList{};
    // The NAME row goes first while the whole-relation row still stands. That row has the grant
    // option and goes last, so JOE's grant falls with it.
    QTest::newRow("the whole relation with the grant option, a column without: what he gave on goes")
        << "toggle BOSS T U" << QStringList{"BOSS T U SYSDBA go", "BOSS T U/NAME SYSDBA", "JOE T U BOSS"} << "SYSDBA"
        << QStringList{"REVOKE UPDATE (NAME) ON T FROM BOSS", "REVOKE UPDATE ON T FROM BOSS"}
        << QStringList{"JOE UPDATE on T by BOSS"} << QStringList{};
    // SYSDBA granted all three rows, yet REVOKE ALL is not used, because the UPDATE rows differ:
    // ID is without the grant option and NAME with it.
    QTest::newRow("revoke all with the grant option on some rows of a privilege: row by row")
        << "revokeAll BOSS T" << QStringList{"BOSS T S SYSDBA", "BOSS T U/ID SYSDBA", "BOSS T U/NAME SYSDBA go"}
        << "SYSDBA"
        << QStringList{"REVOKE SELECT ON T FROM BOSS", "REVOKE UPDATE (ID) ON T FROM BOSS",
                       "REVOKE UPDATE (NAME) ON T FROM BOSS"}
        << QStringList{} << QStringList{};
    // fred holds SELECT but not UPDATE, so the toggle grants, and for the whole relation. The
    // stored name is lower case and must be quoted, or the server would read it as FRED.
    QTest::newRow("toggle on grants the whole relation to a delimited name")
        << "toggle fred T U" << QStringList{"fred T S SYSDBA"} << "SYSDBA"
        << QStringList{"GRANT UPDATE ON T TO \"fred\""} << QStringList{} << QStringList{};
    // The p: row makes kindOf answer Procedure, which puts PROCEDURE in front of the object. A
    // role as holder gets no such word.
    QTest::newRow("procedure held by a role")
        << "toggle MANAGER GET_ONE X" << QStringList{"MANAGER p:GET_ONE X SYSDBA role"} << "SYSDBA"
        << QStringList{"REVOKE EXECUTE ON PROCEDURE GET_ONE FROM MANAGER"} << QStringList{} << QStringList{};
    QTest::newRow("revoke all, every row the login granted: one statement")
        << "revokeAll FRED T" << QStringList{"FRED T S SYSDBA", "FRED T R SYSDBA", "FRED T U/NAME SYSDBA"} << "SYSDBA"
        << QStringList{"REVOKE ALL ON T FROM FRED"} << QStringList{} << QStringList{};
    // One row comes from BOSS, so a single REVOKE ALL in the login's name would not reach it, and
    // each row gets its own statement.
    QTest::newRow("revoke all, rows from two grantors")
        << "revokeAll FRED T" << QStringList{"FRED T S SYSDBA", "FRED T R/ID BOSS"} << "SYSDBA"
        << QStringList{"REVOKE SELECT ON T FROM FRED", "REVOKE REFERENCES (ID) ON T FROM FRED GRANTED BY BOSS"}
        << QStringList{} << QStringList{};
    // BOB's whole-relation UPDATE is wider than ALICE's and must go. That revoke takes his NAME
    // row too, so UPDATE (NAME) is granted again afterwards. His REFERENCES stays although ALICE
    // has none: a copy neither adds nor removes that privilege.
    QTest::newRow("copy to users keeps a column-limited update exact")
        << "copyToUsers ALICE T BOB,PUBLIC"
        << QStringList{"ALICE T U/NAME SYSDBA", "ALICE T S SYSDBA", "BOB T U SYSDBA", "BOB T U/NAME SYSDBA",
                       "BOB T R SYSDBA"}
        << "SYSDBA"
        << QStringList{"REVOKE UPDATE ON T FROM BOB", "GRANT SELECT ON T TO BOB", "GRANT UPDATE (NAME) ON T TO BOB",
                       "GRANT SELECT ON T TO PUBLIC", "GRANT UPDATE (NAME) ON T TO PUBLIC"}
        << QStringList{} << QStringList{};
    // T2 has only ID, so UPDATE (NAME) cannot be copied there, and FRED's existing UPDATE on T2 is
    // left as it is. T3 has NAME and gets both privileges.
    QTest::newRow("copy to a relation that lacks the update's column")
        << "copyToRelations FRED T1 T2:ID;T3:ID,NAME"
        << QStringList{"FRED T1 U/NAME SYSDBA", "FRED T1 S SYSDBA", "FRED T2 U SYSDBA"} << "SYSDBA"
        << QStringList{"GRANT SELECT ON T2 TO FRED", "GRANT SELECT ON T3 TO FRED", "GRANT UPDATE (NAME) ON T3 TO FRED"}
        << QStringList{} << QStringList{};
    // B is held by the target alone, so its DELETE is revoked. Statements run object by object
    // here, which is why a revoke stands between two grants.
    QTest::newRow("copy all: relations either side holds, procedures by EXECUTE")
        << "copyAll FRED fred"
        << QStringList{"FRED A S SYSDBA", "FRED p:P X SYSDBA", "fred B D SYSDBA", "fred A R SYSDBA"} << "SYSDBA"
        << QStringList{"GRANT SELECT ON A TO \"fred\"", "REVOKE DELETE ON B FROM \"fred\"",
                       "GRANT EXECUTE ON PROCEDURE P TO \"fred\""}
        << QStringList{} << QStringList{};
    // The typed newbie matches the rows of NEWBIE, so SELECT is not granted again. FRED's
    // REFERENCES is not carried over, unlike in a rename.
    QTest::newRow("new-user copy grants what is missing, as typed, without the grant option")
        << "copyNew FRED newbie -"
        << QStringList{"FRED A S SYSDBA go", "FRED A U/NAME SYSDBA", "FRED A R SYSDBA", "NEWBIE A S SYSDBA"} << "SYSDBA"
        << QStringList{"GRANT UPDATE (NAME) ON A TO newbie"} << QStringList{} << QStringList{};
    // The new name is granted first, with the grant option where BOSS had it. REVOKE ALL then
    // takes WORKER's and W3's rows, and both are granted again after it, WORKER with his grant
    // option. They still count as onward.
    QTest::newRow("rename gives back what went with the old user")
        << "rename BOSS newboss"
        << QStringList{"BOSS T S SYSDBA go", "WORKER T S BOSS go", "W3 T S WORKER", "BOSS T R/ID SYSDBA"} << "SYSDBA"
        << QStringList{"GRANT SELECT ON T TO newboss WITH GRANT OPTION", "GRANT REFERENCES (ID) ON T TO newboss",
                       "REVOKE ALL ON T FROM BOSS", "GRANT SELECT ON T TO W3",
                       "GRANT SELECT ON T TO WORKER WITH GRANT OPTION"}
        << QStringList{"W3 SELECT on T by WORKER", "WORKER SELECT on T by BOSS"} << QStringList{};
    // CAROL's only row would fall with BOSS, so holding it does not spare the grant. Once she has
    // SELECT from SYSDBA with the grant option, losing BOSS's row costs her nothing and onward
    // stays empty.
    QTest::newRow("rename onto a name that holds the pair only from the old user")
        << "rename BOSS carol" << QStringList{"BOSS PARTS S SYSDBA go", "CAROL PARTS S BOSS"} << "SYSDBA"
        << QStringList{"GRANT SELECT ON PARTS TO carol WITH GRANT OPTION", "REVOKE ALL ON PARTS FROM BOSS"}
        << QStringList{} << QStringList{};
    // N holds SELECT on T from SYSDBA, independent of O, so T needs only the revoke. Its grantor
    // is BOSS and must be named.
    QTest::newRow("rename skips what the new name holds, moves a procedure")
        << "rename O N" << QStringList{"O p:P X SYSDBA", "O T S BOSS", "N T S SYSDBA"} << "SYSDBA"
        << QStringList{"GRANT EXECUTE ON PROCEDURE P TO N", "REVOKE EXECUTE ON PROCEDURE P FROM O",
                       "REVOKE SELECT ON T FROM O GRANTED BY BOSS"}
        << QStringList{} << QStringList{};
    QTest::newRow("remove a row somebody else granted")
        << "remove WORKER" << QStringList{"WORKER T2 S BOSS", "BOSS T2 S SYSDBA go"} << "SYSDBA"
        << QStringList{"REVOKE SELECT ON T2 FROM WORKER GRANTED BY BOSS"} << QStringList{} << QStringList{};
    // ALICE granted the DELETE on T1 and can revoke it. The SELECT on T2 came from BOSS, so it is
    // reported and no statement is sent for it.
    QTest::newRow("remove by a non-administrator")
        << "remove WORKER" << QStringList{"WORKER T2 S BOSS", "WORKER T1 D ALICE"} << "!ALICE"
        << QStringList{"REVOKE ALL ON T1 FROM WORKER"} << QStringList{} << QStringList{"WORKER SELECT on T2 by BOSS"};
}

void TestPlans::plans()
{
    QFETCH(QString, command);
    QFETCH(QStringList, given);
    QFETCH(QString, login);
    QFETCH(QStringList, statements);
    QFETCH(QStringList, onward);
    QFETCH(QStringList, leftAlone);
    plans::Login who;
    // "!ALICE" becomes the name ALICE without administrator rights; a plain name is an
    // administrator.
    who.administrator = !login.startsWith(QLatin1Char('!'));
    who.name = who.administrator ? login : login.mid(1);
    const plans::Plan plan = run(command, rows(given), who);
    // Lists are compared element by element, so the order of the statements is part of what each
    // case fixes, and so is the order of the reported rows.
    QCOMPARE(plan.statements(), statements);
    QCOMPARE(described(plan.onward), onward);
    QCOMPARE(described(plan.leftAlone), leftAlone);
}

// The model the plans are checked against, case by case, as the server was seen to behave.
void TestPlans::playFollowsTheServersRules_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("revoke"); // "<user> <relation> <code>[/<column>] <grantor>"
    // Rows that remain, written as described() prints them and sorted by that text, since the test
    // sorts its result the same way.
    QTest::addColumn<QStringList>("left");

    const QStringList chain{"BOSS T S SYSDBA go", "WORKER T S BOSS go", "W3 T S WORKER"};
    QTest::newRow("cascade through two levels") << chain << "BOSS T S SYSDBA" << QStringList{};
    // chain is const, so the extra row goes onto a copy. BOSS still holds SELECT from CAROL, and
    // that is enough to keep WORKER's and W3's rows.
    QTest::newRow("a row of the privilege without the grant option keeps onward grants")
        << (QStringList(chain) << "BOSS T S CAROL") << "BOSS T S SYSDBA"
        << QStringList{"BOSS SELECT on T by CAROL", "W3 SELECT on T by WORKER", "WORKER SELECT on T by BOSS"};
    // The server looks at the privilege and not the column: BOSS keeps UPDATE on ID only, yet the
    // UPDATE on NAME he gave WORKER survives.
    QTest::newRow("another column keeps onward grants")
        << QStringList{"BOSS T U/NAME SYSDBA go", "BOSS T U/ID SYSDBA go", "WORKER T U/NAME BOSS"}
        << "BOSS T U/NAME SYSDBA"
        << QStringList{"BOSS UPDATE (ID) on T by SYSDBA", "WORKER UPDATE (NAME) on T by BOSS"};
    // Revoking UPDATE as SYSDBA also removes SYSDBA's NAME row, while the ID row from BOSS stays.
    QTest::newRow("the whole relation takes its columns, the revoker's only")
        << QStringList{"X T U SYSDBA", "X T U/NAME SYSDBA", "X T U/ID BOSS"} << "X T U SYSDBA"
        << QStringList{"X UPDATE (ID) on T by BOSS"};
    // X ends up with no SELECT at all, but the row that went last had no grant option, so Y's row
    // from X stays.
    QTest::newRow("a last row without the grant option takes nothing with it")
        << QStringList{"X T S B", "Y T S X"} << "X T S B" << QStringList{"Y SELECT on T by X"};
    // B3 still holds SELECT from W4, so W4's row from B3 is not taken, and the two rows go on
    // supporting each other.
    QTest::newRow("a cycle keeps itself")
        << QStringList{"B3 T S SYSDBA go", "W4 T S B3 go", "B3 T S W4"} << "B3 T S SYSDBA"
        << QStringList{"B3 SELECT on T by W4", "W4 SELECT on T by B3"};
}

void TestPlans::playFollowsTheServersRules()
{
    QFETCH(QStringList, given);
    QFETCH(QString, revoke);
    QFETCH(QStringList, left);
    plans::Step step;
    step.kind = plans::Step::Revoke;
    // The revoke text carries no grant option even where the given row has one, so play() has to
    // find the row by user, object, code, column and grantor alone.
    step.row = row(revoke);
    Rows after = plans::play(rows(given), {step});
    // The order in which play() returns rows is not under test, so both sides are brought into
    // text order.
    std::sort(after.begin(), after.end(),
              [](const Row &a, const Row &b) { return described({a}).front() < described({b}).front(); });
    QCOMPARE(described(after), left);
}

// What a rename's revoke takes from others is granted again to each holder by its kind; a
// Unix group cannot be named, and is listed as not given back.
void TestPlans::renameGivesBackByKind_data()
{
    QTest::addColumn<QString>("holder");
    // Empty where no statement can give the privilege back.
    QTest::addColumn<QString>("regrant");
    QTest::addColumn<QString>("kindText");
    QTest::newRow("user") << "W"
                          << "GRANT SELECT ON T TO W"
                          << "user";
    QTest::newRow("role") << "W role"
                          << "GRANT SELECT ON T TO W"
                          << "role";
    // Procedures, functions and packages need their kind written before the name in the grant;
    // users and roles are named alone.
    QTest::newRow("procedure") << "W proc"
                               << "GRANT SELECT ON T TO PROCEDURE W"
                               << "procedure";
    QTest::newRow("function") << "W func"
                              << "GRANT SELECT ON T TO FUNCTION W"
                              << "function";
    QTest::newRow("package") << "W pkg"
                             << "GRANT SELECT ON T TO PACKAGE W"
                             << "package";
    QTest::newRow("Unix group") << "W group"
                                << ""
                                << "Unix group";
}

void TestPlans::renameGivesBackByKind()
{
    QFETCH(QString, holder);
    QFETCH(QString, regrant);
    QFETCH(QString, kindText);
    const QStringList parts = holder.split(QLatin1Char(' '));
    // For "W" the second part is empty and leaves a trailing space, which row() drops.
    const Rows given = rows({"BOSS T S SYSDBA go", QStringLiteral("%1 T S BOSS %2").arg(parts[0], parts.value(1))});
    const plans::Plan plan = plans::rename(given, QStringLiteral("BOSS"), QStringLiteral("NEW"), QStringLiteral("NEW"),
                                           {QStringLiteral("SYSDBA"), true});
    // These two come first for every kind of holder; the regrant, if there is one, must follow the
    // revoke.
    QStringList expected{"GRANT SELECT ON T TO NEW WITH GRANT OPTION", "REVOKE ALL ON T FROM BOSS"};
    if (!regrant.isEmpty())
        expected << regrant;
    QCOMPARE(plan.statements(), expected);
    // The lost row is reported as onward whether or not it is given back; notRegranted holds it
    // only for the Unix group.
    QCOMPARE(plan.onward.size(), size_t(1));
    QCOMPARE(plan.notRegranted.size(), size_t(regrant.isEmpty() ? 1 : 0));
    // This wording names the holder's kind and leaves out the grantor, the reverse of described().
    QCOMPARE(plans::describeRows(plan.onward), kindText + QStringLiteral(" W SELECT on T"));
}

void TestPlans::questionText()
{
    Rows many;
    // Twelve rows, U00 to U11, the numbers padded to two digits. Ten are written out, up to U09,
    // and the rest become "and 2 more".
    for (int i = 0; i < 12; ++i)
        many.push_back(row(QStringLiteral("U%1 T S BOSS").arg(i, 2, 10, QLatin1Char('0'))));
    const QString text = plans::describeRows(many);
    QVERIFY(text.startsWith(QStringLiteral("user U00 SELECT on T, user U01 SELECT on T")));
    QVERIFY(text.endsWith(QStringLiteral("user U09 SELECT on T and 2 more")));
    QCOMPARE(plans::describeRows(rows({"A T U/NAME X"})), QStringLiteral("user A UPDATE (NAME) on T"));
}

// The guiless main starts a core application only, so the tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestPlans)
#include "test_plans.moc"
