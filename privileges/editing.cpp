// Editing: single-privilege toggling, the edit menu, the relation-wide commands, and the lists
// and flags brought up to date after a command.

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

// A change re-reads the privilege rows and the flags that follow from them; the names the
// command touched join or leave the lists as the server now lists them, and each list's
// current name stays in it across the next re-read of the lists.
void TKelvaronForm::refreshAfterChange(const plans::Plan &plan)
{
    MasterQuery->keepCurrentName();
    DetailQuery->keepCurrentName();
    updateLists(plan);
    // A left list that comes back from empty opens the right one on its first name.
    if (!DetailQuery->active() && MasterQuery->recordCount() > 0)
        openDetail();
    else
        RereadFlags();
    MasterQuery->enableControls();
    m_idleTimer->start();
}

void TKelvaronForm::runAndRefresh(const CommandRun &run, const std::function<plans::Plan()> &planner)
{
    plans::Plan sent;
    if (runPlan(run, planner, &sent) != PlanOutcome::Declined)
        refreshAfterChange(sent);
}

// One indexed look-up for each name whose rows the plan's reading cannot vouch for; the whole
// lists are not read again. The current name of each list stays, except a user the command
// removed.
void TKelvaronForm::updateLists(const plans::Plan &plan, const QString &removedUser)
{
    // A list read before this change no longer stands, nor the memberships when it changed one.
    ++m_changes;
    auto membership = [](const plans::Row &row) { return row.objectKind == plans::ObjectKind::Role; };
    for (const plans::Step &step : plan.steps)
        m_membershipsStale = m_membershipsStale || membership(step.row);
    m_membershipsStale = m_membershipsStale || std::any_of(plan.onward.begin(), plan.onward.end(), membership);
    if (!connectedToLists())
        return;
    EventsSuppressed suppress(this);
    const QString currentUser = UserSet->field(0)->asString();
    for (const QString &name : plan.usersHeld)
        UserSet->insertName(name);
    for (const QString &name : plan.usersToCheck) {
        if (serverRows().holdsAnything(name))
            UserSet->insertName(name);
        else if (name != currentUser || name == removedUser)
            UserSet->removeName(name);
        else
            UserSet->markUnlisted();
    }
    // A relation is listed as a table or a view, which only the server can tell of one the
    // list does not hold yet.
    const QString currentRelation = RelationSet->field(0)->asString();
    const QString currentKind = RelationSet->kindAt(RelationSet->recNo());
    auto listedAs = [&](const plans::ObjectName &object) -> QString {
        const auto type = catalogue::ObjectType(object.kind);
        if (type != catalogue::ObjectType::Relation)
            return catalogue::kindOf(type);
        for (const QChar kind : {QChar(catalogue::kind::Table), QChar(catalogue::kind::View)}) {
            if (RelationSet->rowOf(object.name, kind) >= 0)
                return kind;
        }
        return {};
    };
    for (const plans::ObjectName &object : plan.objectsHeld) {
        QString kind = listedAs(object);
        if (kind.isEmpty())
            kind = serverRows().listedKind(object.name, object.kind);
        if (!kind.isEmpty())
            RelationSet->insertName(object.name, kind);
    }
    for (const plans::ObjectName &object : plan.objectsToCheck) {
        const QString kind = serverRows().listedKind(object.name, object.kind);
        if (!kind.isEmpty()) {
            RelationSet->insertName(object.name, kind);
            continue;
        }
        const QString was = listedAs(object);
        if (!was.isEmpty() && (object.name != currentRelation || was != currentKind))
            RelationSet->removeName(object.name, was);
        else if (!was.isEmpty())
            RelationSet->markUnlisted();
    }
}

bool TKelvaronForm::connectedToLists() const
{
    return Database->connected() && UserSet && RelationSet && !m_loading;
}

// UPDATE and the other table privileges apply to tables and views, the fifth flag (EXECUTE or
// USAGE) to every other kind.
bool TKelvaronForm::columnApplies(int column) const
{
    return column >= 1 && column <= catalogue::flagCount
           && catalogue::flagApplies(catalogue::Flag(column), catalogue::ObjectType(relationObject()));
}

