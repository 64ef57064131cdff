#include "rules/Runner.h"

#include "platform/Errors.h"
#include "platform/Journal.h"
#include "platform/Query.h"
#include "rules/Catalogue.h"
#include "rules/ServerRows.h"

#include <algorithm>

namespace plans {

namespace {

QString leftAloneText(const Rows &rows, bool before)
{
    return QStringLiteral("Only SYSDBA or the database owner can revoke what somebody else granted. ")
           + (before ? QStringLiteral("These privileges will be left as they are: ")
                     : QStringLiteral("These privileges were left as they are: "))
           + describeGrants(rows) + QLatin1Char('.');
}

// Two plans that send the same and take the same from others.
bool samePlan(const Plan &a, const Plan &b)
{
    auto sameRows = [](const Rows &x, const Rows &y) {
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](const Row &r, const Row &s) {
                   return r.sameGrant(s) && r.grantOption == s.grantOption && r.grantOptionOnly == s.grantOptionOnly;
               });
    };
    return a.statements() == b.statements() && sameRows(a.onward, b.onward) && sameRows(a.leftAlone, b.leftAlone)
           && sameRows(a.notRegranted, b.notRegranted) && sameRows(a.grantorChanged, b.grantorChanged)
           && sameRows(a.grantorGone, b.grantorGone);
}

// Whether the rows a step names are the same after the command as before: a statement the
// server only warned about (a REVOKE ALL warns of the privileges that were not held, and changes
// the others).
bool changedNothing(const Row &named, const Rows &before, const Rows &after)
{
    auto of = [&](const Rows &rows) {
        Rows out;
        for (const Row &r : rows) {
            if (r.user == named.user && r.userKind == named.userKind && r.object == named.object
                && r.objectKind == named.objectKind
                && (named.code == QChar(catalogue::code::All) || r.code == named.code)
                && (named.column.isEmpty() || r.column == named.column))
                out.push_back(r);
        }
        return out;
    };
    const Rows was = of(before);
    const Rows is = of(after);
    return was.size() == is.size() && std::all_of(was.begin(), was.end(), [&](const Row &r) {
               return std::any_of(is.begin(), is.end(),
                                  [&](const Row &s) { return r.sameGrant(s) && r.grantOption == s.grantOption; });
           });
}

// The objects a plan's statements are on, as the user reads them: "T2", "sequence S1, T3".
QString objectsText(const ObjectNames &objects)
{
    QStringList out;
    for (const ObjectName &object : objects) {
        const QString kind = objectKindText(object.kind);
        out << (kind.isEmpty() ? object.name : kind + QLatin1Char(' ') + object.name);
    }
    return out.join(QStringLiteral(", "));
}

QString outcomeOf(const QString &warning)
{
    return warning.isEmpty() ? QStringLiteral("done") : QStringLiteral("warning: ") + warning;
}

} // namespace

// A revoke of a whole privilege takes its holder's column rows of it too: those are his own,
// not given on to others; they are told apart from the rows given on.
QString Runner::questionText(const Plan &plan, const Command &run, const QString &login)
{
    QStringList parts;
    Rows own;
    Rows others;
    for (const Row &r : plan.onward) {
        const bool same = std::any_of(plan.steps.begin(), plan.steps.end(), [&](const Step &s) {
            return !r.column.isEmpty() && s.row.column.isEmpty() && s.kind == Step::Revoke && s.row.user == r.user
                   && s.row.object == r.object && s.row.objectKind == r.objectKind
                   && (s.row.code == r.code || s.row.code == QChar(catalogue::code::All));
        });
        (same ? own : others).push_back(r);
    }
    if (!own.empty())
        parts << QStringLiteral("This also removes the same holder's rows of that privilege on some columns: ")
                     + describeGrants(own) + QLatin1Char('.');
    if (!others.empty()) {
        QString text = QStringLiteral("This also removes privileges given on to others: ") + describeRows(others)
                       + QLatin1Char('.');
        if (!run.regrantedBy.isEmpty())
            text += QStringLiteral("\nThey will be granted again by ") + run.regrantedBy + QLatin1Char('.');
        if (!plan.notRegranted.empty())
            text += QStringLiteral("\nA Unix group cannot be named in a GRANT: these are not granted again: ")
                    + describeRows(plan.notRegranted) + QLatin1Char('.');
        parts << text;
    }
    if (run.askLeftAlone && !plan.leftAlone.empty())
        parts << leftAloneText(plan.leftAlone, true);
    if (!plan.grantorGone.empty())
        parts << QStringLiteral("Their grantors no longer hold these privileges with the grant option, so they are "
                                "not given back: ")
                     + describeGrants(plan.grantorGone) + QLatin1Char('.');
    if (!plan.grantorChanged.empty())
        parts << QStringLiteral("Only SYSDBA or the database owner can give back a privilege as granted by somebody "
                                "else. These will be granted by ")
                     + login + QStringLiteral(" instead: ") + describeGrants(plan.grantorChanged) + QLatin1Char('.');
    if (parts.isEmpty())
        return {};
    return parts.join(QStringLiteral("\n\n")) + QStringLiteral("\n\nGo on?");
}

