/*
 * Lets the user pick one or more entries from a list, with OK available only while something is
 * selected. The constructor builds and wires the controls; each show disables OK, and each later
 * change of the selection sets it again. Both handlers run through platform::dispatch. The buttons
 * do no more than end the dialog with accept or reject, so the choice stays in CopyList for the
 * caller to read.
 */
#include "forms/CopyPriv.h"

#include "platform/Application.h"
#include "platform/Widgets.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

// Null until someone assigns it: the constructor does not set it.
TCopyForm *CopyForm = nullptr;

TCopyForm::TCopyForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("CopyForm"));
    setWindowTitle(QStringLiteral("Copy Privileges"));
    setFont(platform::defaultFont());
    setFixedSize(193, 281);

    CopyLabel = new QLabel(this);
    CopyLabel->setObjectName(QStringLiteral("CopyLabel"));
    CopyLabel->setGeometry(8, 3, 177, 28);
    CopyLabel->setWordWrap(true);
    CopyLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CopyLabel->setTextFormat(Qt::PlainText); // it shows names, which may hold anything

    CopyList = new QListWidget(this);
    CopyList->setObjectName(QStringLiteral("CopyList"));
    CopyList->setGeometry(8, 32, 177, 212);
    CopyList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view may measure one entry and assume the rest match, which holds because the style
    // sheet below gives each the same height.
    CopyList->setUniformItemSizes(true);
    // Entries stay in the order in which they were added.
    CopyList->setSortingEnabled(false);
    CopyList->setStyleSheet(QStringLiteral("QListWidget::item { height: 13px; }"));

    OKButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(12, 252, 81, 25);
    OKButton->setDefault(true);
    CancelButton
        = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(101, 252, 81, 25);
    // Enter presses the button that has the focus, Cancel included; elsewhere it presses OK.
    CancelButton->setAutoDefault(true);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Every change of the selection counts: mouse, keyboard, Shift-click, Ctrl+A.
    connect(CopyList, &QListWidget::itemSelectionChanged, this,
            [this] { platform::dispatch([this] { CopyListClick(); }); });

    setTabOrder(CopyList, OKButton);
    setTabOrder(OKButton, CancelButton);
}

void TCopyForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    platform::dispatch([this] { FormShow(); });
}

// Disables OK without looking at the list: an entry selected before the show leaves it disabled
// until the selection next changes.
void TCopyForm::FormShow()
{
    OKButton->setEnabled(false);
}

void TCopyForm::CopyListClick()
{
    // Asked of the selection itself: listing thousands of entries at every click is not needed.
    OKButton->setEnabled(CopyList->selectionModel()->hasSelection());
}
