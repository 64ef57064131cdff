/*
 * Shows a user's roles as a table of ticks for membership, admin option and default, and hands the
 * ticks back as a list. setRoles fills the table and has to run before chosen, which reads the
 * same cells into Role values; in between, RolesTableItemChanged keeps the three ticks of a row
 * consistent. The cells are the only store: the values first given are not kept, so telling what
 * changed is left to the caller. OK and Cancel only end the dialog, and nothing here writes to a
 * database.
 */
#include "forms/RolesForm.h"

#include "platform/Application.h"
#include "platform/Widgets.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTableWidget>

TRolesForm *RolesForm = nullptr;

namespace {

// Column positions shared by setRoles, chosen and RolesTableItemChanged; the header labels given
// in the constructor stand in this same order.
constexpr int memberColumn = 0;
constexpr int adminColumn = 1;
constexpr int defaultColumn = 2;

} // namespace

TRolesForm::TRolesForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("RolesForm"));
    setWindowTitle(QStringLiteral("Roles"));
    setFont(platform::defaultFont());
    setFixedSize(281, 281);

    RolesLabel = new QLabel(this);
    RolesLabel->setObjectName(QStringLiteral("RolesLabel"));
    RolesLabel->setGeometry(8, 3, 265, 28);
    RolesLabel->setWordWrap(true);
    RolesLabel->setTextFormat(Qt::PlainText); // it shows a name, which may hold anything

    RolesTable = new QTableWidget(0, 3, this);
    RolesTable->setObjectName(QStringLiteral("RolesTable"));
    RolesTable->setGeometry(8, 32, 265, 212);
    RolesTable->setHorizontalHeaderLabels(
        {QStringLiteral("Member of"), QStringLiteral("Admin option"), QStringLiteral("Default")});
    RolesTable->horizontalHeaderItem(defaultColumn)
        ->setToolTip(QStringLiteral("A default role's rights count at every connection, not only when connected "
                                    "with it"));
    RolesTable->verticalHeader()->hide();
    RolesTable->horizontalHeader()->setSectionResizeMode(memberColumn, QHeaderView::Stretch);
    RolesTable->horizontalHeader()->setSectionResizeMode(adminColumn, QHeaderView::ResizeToContents);
    RolesTable->horizontalHeader()->setSectionResizeMode(defaultColumn, QHeaderView::ResizeToContents);
    // Hidden until setRoles is told that default roles apply.
    RolesTable->setColumnHidden(defaultColumn, true);
    RolesTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Stops the role names from being typed over; the ticks still respond, since they go by each
    // item's own flags.
    RolesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the buttons; the arrows move between the ticks, Space sets one.
    RolesTable->setTabKeyNavigation(false);
    RolesTable->setAccessibleName(QStringLiteral("Roles"));

    OKButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(100, 252, 81, 25);
    OKButton->setDefault(true);
    CancelButton
        = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(189, 252, 81, 25);
    CancelButton->setAutoDefault(true);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // itemChanged comes for changes made by code as well as by the user, which is why setRoles and
    // RolesTableItemChanged block the table's signals while they work.
    connect(RolesTable, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { platform::dispatch([this, item] { RolesTableItemChanged(item); }); });

    setTabOrder(RolesTable, OKButton);
    setTabOrder(OKButton, CancelButton);
}

void TRolesForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RolesTable->setFocus();
    // Only when no cell is current, so a row already chosen keeps its place when the dialog is
    // shown again.
    if (RolesTable->rowCount() > 0 && !RolesTable->currentIndex().isValid())
        RolesTable->setCurrentCell(0, memberColumn);
}

