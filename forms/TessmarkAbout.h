#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

// The About dialog: icon, title, version and a link to the documentation file.
class TTessmarkAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TTessmarkAboutForm(QWidget *parent = nullptr);

    QFrame *Bevel1;
    QLabel *Image1;
    QFrame *Bevel2;
    QLabel *Label8;
    QLabel *Label9;
    QLabel *Label10;
    QLabel *Label11;
    QLabel *ServerLabel;
    QToolButton *SpeedButton1;
    QFrame *Bevel3;
    QPushButton *OKButton;

    void SpeedButton1Click();
    // The server the window is connected to, as it reports its version ("Firebird 4.0.7"); empty
    // when it is connected to none.
    void setServer(const QString &server);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

extern TTessmarkAboutForm *TessmarkAboutForm;
