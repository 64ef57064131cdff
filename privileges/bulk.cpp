// Bulk operations: copies to existing users and relations, new users, rename and remove.

#include "forms/CopyPriv.h"
#include "forms/Pictures.h"
#include "forms/PrivEdit.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "rules/Names.h"
#include "rules/Plans.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <algorithm>
#include <vector>

using names::NameKind;
using platform::DataSet;

namespace {

// The entries of the copy dialog the user chose, in list order. Read from the selection
// itself: asking each of thousands of entries whether it is selected costs a search apiece.
std::vector<QListWidgetItem *> chosenItems()
{
    std::vector<int> rows;
    for (const QModelIndex &index : CopyForm->CopyList->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<QListWidgetItem *> items;
    for (int row : rows)
        items.push_back(CopyForm->CopyList->item(row));
    return items;
}

QStringList chosenTargets()
{
    QStringList targets;
    for (const QListWidgetItem *item : chosenItems())
        targets << item->text();
    return targets;
}

// An object offered in the copy dialog: its name, with its kind as a tile, in words for
// assistive technology, and kept for the command.
constexpr int kindRole = Qt::UserRole;

void addObjectCandidate(const QString &name, QChar kind)
{
    auto *item = new QListWidgetItem(pictures::kindIcon(kind), name);
    item->setData(kindRole, QString(kind));
    item->setData(Qt::AccessibleTextRole, name + QStringLiteral(", ") + catalogue::kindText(kind));
    CopyForm->CopyList->addItem(item);
}

bool showCopyForm(const QString &label)
{
    CopyForm->CopyLabel->setText(label);
    return platform::ui().execModal(CopyForm) == QDialog::Accepted;
}

// Copies ask first about others' rows the login may not revoke.
TKelvaronForm::CommandRun copyRun(const QString &caption, const QString &subject)
{
    TKelvaronForm::CommandRun run(caption, subject);
    run.askLeftAlone = true;
    return run;
}

} // namespace

// ---- What every bulk command shares ---------------------------------------------------------

// A database error that ends a command leaves no list disabled and no scroll handler
// suppressed, and the display is re-read for the rows now current, so the window stays
// usable and its flags belong to the rows it shows.
void TKelvaronForm::runRestoring(const std::function<void()> &command)
{
    m_disabledLists.clear();
    runCommand([&] {
        try {
            command();
        } catch (...) {
            for (DataSet *list : m_disabledLists)
                list->enableControls();
            m_disabledLists.clear();
            throw;
        }
    });
}

void TKelvaronForm::disableList(DataSet *list)
{
    list->disableControls();
    m_disabledLists.push_back(list);
}

void TKelvaronForm::enableList(DataSet *list)
{
    const auto it = std::find(m_disabledLists.begin(), m_disabledLists.end(), list);
    if (it == m_disabledLists.end())
        return;
    m_disabledLists.erase(it);
    list->enableControls();
}

// Every name of the list, whether a find shows it or not; the list itself does not move.
void TKelvaronForm::candidateScan(catalogue::NameList *list, const QString &excluded)
{
    for (int r = 0; r < list->allRowCount(); ++r) {
        const QString name = list->allValueAt(r, 0);
        if (name != excluded)
            CopyForm->CopyList->addItem(name);
    }
}

void TKelvaronForm::closingSteps()
{
    while (!m_disabledLists.empty())
        enableList(m_disabledLists.front());
}

// The user list, holding the names the command touched as the server now lists them, stands
// just before the first name not less than the one given.
void TKelvaronForm::repositionUsers(const QString &name, const plans::Plan &plan, const QString &removedUser)
{
    {
        EventsSuppressed suppress(this);
        UserSet->forgetKeptName();
        RelationSet->keepCurrentName();
        updateLists(plan, removedUser);
        LocateName(UserSet, 0, name, false);
        UserSet->prior();
    }
    MasterQueryAfterScroll();
    m_idleTimer->start();
}

// Asks for a user name to send as typed. Cancel or an empty name answers an empty string; a
// name that could change what the statement does, PUBLIC and a role's name are refused
// before anything is sent.
QString TKelvaronForm::askNewUserName(const QString &caption, const QString &prompt, QString *storedName)
{
    QString name;
    if (!platform::ui().inputQuery(caption, prompt, name) || name.isEmpty())
        return {};
    const QString problem = names::checkTypedUserName(name);
    if (!problem.isEmpty())
        throw platform::InputError(problem);
    // A bare name is stored upper-cased.
    const QString stored = names::asciiUpper(name);
    if (stored == QLatin1String("PUBLIC"))
        throw platform::InputError(QStringLiteral("PUBLIC means every user and cannot be a new user name."));
    if (serverRows().isRole(stored))
        throw platform::InputError(QStringLiteral("\"%1\" is a role, not a user.").arg(stored));
    *storedName = stored;
    return name;
}

// ---- Copies to existing users and relations -------------------------------------------------

void TKelvaronForm::UserCopyItemClick()
{
    runRestoring([this] {
        CopyForm->CopyList->clear();
        const QString source = UserSet->field(0)->asString();
        candidateScan(UserSet, source);
        const QString relation = RelationSet->field(0)->asString();
        const plans::ObjectKind object = relationObject();
        const bool chosen = showCopyForm(QStringLiteral("Copy the privileges of ") + source + QStringLiteral(" for ")
                                         + relation + QStringLiteral(" to users:"));
        closingSteps();
        if (!chosen)
            return;
        const QStringList targets = chosenTargets();
        runAndRefresh(copyRun(UserCopyItem->text(), relationText()), [&] {
            return plans::copyToUsers(serverRows().onObject(relation), source, targets, relation, object, login());
        });
    });
}

// A table's or view's rights copy to the other tables and views of the list; those of any other
// kind to every object of the database that takes the same rights, also those nobody holds a
// right on: a function's to procedures, functions and packages, a sequence's to sequences and
// exceptions.
void TKelvaronForm::relationCandidates(const QString &source)
{
    EventsSuppressed suppress(this);
    const QChar sourceKind = RelationKind;
    if (relationObject() != plans::ObjectKind::Relation) {
        for (const auto &[name, kind] : serverRows().objectsTakingRightsOf(relationObject())) {
            if (name != source || kind != sourceKind)
                addObjectCandidate(name, kind);
        }
        return;
    }
    for (int r = 0; r < RelationSet->allRowCount(); ++r) {
        const QString name = RelationSet->allValueAt(r, 0);
        const QChar kind = catalogue::kindIn(RelationSet->allValueAt(r, RelationSet->kindField()));
        if (catalogue::objectTypeOf(kind) == catalogue::ObjectType::Relation && (name != source || kind != sourceKind))
            addObjectCandidate(name, kind);
    }
}

void TKelvaronForm::TableCopyItemClick()
{
    runRestoring([this] {
        CopyForm->CopyList->clear();
        const QString source = RelationSet->field(0)->asString();
        const plans::ObjectKind object = relationObject();
        relationCandidates(source);
        const QString user = UserSet->field(0)->asString();
        const bool chosen = showCopyForm(QStringLiteral("Copy the privileges of ") + user + QStringLiteral(" for ")
                                         + source + QStringLiteral(" to relations:"));
        closingSteps();
        if (!chosen)
            return;
        std::vector<plans::TargetObject> chosenObjects;
        QStringList names{source};
        for (const QListWidgetItem *item : chosenItems()) {
            const QChar kind = catalogue::kindIn(item->data(kindRole).toString());
            chosenObjects.push_back({item->text(), {}, plans::ObjectKind(catalogue::objectTypeOf(kind))});
            names << item->text();
        }
        runAndRefresh(copyRun(TableCopyItem->text(), relationText()), [&] {
            const plans::Rows rows = serverRows().onObjects(names);
            // The targets' columns matter only to an UPDATE limited to columns.
            const bool limited = plans::updateLimitedToColumns(rows, user, source, object);
            std::vector<plans::TargetObject> targets = chosenObjects;
            for (plans::TargetObject &target : targets)
                target.columns = limited ? serverRows().columnsOf(target.name) : QStringList();
            return plans::copyToRelations(rows, user, source, targets, object, login());
        });
    });
}

void TKelvaronForm::AllCopyItemClick()
{
    if (RelationSet != DetailQuery)
        return;
    runRestoring([this] {
        CopyForm->CopyList->clear();
        const QString source = UserSet->field(0)->asString();
        candidateScan(UserSet, source);
        const bool chosen
            = showCopyForm(QStringLiteral("Copy ALL the privileges of ") + source + QStringLiteral(" to users:"));
        closingSteps();
        if (!chosen)
            return;
        const QStringList targets = chosenTargets();
        runAndRefresh(copyRun(AllCopyItem->text(), source), [&] {
            return plans::copyAllToUsers(serverRows().onObjectsOf(QStringList{source} + targets), source, targets,
                                         login());
        });
    });
}

// ---- New users ----------------------------------------------------------------------------------

void TKelvaronForm::AddNewItemClick()
{
    QString stored;
    const QString typed = askNewUserName(QStringLiteral("Add New User"), QStringLiteral("User Name"), &stored);
    if (typed.isEmpty())
        return;
    // The name is sent upper-cased, as the server would store it anyway.
    const QString name = stored;
    runRestoring([this, name] {
        const QString relation = RelationSet->field(0)->asString();
        const plans::ObjectKind object = relationObject();
        CommandRun run(AddNewItem->text(), name);
        run.loneGrantReadOnly = true;
        plans::Plan sent;
        const PlanOutcome outcome = runPlan(
            run, [&] { return plans::addNewUser(name, name, relation, object, login()); }, &sent);
        if (outcome == PlanOutcome::Declined)
            return;
        // The list stands on the new name; on the last row when the server does not list it.
        {
            EventsSuppressed suppress(this);
            UserSet->forgetKeptName();
            RelationSet->keepCurrentName();
            updateLists(sent);
            const int row = UserSet->rowOf(name);
            if (row >= 0)
                UserSet->moveTo(row);
            else
                UserSet->last();
        }
        MasterQueryAfterScroll();
        m_idleTimer->start();
    });
}

void TKelvaronForm::CopyNewItemClick()
{
    QString stored;
    const QString name
        = askNewUserName(QStringLiteral("Copy These Privileges To New User"), QStringLiteral("New User Name"), &stored);
    if (name.isEmpty())
        return;
    runRestoring([this, name, stored] {
        const QString source = UserSet->field(0)->asString();
        const QString relation = RelationSet->field(0)->asString();
        const plans::ObjectKind object = relationObject();
        const CommandRun run(CopyNewItem->text(), stored);
        plans::Plan sent;
        if (runPlan(
                run,
                [&] {
                    return plans::copyToNewUser(serverRows().onObject(relation), source, name, stored, relation, object,
                                                login());
                },
                &sent)
            != PlanOutcome::Declined)
            repositionUsers(name, sent);
    });
}

void TKelvaronForm::CopyNewAllItemClick()
{
    QString stored;
    const QString name
        = askNewUserName(QStringLiteral("Copy ALL Privileges To New User"), QStringLiteral("New User Name"), &stored);
    if (name.isEmpty())
        return;
    runRestoring([this, name, stored] {
        const QString source = UserSet->field(0)->asString();
        const CommandRun run(CopyNewAllItem->text(), stored);
        plans::Plan sent;
        if (runPlan(
                run,
                [&] {
                    return plans::copyToNewUser(serverRows().onObjectsOf(source), source, name, stored, {},
                                                plans::ObjectKind::Relation, login());
                },
                &sent)
            != PlanOutcome::Declined)
            repositionUsers(name, sent);
    });
}

// ---- Rename and remove -------------------------------------------------------------------------

void TKelvaronForm::RenameItemClick()
{
    const QString oldName = UserSet->field(0)->asString();
    QString stored;
    const QString name
        = askNewUserName(QStringLiteral("Rename User"), QStringLiteral("New Name For ") + oldName, &stored);
    if (name.isEmpty())
        return;
    // The server folds a bare name to upper case: such a name would be the old user itself,
    // granted everything and then revoked everything.
    if (stored == oldName)
        throw platform::InputError(
            QStringLiteral("\"%1\" names the same user as %2: nothing to rename.").arg(name, oldName));
    if (serverRows().holdsAnything(stored)
        && platform::ui().askDefaultNo(QStringLiteral("Kelvaron"),
                                       QStringLiteral("%1 already holds privileges. Move the privileges of %2 to %1 "
                                                      "and keep both?")
                                           .arg(stored, oldName))
               != QMessageBox::Yes)
        return;
    runRestoring([this, name, stored, oldName] {
        const plans::Login who = login();
        CommandRun run(RenameItem->text(), oldName);
        run.regrantedBy = who.name;
        run.askLeftAlone = true;
        plans::Plan sent;
        if (runPlan(
                run, [&] { return plans::rename(serverRows().onObjectsOf(oldName), oldName, name, stored, who); },
                &sent)
            != PlanOutcome::Declined)
            repositionUsers(name, sent, oldName);
    });
}

void TKelvaronForm::RemoveItemClick()
{
    const auto answer
        = platform::ui().messageBox(QStringLiteral("Confirm"), QStringLiteral("Remove ALL privileges for this user?"),
                                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    runRestoring([this] {
        const QString user = UserSet->field(0)->asString();
        CommandRun run(RemoveItem->text(), user);
        run.askLeftAlone = true;
        plans::Plan sent;
        if (runPlan(
                run, [&] { return plans::remove(serverRows().onObjectsOf(user), user, login()); }, &sent)
            == PlanOutcome::Declined)
            return;
        // A removed user leaves the list, which stands on the next name; the relation list
        // stays where the user left it.
        UserSet->forgetKeptName();
        RelationSet->keepCurrentName();
        {
            EventsSuppressed suppress(this);
            updateLists(sent, user);
            const bool checked = sent.usersToCheck.contains(user) || sent.usersHeld.contains(user);
            if (!checked && !serverRows().holdsAnything(user))
                UserSet->removeName(user);
        }
        if (UserSet == MasterQuery)
            MasterQueryAfterScroll();
        else
            RereadFlags();
        MasterQuery->enableControls();
        m_idleTimer->start();
    });
}
