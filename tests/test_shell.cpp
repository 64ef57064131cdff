// The application shell: start-up, the main window as it first comes up, the alias list,
// the default error box, the About dialog and leaving the program.

#include "forms/CopyPriv.h"
#include "forms/DBLogin.h"
#include "forms/PrivEdit.h"
#include "forms/TessmarkAbout.h"
#include "platform/Errors.h"
#include "platform/Journal.h"
#include "platform/Shell.h"
#include "support/Support.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

// Runs the application's forms and its platform layer under Qt Test and compares what they reach
// with literal values. Tests that need forms create a testing::Sandbox first, then a
// testing::Forms or a testing::Window, and go through global form pointers such as KelvaronForm.
// Boxes and modal dialogs land in a scripted interface, whose lists the tests read afterwards. The
// tests of real boxes block in the box's own event loop, so a zero timer armed beforehand inspects
// and closes it. A slot ending in _data supplies the rows for the slot of the same name.
class TestShell : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs private slots in the order declared here, so this one runs first although its
    // body stands last.
    void realProgressDialog();
    void aliasFiltering_data();
    void aliasFiltering();
    void unreadableAliasShowsErrorAndSkipsAbout();
    void aboutComesBeforeTheMainWindow();
    void initialState();
    void errorBoxText_data();
    void errorBoxText();
    void dispatchShowsErrorsAndSwallowsSilentAborts();
    void realErrorBox();
    void realInputBox();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void namesShowAsPlainText_data();
    void namesShowAsPlainText();
    void nestedEventScopes();
    void aboutDialog();
    void theServerVersionIsNamed();
    void exitEndsTheProgram();
};

// Aliases are named by position, so the expected names keep their gaps: "IDPI" makes A1 to A4, and
// dropping the second and third leaves A1 and A4.
void TestShell::aliasFiltering_data()
{
    QTest::addColumn<QString>("types"); // one letter per alias: I = INTRBASE, other = another type
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("others at the start") << "DPI" << QStringList{"A3"};
    QTest::newRow("others in the middle") << "IDPI" << QStringList{"A1", "A4"};
    QTest::newRow("others at the end") << "IIDP" << QStringList{"A1", "A2"};
    QTest::newRow("all others") << "DPA" << QStringList{};
    QTest::newRow("none others") << "III" << QStringList{"A1", "A2", "A3"};
    QTest::newRow("no aliases") << "" << QStringList{};
    // The first alias gets the type "intrbase" and must be dropped, which shows that the
    // comparison respects case; only A2 stays.
    QTest::newRow("lower-case type is another type") << "iI" << QStringList{"A2"};
}

// The alias file is written before the forms are created, so that start-up finds it. The combo box
// is then read back item by item, which checks the order of the names as well as the choice.
void TestShell::aliasFiltering()
{
    QFETCH(QString, types);
    QFETCH(QStringList, expected);
    testing::Sandbox sandbox;
    QString file;
    for (int i = 0; i < types.size(); ++i) {
        // A letter not tested for here falls through to ASCIIDRV, as the A in "DPA" does.
        const QString type = types[i] == QLatin1Char('I')   ? QStringLiteral("INTRBASE")
                             : types[i] == QLatin1Char('i') ? QStringLiteral("intrbase")
                             : types[i] == QLatin1Char('D') ? QStringLiteral("DBASE")
                             : types[i] == QLatin1Char('P') ? QStringLiteral("PARADOX")
                                                            : QStringLiteral("ASCIIDRV");
        file += QStringLiteral("[A%1]\nTYPE=%2\nSERVER NAME=/nowhere/a%1.fdb\n").arg(i + 1).arg(type);
    }
    sandbox.writeAliases(file);
    testing::Forms forms;
    forms.show();
    QStringList items;
    for (int i = 0; i < KelvaronForm->DBCombo->count(); ++i)
        items << KelvaronForm->DBCombo->itemText(i);
    QCOMPARE(items, expected);
    // By default a QComboBox selects the first item put into an empty list, so -1 shows that
    // start-up leaves no alias chosen.
    QCOMPARE(KelvaronForm->DBCombo->currentIndex(), -1);
    QVERIFY(forms.ui.boxes.isEmpty());
    QCOMPARE(forms.ui.modalsShown, QStringList{"TessmarkAboutForm"});
}

