#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// The modal chooser of copy targets. It only collects the choice; the main window acts on it.
class TCopyForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCopyForm(QWidget *parent = nullptr);

    QLabel *CopyLabel;
    QListWidget *CopyList;
    QPushButton *OKButton;
    QPushButton *CancelButton;

    void FormShow();
    void CopyListClick();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TCopyForm *CopyForm;
