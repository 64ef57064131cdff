#include "forms/PrivEdit.h"

#include "forms/DBLogin.h"
#include "forms/Pictures.h"
#include "forms/TessmarkAbout.h"
#include "platform/AliasSession.h"
#include "platform/Application.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <tuple>

TKelvaronForm *KelvaronForm = nullptr;

using platform::dispatch;

TKelvaronForm::TKelvaronForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("KelvaronForm"));
    setWindowTitle(QStringLiteral("IB Kelvaron"));
    setWindowIcon(pictures::programIcon());
    setFont(platform::defaultFont());
    setFixedSize(461, 416);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    createDatabase();
    createControls();
    createMenus();
    wireEvents();
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(rereadDelay);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { rereadWhenIdle(); });
    m_reader = new platform::BackgroundReader(this);
    m_reader->finished = [this](const platform::BackgroundReader::Result &result) { applyReread(result); };
    // The window sees every key before the control that has the focus.
    qApp->installEventFilter(this);
    platform::setConnectionLostHandler([this] { DatabaseConnectionLost(); });
}

TKelvaronForm::~TKelvaronForm()
{
    platform::setConnectionLostHandler(nullptr);
    qApp->removeEventFilter(this);
    // The reader's query is cancelled and its attachment let go before anything else goes.
    delete m_reader;
    m_reader = nullptr;
    // The controls let go of their datasets before the datasets go (they were made first and
    // so are destroyed first), so that nothing drawn or asked for while the window is taken
    // down can reach a freed dataset.
    MasterGrid->setDataSet(nullptr);
    DetailGrid->setDataSet(nullptr);
    MasterNavigator->setDataSet(nullptr);
    DetailNavigator->setDataSet(nullptr);
    Database->close();
}

void TKelvaronForm::createDatabase()
{
    using platform::Query;
    Database = new platform::Connection(this);
    Database->setObjectName(QStringLiteral("Database"));
    MasterQuery = new catalogue::NameList(Database, this);
    DetailQuery = new catalogue::NameList(Database, this);
    PrivQuery = new Query(Database, this);
    ChangeQuery = new Query(Database, this);
    MasterQuery->setObjectName(QStringLiteral("MasterQuery"));
    DetailQuery->setObjectName(QStringLiteral("DetailQuery"));
    PrivQuery->setObjectName(QStringLiteral("PrivQuery"));
    ChangeQuery->setObjectName(QStringLiteral("ChangeQuery"));

    MasterQueryName = MasterQuery->addField(QStringLiteral("RDB$USER"), 31, {}, 25);
    DetailQueryName = DetailQuery->addField(QStringLiteral("RDB$RELATION_NAME"), 31, {}, 25);
    // What each relation is (catalogue::kind); empty in the user list, where a row is its name.
    MasterQueryKind = MasterQuery->addField(QStringLiteral("KIND"), 1);
    DetailQueryKind = DetailQuery->addField(QStringLiteral("KIND"), 1);
    PrivQueryName = PrivQuery->addField(QStringLiteral("RDB$RELATION_NAME"), 31);
    PrivQueryPrivilege = PrivQuery->addField(QStringLiteral("RDB$PRIVILEGE"), 6);
    PrivQueryObjectType = PrivQuery->addField(QStringLiteral("RDB$OBJECT_TYPE"), 6);
    PrivQueryHolder = PrivQuery->addField(QStringLiteral("HOLDER"), 31);
    PrivQueryHolderType = PrivQuery->addField(QStringLiteral("HOLDER_TYPE"), 6);
    PrivQueryColumn = PrivQuery->addField(QStringLiteral("RDB$FIELD_NAME"), 31);
    PrivQueryGrantOption = PrivQuery->addField(QStringLiteral("RDB$GRANT_OPTION"), 6);
    PrivQueryGrantor = PrivQuery->addField(QStringLiteral("RDB$GRANTOR"), 31);
    PrivQueryOrphaned = PrivQuery->addField(QStringLiteral("ORPHANED"), 6);
}