void TestShell::unreadableAliasShowsErrorAndSkipsAbout()
{
    testing::Sandbox sandbox;
    // BROKEN has a SERVER NAME but no TYPE. It stands third on purpose of the check below: OTHER,
    // ahead of it, has already been filtered out, while LATER, behind it, is still listed although
    // its type is DBASE.
    sandbox.writeAliases(QStringLiteral("[OTHER]\nTYPE=DBASE\n[GOOD]\nTYPE=INTRBASE\n[BROKEN]\nSERVER NAME=/x.fdb\n"
                                        "[LATER]\nTYPE=DBASE\n"));
    testing::Forms forms;
    forms.show();
    QCOMPARE(forms.ui.boxes.size(), 1);
    QCOMPARE(forms.ui.boxes[0].caption, QStringLiteral("Kelvaron"));
    QCOMPARE(forms.ui.boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(forms.ui.boxes[0].text.contains(QStringLiteral("BROKEN")), qPrintable(forms.ui.boxes[0].text));
    QVERIFY(forms.ui.modalsShown.isEmpty()); // the About dialog was skipped
    // An alias that cannot be read costs the rest of the filtering and the About dialog, but the
    // main window still comes up.
    QVERIFY(KelvaronForm->isVisible());
    QStringList items;
    for (int i = 0; i < KelvaronForm->DBCombo->count(); ++i)
        items << KelvaronForm->DBCombo->itemText(i);
    QCOMPARE(items, QStringList({"GOOD", "BROKEN", "LATER"})); // as far as the filtering got
}

void TestShell::aboutComesBeforeTheMainWindow()
{
    testing::Sandbox sandbox;
    testing::Forms forms;
    // Starts as true so that the check after show() passes only if the handler really ran and
    // found the window not drawn.
    bool mainWindowDrawn = true;
    forms.ui.onModal = [&](QDialog *dialog) {
        // windowHandle() is null as long as the widget has no native window. That counts as not
        // drawn, so the pointer is tested before isVisible() is called.
        const QWindow *window = KelvaronForm->windowHandle();
        mainWindowDrawn = window && window->isVisible();
        return dialog->objectName() == QLatin1String("TessmarkAboutForm") ? int(QDialog::Accepted)
                                                                          : int(QDialog::Rejected);
    };
    forms.show();
    QCOMPARE(forms.ui.modalsShown, QStringList{"TessmarkAboutForm"});
    QVERIFY(!mainWindowDrawn);
    QVERIFY(KelvaronForm->windowHandle()->isVisible());

    // From the button: the same dialog, modally, the main window waiting behind it.
    forms.ui.onModal = nullptr;
    // modalsShown is not cleared after start-up, so the name is expected twice: once from show(),
    // once from this click.
    KelvaronForm->AboutButton->click();
    QCOMPARE(forms.ui.modalsShown, QStringList({"TessmarkAboutForm", "TessmarkAboutForm"}));
    QCOMPARE(KelvaronForm->AboutButton->toolTip(), QStringLiteral("Information"));
    QCOMPARE(KelvaronForm->ExitButton->toolTip(), QStringLiteral("Exit"));
}

// Checks the window before anything is connected. The radio button is clicked only at the very
// end, because that changes the state which the earlier checks rely on.
void TestShell::initialState()
{
    testing::Sandbox sandbox;
    testing::Forms forms;
    forms.show();
    TKelvaronForm *form = KelvaronForm;
    QCOMPARE(form->windowTitle(), QStringLiteral("IB Kelvaron"));
    QCOMPARE(form->size(), QSize(461, 416));
    // Equal minimum and maximum sizes keep the user from resizing the window, so the fixed
    // geometries checked further down hold.
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Kelvaron"));

    QVERIFY(!form->Database->connected());
    QCOMPARE(form->DBCombo->currentIndex(), -1);
    QVERIFY(form->ByUserRadio->isChecked());
    QCOMPARE(form->MasterLabel->text(), QStringLiteral("Users"));
    QCOMPARE(form->DetailLabel->text(), QStringLiteral("Relations"));
    QCOMPARE(form->Label3->text(), QStringLiteral("Privileges"));
    QVERIFY(!form->userSet());
    QVERIFY(!form->relationSet());
    QVERIFY(!form->isProcedure());
    QVERIFY(!form->suppressEvents());
    QCOMPARE(form->MasterGrid->model()->rowCount(), 0);
    QCOMPARE(form->DetailGrid->model()->rowCount(), 0);
    // With no rows in either list there is nowhere to move, so all four movement buttons of both
    // navigators must be disabled.
    for (platform::Navigator *navigator : {form->MasterNavigator, form->DetailNavigator}) {
        for (auto b : {platform::Navigator::First, platform::Navigator::Prior, platform::Navigator::Next,
                       platform::Navigator::Last})
            QVERIFY(!navigator->button(b)->isEnabled());
    }
    // QWidget::focusWidget() names the child that gets the focus once the window is active, so
    // this check does not depend on the window being active already.
    QCOMPARE(form->focusWidget(), form->MasterGrid);
    // The numbers fit the 461 by 416 window: the left grid ends at 4 + 175 = 179, the right one
    // starts at 185 and ends at 457, and both end at 48 + 364 = 412, which leaves 4 pixels at the
    // right and at the bottom.
    QCOMPARE(form->MasterGrid->geometry(), QRect(4, 48, 175, 364));
    QCOMPARE(form->DetailGrid->geometry(), QRect(185, 48, 272, 364));
    QCOMPARE(form->DBCombo->geometry(), QRect(59, 1, 138, 21));
    QCOMPARE(form->DetailGrid->model()->columnCount(), 6);
    // Both grids share one menu object, so a change to EditMenu shows in either of them.
    QCOMPARE(form->DetailGrid->popupMenu, form->EditMenu);
    QCOMPARE(form->MasterGrid->popupMenu, form->EditMenu);
    // The flag columns: their fields, centred, bold fixed-pitch, each in its colour.
    const QVector<platform::GridColumn> &columns = form->DetailGrid->gridModel()->columns();
    const QStringList fields
        = {"RDB$RELATION_NAME", "PRIVSELECT", "PRIVUPDATE", "PRIVINSERT", "PRIVDELETE", "PRIVEXECUTE"};
    // The empty first entry only keeps the indexes in step with the columns; the loop skips column
    // 0 before it compares colours.
    const QColor colours[] = {{}, {128, 0, 128}, {0, 0, 128}, {0, 128, 0}, {128, 0, 0}, {0, 128, 128}};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(columns[c].fieldName, fields[c]);
        if (c == 0)
            continue;
        // Colour and font are dereferenced, so each of the five flag columns must have both set.
        // Column 0 is left out above and need not have them.
        QCOMPARE(*columns[c].colour, colours[c]);
        QCOMPARE(columns[c].alignment, Qt::Alignment(Qt::AlignCenter));
        QVERIFY(columns[c].font->bold());
        QCOMPARE(columns[c].font->pixelSize(), 12);
        QCOMPARE(form->DetailGrid->columnWidth(c), 16);
    }

    QStringList captions;
    // Separators are written as "-", so the list below fixes the grouping of the items as well as
    // their order.
    for (QAction *a : form->EditMenu->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(captions, QStringList({"Undo",
                                    "-",
                                    "Grant this user all privileges to this relation",
                                    "Revoke all this user's privileges on this relation",
                                    "-",
                                    "Copy this user's privileges on this relation to other users...",
                                    "Copy the privileges on this relation to other relations for this user...",
                                    "Copy ALL this user's privileges to other users...",
                                    "-",
                                    "Remove user completely",
                                    "Rename user...",
                                    "-",
                                    "Add new user for this relation...",
                                    "Copy this user's privileges on this relation to a new user...",
                                    "Copy ALL this user's privileges to a new user...",
                                    "-",
                                    "Roles...",
                                    "Save as SQL...",
                                    "Find...",
                                    "-",
                                    "Show rights through roles and PUBLIC"}));
    QCOMPARE(form->PrivilegeItem->text(), QStringLiteral("Select"));

    // Tab order: the grids first, then the top bar.
    QWidget *w = form->MasterGrid;
    QStringList order;
    // Notes seven names, stepping on after each. The focus chain is a ring that also holds hidden
    // widgets and ones that take no focus, which the inner loop passes over. The form must be
    // visible here: otherwise every widget would be passed over and that loop would not end.
    for (int i = 0; i < 7; ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || !w->isVisible())
            w = w->nextInFocusChain();
    }
    QCOMPARE(order, QStringList({"MasterGrid", "DetailGrid", "DBCombo", "ByUserRadio", "ByTableRadio",
                                 "MasterNavigator", "DetailNavigator"}));

    // Clicking a radio button without a connection changes neither captions nor lists.
    QTest::mouseClick(form->ByTableRadio, Qt::LeftButton);
    QVERIFY(form->ByTableRadio->isChecked());
    QCOMPARE(form->MasterLabel->text(), QStringLiteral("Users"));
    QVERIFY(!form->userSet());
    QVERIFY(forms.ui.boxes.isEmpty());
}

