#pragma once

#include "platform/DataGrid.h"
#include "privileges/Names.h"
#include "platform/Query.h"
#include "platform/Widgets.h"

#include <QHash>
#include <functional>
#include <vector>
#include <QWidget>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QRadioButton;
class QTimer;

// The main window: the alias list, the view switch, the two lists with their navigators,
// the one connection with every dataset on it, the two popup menus and the state the
// browsing and editing handlers share. Construction lives in forms/PrivEdit.cpp; the
// handlers live in privileges/ (browsing, editing, bulk).
class TKelvaronForm : public QWidget
{
    Q_OBJECT
public:
    explicit TKelvaronForm(QWidget *parent = nullptr);
    ~TKelvaronForm() override;

    // Top bar.
    QFrame *Panel1;
    QFrame *Bevel1;
    QLabel *Label2;
    QComboBox *DBCombo;
    QRadioButton *ByUserRadio;
    QRadioButton *ByTableRadio;
    platform::PictureButton *AboutButton;
    platform::PictureButton *ExitButton;

    // Captions, navigators and grids.
    QLabel *MasterLabel;
    platform::Navigator *MasterNavigator;
    QLabel *DetailLabel;
    platform::Navigator *DetailNavigator;
    QLabel *Label3;
    platform::DataGrid *MasterGrid;
    platform::DataGrid *DetailGrid;

    // Popup menus.
    QMenu *EditMenu;
    QAction *GrantAllItem;
    QAction *RevokeAllItem;
    QAction *N1;
    QAction *UserCopyItem;
    QAction *TableCopyItem;
    QAction *AllCopyItem;
    QAction *N2;
    QAction *RemoveItem;
    QAction *RenameItem;
    QAction *N3;
    QAction *AddNewItem;
    QAction *CopyNewItem;
    QAction *CopyNewAllItem;
    QMenu *PrivilegeMenu;
    QAction *PrivilegeItem;

    // Database components, all on the one connection.
    platform::Connection *Database;
    platform::Query *MasterQuery;
    platform::Query *DetailQuery;
    platform::Query *PrivQuery;
    platform::Query *ChangeQuery;
    platform::TableCursor *Procedures;

    platform::Field *MasterQueryName;
    platform::Field *DetailQueryName;
    platform::Field *DetailQuerySelect;
    platform::Field *DetailQueryUpdate;
    platform::Field *DetailQueryInsert;
    platform::Field *DetailQueryDelete;
    platform::Field *DetailQueryExecute;
    platform::Field *PrivQueryName;
    platform::Field *PrivQueryPrivilege;
    platform::Field *ProceduresName;

    // Event handlers.
    void FormShow();
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift);
    void DBComboChange();
    void ByRadioClick();
    void AboutButtonClick();
    void ExitButtonClick();
    void DBGridKeyDown(platform::DataGrid *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void DetailGridColEnter();
    void DetailGridDblClick();
    void MasterQueryAfterScroll();
    void DetailQueryAfterScroll();
    void DetailQueryCalcFields();
    void EditMenuPopup();
    void PrivilegeMenuPopup();
    void PrivilegeItemClick();
    void GrantAllItemClick();
    void RevokeAllItemClick();
    void UserCopyItemClick();
    void TableCopyItemClick();
    void AllCopyItemClick();
    void RemoveItemClick();
    void RenameItemClick();
    void AddNewItemClick();
    void CopyNewItemClick();
    void CopyNewAllItemClick();

    // The shared state, read by tests as the handlers leave it.
    platform::Query *userSet() const { return UserSet; }
    platform::Query *relationSet() const { return RelationSet; }
    bool isProcedure() const { return IsProcedure; }
    bool suppressEvents() const { return SuppressEvents; }
    // The grid the edit menu was last opened on.
    platform::DataGrid *editMenuInvoker() const { return m_editMenuInvoker; }
    // Opens the popup menu of a grid as a right-click or the context-menu key does.
    void popupGridMenu(platform::DataGrid *grid, const QPoint &globalPos);
    // Reads both lists again, each keeping its row by name. The window does it once when
    // nothing has been pressed or clicked in either list for a while (rereadDelay), and not
    // while a dialog or menu is open.
    void RereadLists();
    // Reads the privilege rows of the master's name again and shows their flags, the lists
    // left as they are: all a step in the master needs.
    void RereadFlags();
    static constexpr int rereadDelay = 300; // ms

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createMenus();
    void createDatabase();
    void wireEvents();

    // Private operations.
    void CheckProcedure();
    void RefreshPrivileges();
    void openDetail();
    const QHash<QString, unsigned> &privilegeCodes();
    void rereadWhenIdle();
    void LocateName(platform::DataSet *DataSet, int FieldIndex, const QString &Value, bool Reopen);
    // A failed grant shows "<relation> is read-only." and answers false; a failed revoke
    // raises. The user name is a catalogue name unless the caller says it was typed.
    bool GrantPrivilege(const QString &user, const QString &relation, const QString &privilege,
                        names::NameKind userKind = names::NameKind::Catalogue);
    void RevokePrivilege(const QString &user, const QString &relation, const QString &privilege);

    // Editing helpers.
    bool connectedToLists() const;
    bool columnApplies(int column) const;
    void toggleCell(int column);

    // Bulk-command helpers: lists a command keeps disabled until its closing steps, put back
    // in order when a database error ends the command part-way.
    void runRestoring(const std::function<void()> &command);
    void disableList(platform::DataSet *list);
    void enableList(platform::DataSet *list);
    void saveFlags();
    // The statements that make user's privileges on relation mirror the current detail row's
    // flags (saved in the fields' Tag, or read live): grant what they hold, revoke the rest.
    void mirrorFlags(const QString &user, const QString &relation, bool savedFlags);
    void candidateScan(platform::DataSet *list, const QString &excluded);
    void closingSteps();
    void repositionUsers(const QString &name);
    QString askTypedName(const QString &caption, const QString &prompt, const QString &initial = {});
    std::vector<platform::DataSet *> m_disabledLists;

    // Sets SuppressEvents for a scope; cleared however the scope ends, so that an error can
    // never leave the scroll and flag handlers standing still.
    class EventsSuppressed
    {
    public:
        explicit EventsSuppressed(TKelvaronForm *form) : m_form(form) { m_form->SuppressEvents = true; }
        ~EventsSuppressed() { m_form->SuppressEvents = false; }

    private:
        TKelvaronForm *m_form;
    };

    platform::Query *UserSet = nullptr;
    platform::Query *RelationSet = nullptr;
    bool IsProcedure = false;
    bool SuppressEvents = false;

    // The codes each name holds in the rows of PrivQuery, built once per opening of it.
    QHash<QString, unsigned> m_privilegeCodes;
    quint64 m_privilegeCodesOf = 0;

    QTimer *m_idleTimer = nullptr;
    platform::DataGrid *m_editMenuInvoker = nullptr;
    bool m_shown = false;
};

extern TKelvaronForm *KelvaronForm;
