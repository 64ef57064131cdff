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

constexpr int memberColumn = 0;
constexpr int adminColumn = 1;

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

    RolesTable = new QTableWidget(0, 2, this);
    RolesTable->setObjectName(QStringLiteral("RolesTable"));
    RolesTable->setGeometry(8, 32, 265, 212);
    RolesTable->setHorizontalHeaderLabels({QStringLiteral("Member of"), QStringLiteral("Admin option")});
    RolesTable->verticalHeader()->hide();
    RolesTable->horizontalHeader()->setSectionResizeMode(memberColumn, QHeaderView::Stretch);
    RolesTable->horizontalHeader()->setSectionResizeMode(adminColumn, QHeaderView::ResizeToContents);
    RolesTable->setSelectionMode(QAbstractItemView::SingleSelection);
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
    connect(RolesTable, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { platform::dispatch([this, item] { RolesTableItemChanged(item); }); });

    setTabOrder(RolesTable, OKButton);
    setTabOrder(OKButton, CancelButton);
}

void TRolesForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RolesTable->setFocus();
    if (RolesTable->rowCount() > 0 && !RolesTable->currentIndex().isValid())
        RolesTable->setCurrentCell(0, memberColumn);
}

void TRolesForm::setRoles(const QString &user, const std::vector<Role> &roles)
{
    const QSignalBlocker blocker(RolesTable);
    RolesLabel->setText(QStringLiteral("The roles of ") + user + QLatin1Char(':'));
    RolesTable->clearContents();
    RolesTable->setRowCount(int(roles.size()));
    for (int row = 0; row < int(roles.size()); ++row) {
        const Role &role = roles[size_t(row)];
        auto *member = new QTableWidgetItem(role.name);
        member->setCheckState(role.member ? Qt::Checked : Qt::Unchecked);
        auto *admin = new QTableWidgetItem(QString());
        admin->setCheckState(role.admin ? Qt::Checked : Qt::Unchecked);
        admin->setData(Qt::AccessibleTextRole, QStringLiteral("admin option on ") + role.name);
        for (QTableWidgetItem *item : {member, admin}) {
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
            item->setFlags(flags);
        }
        RolesTable->setItem(row, memberColumn, member);
        RolesTable->setItem(row, adminColumn, admin);
    }
    RolesTable->setCurrentCell(roles.empty() ? -1 : 0, memberColumn);
}

std::vector<TRolesForm::Role> TRolesForm::chosen() const
{
    std::vector<Role> roles;
    for (int row = 0; row < RolesTable->rowCount(); ++row) {
        const QTableWidgetItem *member = RolesTable->item(row, memberColumn);
        const QTableWidgetItem *admin = RolesTable->item(row, adminColumn);
        Role role;
        role.name = member->text();
        role.member = member->checkState() == Qt::Checked;
        role.admin = admin->checkState() == Qt::Checked;
        role.mayChange = member->flags().testFlag(Qt::ItemIsEnabled);
        roles.push_back(role);
    }
    return roles;
}

// The admin option goes with a membership: ticking it makes the user a member, and a user who
// is no longer a member loses it.
void TRolesForm::RolesTableItemChanged(QTableWidgetItem *item)
{
    const QSignalBlocker blocker(RolesTable);
    const int row = item->row();
    QTableWidgetItem *member = RolesTable->item(row, memberColumn);
    QTableWidgetItem *admin = RolesTable->item(row, adminColumn);
    if (!member || !admin)
        return;
    if (item == admin && admin->checkState() == Qt::Checked)
        member->setCheckState(Qt::Checked);
    if (item == member && member->checkState() == Qt::Unchecked)
        admin->setCheckState(Qt::Unchecked);
}