void TKelvaronForm::createControls()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 461, 26);
    Panel1->setFrameShape(QFrame::NoFrame);
    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(0, 23, 461, 3);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    // "&Database:" is linked to no control: the accelerator is drawn but leads nowhere.
    Label2 = new QLabel(QStringLiteral("<u>D</u>atabase:"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::RichText);
    Label2->setGeometry(0, 5, 55, 13);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    DBCombo = new QComboBox(Panel1);
    DBCombo->setObjectName(QStringLiteral("DBCombo"));
    DBCombo->setGeometry(59, 1, 138, 21);
    DBCombo->setEditable(false);
    DBCombo->setCurrentIndex(-1);
    DBCombo->setAccessibleName(QStringLiteral("Database"));

    ByUserRadio = new QRadioButton(QStringLiteral("By User"), Panel1);
    ByUserRadio->setObjectName(QStringLiteral("ByUserRadio"));
    ByUserRadio->setGeometry(214, 4, 65, 17);
    ByUserRadio->setChecked(true);
    ByTableRadio = new QRadioButton(QStringLiteral("By Relation"), Panel1);
    ByTableRadio->setObjectName(QStringLiteral("ByTableRadio"));
    ByTableRadio->setGeometry(280, 4, 81, 17);

    AboutButton = new platform::PictureButton(Panel1);
    AboutButton->setObjectName(QStringLiteral("AboutButton"));
    AboutButton->setGeometry(368, 0, 48, 24);
    AboutButton->setGlyph(pictures::aboutGlyph());
    AboutButton->setToolTip(QStringLiteral("Information"));
    ExitButton = new platform::PictureButton(Panel1);
    ExitButton->setObjectName(QStringLiteral("ExitButton"));
    ExitButton->setGeometry(416, 0, 45, 24);
    ExitButton->setGlyph(pictures::exitGlyph());
    ExitButton->setToolTip(QStringLiteral("Exit"));

    auto label = [this](const char *name, const QString &text, int x, int y) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    MasterLabel = label("MasterLabel", QStringLiteral("Users"), 4, 32);
    DetailLabel = label("DetailLabel", QStringLiteral("Relations"), 198, 32);
    Label3 = label("Label3", QStringLiteral("Privileges"), 364, 32);
    // The captions change with the view mode; leave room for the longer one.
    MasterLabel->resize(52, MasterLabel->height());
    DetailLabel->resize(50, DetailLabel->height());

    MasterNavigator = new platform::Navigator(this);
    MasterNavigator->setObjectName(QStringLiteral("MasterNavigator"));
    MasterNavigator->setGeometry(56, 27, 104, 21);
    MasterNavigator->setDataSet(MasterQuery);
    DetailNavigator = new platform::Navigator(this);
    DetailNavigator->setObjectName(QStringLiteral("DetailNavigator"));
    DetailNavigator->setGeometry(248, 27, 104, 21);
    DetailNavigator->setDataSet(DetailQuery);

    // A name column is 25 characters wide, as far as its grid leaves room for it beside the
    // flag columns and the scroll bar.
    const int charsWidth = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * 25 + 4;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    auto nameWidthIn
        = [&](int gridWidth, int besides) { return qMin(charsWidth, gridWidth - 4 - scrollBar - besides - 1); };
    MasterGrid = new platform::DataGrid(this);
    MasterGrid->setObjectName(QStringLiteral("MasterGrid"));
    MasterGrid->setGeometry(4, 48, 175, 364);
    MasterGrid->setRowSelect(true);
    MasterGrid->setIndicator(false);
    // A relation's name comes after a small tile of its kind, read aloud after the name.
    auto nameColumn = [this](platform::DataSet *list) {
        platform::GridColumn name;
        name.icon = [list](int row) { return pictures::kindIcon(catalogue::kindIn(list->kindAt(row))); };
        name.accessibleText = [list](int row, const QString &value) {
            const QString kind = catalogue::kindText(catalogue::kindIn(list->kindAt(row)));
            return kind.isEmpty() ? value : value + QStringLiteral(", ") + kind;
        };
        name.roleData = [this, list](int row, int role) { return nameCellData(list, row, role); };
        return name;
    };
    platform::GridColumn masterName = nameColumn(MasterQuery);
    masterName.fieldIndex = 0;
    masterName.width = nameWidthIn(175, 0);
    MasterGrid->setColumns({masterName});
    MasterGrid->setDataSet(MasterQuery);

    DetailGrid = new platform::DataGrid(this);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    DetailGrid->setGeometry(185, 48, 272, 364);
    DetailGrid->setRowSelect(false);
    DetailGrid->setIndicator(true);
    QVector<platform::GridColumn> columns;
    platform::GridColumn detailName = nameColumn(DetailQuery);
    detailName.fieldName = QStringLiteral("RDB$RELATION_NAME");
    detailName.width = nameWidthIn(272, 11 + 5 * 16);
    columns << detailName;
    const QFont flagFont = platform::fixedFont(12, true);
    const std::pair<const char *, QColor> flags[] = {
        {"PRIVSELECT", QColor(128, 0, 128)}, {"PRIVUPDATE", QColor(0, 0, 128)},    {"PRIVINSERT", QColor(0, 128, 0)},
        {"PRIVDELETE", QColor(128, 0, 0)},   {"PRIVEXECUTE", QColor(0, 128, 128)},
    };
    for (int i = 0; i < catalogue::flagCount; ++i) {
        const auto &[name, colour] = flags[i];
        platform::GridColumn c;
        // A flag cell holds no field: it is worked out from the privilege rows when drawn. One
        // letter on the screen; read aloud it says what it means on its row's kind, and its
        // tooltip tells the rows behind it.
        c.fieldName = QLatin1String(name);
        const auto flag = catalogue::Flag(i + 1);
        c.roleData = [this, flag](int row, int role) { return flagCellData(row, flag, role); };
        c.alignment = Qt::AlignCenter;
        c.font = flagFont;
        c.colour = colour;
        c.width = 16;
        columns << c;
    }
    DetailGrid->setColumns(columns);
    DetailGrid->setDataSet(DetailQuery);

    // A find field takes the bottom of its grid while it is open.
    for (auto [field, grid, name] :
         {std::tuple{&MasterFind, MasterGrid, "MasterFind"}, std::tuple{&DetailFind, DetailGrid, "DetailFind"}}) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setGeometry(grid->x(), grid->y() + grid->height() - 22, grid->width(), 22);
        edit->setPlaceholderText(QStringLiteral("Find"));
        edit->setClearButtonEnabled(true);
        edit->hide();
        *field = edit;
    }
    nameListsAfterCaptions();

    setTabOrder(MasterGrid, DetailGrid);
    setTabOrder(DetailGrid, DBCombo);
    setTabOrder(DBCombo, ByUserRadio);
    setTabOrder(ByUserRadio, ByTableRadio);
    setTabOrder(ByTableRadio, MasterNavigator);
    setTabOrder(MasterNavigator, DetailNavigator);
}