// The rule under test looks at the last character only: a full stop is added when that character
// sorts after "." (code 46). So "code 42" gains one, since "2" is 50, while "failed (twice)" does
// not, since ")" is 41.
void TestShell::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Table NOSUCH does not exist"
                            << "Table NOSUCH does not exist.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("digit sorts after") << "code 42"
                                       << "code 42.";
    QTest::newRow("closing bracket sorts before") << "failed (twice)"
                                                  << "failed (twice)";
    QTest::newRow("exclamation sorts before") << "Stop!"
                                              << "Stop!";
    // The slash is code 47, directly above the full stop, and so the lowest character that still
    // gets one added. The comma in the next row, code 44, lies just below.
    QTest::newRow("slash sorts after") << "path a/"
                                       << "path a/.";
    QTest::newRow("comma sorts before") << "a,"
                                        << "a,";
    // With no last character to look at, the text must stay empty rather than become a lone full
    // stop.
    QTest::newRow("empty") << ""
                           << "";
}

void TestShell::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(platform::errorBoxText(message), shown);
}

// dispatch() returns true only for the call that ends normally and false for the three that do
// not. Two of those three leave a box, the silent abort none, hence two boxes for three failures.
void TestShell::dispatchShowsErrorsAndSwallowsSilentAborts()
{
    testing::ScriptedUi ui;
    platform::setApplicationTitle(QStringLiteral("Kelvaron"));
    QVERIFY(platform::dispatch([] {}));
    QVERIFY(!platform::dispatch([] { throw platform::EngineError(QStringLiteral("lost connection")); }));
    QVERIFY(!platform::dispatch([] { platform::abortSilently(); }));
    QVERIFY(!platform::dispatch([] { throw std::runtime_error("plain failure"); }));
    QCOMPARE(ui.boxes.size(), 2);
    QCOMPARE(ui.boxes[0].caption, QStringLiteral("Kelvaron"));
    // The message was thrown without a full stop; the box shows it with one, by the rule that
    // errorBoxText() tests.
    QCOMPARE(ui.boxes[0].text, QStringLiteral("lost connection."));
    QCOMPARE(ui.boxes[1].text, QStringLiteral("plain failure."));
}