// What the user asked for is what the cell showed: a letter asks for the privilege to go, an
// empty cell for it to be held. The statements that get there come from the server's rows.
void TKelvaronForm::toggleCell(int column)
{
    const QString relation = RelationSet->field(0)->asString();
    const QString user = UserSet->field(0)->asString();
    const plans::ObjectKind object = relationObject();
    const QChar code = catalogue::codeOf(catalogue::Flag(column), catalogue::ObjectType(object));
    requireCovered(DetailQuery->recNo());
    const bool shown = !heldLetter(DetailQuery->recNo(), catalogue::Flag(column)).isEmpty();
    const QString keyword = plans::keyword(code);
    CommandRun run((shown ? QStringLiteral("Revoke ") : QStringLiteral("Grant ")) + keyword, relationText());
    run.loneGrantReadOnly = true;
    plans::Plan sent;
    const PlanOutcome outcome = runPlan(
        run,
        [&] { return plans::toggle(serverRows().onObject(relation), user, relation, object, code, !shown, login()); },
        &sent);
    if (outcome == PlanOutcome::Declined)
        return;
    if (shown && serverRows().holdsWithoutGrantor(user, relation, object, code))
        platform::ui().messageBox(QStringLiteral("Kelvaron"),
                                  keyword + QStringLiteral(" on ") + relationText()
                                      + QStringLiteral(" has no recorded grantor and cannot be revoked."),
                                  QMessageBox::Information, QMessageBox::Ok);
    refreshAfterChange(sent);
}

void TKelvaronForm::DetailGridDblClick()
{
    if (!listsStand())
        return;
    const int column = DetailGrid->selectedIndex();
    if (column == 0 || !columnApplies(column))
        return;
    runCommand([&] { toggleCell(column); });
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
    if (column < 1 || column > catalogue::flagCount)
        platform::abortSilently();
    PrivilegeItem->setText(
        catalogue::keyword(catalogue::codeOf(catalogue::Flag(column), catalogue::ObjectType(relationObject()))));
    PrivilegeItem->setChecked(!heldLetter(DetailQuery->recNo(), catalogue::Flag(column)).isEmpty());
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
        if (!listsStand())
            break;
        using catalogue::Flag;
        const int column = int(Key == Qt::Key_S   ? Flag::Select
                               : Key == Qt::Key_U ? Flag::Update
                               : Key == Qt::Key_I ? Flag::Insert
                               : Key == Qt::Key_D ? Flag::Delete
                                                  : Flag::Execute);
        runCommand([&] {
            if (columnApplies(column))
                toggleCell(column);
            else
                refreshAfterChange({});
        });
        break;
    }
    case Qt::Key_E:
        runCommand([this] { SaveItemClick(); });
        break;
    case Qt::Key_Z:
        UndoItemClick();
        break;
    case Qt::Key_F:
        openFind(DetailGrid->hasFocus() || DetailFind->hasFocus() ? DetailGrid : MasterGrid);
        break;
    // The relation-wide commands re-read the display themselves.
    case Qt::Key_G:
        if (listsStand())
            GrantAllItemClick();
        break;
    case Qt::Key_R:
        if (listsStand())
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
    const plans::Change *undoable = m_history.next();
    UndoItem->setText(undoable ? QStringLiteral("Undo ") + undoable->caption : QStringLiteral("Undo"));
    // With a list that stands on no row, nothing but undoing, finding, saving and the view item.
    const bool stand = listsStand();
    // Roles are a user's: not of a role, nor of PUBLIC.
    const QString user = UserSet->field(0)->asString();
    for (const EditCommand &command : editCommands()) {
        bool offered = true;
        switch (command.offered) {
        case Offered::Always:
            break;
        case Offered::Undoable:
            offered = undoable != nullptr;
            break;
        case Offered::Standing:
            offered = stand;
            break;
        case Offered::OnUserList:
            offered = stand && showsUsers;
            break;
        case Offered::OnUserListByUser:
            offered = stand && showsUsers && RelationSet == DetailQuery;
            break;
        case Offered::OnUserAccount:
            offered = stand && !user.isEmpty() && user != QLatin1String("PUBLIC") && !serverRows().isRole(user);
            break;
        }
        (this->*command.item)->setEnabled(offered);
    }
}

