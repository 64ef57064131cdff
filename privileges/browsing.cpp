// Browsing: the view switch, master/detail synchronisation, positioning by name and
// type-to-jump. The privilege rows behind the flags are read in flags.cpp.

#include "privileges/Browsing.h"
#include "forms/PrivEdit.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "rules/Catalogue.h"
#include "rules/Names.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

using platform::DataSet;
using platform::DisabledControls;
using platform::Query;

namespace {

void installText(Query *query, const QStringList &lines)
{
    for (const QString &line : lines)
        query->addSql(line);
}

// Binds field 0 to the column the new text returns. The one-letter name in between makes the
// final rename valid whether or not the field already had that name.
void bindNameField(Query *query, const char *intermediate, const char *column)
{
    query->field(0)->setFieldName(QLatin1String(intermediate));
    query->field(0)->setFieldName(QLatin1String(column));
}

} // namespace

void TKelvaronForm::setUpLists()
{
    const bool byUser = ByUserRadio->isChecked();
    UserSet = byUser ? MasterQuery : DetailQuery;
    RelationSet = byUser ? DetailQuery : MasterQuery;
    MasterLabel->setText(byUser ? QStringLiteral("Users") : QStringLiteral("Relations"));
    DetailLabel->setText(byUser ? QStringLiteral("Relations") : QStringLiteral("Users"));
    nameListsAfterCaptions();

    DetailQuery->close();
    MasterQuery->close();
    PrivQuery->close();
    UserSet->clearSql();
    RelationSet->clearSql();
    PrivQuery->clearSql();

    installText(UserSet, catalogue::userListSql());
    bindNameField(UserSet, "U", "RDB$USER");
    installText(RelationSet, catalogue::relationListSql());
    bindNameField(RelationSet, "T", "RDB$RELATION_NAME");
    if (MasterQuery == UserSet) {
        installText(PrivQuery, catalogue::privilegesOfUserSql());
        bindNameField(PrivQuery, "T", "RDB$RELATION_NAME");
    } else {
        installText(PrivQuery, catalogue::privilegesOnRelationSql());
        bindNameField(PrivQuery, "U", "RDB$USER");
    }
    UserSet->setKindField(-1);
    RelationSet->setKindField((RelationSet == MasterQuery ? MasterQueryKind : DetailQueryKind)->index());
    ++m_changes;
}

// The switch reuses the two lists in memory (kept fresh by the background re-read) and reads
// only the privilege rows of the new left-hand name; a background re-read follows.
void TKelvaronForm::ByRadioClick()
{
    if (!Database->connected())
        return;
    if (m_loading) {
        // The lists, once read, go where the view then puts them.
        setUpLists();
        return;
    }

    // A find belongs to the list it was typed for: the switch shows both lists whole.
    FindClose(MasterFind);
    FindClose(DetailFind);

    QString userName;
    QString relationName;
    QString relationKind;
    platform::ResultSet users;
    platform::ResultSet relations;
    const bool reuse = UserSet && UserSet->active() && RelationSet->active();
    if (UserSet && UserSet->active()) {
        userName = UserSet->field(0)->asString();
        relationName = RelationSet->field(0)->asString();
        relationKind = RelationSet->kindAt(RelationSet->recNo());
    }
    if (reuse) {
        users = UserSet->dataRows();
        relations = RelationSet->dataRows();
    }
    const bool byUser = ByUserRadio->isChecked();

    // A switch lets go of the names kept after a change: each list shows what the server holds.
    MasterQuery->forgetKeptName();
    DetailQuery->forgetKeptName();
    setUpLists();
    const browsing::SuppliedRows supplied{MasterQuery, DetailQuery, PrivQuery};
    if (reuse) {
        // The columns as the lists' texts name them now.
        users.columns[0] = UserSet->field(0)->fieldName();
        relations.columns[0] = RelationSet->field(0)->fieldName();
        UserSet->supply(std::move(users));
        RelationSet->supply(std::move(relations));
    }

    DetailGrid->gridModel()->setColumnField(0, DetailQueryName->fieldName());
    // The master is opened and positioned without re-reading anything per row, then the
    // privilege rows of its final row, then the detail, whose flags are worked out as its rows
    // are drawn.
    {
        EventsSuppressed suppress(this);
        MasterQuery->open();
        if (!userName.isEmpty()) {
            if (byUser)
                LocateName(MasterQuery, 0, userName, false);
            else
                locateObject(MasterQuery, relationName, relationKind);
        }
    }
    openDetail();
    if (!userName.isEmpty()) {
        if (byUser)
            locateObject(DetailQuery, relationName, relationKind);
        else
            LocateName(DetailQuery, 0, userName, false);
    }
    if (reuse)
        startReread();
}

