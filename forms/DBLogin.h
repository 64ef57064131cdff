#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog: the alias shown, the user name kept from one login to the next, the
// password asked for every time. OK is enabled exactly while both boxes hold text.
class TLoginForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLoginForm(QWidget *parent = nullptr);

    QFrame *Bevel1;
    QLabel *Label1;
    QLineEdit *DatabaseEdit;
    QLabel *Label3;
    QLineEdit *UserNameEdit;
    QLabel *Label2;
    QLineEdit *PasswordEdit;
    QPushButton *OKButton;
    QPushButton *CancelButton;

    void FormShow();
    void EditChange();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TLoginForm *LoginForm;
