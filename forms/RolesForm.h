#pragma once

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The modal chooser of a user's roles: every role with its ticks, member, admin option and, where
// the server has default roles, default. It only collects the choice; the main window acts on it.
class TRolesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRolesForm(QWidget *parent = nullptr);

    QLabel *RolesLabel;
    QTableWidget *RolesTable;
    QPushButton *OKButton;
    QPushButton *CancelButton;

    // One role as the server holds it for the user, and whether the login may change it. The
    // server's own administrator role is shown and never changed here.
    struct Role
    {
        QString name;
        bool member = false;
        bool admin = false;
        bool isDefault = false; // its rights count at every connection
        QString systemPrivileges; // "USER_MANAGEMENT, USE_GBAK_UTILITY" (Firebird 4 on)
        bool mayChange = true;
        bool serversOwn = false;
    };
    // defaultRoles: the server has default roles, and the "Default" column shows.
    void setRoles(const QString &user, const std::vector<Role> &roles, bool defaultRoles = false);
    // The ticks as they stand, one entry per role, in list order.
    std::vector<Role> chosen() const;

    void RolesTableItemChanged(QTableWidgetItem *item);

protected:
    void showEvent(QShowEvent *event) override;
};

extern TRolesForm *RolesForm;
