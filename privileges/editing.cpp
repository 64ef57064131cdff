// Editing: the one write path, single-privilege toggling, the edit menu and the relation-wide
// commands.

#include "forms/PrivEdit.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/Journal.h"
#include "privileges/Catalogue.h"
#include "privileges/Plans.h"

#include <QMenu>

namespace {

QString leftAloneText(const plans::Rows &rows)
{
    QStringList parts;
    for (const plans::Row &r : rows) {
        parts << r.user + QLatin1Char(' ') + plans::privilegeText(r.code, r.column) + QStringLiteral(" on ")
                     + r.relation + QStringLiteral(" (granted by ") + r.grantor + QLatin1Char(')');
    }
    return QStringLiteral("Only SYSDBA or the database owner can revoke what somebody else granted. "
                          "These privileges were left as they are: ")
           + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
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
    }
    return m_login;
}

bool TKelvaronForm::runPlan(const QString &caption, const plans::Plan &plan, const QString &regrantedBy,
                            bool loneGrantReadOnly)
{
    if (!plan.onward.empty()) {
        QString text = QStringLiteral("This also removes privileges given on to others: ")
                       + plans::describeRows(plan.onward) + QLatin1Char('.');
        if (!regrantedBy.isEmpty())
            text += QStringLiteral("\nThey will be granted again by ") + regrantedBy + QLatin1Char('.');
        text += QStringLiteral("\n\nGo on?");
        if (platform::ui().askDefaultNo(QStringLiteral("Kelvaron"), text) != QMessageBox::Yes)
            return false;
    }

    const int total = int(plan.steps.size());
    if (total > 0) {
        // Every statement sent is journalled; a command of several statements is framed by
        // its caption and how its transaction ended.
        platform::Journal &journal = platform::Journal::instance();
        const QString alias = Database->aliasName;
        const QString who = login().name;
        const bool framed = total > 1;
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
        if (framed)
            journal.begin(alias, who, caption);
        auto rollBack = [&] {
            transaction.rollback();
            if (framed)
                journal.rollback(alias, who);
        };
        QString lastWarning;
        for (int i = 0; i < total; ++i) {
            const plans::Step &step = plan.steps[size_t(i)];
            if (long_ && !platform::ui().progress(i, total)) {
                rollBack();
                return false;
            }
            ChangeQuery->clearSql();
            ChangeQuery->addSql(step.sql);
            try {
                lastWarning = ChangeQuery->execSql(transaction);
            } catch (const platform::EngineError &e) {
                journal.statement(alias, who, QStringLiteral("error: ") + e.message(), step.sql);
                rollBack();
                if (e.connectionLost())
                    throw;
                // A lone grant that fails tells the user the relation cannot be granted on,
                // whatever the server's reason, and the command goes on to re-read.
                if (loneGrantReadOnly && total == 1 && step.kind == plans::Step::Grant) {
                    platform::ui().messageBox(QStringLiteral("Error"), step.row.relation + QStringLiteral(" is read-only."),
                                              QMessageBox::Critical, QMessageBox::Ok);
                    return false;
                }
                throw platform::EngineError(e.message() + QStringLiteral("\n\nStatement: ") + step.sql, e.sqlCode());
            }
            if (framed)
                journal.statement(alias, who, lastWarning.isEmpty() ? QStringLiteral("done") : QStringLiteral("warning: ") + lastWarning,
                                  step.sql);
        }
        try {
            transaction.commit();
        } catch (const platform::EngineError &e) {
            if (!framed)
                journal.statement(alias, who, QStringLiteral("error: ") + e.message(), plan.steps.front().sql);
            rollBack();
            throw platform::EngineError(e.message() + QStringLiteral("\n\nStatement: COMMIT"), e.sqlCode(), e.connectionLost());
        }
        if (framed)
            journal.commit(alias, who);
        else
            journal.statement(alias, who, lastWarning.isEmpty() ? QStringLiteral("done") : QStringLiteral("warning: ") + lastWarning,
                              plan.steps.front().sql);
    }

    if (!plan.leftAlone.empty())
        platform::ui().messageBox(QStringLiteral("Kelvaron"), leftAloneText(plan.leftAlone),
                                  QMessageBox::Information, QMessageBox::Ok);
    if (!plan.notCopiedTo.isEmpty())
        platform::ui().messageBox(QStringLiteral("Kelvaron"),
                                  QStringLiteral("UPDATE (%1) was not copied to: %2.")
                                      .arg(plan.notCopiedColumns.join(QStringLiteral(", ")),
                                           plan.notCopiedTo.join(QStringLiteral(", "))),
                                  QMessageBox::Information, QMessageBox::Ok);
    return total > 0;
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

// A change re-reads the privilege rows and the flags that follow from them; the lists stay as
// they are, and their current names stay in them across the next re-read of the lists.
void TKelvaronForm::refreshAfterChange()
{
    MasterQuery->keepCurrentName();
    DetailQuery->keepCurrentName();
    RereadFlags();
    MasterQuery->enableControls();
}

bool TKelvaronForm::connectedToLists() const
{
    return Database->connected() && UserSet && RelationSet;
}

// UPDATE and the other table privileges apply to tables and views, EXECUTE to procedures.
bool TKelvaronForm::columnApplies(int column) const
{
    return column >= 1 && column <= 5 && (column != 5) != IsProcedure;
}

// Whether the user holds the privilege is what the server holds now, not what the cell shows.
void TKelvaronForm::toggleCell(int column)
{
    const QString relation = RelationSet->field(0)->asString();
    const QString user = UserSet->field(0)->asString();
    const QChar code = catalogue::privileges[column - 1].code;
    const plans::Plan plan =
        plans::toggle(serverRows().onRelation(relation), user, relation, IsProcedure, code, login());
    runPlan(DetailQuery->field(column)->displayLabel, plan, {}, true);
}

void TKelvaronForm::DetailGridDblClick()
{
    if (!connectedToLists())
        return;
    const int column = DetailGrid->selectedIndex();
    if (column == 0 || !columnApplies(column))
        return;
    runCommand([&] {
        toggleCell(column);
        refreshAfterChange();
    });
}

void TKelvaronForm::PrivilegeItemClick()
{
    DetailGridDblClick();
}

void TKelvaronForm::PrivilegeMenuPopup()
{
    if (!connectedToLists())
        platform::abortSilently();
    const int column = DetailGrid->selectedIndex();
    if (column < 1 || column > 5)
        platform::abortSilently();
    const platform::Field *flag = DetailQuery->field(column);
    PrivilegeItem->setText(flag->displayLabel);
    PrivilegeItem->setChecked(!flag->asString().isEmpty());
    PrivilegeItem->setEnabled(columnApplies(column));
}

void TKelvaronForm::DetailGridColEnter()
{
    DetailGrid->popupMenu = DetailGrid->selectedIndex() != 0 ? PrivilegeMenu : EditMenu;
}

void TKelvaronForm::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (!connectedToLists())
        return;
    if ((Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != Qt::ControlModifier)
        return;
    switch (Key) {
    case Qt::Key_S:
    case Qt::Key_U:
    case Qt::Key_I:
    case Qt::Key_D:
    case Qt::Key_X: {
        const int column = Key == Qt::Key_S ? 1
                           : Key == Qt::Key_U ? 2
                           : Key == Qt::Key_I ? 3
                           : Key == Qt::Key_D ? 4
                                              : 5;
        runCommand([&] {
            if (columnApplies(column))
                toggleCell(column);
            refreshAfterChange();
        });
        break;
    }
    // The relation-wide commands re-read the display themselves.
    case Qt::Key_G:
        GrantAllItemClick();
        break;
    case Qt::Key_R:
        RevokeAllItemClick();
        break;
    default:
        return;
    }
    Key = 0;
}

void TKelvaronForm::EditMenuPopup()
{
    if (!connectedToLists())
        platform::abortSilently();
    auto *grid = qobject_cast<platform::DataGrid *>(m_editMenuInvoker);
    if (!grid)
        throw platform::EngineError(QStringLiteral("Invalid typecast"));
    const bool showsUsers = grid->dataSet() == UserSet;
    AllCopyItem->setEnabled(RelationSet == DetailQuery && showsUsers);
    RemoveItem->setEnabled(showsUsers);
    RenameItem->setEnabled(RemoveItem->isEnabled());
    CopyNewAllItem->setEnabled(RemoveItem->isEnabled());
}

void TKelvaronForm::GrantAllItemClick()
{
    runCommand([this] {
        const QString relation = RelationSet->field(0)->asString();
        const QString user = UserSet->field(0)->asString();
        const plans::Plan plan = plans::grantAll(user, relation, IsProcedure, login());
        runPlan(GrantAllItem->text(), plan, {}, true);
        refreshAfterChange();
    });
}

void TKelvaronForm::RevokeAllItemClick()
{
    runCommand([this] {
        const QString relation = RelationSet->field(0)->asString();
        const QString user = UserSet->field(0)->asString();
        const plans::Plan plan =
            plans::revokeAll(serverRows().onRelation(relation), user, relation, IsProcedure, login());
        runPlan(RevokeAllItem->text(), plan);
        refreshAfterChange();
    });
}
