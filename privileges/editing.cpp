// Editing: GRANT and REVOKE, single-privilege toggling, the edit menu and the relation-wide
// commands.

#include "forms/PrivEdit.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "privileges/Statements.h"

#include <QMenu>

bool TKelvaronForm::GrantPrivilege(const QString &user, const QString &relation,
                                   const QString &privilege, names::NameKind userKind)
{
    ChangeQuery->clearSql();
    ChangeQuery->addSql(statements::grant(user, relation, privilege, IsProcedure, userKind));
    try {
        ChangeQuery->execSql();
    } catch (const platform::EngineError &e) {
        if (e.connectionLost())
            throw;
        // Whatever the server's reason, the user is told the relation cannot be granted on,
        // and the command goes on.
        platform::ui().messageBox(QStringLiteral("Error"), relation + QStringLiteral(" is read-only."),
                                  QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
    return true;
}

void TKelvaronForm::RevokePrivilege(const QString &user, const QString &relation,
                                    const QString &privilege)
{
    ChangeQuery->clearSql();
    ChangeQuery->addSql(statements::revoke(user, relation, privilege, IsProcedure));
    ChangeQuery->execSql();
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

void TKelvaronForm::toggleCell(int column)
{
    const platform::Field *flag = DetailQuery->field(column);
    const QString relation = RelationSet->field(0)->asString();
    const QString user = UserSet->field(0)->asString();
    if (flag->asString().isEmpty())
        GrantPrivilege(user, relation, flag->displayLabel);
    else
        RevokePrivilege(user, relation, flag->displayLabel);
}

void TKelvaronForm::DetailGridDblClick()
{
    if (!connectedToLists())
        return;
    const int column = DetailGrid->selectedIndex();
    if (column == 0 || !columnApplies(column))
        return;
    toggleCell(column);
    RefreshPrivileges();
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
        if (columnApplies(column))
            toggleCell(column);
        RefreshPrivileges();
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
    const QString relation = RelationSet->field(0)->asString();
    const QString user = UserSet->field(0)->asString();
    GrantPrivilege(user, relation, QStringLiteral("ALL"));
    RefreshPrivileges();
}

void TKelvaronForm::RevokeAllItemClick()
{
    const QString relation = RelationSet->field(0)->asString();
    const QString user = UserSet->field(0)->asString();
    RevokePrivilege(user, relation, QStringLiteral("ALL"));
    RefreshPrivileges();
}
