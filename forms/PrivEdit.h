#pragma once

#include "platform/BackgroundReader.h"
#include "platform/DataGrid.h"
#include "platform/Query.h"
#include "platform/Widgets.h"
#include "rules/Catalogue.h"
#include "rules/NameList.h"
#include "rules/Names.h"
#include "rules/Runner.h"
#include "rules/ServerRows.h"
#include "rules/Shown.h"
#include "rules/Undo.h"

#include <QHash>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTimer;

// The main window: the alias list, the view switch, the two lists with their navigators,
// the one connection with every dataset on it, the two popup menus and the state the
// browsing and editing handlers share. Its construction and the shell's own handlers (show,
// alias list, About, Exit, a lost connection, the idle re-read) live in forms/PrivEdit.cpp;
// the browsing, editing and bulk handlers in privileges/.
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
    // The find fields, one under each list, shown by Ctrl+F or "Find...".
    QLineEdit *MasterFind;
    QLineEdit *DetailFind;

    // Popup menus.
    QMenu *EditMenu;
    QAction *UndoItem;
    QAction *N6;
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
    QAction *N5;
    QAction *RolesItem;
    QAction *SaveItem;
    QAction *FindItem;
    QAction *N4;
    QAction *ThroughItem;
    QMenu *PrivilegeMenu;
    QAction *PrivilegeItem;

    // Database components, all on the one connection.
    platform::Connection *Database;
    catalogue::NameList *MasterQuery;
    catalogue::NameList *DetailQuery;
    platform::Query *PrivQuery;
    platform::Query *ChangeQuery;

    platform::Field *MasterQueryName;
    platform::Field *MasterQueryKind;
    platform::Field *DetailQueryName;
    platform::Field *DetailQueryKind;
    platform::Field *PrivQueryName;
    platform::Field *PrivQueryPrivilege;
    platform::Field *PrivQueryObjectType;
    platform::Field *PrivQueryHolder;
    platform::Field *PrivQueryHolderType;
    platform::Field *PrivQueryColumn;
    platform::Field *PrivQueryGrantOption;
    platform::Field *PrivQueryGrantor;
    platform::Field *PrivQueryOrphaned;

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
    void ThroughItemClick();
    void RolesItemClick();
    void UndoItemClick();
    void SaveItemClick();
    void FindItemClick();
    void FindChange(QLineEdit *Sender);
    // Esc in a find field: the whole list again, its current name kept.
    void FindClose(QLineEdit *Sender);
    // The connection went away under a handler: back to the state before any alias was chosen.
    void DatabaseConnectionLost();

    // The shared state, read by tests as the handlers leave it.
    catalogue::NameList *userSet() const { return UserSet; }
    catalogue::NameList *relationSet() const { return RelationSet; }
    bool isProcedure() const { return IsProcedure; }
    bool showThrough() const { return ShowThrough; }
    // The letter a detail row's cell shows for the name's own right (none for one had only
    // through PUBLIC or a role): what a toggle of that cell acts on.
    QString heldLetter(int row, catalogue::Flag flag) const;
    // The kind of the current relation, as the relation list gives it (catalogue::kind).
    QChar relationKind() const { return RelationKind; }
    bool suppressEvents() const { return SuppressEvents; }
    // The plan of the last question about what a command takes beyond what it names.
    const plans::Plan &askedPlan() const { return m_askedPlan; }
    // Whether both lists stand on a row: with none (an empty list, or a find that matches
    // nothing), the toggles and the commands do nothing.
    bool listsStand() const;

    // When an edit menu command is offered: always, with a change to take back, with both lists
    // standing on a row, with the user list as the one clicked (and the relations beside it, By
    // User), or on a user's own name (not PUBLIC's, nor a role's).
    enum class Offered { Always, Undoable, Standing, OnUserList, OnUserListByUser, OnUserAccount };
    struct EditCommand
    {
        QAction *TKelvaronForm::*item;
        const char *name;
        const char *caption = nullptr; // none: a separator
        const char *key = nullptr;
        void (TKelvaronForm::*handler)() = nullptr;
        Offered offered = Offered::Always;
    };
    static const std::vector<EditCommand> &editCommands();
    // Opens the find field of a grid.
    void openFind(platform::DataGrid *grid);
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
    // Starts the re-read of both lists on the background reader, as the window does when the
    // lists are idle; the result is applied when it comes (see applyReread).
    void startReread();
    // Whether a re-read started has not yet been applied or dropped.
    bool rereadRunning() const;
    // The commands Ctrl+Z can take back.
    const plans::History &history() const { return m_history; }
    // Whether the lists are being read after connecting.
    bool loading() const { return m_loading; }
    platform::BackgroundReader *reader() const { return m_reader; }

    // How a command's plan went: sent and committed; nothing to send; its one grant refused
    // (reported); or the user said No or cancelled, and nothing changed.
    using PlanOutcome = plans::Outcome;
    using CommandRun = plans::Command;

    // Sets SuppressEvents for a scope and gives it back its earlier value however the scope
    // ends: an error never leaves the scroll and flag handlers standing still, and an inner
    // scope never ends an outer one early.
    class EventsSuppressed
    {
    public:
        explicit EventsSuppressed(TKelvaronForm *form) : m_form(form), m_previous(form->SuppressEvents)
        {
            m_form->SuppressEvents = true;
        }
        ~EventsSuppressed() { m_form->SuppressEvents = m_previous; }
        EventsSuppressed(const EventsSuppressed &) = delete;
        EventsSuppressed &operator=(const EventsSuppressed &) = delete;

    private:
        TKelvaronForm *m_form;
        bool m_previous;
    };

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createMenus();
    void createDatabase();
    void wireEvents();
    void nameListsAfterCaptions();

    // Private operations.
    void CheckProcedure();
    // What the current relation is to the server.
    plans::ObjectKind relationObject() const;
    // The current relation as messages name it: "PARTS", "sequence T1".
    QString relationText() const;
    // What the relation of a detail row is: its own kind when the detail lists relations, the
    // master's when it lists users.
    catalogue::ObjectType detailRowType(int row) const;
    // The key of a detail row's flags in the privilege rows: the user's name, or the relation's
    // name and object type.
    QString flagKey(const QString &name, catalogue::ObjectType type) const;
    QString flagKeyOf(int detailRow) const;
    // What a flag cell and a list row show beyond the letter: the look of the letter, the
    // rows behind it read aloud and as a tooltip.
    QVariant flagCellData(int row, catalogue::Flag flag, int role) const;
    QVariant nameCellData(const platform::DataSet *list, int row, int role);
    // Puts a list on the row of a name and kind, or where it would stand.
    void locateObject(platform::DataSet *list, const QString &name, const QString &kind);
    void openDetail();
    const shown::Rows &shownRows() const;
    void rereadWhenIdle();
    void LocateName(platform::DataSet *DataSet, int FieldIndex, const QString &Value, bool Reopen);

    // The one write path (plans::Runner), its questions asked with the window's boxes. sent:
    // the plan that went.
    PlanOutcome runPlan(const CommandRun &run, const std::function<plans::Plan()> &planner,
                        plans::Plan *sent = nullptr);
    // Runs a command; when it fails, the display is re-read for the rows now current before
    // the error is shown, so the flags shown always belong to the rows shown.
    void runCommand(const std::function<void()> &command);
    // After a change: the names the plan touched join or leave the lists, each list keeps its
    // current name, and the flags are re-read.
    void refreshAfterChange(const plans::Plan &plan);
    // runPlan, then refreshAfterChange unless the user said No or cancelled.
    void runAndRefresh(const CommandRun &run, const std::function<plans::Plan()> &planner);
    void updateLists(const plans::Plan &plan, const QString &removedUser = {});
    plans::ServerRows &serverRows();
    plans::Login login();
    // The name a new-user command or rename will create, as the server will store it; refuses
    // PUBLIC and role names. Empty when the user cancelled.
    QString askNewUserName(const QString &caption, const QString &prompt, QString *storedName);

    // Editing helpers.
    bool connectedToLists() const;
    bool columnApplies(int column) const;
    void toggleCell(int column);

    // Bulk-command helpers: lists a command keeps disabled until its closing steps, put back
    // in order when a database error ends the command part-way.
    void runRestoring(const std::function<void()> &command);
    void disableList(platform::DataSet *list);
    void enableList(platform::DataSet *list);
    void candidateScan(catalogue::NameList *list, const QString &excluded);
    void closingSteps();
    void repositionUsers(const QString &name, const plans::Plan &plan, const QString &removedUser = {});
    // The objects the copy dialog offers to take the current relation's rights: the other
    // tables and views of the list, or every object of a kind that takes the same rights.
    void relationCandidates(const QString &source);
    std::vector<platform::DataSet *> m_disabledLists;
    std::unique_ptr<plans::ServerRows> m_serverRows;
    plans::Plan m_askedPlan;
    plans::History m_history;
    // After a lost connection: the alias and login whose history the next connection keeps.
    QString m_historyKeptFor;
    // The alias and the login the history was made on.
    QString historyOwner() const;
    plans::Login m_login;
    quint64 m_loginOf = 0;

    catalogue::NameList *UserSet = nullptr;
    catalogue::NameList *RelationSet = nullptr;
    bool IsProcedure = false;
    QChar RelationKind;
    bool SuppressEvents = false;

    // The rows of PrivQuery as the flags show them, with the memberships behind a user's roles,
    // built once per opening of it and reading of the memberships.
    mutable shown::Rows m_shownRows;
    mutable quint64 m_shownRowsOf = 0;
    mutable quint64 m_shownMembershipsOf = 0;
    // Rights through roles and PUBLIC are drawn as greyed letters.
    bool ShowThrough = true;
    // Every role's memberships and the roles' names, read with the lists (on the reader) and
    // again after a command that changed a membership; a user's step takes from them which
    // roles count for him.
    shown::Memberships m_memberships;
    std::vector<QVector<QString>> m_membershipRows;
    quint64 m_membershipsRead = 0;
    bool m_membershipsStale = true;
    void takeMemberships(std::vector<QVector<QString>> rows);
    void readMemberships();
    // Whether the server passes a role's rights on to a role it is granted to (Firebird 4 and
    // later).
    bool m_rolesPassOn = false;
    // The rows of a user are read for the objects of the detail list on the screen, with a
    // page above and below: PrivQuery holds those named from..to, in list order. Rows on an
    // object are read whole.
    struct FlagCover
    {
        QString from;
        QString to;
        bool operator==(const FlagCover &other) const { return from == other.from && to == other.to; }
    };
    mutable FlagCover m_cover;
    // The cover of privilege rows the reader supplied: opened for another, they are read again.
    mutable std::optional<FlagCover> m_suppliedCover;
    // A page read while drawing failed: tried again at the next step, not at every cell.
    mutable bool m_coverFailed = false;
    bool covers(int detailRow) const;
    FlagCover pageAround(int detailRow) const;
    // Reads the rows of the page around a detail row the privilege rows do not cover: quietly
    // while drawing (coverRow), raising for a command that acts on what a cell shows.
    void coverRow(int detailRow) const;
    void requireCovered(int detailRow);
    // Counts the steps' readings of the privilege rows (a page read while scrolling is none).
    quint64 m_steps = 0;
    // The value of each parameter of PrivQuery: the master's name, its object type, the cover.
    QString privilegeParam(const QString &name, const FlagCover &cover) const;
    void openPrivileges(const FlagCover &cover) const;
    // The detail's name (and kind) while a find on the master shows nothing and the detail is
    // closed: the detail goes back to it when the master stands on a row again.
    std::pair<QString, QString> m_detailHeld;
    // The members of each role a tooltip named, and the system privileges of the roles (Firebird 4
    // on), for one reading of the privilege rows.
    QHash<QString, QString> m_roleMembers;
    QHash<QString, QString> m_systemPrivileges;
    quint64 m_roleMembersOf = 0;
    // The members of RDB$ADMIN, with their admin option, for one reading of the privilege rows;
    // and what a user's row says of that membership (empty when he is not a member).
    QHash<QString, bool> m_administrators;
    quint64 m_administratorsOf = 0;
    QString administratorLine(const QString &user);

    // Re-reads off the window's thread, on an attachment of the reader's own.
    platform::BackgroundReader *m_reader = nullptr;
    // What a read was asked for: the changes the window had made by then, the view, and the
    // master's name and kind its privilege rows belong to.
    struct ReadAsked
    {
        quint64 changes = 0;
        bool connecting = false;
        QString name;
        QString kind;
        FlagCover cover;
    };
    QHash<quint64, ReadAsked> m_readsAsked;
    quint64 m_readTicket = 0;
    // Counts the changes the window made to its lists (commands, view switches, connecting): a
    // result read before the latest is stale.
    quint64 m_changes = 0;
    // A result that came while a command, menu or dialog was open, applied once they end.
    std::unique_ptr<platform::BackgroundReader::Result> m_heldResult;
    bool m_loading = false;
    platform::BackgroundReader::Request listReadRequest(ReadAsked *asked) const;
    void applyReread(const platform::BackgroundReader::Result &result);
    void applyLists(const platform::BackgroundReader::Result &result, const ReadAsked &asked);
    void finishLoading(const platform::BackgroundReader::Result &result);
    // Connecting: the lists are read on the reader while the window stays usable.
    void startLoading();
    // The connected server as it reports its version: "Firebird 4.0.7".
    QString serverText();
    void cancelLoading(bool clearAlias = true);
    void stopReads();
    // The view's captions and the lists' texts for the view chosen; the lists left closed.
    void setUpLists();
    QTimer *m_idleTimer = nullptr;
    // A re-read fell due while a menu, dialog or command was open: it runs once they end.
    bool m_rereadDue = false;
    platform::DataGrid *m_editMenuInvoker = nullptr;
    bool m_shown = false;
};

extern TKelvaronForm *KelvaronForm;