// The real box, once: caption, icon, one OK button, the text.
void TestShell::realErrorBox()
{
    platform::setApplicationTitle(QStringLiteral("Kelvaron"));
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    // The timer is armed before dispatch() is called, because that call does not return while the
    // box is open. It fires inside the box's event loop, and the click on OK is what lets the test
    // go on.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // The properties are copied into locals of the test, which are compared after dispatch()
        // has returned and the box is closed.
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons().size();
        box->button(QMessageBox::Ok)->click();
    });
    platform::dispatch([] { throw platform::EngineError(QStringLiteral("Something failed")); });
    QCOMPARE(caption, QStringLiteral("Kelvaron"));
    QCOMPARE(text, QStringLiteral("Something failed."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, 1);
}

// The real input box, once: caption, prompt, an edit line of up to 255 characters.
void TestShell::realInputBox()
{
    platform::Ui real;
    // The same name is typed in both passes; only the closing key differs. Return must give true
    // and "newbie", Escape false and a value that is still empty.
    for (bool ok : {true, false}) {
        QString caption;
        QString prompt;
        int maxLength = 0;
        // Armed before inputQuery(), which blocks until the box closes; the lambda does the typing
        // from within that call.
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            caption = box->windowTitle();
            prompt = box->findChild<QLabel *>()->text();
            auto *edit = box->findChild<QLineEdit *>(QStringLiteral("InputEdit"));
            maxLength = edit->maxLength();
            QTest::keyClicks(edit, QStringLiteral("newbie"));
            QTest::keyClick(edit, ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        QString value;
        QCOMPARE(real.inputQuery(QStringLiteral("Add New User"), QStringLiteral("User Name"), value), ok);
        QCOMPARE(caption, QStringLiteral("Add New User"));
        QCOMPARE(prompt, QStringLiteral("User Name"));
        QCOMPARE(maxLength, 255);
        QCOMPARE(value, ok ? QStringLiteral("newbie") : QString());
    }
}

// The rows with the focus on Cancel are the telling ones: there Enter must reject the dialog,
// while from the password field or the list it must accept.
void TestShell::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("focus"); // object name of the control holding the focus
    QTest::addColumn<int>("result");
    QTest::newRow("login, in the password") << "LoginForm"
                                            << "PasswordEdit" << int(QDialog::Accepted);
    QTest::newRow("login, on OK") << "LoginForm"
                                  << "OKButton" << int(QDialog::Accepted);
    QTest::newRow("login, on Cancel") << "LoginForm"
                                      << "CancelButton" << int(QDialog::Rejected);
    QTest::newRow("copy, in the list") << "CopyForm"
                                       << "CopyList" << int(QDialog::Accepted);
    QTest::newRow("copy, on Cancel") << "CopyForm"
                                     << "CancelButton" << int(QDialog::Rejected);
}