// The lists and their navigators are known to assistive technology by the captions above
// them, which change with the view mode.
void TKelvaronForm::nameListsAfterCaptions()
{
    const std::pair<QLabel *, std::pair<platform::DataGrid *, platform::Navigator *>> lists[] = {
        {MasterLabel, {MasterGrid, MasterNavigator}},
        {DetailLabel, {DetailGrid, DetailNavigator}},
    };
    for (const auto &[caption, controls] : lists) {
        const QString plural = caption->text();
        const QString one = plural.chopped(1).toLower(); // "Users": "user"
        controls.first->setAccessibleName(plural + QStringLiteral(" list"));
        controls.second->setAccessibleName(plural + QStringLiteral(" navigator"));
        controls.second->setRecordName(one);
    }
}

// The edit menu, in its order: each command's item, caption, key, handler and when it is offered.
// A separator has no caption.
const std::vector<TKelvaronForm::EditCommand> &TKelvaronForm::editCommands()
{
    using F = TKelvaronForm;
    static const std::vector<EditCommand> commands = {
        {&F::UndoItem, "UndoItem", "Undo", "Ctrl+Z", &F::UndoItemClick, Offered::Undoable},
        {&F::N6, "N6"},
        {&F::GrantAllItem, "GrantAllItem", "Grant this user all privileges to this relation", nullptr,
         &F::GrantAllItemClick, Offered::Standing},
        {&F::RevokeAllItem, "RevokeAllItem", "Revoke all this user's privileges on this relation", nullptr,
         &F::RevokeAllItemClick, Offered::Standing},
        {&F::N1, "N1"},
        {&F::UserCopyItem, "UserCopyItem", "Copy this user's privileges on this relation to other users...", nullptr,
         &F::UserCopyItemClick, Offered::Standing},
        {&F::TableCopyItem, "TableCopyItem", "Copy the privileges on this relation to other relations for this user...",
         nullptr, &F::TableCopyItemClick, Offered::Standing},
        {&F::AllCopyItem, "AllCopyItem", "Copy ALL this user's privileges to other users...", nullptr,
         &F::AllCopyItemClick, Offered::OnUserListByUser},
        {&F::N2, "N2"},
        {&F::RemoveItem, "RemoveItem", "Remove user completely", nullptr, &F::RemoveItemClick, Offered::OnUserList},
        {&F::RenameItem, "RenameItem", "Rename user...", nullptr, &F::RenameItemClick, Offered::OnUserList},
        {&F::N3, "N3"},
        {&F::AddNewItem, "AddNewItem", "Add new user for this relation...", nullptr, &F::AddNewItemClick,
         Offered::Standing},
        {&F::CopyNewItem, "CopyNewItem", "Copy this user's privileges on this relation to a new user...", nullptr,
         &F::CopyNewItemClick, Offered::Standing},
        {&F::CopyNewAllItem, "CopyNewAllItem", "Copy ALL this user's privileges to a new user...", nullptr,
         &F::CopyNewAllItemClick, Offered::OnUserList},
        {&F::N5, "N5"},
        {&F::RolesItem, "RolesItem", "Roles...", nullptr, &F::RolesItemClick, Offered::OnUserAccount},
        {&F::SaveItem, "SaveItem", "Save as SQL...", "Ctrl+E", &F::SaveItemClick, Offered::Always},
        {&F::FindItem, "FindItem", "Find...", "Ctrl+F", &F::FindItemClick, Offered::Always},
        {&F::N4, "N4"},
        {&F::ThroughItem, "ThroughItem", "Show rights through roles and PUBLIC", nullptr, &F::ThroughItemClick,
         Offered::Always},
    };
    return commands;
}

