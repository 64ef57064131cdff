#pragma once

#include <QMessageBox>
#include <QString>

class QDialog;
class QMenu;
class QPoint;

namespace platform {

// The modal boxes and dialogs the program shows. Tests replace them with scripted answers;
// the program uses the real ones.
class Ui
{
public:
    virtual ~Ui() = default;
    virtual void errorBox(const QString &caption, const QString &text);
    virtual QMessageBox::StandardButton messageBox(const QString &caption, const QString &text, QMessageBox::Icon icon,
                                                   QMessageBox::StandardButtons buttons);
    // A Yes/No question whose default answer is No.
    virtual QMessageBox::StandardButton askDefaultNo(const QString &caption, const QString &text);
    // Called before each statement of a long command: shows a modal progress dialog once the
    // command has run for a moment, and answers false once the user has pressed its Cancel.
    virtual bool progress(int done, int total);
    // The long command has ended: the progress dialog goes.
    virtual void endProgress();
    // The standard input box: caption, prompt, one edit line of up to 255 characters.
    virtual bool inputQuery(const QString &caption, const QString &prompt, QString &value);
    // Shows a dialog modally and answers its result.
    virtual int execModal(QDialog *dialog);
    // Shows a popup menu at a screen position; the chosen item is triggered.
    virtual void execMenu(QMenu *menu, const QPoint &globalPos);
    // The standard save dialog: the file chosen (empty when cancelled) and which of the filters
    // was chosen with it.
    virtual QString saveFileName(const QString &caption, const QStringList &filters, QString *chosenFilter);
};

Ui &ui();
// Installs a replacement (tests); nullptr restores the real boxes. The caller keeps ownership.
void setUi(Ui *replacement);

// From now on a journal that cannot be written says so in a warning box, through whichever Ui
// is current (the program's start-up sets it once).
void showJournalWarnings();

} // namespace platform