// With OK enabled, Enter presses the button that has the focus, and OK from anywhere else.
void TestShell::enterPressesTheFocusedButton()
{
    QFETCH(QString, dialog);
    QFETCH(QString, focus);
    QFETCH(int, result);
    testing::Sandbox sandbox;
    testing::Forms forms;
    // The two forms are pointers to different classes, so one is cast to QDialog * to give the
    // conditional a common type.
    QDialog *shown = dialog == QLatin1String("LoginForm") ? static_cast<QDialog *>(LoginForm) : CopyForm;
    shown->show();
    // QApplication::focusWidget(), compared below, is null until one of the program's windows is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(shown));
    // Each dialog gets the input it needs for OK to be enabled: a name and a password for the
    // login, a selected entry for the copy list.
    if (shown == LoginForm) {
        LoginForm->UserNameEdit->setText(QStringLiteral("SYSDBA"));
        LoginForm->PasswordEdit->setText(QStringLiteral("masterkey"));
    } else {
        CopyForm->CopyList->addItem(QStringLiteral("FRED"));
        CopyForm->CopyList->item(0)->setSelected(true);
    }
    auto *target = shown->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    // -1 is neither Rejected (0) nor Accepted (1), so the result compared below can only come from
    // the key press.
    shown->setResult(-1);
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(shown->result(), result);
    QVERIFY(!shown->isVisible());
}

void TestShell::namesShowAsPlainText_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("copy dialog label") << "copy";
    QTest::newRow("message box") << "message";
    QTest::newRow("input box prompt") << "input";
}