// The row of the name and kind, or, when the list does not hold it, the first row not less
// than the name (past the same name's lesser kinds).
void TKelvaronForm::locateObject(DataSet *list, const QString &name, const QString &kind)
{
    int row = list->rowOf(name, kind);
    if (row < 0) {
        row = list->lowerBound(0, name, names::compare);
        while (row < list->recordCount() && list->valueAt(row, 0) == name && list->kindAt(row) < kind)
            ++row;
    }
    // One move, one scroll event; past the end, the last row.
    DisabledControls disabled(list);
    if (row >= list->recordCount())
        list->last();
    else if (row != list->recNo())
        list->moveTo(row);
}

// The privilege rows of the master's current name, and the detail opened on them.
void TKelvaronForm::openDetail()
{
    if (m_membershipsStale)
        readMemberships();
    if (MasterQuery->recordCount() <= 0 && DetailQuery->active() && DetailQuery->recNo() >= 0)
        m_detailHeld = {DetailQuery->field(0)->asString(), DetailQuery->kindAt(DetailQuery->recNo())};
    DetailQuery->close();
    PrivQuery->close();
    if (MasterQuery->recordCount() > 0) {
        DetailQuery->open();
        const auto [name, kind] = std::exchange(m_detailHeld, {});
        const int row = name.isEmpty() ? -1 : DetailQuery->rowOf(name, kind);
        if (row > 0)
            DetailQuery->moveTo(row);
        ++m_steps;
        openPrivileges(pageAround(DetailQuery->recNo()));
    }
    if (MasterQuery == RelationSet)
        CheckProcedure();
}

// The detail list does not depend on the master's row: a move re-reads only the privilege
// rows of the new name and calculates again the detail rows whose flags change.
void TKelvaronForm::MasterQueryAfterScroll()
{
    if (SuppressEvents)
        return;
    if (!DetailQuery->active() || MasterQuery->recordCount() <= 0) {
        openDetail();
        return;
    }
    RereadFlags();
    if (MasterQuery == RelationSet)
        CheckProcedure();
}

// The flags are worked out from the privilege rows as the cells are drawn: the rows of the new
// name are read, and the detail drawn again.
void TKelvaronForm::RereadFlags()
{
    if (m_membershipsStale)
        readMemberships();
    ++m_steps;
    // The page on the screen, wherever the current row stands.
    openPrivileges(pageAround(-1));
    DetailGrid->gridModel()->refresh();
}

void TKelvaronForm::DetailQueryAfterScroll()
{
    if (DetailQuery == RelationSet)
        CheckProcedure();
}

void TKelvaronForm::CheckProcedure()
{
    // Each row of the relation list says what it is.
    RelationKind = catalogue::kindIn(RelationSet->kindAt(RelationSet->recNo()));
    IsProcedure = RelationKind == QChar(catalogue::kind::Procedure);
}

plans::ObjectKind TKelvaronForm::relationObject() const
{
    return plans::ObjectKind(catalogue::objectTypeOf(RelationKind));
}

QString TKelvaronForm::relationText() const
{
    const QString name = RelationSet->field(0)->asString();
    const QString kind = plans::objectKindText(relationObject());
    return kind.isEmpty() ? name : kind + QLatin1Char(' ') + name;
}

catalogue::ObjectType TKelvaronForm::detailRowType(int row) const
{
    if (DetailQuery == RelationSet)
        return catalogue::objectTypeOf(catalogue::kindIn(DetailQuery->kindAt(row)));
    // The master's row, which the flags follow before CheckProcedure has caught up with it.
    return catalogue::objectTypeOf(catalogue::kindIn(MasterQuery->kindAt(MasterQuery->recNo())));
}

QString TKelvaronForm::flagKey(const QString &name, catalogue::ObjectType type) const
{
    return shown::Rows::keyOf(name, type, DetailQuery == RelationSet);
}

QString TKelvaronForm::flagKeyOf(int row) const
{
    return flagKey(DetailQuery->valueAt(row, 0), detailRowType(row));
}

QString TKelvaronForm::heldLetter(int row, catalogue::Flag flag) const
{
    if (!PrivQuery->active() || row < 0 || row >= DetailQuery->recordCount())
        return {};
    coverRow(row);
    const unsigned held = shownRows().look(flagKeyOf(row)).held;
    return (held & (1u << (int(flag) - 1))) ? QString(catalogue::codeOf(flag, detailRowType(row))) : QString();
}