void TKelvaronForm::GrantAllItemClick()
{
    runCommand([this] {
        const QString relation = RelationSet->field(0)->asString();
        const QString user = UserSet->field(0)->asString();
        CommandRun run(GrantAllItem->text(), relationText());
        run.loneGrantReadOnly = true;
        const plans::ObjectKind object = relationObject();
        runAndRefresh(run, [&] { return plans::grantAll(user, relation, object, login()); });
    });
}

void TKelvaronForm::RevokeAllItemClick()
{
    runCommand([this] {
        const QString relation = RelationSet->field(0)->asString();
        const QString user = UserSet->field(0)->asString();
        const plans::ObjectKind object = relationObject();
        runAndRefresh({RevokeAllItem->text(), relationText()}, [&] {
            return plans::revokeAll(serverRows().onObject(relation), user, relation, object, login());
        });
    });
}

// The greyed letters come and go at once: nothing is read again.
void TKelvaronForm::ThroughItemClick()
{
    ShowThrough = ThroughItem->isChecked();
    DetailGrid->gridModel()->refresh();
}

// The current user's roles, as the server holds them, changed through the one write path: what
// differs from the ticks is granted or revoked in one transaction.
void TKelvaronForm::RolesItemClick()
{
    runCommand([this] {
        const QString user = UserSet->field(0)->asString();
        if (user.isEmpty() || user == QLatin1String("PUBLIC") || serverRows().isRole(user))
            return;
        const std::vector<std::pair<QString, bool>> roles = serverRows().roles();
        QStringList names;
        for (const auto &role : roles)
            names << role.first;
        const plans::Rows rows = serverRows().onObjects(names);
        const QHash<QString, QString> system
            = login().rolesFromFour() ? serverRows().systemPrivileges() : QHash<QString, QString>();
        std::vector<TRolesForm::Role> ticks;
        for (const auto &[name, mayChange] : roles) {
            TRolesForm::Role tick;
            tick.name = name;
            tick.mayChange = mayChange;
            tick.systemPrivileges = system.value(name);
            for (const plans::Row &r : rows) {
                if (r.objectKind == plans::ObjectKind::Role && r.object == name && r.user == user
                    && (r.userKind == plans::GranteeKind::User || r.userKind == plans::GranteeKind::Role)) {
                    tick.member = true;
                    tick.admin = tick.admin || r.grantOption;
                    tick.isDefault = tick.isDefault || plans::isDefaultMembership(r);
                }
            }
            ticks.push_back(tick);
        }
        // Last, the server's own administrator role, as the server holds it for the user: shown,
        // never sent, as no command changes its members.
        const QHash<QString, bool> administrators = serverRows().administrators();
        TRolesForm::Role administrator;
        administrator.name = catalogue::administratorRole();
        administrator.member = administrators.contains(user);
        administrator.admin = administrators.value(user);
        administrator.isDefault = serverRows().defaultMembersOf(administrator.name).contains(user);
        administrator.systemPrivileges = system.value(administrator.name);
        administrator.mayChange = false;
        administrator.serversOwn = true;
        ticks.push_back(administrator);
        RolesForm->setRoles(user, ticks, login().rolesFromFour());
        if (platform::ui().execModal(RolesForm) != QDialog::Accepted)
            return;
        std::vector<plans::Membership> wanted;
        const std::vector<TRolesForm::Role> chosen = RolesForm->chosen();
        for (size_t i = 0; i < chosen.size() && i < ticks.size(); ++i) {
            const TRolesForm::Role &c = chosen[i];
            if (c.mayChange
                && (c.member != ticks[i].member || c.admin != ticks[i].admin || c.isDefault != ticks[i].isDefault))
                wanted.push_back({c.name, c.member, c.admin, c.isDefault});
        }
        if (wanted.empty())
            return;
        CommandRun run(RolesItem->text(), user);
        run.askLeftAlone = true;
        runAndRefresh(run, [&] { return plans::memberships(serverRows().onObjects(names), user, wanted, login()); });
    });
}