void TKelvaronForm::createMenus()
{
    EditMenu = new QMenu(this);
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    for (const EditCommand &command : editCommands()) {
        QAction *a = command.caption ? EditMenu->addAction(QLatin1String(command.caption)) : EditMenu->addSeparator();
        a->setObjectName(QLatin1String(command.name));
        if (command.key) {
            a->setShortcut(QKeySequence(QLatin1String(command.key)));
            a->setShortcutVisibleInContextMenu(true);
        }
        this->*command.item = a;
    }
    ThroughItem->setCheckable(true);
    ThroughItem->setChecked(true);

    PrivilegeMenu = new QMenu(this);
    PrivilegeMenu->setObjectName(QStringLiteral("PrivilegeMenu"));
    PrivilegeItem = PrivilegeMenu->addAction(QStringLiteral("Select"));
    PrivilegeItem->setObjectName(QStringLiteral("PrivilegeItem"));
    PrivilegeItem->setCheckable(true);

    MasterGrid->popupMenu = EditMenu;
    DetailGrid->popupMenu = EditMenu;
}

void TKelvaronForm::wireEvents()
{
    connect(DBCombo, &QComboBox::activated, this, [this] { dispatch([this] { DBComboChange(); }); });
    for (QRadioButton *radio : {ByUserRadio, ByTableRadio})
        connect(radio, &QRadioButton::clicked, this, [this] { dispatch([this] { ByRadioClick(); }); });
    connect(AboutButton, &QToolButton::clicked, this, [this] { dispatch([this] { AboutButtonClick(); }); });
    connect(ExitButton, &QToolButton::clicked, this, [this] { dispatch([this] { ExitButtonClick(); }); });

    // Grid events already run through the dispatch inside the grid.
    for (platform::DataGrid *grid : {MasterGrid, DetailGrid}) {
        grid->onKeyDown = [this](platform::DataGrid *sender, int &key, Qt::KeyboardModifiers shift) {
            DBGridKeyDown(sender, key, shift);
        };
        grid->onContextMenu = [this](platform::DataGrid *sender, const QPoint &pos) { popupGridMenu(sender, pos); };
    }
    DetailGrid->onColEnter = [this](platform::DataGrid *) { DetailGridColEnter(); };
    for (QLineEdit *find : {MasterFind, DetailFind}) {
        connect(find, &QLineEdit::textChanged, this, [this, find] { dispatch([this, find] { FindChange(find); }); });
        connect(find, &QLineEdit::returnPressed, this,
                [this, find] { (find == MasterFind ? MasterGrid : DetailGrid)->setFocus(); });
    }
    DetailGrid->onDblClick = [this](platform::DataGrid *) { DetailGridDblClick(); };

    // Dataset events run nested inside the operation that moved the dataset.
    MasterQuery->afterScroll = [this](platform::DataSet *) { MasterQueryAfterScroll(); };
    DetailQuery->afterScroll = [this](platform::DataSet *) { DetailQueryAfterScroll(); };

    for (const EditCommand &command : editCommands()) {
        if (command.handler) {
            connect(this->*command.item, &QAction::triggered, this,
                    [this, handler = command.handler] { dispatch([this, handler] { (this->*handler)(); }); });
        }
    }
    connect(PrivilegeItem, &QAction::triggered, this, [this] { dispatch([this] { PrivilegeItemClick(); }); });
}