Runner::Runner(platform::Connection *db, platform::Query *statements, ServerRows &rows, History &history)
    : m_db(db), m_statements(statements), m_rows(rows), m_history(history)
{}

Outcome Runner::run(const Command &run, const std::function<Plan()> &planner, const Login &login, const QString &alias,
                    Questions &questions, Plan *sent, Plan *asked)
{
    if (asked)
        *asked = {};
    Plan plan = planner();
    // Once the user has been asked, the plan is worked out again inside the transaction that
    // sends it, so that what goes is what was asked about.
    bool verify = false;
    Outcome outcome = Outcome::Sent;
    // The statements the server answered with a warning, and those of them that changed nothing.
    std::vector<std::pair<int, QString>> warned;
    QStringList warnings;
    // After an update conflict on a plan the user agreed to: whether the plan, worked out
    // again, changed (it then replaces the old one, to be asked about again).
    auto replannedAfterConflict = [&](const platform::EngineError &e) {
        if (!verify || !e.conflict() || e.connectionLost())
            return false;
        Plan again = planner();
        if (samePlan(again, plan))
            return false;
        plan = std::move(again);
        return true;
    };
    for (;;) {
        const QString question = questionText(plan, run, login.name);
        if (!question.isEmpty()) {
            if (asked)
                *asked = plan;
            if (!questions.agree(question))
                return Outcome::Declined;
            verify = true;
        }
        const int total = int(plan.steps.size());
        if (total == 0) {
            outcome = Outcome::NothingToSend;
            break;
        }

        // Every statement sent is journalled; a command of several statements is framed by its
        // caption and how its transaction ended.
        platform::Journal &journal = platform::Journal::instance();
        const QString who = login.name;
        const bool framed = total > 1 || run.framed;
        const bool long_ = total > 100;
        struct EndProgress
        {
            Questions &questions;
            bool active;
            ~EndProgress()
            {
                if (active)
                    questions.endProgress();
            }
        } endProgress{questions, long_};
        platform::WriteTransaction transaction(m_db);
        if (verify) {
            Plan again;
            {
                platform::ReadingIn reading(transaction);
                again = planner();
            }
            if (!samePlan(again, plan)) {
                transaction.rollback();
                plan = std::move(again);
                continue;
            }
        }
        // What the command changes, read in its own transaction before and after its
        // statements, so that it can be taken back exactly.
        const ObjectNames objects = objectsOf(plan);
        Rows rowsBefore;
        {
            platform::ReadingIn reading(transaction);
            rowsBefore = m_rows.onObjects(objects);
        }
        const QString refused = serverCannotTake(rowsBefore, plan, login);
        if (!refused.isEmpty()) {
            transaction.rollback();
            throw platform::InputError(refused);
        }
        if (framed)
            journal.begin(alias, who, run.caption);
        auto rollBack = [&] {
            transaction.rollback();
            if (framed)
                journal.rollback(alias, who);
        };
        bool changed = false;
        warned.clear();
        for (int i = 0; i < total && !changed; ++i) {
            const Step &step = plan.steps[size_t(i)];
            if (long_ && !questions.progress(i, total)) {
                rollBack();
                return Outcome::Declined;
            }
            m_statements->clearSql();
            m_statements->addSql(step.sql);
            try {
                const QString warning = m_statements->execSql(transaction);
                journal.statement(alias, who, outcomeOf(warning), step.sql);
                if (!warning.isEmpty())
                    warned.push_back({i, warning});
            } catch (const platform::EngineError &e) {
                journal.statement(alias, who, QStringLiteral("error: ") + e.message(), step.sql);
                rollBack();
                if (e.connectionLost())
                    throw;
                // Another connection changed the rows under a plan the user agreed to: the
                // plan is worked out again and asked about again. A plan that comes out the
                // same met a change still under way: that is an error like any other.
                if (replannedAfterConflict(e)) {
                    changed = true;
                    break;
                }
                // A lone grant that fails tells the user the relation cannot be granted on,
                // with the server's reason, and the command goes on to re-read.
                if (run.loneGrantReadOnly && total == 1 && step.kind == Step::Grant) {
                    questions.tell(QStringLiteral("Error"),
                                   step.row.object + QStringLiteral(" is read-only.\n\n") + e.message(),
                                   Questions::Error);
                    return Outcome::Refused;
                }
                throw platform::EngineError(
                    QStringLiteral("Statement: ") + step.sql + QStringLiteral("\n\n") + e.message(), e.sqlCode());
            }
        }
        if (changed)
            continue;
        Rows rowsAfter;
        {
            platform::ReadingIn reading(transaction);
            rowsAfter = m_rows.onObjects(objects);
        }
        // A Cancel pressed during the last statement still counts.
        if (long_ && !questions.progress(total, total)) {
            rollBack();
            return Outcome::Declined;
        }
        try {
            transaction.commit();
        } catch (const platform::EngineError &e) {
            const QString commit = QStringLiteral("COMMIT");
            if (e.connectionLost()) {
                // Whether the server committed before the connection went cannot be known.
                journal.statement(alias, who, QStringLiteral("outcome unknown: ") + e.message(), commit);
                throw platform::EngineError(
                    QStringLiteral("The connection was lost during COMMIT: reconnect and check ") + objectsText(objects)
                        + QStringLiteral(".\n\n") + e.message(),
                    e.sqlCode(), true);
            }
            journal.statement(alias, who, QStringLiteral("error: ") + e.message(), commit);
            rollBack();
            if (replannedAfterConflict(e))
                continue;
            throw platform::EngineError(QStringLiteral("Statement: COMMIT\n\n") + e.message(), e.sqlCode());
        }
        if (framed)
            journal.commit(alias, who);
        for (const auto &[i, warning] : warned) {
            const Step &step = plan.steps[size_t(i)];
            if (changedNothing(step.row, rowsBefore, rowsAfter))
                warnings << step.sql + QStringLiteral("\n") + warning;
        }
        Change change = changeBetween(rowsBefore, rowsAfter);
        change.caption = run.caption.endsWith(QStringLiteral("...")) ? run.caption.chopped(3) : run.caption;
        change.subject = run.subject;
        m_history.push(std::move(change), run.undoes);
        break;
    }

    if (!warnings.isEmpty())
        questions.tell(QStringLiteral("Kelvaron"),
                       QStringLiteral("The server changed nothing for:\n\n") + warnings.join(QStringLiteral("\n\n")),
                       Questions::Warning);
    if (!run.askLeftAlone && !plan.leftAlone.empty())
        questions.tell(QStringLiteral("Kelvaron"), leftAloneText(plan.leftAlone, false), Questions::Note);
    if (!plan.notCopiedTo.isEmpty())
        questions.tell(
            QStringLiteral("Kelvaron"),
            QStringLiteral("UPDATE (%1) was not copied to: %2.")
                .arg(plan.notCopiedColumns.join(QStringLiteral(", ")), plan.notCopiedTo.join(QStringLiteral(", "))),
            Questions::Note);
    if (sent)
        *sent = std::move(plan);
    return outcome;
}

} // namespace plans
