// Bulk operations: copies to existing users and relations, new users, rename and remove.

#include "forms/CopyPriv.h"
#include "forms/PrivEdit.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "privileges/Names.h"

#include <QListWidget>
#include <QLabel>

using platform::DataSet;
using names::NameKind;

namespace {


// The entries of the copy dialog the user chose, in list order.
QStringList chosenTargets()
{
    QStringList targets;
    for (int i = 0; i < CopyForm->CopyList->count(); ++i) {
        if (CopyForm->CopyList->item(i)->isSelected())
            targets << CopyForm->CopyList->item(i)->text();
    }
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

// A database error that ends a command part-way leaves no list disabled and no scroll handler
// suppressed, and the display is re-read, so the window stays usable. When the re-read fails
// too, the first error is the one shown.
void TKelvaronForm::runRestoring(const std::function<void()> &command)
{
    m_disabledLists.clear();
    try {
        command();
    } catch (...) {
        for (DataSet *list : m_disabledLists)
            list->enableControls();
        m_disabledLists.clear();
        SuppressEvents = false;
        try {
            RefreshPrivileges();
        } catch (...) {
        }
        throw;
    }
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

// The current row's flags, kept in the fields' Tag for the statements that follow.
void TKelvaronForm::saveFlags()
{
    for (int i = 1; i <= 5; ++i)
        DetailQuery->field(i)->Tag = DetailQuery->field(i)->asString().isEmpty() ? 0 : 1;
}

void TKelvaronForm::mirrorFlags(const QString &user, const QString &relation, bool savedFlags)
{
    auto held = [&](int i) {
        const platform::Field *flag = DetailQuery->field(i);
        return savedFlags ? flag->Tag == 1 : !flag->asString().isEmpty();
    };
    auto mirror = [&](int i) {
        const QString &keyword = DetailQuery->field(i)->displayLabel;
        if (held(i))
            GrantPrivilege(user, relation, keyword);
        else
            RevokePrivilege(user, relation, keyword);
    };
    if (IsProcedure) {
        mirror(5);
        return;
    }
    for (int i = 1; i <= 4; ++i)
        mirror(i);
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
    RefreshPrivileges();
}

// The user list is re-read and stands just before the first name not less than the one given.
void TKelvaronForm::repositionUsers(const QString &name)
{
    {
        EventsSuppressed suppress(this);
        LocateName(UserSet, 0, name, true);
        UserSet->prior();
    }
    MasterQueryAfterScroll();
}

// Asks for a user name to send as typed. Cancel or an empty name answers an empty string; a
// name that could change what the statement does is refused before anything is sent.
QString TKelvaronForm::askTypedName(const QString &caption, const QString &prompt, const QString &initial)
{
    QString name = initial;
    if (!platform::ui().inputQuery(caption, prompt, name) || name.isEmpty())
        return {};
    const QString problem = names::checkTypedUserName(name);
    if (!problem.isEmpty())
        throw platform::InputError(problem);
    return name;
}

// ---- Copies to existing users and relations -------------------------------------------------

void TKelvaronForm::UserCopyItemClick()
{
    runRestoring([this] {
        saveFlags();
        CopyForm->CopyList->clear();
        const QString source = UserSet->field(0)->asString();
        candidateScan(UserSet, source);
        const QString relation = RelationSet->field(0)->asString();
        if (showCopyForm(QStringLiteral("Copy the privileges of ") + source + QStringLiteral(" for ")
                         + relation + QStringLiteral(" to users:"))) {
            for (const QString &target : chosenTargets())
                mirrorFlags(target, relation, true);
        }
        closingSteps();
    });
}

void TKelvaronForm::TableCopyItemClick()
{
    runRestoring([this] {
        saveFlags();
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
            for (const QString &target : chosenTargets())
                mirrorFlags(user, target, true);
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
        if (!showCopyForm(QStringLiteral("Copy ALL the privileges of ") + source
                          + QStringLiteral(" to users:"))) {
            closingSteps();
            return;
        }
        const QStringList targets = chosenTargets();
        // The flags are read live: each relation row's flags are the source user's, and each
        // move of the relation list keeps IsProcedure current.
        platform::Bookmark bookmark = RelationSet->getBookmark();
        disableList(RelationSet);
        RelationSet->first();
        while (!RelationSet->eof()) {
            const QString relation = RelationSet->field(0)->asString();
            for (const QString &target : targets)
                mirrorFlags(target, relation, false);
            RelationSet->next();
        }
        RelationSet->gotoBookmark(bookmark);
        enableList(UserSet);
        enableList(RelationSet);
        DataSet::freeBookmark(bookmark);
        RefreshPrivileges();
    });
}

// ---- New users ----------------------------------------------------------------------------------

void TKelvaronForm::AddNewItemClick()
{
    QString name = askTypedName(QStringLiteral("Add New User"), QStringLiteral("User Name"));
    if (name.isEmpty())
        return;
    name = asciiUpper(name);
    runRestoring([this, name] {
        GrantPrivilege(name, RelationSet->field(0)->asString(), QStringLiteral("SELECT"), NameKind::Typed);
        {
            EventsSuppressed suppress(this);
            disableList(UserSet);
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
    const QString name = askTypedName(QStringLiteral("Copy These Privileges To New User"),
                                      QStringLiteral("New User Name"));
    if (name.isEmpty())
        return;
    runRestoring([this, name] {
        const QString relation = RelationSet->field(0)->asString();
        for (int i = 1; i <= 5; ++i) {
            const platform::Field *flag = DetailQuery->field(i);
            if (!flag->asString().isEmpty())
                GrantPrivilege(name, relation, flag->displayLabel, NameKind::Typed);
        }
        repositionUsers(name);
    });
}

void TKelvaronForm::CopyNewAllItemClick()
{
    const QString name = askTypedName(QStringLiteral("Copy ALL Privileges To New User"),
                                      QStringLiteral("New User Name"));
    if (name.isEmpty())
        return;
    runRestoring([this, name] {
        platform::Bookmark bookmark = RelationSet->getBookmark();
        disableList(RelationSet);
        RelationSet->first();
        while (!RelationSet->eof()) {
            const QString relation = RelationSet->field(0)->asString();
            for (int i = 1; i <= 5; ++i) {
                const platform::Field *flag = DetailQuery->field(i);
                if (!flag->asString().isEmpty())
                    GrantPrivilege(name, relation, flag->displayLabel, NameKind::Typed);
            }
            RelationSet->next();
        }
        RelationSet->gotoBookmark(bookmark);
        enableList(RelationSet);
        DataSet::freeBookmark(bookmark);
        repositionUsers(name);
    });
}

// ---- Rename and remove -------------------------------------------------------------------------

void TKelvaronForm::RenameItemClick()
{
    const QString oldName = UserSet->field(0)->asString();
    const QString name = askTypedName(QStringLiteral("Rename User"), QStringLiteral("New Name For ") + oldName);
    if (name.isEmpty())
        return;
    // The server folds a bare name to upper case: such a name would be the old user itself,
    // granted everything and then revoked everything.
    if (asciiUpper(name) == oldName)
        throw platform::InputError(
            QStringLiteral("\"%1\" names the same user as %2: nothing to rename.").arg(name, oldName));
    runRestoring([this, name, oldName] {
        platform::Bookmark bookmark = RelationSet->getBookmark();
        disableList(RelationSet);
        RelationSet->first();
        while (!RelationSet->eof()) {
            const QString relation = RelationSet->field(0)->asString();
            // In By Relation mode the user list is re-read for each relation and finds its way
            // back to the old user by name; once the old user has left it, the row it stands on
            // is somebody else's, whose privileges are not the old user's to move.
            if (UserSet->field(0)->asString() == oldName) {
                bool anyTable = false;
                bool granted = true;
                for (int i = 1; i <= 5; ++i) {
                    const platform::Field *flag = DetailQuery->field(i);
                    if (flag->asString().isEmpty())
                        continue;
                    anyTable = anyTable || i <= 4;
                    granted = GrantPrivilege(name, relation, flag->displayLabel, NameKind::Typed) && granted;
                }
                // A relation whose grants did not all succeed keeps the old user's privileges.
                if (granted) {
                    if (anyTable)
                        RevokePrivilege(oldName, relation, QStringLiteral("ALL"));
                    else if (!DetailQuery->field(5)->asString().isEmpty())
                        RevokePrivilege(oldName, relation, QStringLiteral("EXECUTE"));
                }
            }
            RelationSet->next();
        }
        RelationSet->gotoBookmark(bookmark);
        enableList(RelationSet);
        DataSet::freeBookmark(bookmark);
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
            {
                EventsSuppressed suppress(this);
                disableList(RelationSet);
                RelationSet->first();
                while (!RelationSet->eof()) {
                    const QString relation = RelationSet->field(0)->asString();
                    const QString user = UserSet->field(0)->asString();
                    IsProcedure = Procedures->findKey(relation);
                    RevokePrivilege(user, relation,
                                    IsProcedure ? QStringLiteral("EXECUTE") : QStringLiteral("ALL"));
                    RelationSet->next();
                }
                enableList(RelationSet);
            }
        });
    }
    MasterQuery->close();
    MasterQuery->open();
}