void TKelvaronForm::popupGridMenu(platform::DataGrid *grid, const QPoint &globalPos)
{
    QMenu *menu = grid->popupMenu;
    if (!menu)
        return;
    bool open;
    if (menu == EditMenu) {
        m_editMenuInvoker = grid;
        open = dispatch([this] { EditMenuPopup(); });
    } else {
        open = dispatch([this] { PrivilegeMenuPopup(); });
    }
    if (open)
        platform::ui().execMenu(menu, globalPos);
}

void TKelvaronForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The show handler runs once, before the window is first drawn.
    if (m_shown)
        return;
    m_shown = true;
    MasterGrid->setFocus();
    dispatch([this] { FormShow(); });
}

bool TKelvaronForm::eventFilter(QObject *watched, QEvent *event)
{
    // Each key or click in either list, its indicator column or its navigator puts off the
    // re-read of both lists; a re-read that fell due while a menu or dialog was open runs
    // once it has closed.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            for (QWidget *list :
                 std::initializer_list<QWidget *>{MasterGrid, DetailGrid, MasterNavigator, DetailNavigator}) {
                if (widget == list || list->isAncestorOf(widget))
                    m_idleTimer->start();
            }
        }
        break;
    case QEvent::Hide:
        if (m_rereadDue && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow() && watched != this)
            m_idleTimer->start();
        break;
    default:
        break;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != this)
        return false;
    // A key the focused control leaves unhandled travels on to its parents: preview it once,
    // at the control it was sent to.
    const bool target = widget == this ? focusWidget() == nullptr : widget->focusPolicy() != Qt::NoFocus;
    if (!target)
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    // While the lists load, Esc closes the connection; nothing else in them acts.
    if (m_loading) {
        if (keyEvent->key() == Qt::Key_Escape)
            dispatch([&] { cancelLoading(); });
        return widget == MasterGrid || widget == DetailGrid || widget == MasterFind || widget == DetailFind
               || keyEvent->key() == Qt::Key_Escape;
    }
    // Esc in a find field shows the whole list again.
    if (keyEvent->key() == Qt::Key_Escape && (widget == MasterFind || widget == DetailFind)) {
        dispatch([&] { FindClose(static_cast<QLineEdit *>(widget)); });
        return true;
    }
    // A find field keeps its editing keys (Ctrl+X cuts, Ctrl+U clears): of the window's keys
    // only Find and Save as SQL reach it from there.
    if ((widget == MasterFind || widget == DetailFind) && keyEvent->key() != Qt::Key_F && keyEvent->key() != Qt::Key_E)
        return false;
    int key = keyEvent->key();
    dispatch([&] { FormKeyDown(key, keyEvent->modifiers()); });
    return key == 0;
}

