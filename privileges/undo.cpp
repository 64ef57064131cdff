// Undo: the last command taken back, and the one before it, through the one write path.

#include "rules/Undo.h"
#include "forms/PrivEdit.h"
#include "platform/Application.h"

#include <QAction>

namespace {

// What another connection changed on the pairs, or on the rights of their grantors, since the
// command left them.
QString changedSinceText(const plans::Change &change, const plans::Differences &d)
{
    QString text = QStringLiteral("Since \"") + change.caption
                   + QStringLiteral("\", another connection has changed the privileges it changed.");
    if (!d.held.empty())
        text += QStringLiteral("\nNow held: ") + plans::describeGrants(d.held) + QLatin1Char('.');
    if (!d.gone.empty())
        text += QStringLiteral("\nNo longer held: ") + plans::describeGrants(d.gone) + QLatin1Char('.');
    if (!d.optionGained.empty())
        text += QStringLiteral("\nNow with the grant option: ") + plans::describeGrants(d.optionGained)
                + QLatin1Char('.');
    if (!d.optionLost.empty())
        text += QStringLiteral("\nNo longer with the grant option: ") + plans::describeGrants(d.optionLost)
                + QLatin1Char('.');
    return text + QStringLiteral("\n\nUndo puts back what they were before \"") + change.caption
           + QStringLiteral("\". Go on?");
}

} // namespace

QString TKelvaronForm::historyOwner() const
{
    return Database->aliasName + QLatin1Char('\n')
           + names::asciiUpper(Database->paramValue(QStringLiteral("USER NAME")));
}

// The rows on the pairs the command changed become what they were before it. When another
// connection has changed them since, the user is told what differs and asked first.
void TKelvaronForm::UndoItemClick()
{
    runCommand([this] {
        if (!connectedToLists() || !m_history.next())
            return;
        const int index = m_history.nextIndex();
        const plans::Change change = *m_history.next();
        const plans::Differences changed = plans::changedSince(serverRows().onObjects(change.objects), change);
        if (!changed.empty()
            && platform::ui().askDefaultNo(QStringLiteral("Kelvaron"), changedSinceText(change, changed))
                   != QMessageBox::Yes)
            return;
        CommandRun run(QStringLiteral("Undo ") + change.caption, change.subject);
        run.framed = true;
        run.undoes = index;
        run.askLeftAlone = true;
        plans::Plan sent;
        const PlanOutcome outcome = runPlan(
            run, [&] { return plans::undo(serverRows().onObjects(change.objects), change, login()); }, &sent);
        if (outcome == PlanOutcome::Declined)
            return;
        // The rows were already what they were before it: the next undo goes further back. Rows
        // the login may not touch keep the entry.
        if (outcome == PlanOutcome::NothingToSend && sent.leftAlone.empty() && sent.notRegranted.empty()
            && sent.grantorGone.empty())
            m_history.push({}, index);
        refreshAfterChange(sent);
    });
}