// A delimited name may hold markup; wherever a name is shown it reads as typed.
void TestShell::namesShowAsPlainText()
{
    QFETCH(QString, where);
    const QString text = QStringLiteral("Copy the privileges of <b>boss</b> for ORDERS to users:");
    // QLabel::text() returns the raw string whether or not it is drawn as markup, so the text
    // format has to be checked too. AutoText passes only if Qt would not take the text for markup,
    // and the <b> tag here is what it looks for.
    auto plain = [&](const QLabel *label) {
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QVERIFY2(label->textFormat() == Qt::PlainText
                     || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())),
                 "the label reads its text as markup");
    };
    testing::Sandbox sandbox;
    testing::Forms forms;
    platform::Ui real;
    // A label in an existing form can be checked directly. The two boxes exist only while their
    // call blocks, so they need the timer below.
    if (where == QLatin1String("copy")) {
        CopyForm->CopyLabel->setText(text);
        plain(CopyForm->CopyLabel);
        return;
    }
    // Guards against passing without a check: if no label in the box carried the text, the loop
    // would compare nothing and this would stay false.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        const QList<QLabel *> labels = box->findChildren<QLabel *>();
        for (const QLabel *label : labels) {
            if (label->text() == text) {
                plain(label);
                seen = true;
            }
        }
        // Escape closes either kind of box; a message box with a single button treats that button
        // as its escape button.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    if (where == QLatin1String("message")) {
        real.messageBox(QStringLiteral("Error"), text, QMessageBox::Critical, QMessageBox::Ok);
    } else {
        QString value;
        real.inputQuery(QStringLiteral("Rename User"), text, value);
    }
    QVERIFY(seen);
}

// An inner scope that suppresses the scroll handlers gives back what it found, so the
// outer one keeps them suppressed to its own end.
void TestShell::nestedEventScopes()
{
    testing::Sandbox sandbox;
    testing::Forms forms;
    {
        TKelvaronForm::EventsSuppressed outer(KelvaronForm);
        {
            TKelvaronForm::EventsSuppressed inner(KelvaronForm);
            QVERIFY(KelvaronForm->suppressEvents());
        }
        // The flag goes from false to true with the outer scope, and the inner one finds true.
        // Were the inner one to set false at its end instead of what it found, this check would
        // fail.
        QVERIFY(KelvaronForm->suppressEvents());
    }
    QVERIFY(!KelvaronForm->suppressEvents());
}

