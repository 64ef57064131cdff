// Bulk operations: copies to existing users and relations, new users, rename and remove.

#include "forms/CopyPriv.h"
#include "forms/PrivEdit.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "privileges/Names.h"
#include "privileges/Plans.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>

#include <algorithm>
#include <vector>

using platform::DataSet;
using names::NameKind;

namespace {


// The entries of the copy dialog the user chose, in list order. Read from the selection
// itself: asking each of thousands of entries whether it is selected costs a search apiece.
QStringList chosenTargets()
{
    std::vector<int> rows;
    for (const QModelIndex &index : CopyForm->CopyList->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList targets;
    for (int row : rows)
        targets << CopyForm->CopyList->item(row)->text();
    return targets;
}

bool showCopyForm(const QString &label)
{
    CopyForm->CopyLabel->setText(label);
    return platform::ui().execModal(CopyForm) == QDialog::Accepted;
}

QString asciiUpper(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return upper;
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

void TKelvaronForm::candidateScan(DataSet *list, const QString &excluded)
{
    EventsSuppressed suppress(this);
    platform::Bookmark bookmark = list->getBookmark();
    disableList(list);
    list->first();
    while (!list->eof()) {
        const QString name = list->field(0)->asString();
        if (name != excluded)
            CopyForm->CopyList->addItem(name);
        list->next();
    }
    list->gotoBookmark(bookmark);
    DataSet::freeBookmark(bookmark);
}

void TKelvaronForm::closingSteps()
{
    while (!m_disabledLists.empty())
        enableList(m_disabledLists.front());
    refreshAfterChange();
}

// The user list is re-read and stands just before the first name not less than the one given.
void TKelvaronForm::repositionUsers(const QString &name)
{
    {
        EventsSuppressed suppress(this);
        UserSet->forgetKeptName();
        LocateName(UserSet, 0, name, true);
        UserSet->prior();
    }
    MasterQueryAfterScroll();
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
    const QString stored = asciiUpper(name);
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
        if (showCopyForm(QStringLiteral("Copy the privileges of ") + source + QStringLiteral(" for ")
                         + relation + QStringLiteral(" to users:"))) {
            const plans::Plan plan = plans::copyToUsers(serverRows().onRelation(relation), source,
                                                        chosenTargets(), relation, IsProcedure, login());
            runPlan(UserCopyItem->text(), plan);
        }
        closingSteps();
    });
}

void TKelvaronForm::TableCopyItemClick()
{
    runRestoring([this] {
        CopyForm->CopyList->clear();
        QString source;
        {
            EventsSuppressed suppress(this);
            source = RelationSet->field(0)->asString();
            if (IsProcedure) {
                // Every stored procedure of the database, also those nobody holds a right on.
                Procedures->first();
                while (!Procedures->eof()) {
                    const QString name = ProceduresName->asString();
                    if (name != source)
                        CopyForm->CopyList->addItem(name);
                    Procedures->next();
                }
            } else {
                platform::Bookmark bookmark = RelationSet->getBookmark();
                disableList(RelationSet);
                RelationSet->first();
                while (!RelationSet->eof()) {
                    const QString name = RelationSet->field(0)->asString();
                    if (name != source && !Procedures->findKey(name))
                        CopyForm->CopyList->addItem(name);
                    RelationSet->next();
                }
                RelationSet->gotoBookmark(bookmark);
                DataSet::freeBookmark(bookmark);
            }
        }
        const QString user = UserSet->field(0)->asString();
        if (showCopyForm(QStringLiteral("Copy the privileges of ") + user + QStringLiteral(" for ")
                         + source + QStringLiteral(" to relations:"))) {
            const QStringList chosen = chosenTargets();
            const plans::Rows rows = serverRows().onRelations(QStringList{source} + chosen);
            // The targets' columns matter only to an UPDATE limited to columns.
            const bool limited = std::any_of(rows.begin(), rows.end(), [&](const plans::Row &r) {
                return r.user == user && r.relation == source && r.procedure == IsProcedure
                       && r.code == QLatin1Char('U') && !r.column.isEmpty();
            });
            std::vector<plans::TargetRelation> targets;
            for (const QString &target : chosen)
                targets.push_back({target, limited ? serverRows().columnsOf(target) : QStringList()});
            runPlan(TableCopyItem->text(), plans::copyToRelations(rows, user, source, targets, IsProcedure, login()));
        }
        closingSteps();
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
        if (showCopyForm(QStringLiteral("Copy ALL the privileges of ") + source + QStringLiteral(" to users:"))) {
            const QStringList targets = chosenTargets();
            const plans::Rows rows = serverRows().onRelationsOf(QStringList{source} + targets);
            runPlan(AllCopyItem->text(), plans::copyAllToUsers(rows, source, targets, login()));
        }
        closingSteps();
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
        plans::Row row;
        row.user = name;
        row.relation = relation;
        row.procedure = IsProcedure;
        row.code = IsProcedure ? QLatin1Char('X') : QLatin1Char('S');
        row.grantor = login().name;
        plans::Plan plan;
        plans::Step step;
        step.kind = plans::Step::Grant;
        step.row = row;
        step.sql = plans::grantSql(row, NameKind::Typed);
        plan.steps.push_back(step);
        runPlan(AddNewItem->text(), plan, {}, true);
        {
            EventsSuppressed suppress(this);
            disableList(UserSet);
            UserSet->forgetKeptName();
            UserSet->close();
            UserSet->open();
            UserSet->first();
            while (!UserSet->eof()) {
                if (UserSet->field(0)->asString() == name)
                    break;
                UserSet->next();
            }
            enableList(UserSet);
        }
        MasterQueryAfterScroll();
    });
}

void TKelvaronForm::CopyNewItemClick()
{
    QString stored;
    const QString name = askNewUserName(QStringLiteral("Copy These Privileges To New User"),
                                        QStringLiteral("New User Name"), &stored);
    if (name.isEmpty())
        return;
    runRestoring([this, name, stored] {
        const QString source = UserSet->field(0)->asString();
        const QString relation = RelationSet->field(0)->asString();
        plans::Rows rows = serverRows().onRelation(relation);
        runPlan(CopyNewItem->text(), plans::copyToNewUser(rows, source, name, stored, relation, login()));
        repositionUsers(name);
    });
}

void TKelvaronForm::CopyNewAllItemClick()
{
    QString stored;
    const QString name = askNewUserName(QStringLiteral("Copy ALL Privileges To New User"),
                                        QStringLiteral("New User Name"), &stored);
    if (name.isEmpty())
        return;
    runRestoring([this, name, stored] {
        const QString source = UserSet->field(0)->asString();
        plans::Rows rows = serverRows().onRelationsOf(source);
        runPlan(CopyNewAllItem->text(), plans::copyToNewUser(rows, source, name, stored, {}, login()));
        repositionUsers(name);
    });
}

// ---- Rename and remove -------------------------------------------------------------------------

void TKelvaronForm::RenameItemClick()
{
    const QString oldName = UserSet->field(0)->asString();
    QString stored;
    const QString name = askNewUserName(QStringLiteral("Rename User"), QStringLiteral("New Name For ") + oldName, &stored);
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
        const plans::Plan plan = plans::rename(serverRows().onRelationsOf(oldName), oldName, name, stored, who);
        runPlan(RenameItem->text(), plan, who.name);
        repositionUsers(name);
    });
}

void TKelvaronForm::RemoveItemClick()
{
    const auto answer = platform::ui().messageBox(
        QStringLiteral("Confirm"), QStringLiteral("Remove ALL privileges for this user?"),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        runRestoring([this] {
            const QString user = UserSet->field(0)->asString();
            runPlan(RemoveItem->text(), plans::remove(serverRows().onRelationsOf(user), user, login()));
        });
    }
    // A removed user leaves the list, whatever row was kept after an earlier change.
    MasterQuery->forgetKeptName();
    DetailQuery->forgetKeptName();
    MasterQuery->close();
    MasterQuery->open();
}