// The search compares in memory and moves the dataset once: first, then to the row found.
void browsing::locateName(DataSet *dataSet, int fieldIndex, const QString &value, bool reopen)
{
    DisabledControls disabled(dataSet);
    if (reopen) {
        dataSet->close();
        dataSet->open();
    }
    dataSet->first();
    const int rows = dataSet->recordCount();
    const int row = dataSet->lowerBound(fieldIndex, value, names::compare);
    if (row >= rows && rows > 0)
        dataSet->last();
    else if (row > 0)
        dataSet->moveTo(row);
}

void TKelvaronForm::LocateName(DataSet *DataSet, int FieldIndex, const QString &Value, bool Reopen)
{
    browsing::locateName(DataSet, FieldIndex, Value, Reopen);
}

void TKelvaronForm::DBGridKeyDown(platform::DataGrid *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    if (!Database->connected() || m_loading)
        return;
    const bool letter = Key >= Qt::Key_A && Key <= Qt::Key_Z;
    if (!letter || (Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return;
    {
        EventsSuppressed suppress(this);
        LocateName(Sender->dataSet(), 0, QString(QChar(Key)), false);
        Key = 0;
    }
    // A jump in the detail needs no query: its flags are already there.
    if (Sender->dataSet() == MasterQuery)
        MasterQueryAfterScroll();
    platform::abortSilently();
}

// A letter held with the grant option is underlined; one held only on some columns is lower
// case; one had only through PUBLIC or a role is grey, upright and light. The tooltip, also the
// cell's accessible description, lists the rows behind it.
QVariant TKelvaronForm::flagCellData(int row, catalogue::Flag flag, int role) const
{
    if (!PrivQuery->active())
        return {};
    coverRow(row);
    const unsigned bit = 1u << (int(flag) - 1);
    const catalogue::ObjectType type = detailRowType(row);
    const QString key = flagKeyOf(row);
    const QChar letter = catalogue::codeOf(flag, type);
    switch (role) {
    case Qt::DisplayRole: {
        const shown::Look look = shownRows().look(key);
        if (look.held & bit)
            return QString((look.whole & bit) ? letter : letter.toLower());
        if (ShowThrough && (look.through & bit))
            return QString((look.throughWhole & bit) ? letter : letter.toLower());
        return QString();
    }
    case Qt::FontRole: {
        const shown::Look look = shownRows().look(key);
        if ((look.held & bit) && (look.grantOption & bit)) {
            QFont font = platform::fixedFont(12, true);
            font.setUnderline(true);
            return font;
        }
        if (!(look.held & bit) && ShowThrough && (look.through & bit))
            return platform::fixedFont(12, false);
        return {};
    }
    case Qt::ForegroundRole: {
        const shown::Look look = shownRows().look(key);
        if (!(look.held & bit) && ShowThrough && (look.through & bit))
            return QColor(150, 150, 150);
        return {};
    }
    case Qt::AccessibleTextRole: {
        const QString keyword = catalogue::keyword(letter);
        if (!ShowThrough && !(shownRows().look(key).held & bit))
            return keyword + QStringLiteral(" not granted");
        return shownRows().spoken(key, int(flag), keyword);
    }
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return shownRows().lines(key, int(flag), type).join(QLatin1Char('\n'));
    default:
        return {};
    }
}

// A list row's tooltip: in the detail, every row behind it (REFERENCES included); in the master,
// what it is and, for the current user, the roles whose rights come with connecting with them. A
// member of RDB$ADMIN's row says so in either list.
QVariant TKelvaronForm::nameCellData(const DataSet *list, int row, int role)
{
    if (role != Qt::ToolTipRole && role != Qt::AccessibleDescriptionRole)
        return {};
    const QString name = list->valueAt(row, 0);
    const QString kind = catalogue::kindText(catalogue::kindIn(list->kindAt(row)));
    QString title = (kind.isEmpty() ? QStringLiteral("user or role") : kind) + QLatin1Char(' ') + name;
    // A role in the user list names its members, a user his membership of RDB$ADMIN (each read
    // once for each reading of the rows).
    if (list == UserSet && Database->connected()) {
        if (m_roleMembersOf != m_steps) {
            m_roleMembers.clear();
            m_systemPrivileges.clear();
            m_roleMembersOf = m_steps;
            // Asked while the grid draws: nothing may escape from here.
            try {
                if (login().rolesFromFour())
                    m_systemPrivileges = serverRows().systemPrivileges();
            } catch (const std::exception &) {
                m_systemPrivileges.clear();
            }
        }
        auto found = m_roleMembers.find(name);
        if (found == m_roleMembers.end()) {
            QString members;
            // Asked while the grid draws: nothing may escape from here.
            try {
                if (m_memberships.roleNames().contains(name)) {
                    const QStringList names = serverRows().membersOf(name);
                    members = names.isEmpty() ? QStringLiteral("no members")
                                              : QStringLiteral("members: ") + names.join(QStringLiteral(", "));
                    if (const QString system = m_systemPrivileges.value(name); !system.isEmpty())
                        members += QStringLiteral("\nsystem privileges: ") + system;
                }
            } catch (const std::exception &) {
                members.clear();
            }
            found = m_roleMembers.insert(name, members);
        }
        if (!found->isEmpty())
            title = QStringLiteral("role ") + name + QLatin1Char('\n') + *found;
        else if (const QString administrator = administratorLine(name); !administrator.isEmpty())
            title += QLatin1Char('\n') + administrator;
    }
    if (list == DetailQuery && PrivQuery->active()) {
        coverRow(row);
        const QStringList lines = shownRows().lines(flagKeyOf(row), 0, detailRowType(row));
        return title + QLatin1Char('\n')
               + (lines.isEmpty() ? QStringLiteral("no rights") : lines.join(QLatin1Char('\n')));
    }
    if (list == MasterQuery && row == list->recNo() && DetailQuery == RelationSet && PrivQuery->active()) {
        for (const QString &line : shownRows().roleLines())
            title += QLatin1Char('\n') + line;
    }
    return title;
}

// RDB$ADMIN holds no rows whose letters could show what it gives: a member's row says it. A
// role's membership gives nothing, as of any other role.
QString TKelvaronForm::administratorLine(const QString &user)
{
    if (m_memberships.roleNames().contains(user))
        return {};
    if (m_administratorsOf != m_steps) {
        m_administrators.clear();
        m_administratorsOf = m_steps;
        // Asked while the grid draws: nothing may escape from here.
        try {
            m_administrators = serverRows().administrators();
        } catch (const std::exception &) {
            m_administrators.clear();
        }
    }
    const auto found = m_administrators.constFind(user);
    if (found == m_administrators.constEnd())
        return {};
    return QStringLiteral("member of ") + catalogue::administratorRole()
           + (*found ? QStringLiteral(" with the admin option") : QString())
           + QStringLiteral(": when connected with it, every right on the database, as SYSDBA");
}

// ---- Find ----------------------------------------------------------------------------------

bool TKelvaronForm::listsStand() const
{
    return connectedToLists() && UserSet->recNo() >= 0 && RelationSet->recNo() >= 0;
}

void TKelvaronForm::openFind(platform::DataGrid *grid)
{
    if (!connectedToLists())
        return;
    QLineEdit *find = grid == DetailGrid ? DetailFind : MasterFind;
    if (!find->isVisible()) {
        grid->resize(grid->width(), grid->height() - find->height());
        find->show();
    }
    find->setFocus();
    find->selectAll();
}

void TKelvaronForm::FindItemClick()
{
    openFind(m_editMenuInvoker == DetailGrid ? DetailGrid : MasterGrid);
}

// The list shows the names holding the text as typed, or with a to z upper-cased: "fred" finds
// FRED, ALFRED and the delimited "fred"; "FRED" does not find "fred". No query.
void TKelvaronForm::FindChange(QLineEdit *Sender)
{
    catalogue::NameList *list = Sender == MasterFind ? MasterQuery : DetailQuery;
    const QString text = Sender->text();
    if (text.isEmpty()) {
        list->setFilter(nullptr);
        return;
    }
    const QString folded = names::asciiUpper(text);
    list->setFilter([text, folded](const QString &name) { return name.contains(text) || name.contains(folded); });
}

void TKelvaronForm::FindClose(QLineEdit *Sender)
{
    platform::DataGrid *grid = Sender == MasterFind ? MasterGrid : DetailGrid;
    const QSignalBlocker blocker(Sender);
    Sender->clear();
    (Sender == MasterFind ? MasterQuery : DetailQuery)->setFilter(nullptr);
    if (Sender->isVisible()) {
        Sender->hide();
        grid->resize(grid->width(), grid->height() + Sender->height());
    }
    grid->setFocus();
}