// Nothing re-reads while a command runs or a dialog, menu or progress box is open: the re-read
// is put off until they have ended, and is tried again meanwhile.
void TKelvaronForm::rereadWhenIdle()
{
    if (platform::handlerRunning() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        m_rereadDue = true;
        m_idleTimer->start();
        return;
    }
    m_rereadDue = false;
    dispatch([this] { startReread(); });
}

// ---- The shell's own handlers -----------------------------------------------------------

void TKelvaronForm::FormShow()
{
    platform::AliasSession &session = platform::AliasSession::defaultSession();
    DBCombo->clear();
    DBCombo->addItems(session.aliasNames());
    DBCombo->setCurrentIndex(-1);
    int i = 0;
    while (i < DBCombo->count()) {
        if (session.driverType(DBCombo->itemText(i)) != QLatin1String("INTRBASE"))
            DBCombo->removeItem(i);
        else
            ++i;
    }
    DBCombo->setCurrentIndex(-1);
    platform::ui().execModal(TessmarkAboutForm);
}

void TKelvaronForm::ExitButtonClick()
{
    close();
}

void TKelvaronForm::AboutButtonClick()
{
    TessmarkAboutForm->setServer(connectedToLists() ? serverText() : QString());
    platform::ui().execModal(TessmarkAboutForm);
}

// Choosing an alias is the only way to connect: close everything, log in, connect, and let
// the view switch build the lists.
void TKelvaronForm::DBComboChange()
{
    const int index = DBCombo->currentIndex();
    if (index < 0)
        return;
    m_rereadDue = false;
    cancelLoading(false);
    stopReads();
    FindClose(MasterFind);
    FindClose(DetailFind);
    DetailQuery->close();
    MasterQuery->close();
    Database->close();

    // Another alias starts afresh at once, whatever comes of its login.
    if (m_historyKeptFor.section(QLatin1Char('\n'), 0, 0) != DBCombo->itemText(index)) {
        m_history.clear();
        m_historyKeptFor.clear();
    }
    LoginForm->DatabaseEdit->setText(DBCombo->itemText(index));
    LoginForm->PasswordEdit->setText(QString());
    if (platform::ui().execModal(LoginForm) != QDialog::Accepted) {
        DBCombo->setCurrentIndex(-1);
        return;
    }
    Database->params.clear();
    Database->params << QStringLiteral("USER NAME=") + LoginForm->UserNameEdit->text();
    Database->params << QStringLiteral("PASSWORD=") + LoginForm->PasswordEdit->text();
    Database->aliasName = DBCombo->currentText();
    try {
        Database->open();
    } catch (...) {
        DBCombo->setCurrentIndex(-1);
        throw;
    }
    // What can be taken back belongs to the connection it was done on: a reconnection after a
    // lost connection, to the same alias as the same login, keeps it.
    if (m_historyKeptFor != historyOwner())
        m_history.clear();
    m_historyKeptFor.clear();
    startLoading();
}

void TKelvaronForm::DatabaseConnectionLost()
{
    if (!Database->lost())
        return;
    m_historyKeptFor = historyOwner();
    DBCombo->setCurrentIndex(-1);
    stopReads();
    if (m_loading) {
        m_loading = false;
        unsetCursor();
    }
    DetailQuery->close();
    MasterQuery->close();
    Database->close();
}
