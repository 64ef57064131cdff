/*
 * Shows the program's modal boxes and dialogs with Qt widgets, and holds the one current Ui that
 * callers reach through ui(). The boxes built here take the active window as their parent and
 * exist only for the length of the call. The progress dialog is different: it and its clock live
 * in shared state between calls, started by progress and cleared by endProgress. Journal warnings
 * look up ui() when they are raised, so they reach whichever Ui is installed at that moment.
 */
#include "platform/Ui.h"

#include "platform/Journal.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QVBoxLayout>
#include <memory>

namespace platform {

namespace {
// g_ui starts at the real boxes and setUi never stores a null pointer, so ui() can dereference it
// without a check.
Ui g_realUi;
Ui *g_ui = &g_realUi;
} // namespace

void Ui::errorBox(const QString &caption, const QString &text)
{
    // This is a virtual call, so a replacement that overrides only messageBox receives the error
    // boxes too.
    messageBox(caption, text, QMessageBox::Critical, QMessageBox::Ok);
}

QMessageBox::StandardButton Ui::messageBox(const QString &caption, const QString &text, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setTextFormat(Qt::PlainText); // names may hold anything, markup included
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton Ui::askDefaultNo(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setTextFormat(Qt::PlainText);
    // Pressing Enter straight away answers No, so Yes takes a deliberate choice.
    box.setDefaultButton(QMessageBox::No);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

namespace {

struct ProgressState
{
    std::unique_ptr<QProgressDialog> dialog;
    QElapsedTimer clock;
};

ProgressState &progressState()
{
    static ProgressState state;
    return state;
}

} // namespace

// The dialog can only appear during a call, once 500 ms have passed since the first one. With
// statements of 200 ms each, the calls come at 0, 200, 400 and 600 ms, so the fourth, with done =
// 3, creates it and reads "statement 4". A quicker command shows nothing.
bool Ui::progress(int done, int total)
{
    ProgressState &state = progressState();
    if (done == 0 || !state.clock.isValid()) {
        state.dialog.reset();
        state.clock.start();
    }
    if (!state.dialog && state.clock.elapsed() >= 500) {
        state.dialog = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancel"), 0, total,
                                                         QApplication::activeWindow());
        state.dialog->setObjectName(QStringLiteral("ProgressDialog"));
        state.dialog->setWindowTitle(QStringLiteral("Kelvaron"));
        state.dialog->setWindowModality(Qt::ApplicationModal);
        // Left on, these two would make Qt reset and hide the dialog by itself as soon as its
        // value reached total.
        state.dialog->setAutoClose(false);
        state.dialog->setAutoReset(false);
        // The clock above has already done the waiting, so Qt's own delay is turned off.
        state.dialog->setMinimumDuration(0);
        state.dialog->show();
    }
    if (!state.dialog)
        return true;
    state.dialog->setLabelText(QStringLiteral("Sending statement %1 of %2\u2026").arg(done + 1).arg(total));
    state.dialog->setValue(done);
    // A click on Cancel and the repainting are handled here while the command holds the thread.
    // Other handlers can run at this point too; the application-wide modality keeps user input
    // away from the other windows meanwhile.
    QCoreApplication::processEvents();
    return !state.dialog->wasCanceled();
}

void Ui::endProgress()
{
    progressState().dialog.reset();
    // An invalid clock makes the next progress call start afresh even if its done is not 0.
    progressState().clock.invalidate();
}

QString Ui::saveFileName(const QString &caption, const QStringList &filters, QString *chosenFilter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, QString(),
                                        filters.join(QStringLiteral(";;")), chosenFilter);
}

bool Ui::inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    QDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(caption);
    auto *layout = new QVBoxLayout(&box);
    auto *label = new QLabel(prompt, &box);
    label->setObjectName(QStringLiteral("InputPrompt"));
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto *edit = new QLineEdit(value, &box);
    edit->setObjectName(QStringLiteral("InputEdit"));
    // This also cuts an initial value that is longer than 255 characters.
    edit->setMaxLength(255);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    // The size hint depends on the finished layout, so the width is set last: a hint of 220 gives
    // 300, a hint of 420 stays 420.
    box.setFixedWidth(qMax(box.sizeHint().width(), 300));
    if (box.exec() != QDialog::Accepted)
        return false;
    // Reached only after OK; on Cancel the caller's value keeps its old text.
    value = edit->text();
    return true;
}

int Ui::execModal(QDialog *dialog)
{
    return dialog->exec();
}

void Ui::execMenu(QMenu *menu, const QPoint &globalPos)
{
    menu->exec(globalPos);
}

Ui &ui()
{
    return *g_ui;
}

void setUi(Ui *replacement)
{
    g_ui = replacement ? replacement : &g_realUi;
}

void showJournalWarnings()
{
    Journal::setWarningHandler([](const QString &text) {
        ui().messageBox(QStringLiteral("Kelvaron"), text, QMessageBox::Warning, QMessageBox::Ok);
    });
}

} // namespace platform