void TestShell::aboutDialog()
{
    testing::Sandbox sandbox;
    testing::Forms forms;
    QList<platform::ShellRequest> requests;
    // Requests are recorded here instead of starting a program. The lambda holds a reference to
    // the local list, so the runner is reset before the test ends.
    platform::setShellRunner([&](const platform::ShellRequest &r) { requests << r; });
    TTessmarkAboutForm *about = TessmarkAboutForm;
    QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    QCOMPARE(about->size(), QSize(394, 286));
    QCOMPARE(about->Label8->text(), QStringLiteral("Interbase Kelvaron Administration Utility"));
    QVERIFY(about->Label8->font().bold());
    QCOMPARE(about->Label9->text(), QStringLiteral("Version 1.0"));
    QCOMPARE(about->Label10->text(), QStringLiteral("See Kelvaron.wri for further information"));
    QCOMPARE(about->Label11->text(), QStringLiteral("Kelvaron.wri"));
    QVERIFY(about->Label11->font().underline());
    QCOMPARE(about->SpeedButton1->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(about->OKButton->isDefault());

    about->show();
    // The link makes the same request at every click; the dialog stays open.
    QTest::mouseClick(about->SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(about->SpeedButton1, Qt::LeftButton);
    QCOMPARE(requests.size(), 2);
    // The second request is examined, which shows that the first click left nothing behind that
    // alters the next.
    QCOMPARE(requests[1].program, QStringLiteral("WORDPAD.EXE"));
    QCOMPARE(requests[1].document, QStringLiteral("KELVARON.WRI"));
    QCOMPARE(requests[1].workingDirectory, QString());
    QCOMPARE(requests[1].owner, about);
    QVERIFY(about->isVisible());

    // Esc does not close it; Enter presses OK.
    QTest::keyClick(about, Qt::Key_Escape);
    // Escape has to be tried before Enter, since Enter closes the dialog.
    QVERIFY(about->isVisible());
    QTest::keyClick(about, Qt::Key_Return);
    QVERIFY(!about->isVisible());
    QCOMPARE(about->result(), int(QDialog::Accepted));
    platform::setShellRunner({});
    QVERIFY(forms.ui.boxes.isEmpty());
}

// Connected, the About dialog and the journal's connect line name the server's version as the
// server reports it.
void TestShell::theServerVersionIsNamed()
{
    testing::Window w;
    QCOMPARE(TessmarkAboutForm->ServerLabel->text(), QStringLiteral("Not connected"));
    w.connectAs();
    // The expected version is asked from the server through the test's own query, so the test is
    // not tied to one release.
    const QString server = QStringLiteral("Firebird ")
                           + testing::Check(w.db).rows(QStringLiteral(
                               "SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE"))[0];
    QString shown;
    // The label is read while the dialog is being shown, so the text compared is the one a user
    // would see at that moment.
    w.ui().onModal = [&](QDialog *dialog) {
        shown = TessmarkAboutForm->ServerLabel->text();
        return int(dialog == TessmarkAboutForm ? QDialog::Accepted : QDialog::Rejected);
    };
    KelvaronForm->AboutButton->click();
    QCOMPARE(shown, QStringLiteral("Connected to ") + server);
    QFile journal(platform::Journal::path());
    QVERIFY(journal.open(QIODevice::ReadOnly));
    // Dropping empty parts removes the piece after the final line break, so that last() is the
    // last line written.
    const QStringList lines = QString::fromUtf8(journal.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // section() from field 1 leaves out the line's first field, which is not compared, and keeps
    // the rest with its tabs.
    QCOMPARE(lines.last().section(QLatin1Char('\t'), 1), QStringLiteral("TEST\tSYSDBA\tconnect ") + server);
}

// The test does not run the application's own event loop, so it checks the conditions under which
// Qt would end it: the form counts for quitting, quitting on the last closed window is on, and the
// button closes the form without a question.
void TestShell::exitEndsTheProgram()
{
    testing::Sandbox sandbox;
    testing::Forms forms;
    forms.show();
    // Closing the main form is what ends the event loop: it is the one window that quits.
    QVERIFY(KelvaronForm->testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(QApplication::quitOnLastWindowClosed());
    KelvaronForm->ExitButton->click();
    QVERIFY(!KelvaronForm->isVisible());
    QVERIFY(forms.ui.boxes.isEmpty());
}

// The real progress dialog: none for a moment, then modal, with its caption, label and Cancel.
void TestShell::realProgressDialog()
{
    platform::Ui real;
    // Searches the visible top-level widgets, since platform::Ui is not asked for its dialog. The
    // cast null at the end gives both return statements the same type, which the lambda's deduced
    // return type requires.
    auto findDialog = [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible())
                return d;
        }
        return static_cast<QProgressDialog *>(nullptr);
    };
    QVERIFY(real.progress(0, 150));
    QVERIFY(!findDialog());
    // Waits past the delay before the dialog may appear; the progress() call that follows is the
    // one after which it must be visible.
    QTest::qWait(550);
    QVERIFY(real.progress(1, 150));
    QProgressDialog *dialog = findDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Kelvaron"));
    // The index passed to progress() counts from zero, the label from one: index 1 reads as
    // statement 2.
    QCOMPARE(dialog->labelText(), QStringLiteral("Sending statement 2 of 150\u2026"));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QPushButton *cancel = dialog->findChild<QPushButton *>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    // progress() returns true to go on; after the click on Cancel the next call returns false,
    // which tells the sender to stop.
    QVERIFY(!real.progress(2, 150));
    real.endProgress();
    QVERIFY(!findDialog());
}

// QTEST_MAIN supplies main() with a QApplication and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
