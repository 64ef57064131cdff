// The one write path: a plan asked about, sent in one transaction, journalled and kept for undo;
// the login and the server it is made on.

#include "forms/PrivEdit.h"
#include "forms/RolesForm.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/Journal.h"
#include "rules/Catalogue.h"
#include "rules/Plans.h"
#include "rules/Undo.h"

#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <algorithm>

using platform::DataSet;

namespace {

QString leftAloneText(const plans::Rows &rows, bool before)
{
    return QStringLiteral("Only SYSDBA or the database owner can revoke what somebody else granted. ")
           + (before ? QStringLiteral("These privileges will be left as they are: ")
                     : QStringLiteral("These privileges were left as they are: "))
           + plans::describeGrants(rows) + QLatin1Char('.');
}

// What a plan's question asks about; empty when the plan takes nothing beyond what the
// command names.
QString questionText(const plans::Plan &plan, const TKelvaronForm::CommandRun &run, const QString &login)
{
    QStringList parts;
    // A revoke of a whole privilege takes its holder's column rows of it too: those are his own,
    // not given on to others.
    plans::Rows own;
    plans::Rows others;
    for (const plans::Row &r : plan.onward) {
        const bool same = std::any_of(plan.steps.begin(), plan.steps.end(), [&](const plans::Step &s) {
            return !r.column.isEmpty() && s.row.column.isEmpty() && s.kind == plans::Step::Revoke
                   && s.row.user == r.user && s.row.relation == r.relation && s.row.object == r.object
                   && (s.row.code == r.code || s.row.code == QChar(catalogue::code::All));
        });
        (same ? own : others).push_back(r);
    }
    if (!own.empty())
        parts << QStringLiteral("This also removes the same holder's rows of that privilege on some columns: ")
                     + plans::describeGrants(own) + QLatin1Char('.');
    if (!others.empty()) {
        QString text = QStringLiteral("This also removes privileges given on to others: ") + plans::describeRows(others)
                       + QLatin1Char('.');
        if (!run.regrantedBy.isEmpty())
            text += QStringLiteral("\nThey will be granted again by ") + run.regrantedBy + QLatin1Char('.');
        if (!plan.notRegranted.empty())
            text += QStringLiteral("\nA Unix group cannot be named in a GRANT: these are not granted again: ")
                    + plans::describeRows(plan.notRegranted) + QLatin1Char('.');
        parts << text;
    }
    if (run.askLeftAlone && !plan.leftAlone.empty())
        parts << leftAloneText(plan.leftAlone, true);
    if (!plan.grantorGone.empty())
        parts << QStringLiteral("Their grantors no longer hold these privileges with the grant option, so they are "
                                "not given back: ")
                     + plans::describeGrants(plan.grantorGone) + QLatin1Char('.');
    if (!plan.grantorChanged.empty())
        parts << QStringLiteral("Only SYSDBA or the database owner can give back a privilege as granted by somebody "
                                "else. These will be granted by ")
                     + login + QStringLiteral(" instead: ") + plans::describeGrants(plan.grantorChanged)
                     + QLatin1Char('.');
    if (parts.isEmpty())
        return {};
    return parts.join(QStringLiteral("\n\n")) + QStringLiteral("\n\nGo on?");
}

// Two plans that send the same and take the same from others.
bool samePlan(const plans::Plan &a, const plans::Plan &b)
{
    auto sameRows = [](const plans::Rows &x, const plans::Rows &y) {
        return x.size() == y.size()
               && std::equal(x.begin(), x.end(), y.begin(), [](const plans::Row &r, const plans::Row &s) {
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
bool changedNothing(const plans::Row &named, const plans::Rows &before, const plans::Rows &after)
{
    auto of = [&](const plans::Rows &rows) {
        plans::Rows out;
        for (const plans::Row &r : rows) {
            if (r.user == named.user && r.userKind == named.userKind && r.relation == named.relation
                && r.object == named.object && (named.code == QChar(catalogue::code::All) || r.code == named.code)
                && (named.column.isEmpty() || r.column == named.column))
                out.push_back(r);
        }
        return out;
    };
    const plans::Rows was = of(before);
    const plans::Rows is = of(after);
    return was.size() == is.size() && std::all_of(was.begin(), was.end(), [&](const plans::Row &r) {
               return std::any_of(is.begin(), is.end(), [&](const plans::Row &s) {
                   return r.sameGrant(s) && r.grantOption == s.grantOption;
               });
           });
}

// The objects a plan's statements are on, as the user reads them: "T2", "sequence S1, T3".
QString objectsText(const plans::ObjectNames &objects)
{
    QStringList out;
    for (const plans::ObjectName &object : objects) {
        const QString kind = plans::objectKindText(object.kind);
        out << (kind.isEmpty() ? object.name : kind + QLatin1Char(' ') + object.name);
    }
    return out.join(QStringLiteral(", "));
}

QString outcomeOf(const QString &warning)
{
    return warning.isEmpty() ? QStringLiteral("done") : QStringLiteral("warning: ") + warning;
}

} // namespace

// ---- The one write path -------------------------------------------------------------------

plans::ServerRows &TKelvaronForm::serverRows()
{
    if (!m_serverRows)
        m_serverRows = std::make_unique<plans::ServerRows>(Database);
    return *m_serverRows;
}

plans::Login TKelvaronForm::login()
{
    if (m_loginOf != Database->attachmentNumber()) {
        m_login = serverRows().login();
        m_loginOf = Database->attachmentNumber();
        plans::useServerRules(m_login);
    }
    return m_login;
}

TKelvaronForm::PlanOutcome TKelvaronForm::runPlan(const CommandRun &run, const std::function<plans::Plan()> &planner,
                                                  plans::Plan *sent)
{
    m_askedPlan = {};
    plans::Plan plan = planner();
    // Once the user has been asked, the plan is worked out again inside the transaction that
    // sends it, so that what goes is what was asked about.
    bool verify = false;
    PlanOutcome outcome = PlanOutcome::Sent;
    // The statements the server answered with a warning, and those of them that changed nothing.
    std::vector<std::pair<int, QString>> warned;
    QStringList warnings;
    // After an update conflict on a plan the user agreed to: whether the plan, worked out
    // again, changed (it then replaces the old one, to be asked about again).
    auto replannedAfterConflict = [&](const platform::EngineError &e) {
        if (!verify || !e.conflict() || e.connectionLost())
            return false;
        plans::Plan again = planner();
        if (samePlan(again, plan))
            return false;
        plan = std::move(again);
        return true;
    };
    for (;;) {
        const QString question = questionText(plan, run, login().name);
        if (!question.isEmpty()) {
            m_askedPlan = plan;
            if (platform::ui().askDefaultNo(QStringLiteral("Kelvaron"), question) != QMessageBox::Yes)
                return PlanOutcome::Declined;
            verify = true;
        }
        const int total = int(plan.steps.size());
        if (total == 0) {
            outcome = PlanOutcome::NothingToSend;
            break;
        }

        // Every statement sent is journalled; a command of several statements is framed by its
        // caption and how its transaction ended.
        platform::Journal &journal = platform::Journal::instance();
        const QString alias = Database->aliasName;
        const QString who = login().name;
        const bool framed = total > 1 || run.framed;
        const bool long_ = total > 100;
        struct EndProgress
        {
            bool active;
            ~EndProgress()
            {
                if (active)
                    platform::ui().endProgress();
            }
        } endProgress{long_};
        platform::WriteTransaction transaction(Database);
        if (verify) {
            plans::Plan again;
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
        const plans::ObjectNames objects = plans::objectsOf(plan);
        plans::Rows rowsBefore;
        {
            platform::ReadingIn reading(transaction);
            rowsBefore = serverRows().onObjects(objects);
        }
        const QString refused = plans::serverCannotTake(rowsBefore, plan, login());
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
            const plans::Step &step = plan.steps[size_t(i)];
            if (long_ && !platform::ui().progress(i, total)) {
                rollBack();
                return PlanOutcome::Declined;
            }
            ChangeQuery->clearSql();
            ChangeQuery->addSql(step.sql);
            try {
                const QString warning = ChangeQuery->execSql(transaction);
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
                if (run.loneGrantReadOnly && total == 1 && step.kind == plans::Step::Grant) {
                    platform::ui().messageBox(QStringLiteral("Error"),
                                              step.row.relation + QStringLiteral(" is read-only.\n\n") + e.message(),
                                              QMessageBox::Critical, QMessageBox::Ok);
                    return PlanOutcome::Refused;
                }
                throw platform::EngineError(
                    QStringLiteral("Statement: ") + step.sql + QStringLiteral("\n\n") + e.message(), e.sqlCode());
            }
        }
        if (changed)
            continue;
        plans::Rows rowsAfter;
        {
            platform::ReadingIn reading(transaction);
            rowsAfter = serverRows().onObjects(objects);
        }
        // A Cancel pressed during the last statement still counts.
        if (long_ && !platform::ui().progress(total, total)) {
            rollBack();
            return PlanOutcome::Declined;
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
            const plans::Step &step = plan.steps[size_t(i)];
            if (changedNothing(step.row, rowsBefore, rowsAfter))
                warnings << step.sql + QStringLiteral("\n") + warning;
        }
        plans::Change change = plans::changeBetween(rowsBefore, rowsAfter);
        change.caption = run.caption.endsWith(QStringLiteral("...")) ? run.caption.chopped(3) : run.caption;
        change.subject = run.subject;
        m_history.push(std::move(change), run.undoes);
        break;
    }

    if (!warnings.isEmpty())
        platform::ui().messageBox(QStringLiteral("Kelvaron"),
                                  QStringLiteral("The server changed nothing for:\n\n")
                                      + warnings.join(QStringLiteral("\n\n")),
                                  QMessageBox::Warning, QMessageBox::Ok);
    if (!run.askLeftAlone && !plan.leftAlone.empty())
        platform::ui().messageBox(QStringLiteral("Kelvaron"), leftAloneText(plan.leftAlone, false),
                                  QMessageBox::Information, QMessageBox::Ok);
    if (!plan.notCopiedTo.isEmpty())
        platform::ui().messageBox(
            QStringLiteral("Kelvaron"),
            QStringLiteral("UPDATE (%1) was not copied to: %2.")
                .arg(plan.notCopiedColumns.join(QStringLiteral(", ")), plan.notCopiedTo.join(QStringLiteral(", "))),
            QMessageBox::Information, QMessageBox::Ok);
    if (sent)
        *sent = std::move(plan);
    return outcome;
}

QString TKelvaronForm::serverText()
{
    return QStringLiteral("Firebird ") + login().engineVersion;
}

void TKelvaronForm::runCommand(const std::function<void()> &command)
{
    try {
        command();
    } catch (...) {
        // The first error is the one shown, also when the re-read fails too.
        try {
            SuppressEvents = false;
            MasterQueryAfterScroll();
            MasterQuery->enableControls();
        } catch (...) {
        }
        throw;
    }
}