// Replaces whatever the table held with one row for each role, in the order given. With
// defaultRoles false the third column is hidden, but its cells are still filled, so chosen returns
// the isDefault values all the same.
void TRolesForm::setRoles(const QString &user, const std::vector<Role> &roles, bool defaultRoles)
{
    // Putting an item into the table also raises itemChanged. Unblocked, a role given with
    // isDefault set and member clear would be turned into a member as soon as its third cell went
    // in.
    const QSignalBlocker blocker(RolesTable);
    RolesTable->setColumnHidden(defaultColumn, !defaultRoles);
    RolesLabel->setText(QStringLiteral("The roles of ") + user + QLatin1Char(':'));
    // Drops the old cells but keeps the header labels.
    RolesTable->clearContents();
    RolesTable->setRowCount(int(roles.size()));
    for (int row = 0; row < int(roles.size()); ++row) {
        const Role &role = roles[size_t(row)];
        auto *member = new QTableWidgetItem(role.name);
        member->setCheckState(role.member ? Qt::Checked : Qt::Unchecked);
        auto *admin = new QTableWidgetItem(QString());
        admin->setCheckState(role.admin ? Qt::Checked : Qt::Unchecked);
        // The cell has no text of its own, so a screen reader gets the role's name from here.
        admin->setData(Qt::AccessibleTextRole, QStringLiteral("admin option on ") + role.name);
        auto *isDefault = new QTableWidgetItem(QString());
        isDefault->setCheckState(role.isDefault ? Qt::Checked : Qt::Unchecked);
        isDefault->setData(Qt::AccessibleTextRole, role.name + QStringLiteral(" by default"));
        for (QTableWidgetItem *item : {member, admin, isDefault}) {
            // Without ItemIsEnabled a tick is shown but can't be changed. serversOwn is tested
            // first, so such a role stays locked even if its mayChange is true.
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
            if (role.serversOwn) {
                item->setToolTip(role.name
                                 + QStringLiteral(" is the server's own administrator role: a member connected with it "
                                                  "has every right on the database, as SYSDBA. Its members are not "
                                                  "changed here."));
            } else if (role.mayChange) {
                flags |= Qt::ItemIsEnabled;
            } else {
                item->setToolTip(QStringLiteral("You may not change who is a member of ") + role.name
                                 + QStringLiteral(": that needs the admin option on it."));
            }
            // What the role lets a member do beyond rights on objects: shown, never changed here.
            if (!role.systemPrivileges.isEmpty()) {
                const QString system = QStringLiteral("System privileges of ") + role.name + QStringLiteral(": ")
                                       + role.systemPrivileges + QLatin1Char('.');
                // Goes on a second line when the tooltip already gives the reason the row is
                // locked, and stands alone on a row that can be changed.
                item->setToolTip(item->toolTip().isEmpty() ? system : item->toolTip() + QLatin1Char('\n') + system);
            }
            // Replaces the flags a new item starts with, which include enabled and editable.
            item->setFlags(flags);
        }
        // From here the table owns the three items.
        RolesTable->setItem(row, memberColumn, member);
        RolesTable->setItem(row, adminColumn, admin);
        RolesTable->setItem(row, defaultColumn, isDefault);
    }
    // Row -1 leaves no current cell when there are no roles.
    RolesTable->setCurrentCell(roles.empty() ? -1 : 0, memberColumn);
}

// Returns every row, changed or not, in table order. It counts on all three cells being there,
// which holds because setRoles is what adds rows and it fills each one. serversOwn and
// systemPrivileges are not read back and keep the values a new Role has.
std::vector<TRolesForm::Role> TRolesForm::chosen() const
{
    std::vector<Role> roles;
    for (int row = 0; row < RolesTable->rowCount(); ++row) {
        const QTableWidgetItem *member = RolesTable->item(row, memberColumn);
        const QTableWidgetItem *admin = RolesTable->item(row, adminColumn);
        const QTableWidgetItem *isDefault = RolesTable->item(row, defaultColumn);
        Role role;
        role.name = member->text();
        role.member = member->checkState() == Qt::Checked;
        role.admin = admin->checkState() == Qt::Checked;
        role.isDefault = isDefault->checkState() == Qt::Checked;
        // Taken from the enabled flag, so a role given with both serversOwn and mayChange true
        // comes back with mayChange false.
        role.mayChange = member->flags().testFlag(Qt::ItemIsEnabled);
        roles.push_back(role);
    }
    return roles;
}

// The admin option and the default go with a membership: ticking either makes the user a member,
// and a user who is no longer a member loses both.
void TRolesForm::RolesTableItemChanged(QTableWidgetItem *item)
{
    // Keeps the ticks set below from calling this handler again. The signals of the table are
    // blocked, not those of its model, so the view still repaints the changed cells.
    const QSignalBlocker blocker(RolesTable);
    const int row = item->row();
    QTableWidgetItem *member = RolesTable->item(row, memberColumn);
    QTableWidgetItem *admin = RolesTable->item(row, adminColumn);
    QTableWidgetItem *isDefault = RolesTable->item(row, defaultColumn);
    if (!member || !admin || !isDefault)
        return;
    // Ticking the admin option of a role the user lacks ticks "Member of" too; unticking it later
    // leaves the membership as it is.
    if ((item == admin || item == isDefault) && item->checkState() == Qt::Checked)
        member->setCheckState(Qt::Checked);
    // For a role with all three ticks, clearing the membership clears the other two, the default
    // also while its column is hidden. Ticking the membership again does not bring them back.
    if (item == member && member->checkState() == Qt::Unchecked) {
        admin->setCheckState(Qt::Unchecked);
        isDefault->setCheckState(Qt::Unchecked);
    }
}
