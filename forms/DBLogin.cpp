/*
 * Asks for a user name and password for a database whose name it shows but does not let the user
 * edit. The constructor builds the boxes and connects both editable ones to EditChange, which
 * decides whether OK can be pressed. Each show runs FormShow, which only places the focus. The
 * dialog makes no connection itself: the caller fills the boxes before showing it and reads them
 * after it is accepted.
 */
#include "forms/DBLogin.h"

#include "platform/Application.h"
#include "platform/Widgets.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

TLoginForm *LoginForm = nullptr;

TLoginForm::TLoginForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("Database Login"));
    setFont(platform::defaultFont());
    setFixedSize(249, 168);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(8, 8, 233, 113);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);

    auto edit = [this](const char *name, int x, int y, int w, int h) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(x, y, w, h);
        return e;
    };
    // The buddy is what makes an underlined letter work: Alt+U moves the focus to UserNameEdit,
    // Alt+P to PasswordEdit. A null buddy leaves a plain caption.
    auto label = [this](const char *name, const QString &text, int x, int y, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->move(x, y);
        l->setBuddy(buddy);
        l->adjustSize();
        return l;
    };

    DatabaseEdit = edit("DatabaseEdit", 84, 23, 145, 21);
    DatabaseEdit->setReadOnly(true);
    // Tab skips this box, but a click still focuses it, so its text can be selected and copied.
    DatabaseEdit->setFocusPolicy(Qt::ClickFocus);
    QPalette face = DatabaseEdit->palette();
    // The button colour as background shows that the box is not for typing.
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    DatabaseEdit->setPalette(face);

    UserNameEdit = edit("UserNameEdit", 84, 53, 145, 21);
    UserNameEdit->setText(QStringLiteral("SYSDBA"));
    PasswordEdit = edit("PasswordEdit", 84, 83, 145, 22);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    // 42 is the character code of the asterisk, shown for each typed character.
    PasswordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    PasswordEdit->setFont(platform::fixedFont(11, true));

    Label1 = label("Label1", QStringLiteral("Database:"), 20, 26, nullptr);
    Label3 = label("Label3", QStringLiteral("&User Name:"), 20, 56, UserNameEdit);
    Label2 = label("Label2", QStringLiteral("&Password:"), 20, 86, PasswordEdit);

    OKButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(40, 136, 81, 25);
    OKButton->setDefault(true);
    // The name is preset before the signals are connected, so EditChange has not run yet; the
    // password is still empty, hence OK starts disabled.
    OKButton->setEnabled(false);
    CancelButton
        = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(128, 136, 81, 25);
    // Enter presses the button that has the focus, Cancel included; elsewhere it presses OK.
    CancelButton->setAutoDefault(true);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires when code sets the text, so a caller that clears an old password
    // disables OK as well.
    for (QLineEdit *e : {UserNameEdit, PasswordEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { platform::dispatch([this] { EditChange(); }); });

    setTabOrder(UserNameEdit, PasswordEdit);
    setTabOrder(PasswordEdit, OKButton);
    setTabOrder(OKButton, CancelButton);
}

void TLoginForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    platform::dispatch([this] { FormShow(); });
}

// Puts the focus on the first box that needs typing: with the preset name in place that is the
// password.
void TLoginForm::FormShow()
{
    if (UserNameEdit->text().isEmpty())
        UserNameEdit->setFocus();
    else
        PasswordEdit->setFocus();
}

// Nothing is trimmed, so a single space counts as text in either box.
void TLoginForm::EditChange()
{
    OKButton->setEnabled(!UserNameEdit->text().isEmpty() && !PasswordEdit->text().isEmpty());
}
