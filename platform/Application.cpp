#include "platform/Application.h"

#include "platform/Errors.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace platform {

namespace {
QString g_title;
Ui g_realUi;
Ui *g_ui = &g_realUi;
} // namespace

QString applicationTitle()
{
    return g_title;
}

void setApplicationTitle(const QString &title)
{
    g_title = title;
    QApplication::setApplicationName(title);
}

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

namespace {
int handlersRunning = 0;
}

bool handlerRunning()
{
    return handlersRunning > 0;
}

bool dispatch(const std::function<void()> &handler)
{
    struct Running
    {
        Running() { ++handlersRunning; }
        ~Running() { --handlersRunning; }
    } running;
    try {
        handler();
        return true;
    } catch (const SilentAbort &) {
    } catch (const EngineError &e) {
        ui().errorBox(applicationTitle(), errorBoxText(e.message()));
    } catch (const InputError &e) {
        ui().errorBox(applicationTitle(), errorBoxText(e.message()));
    } catch (const std::exception &e) {
        ui().errorBox(applicationTitle(), errorBoxText(QString::fromUtf8(e.what())));
    }
    return false;
}

void Ui::errorBox(const QString &caption, const QString &text)
{
    messageBox(caption, text, QMessageBox::Critical, QMessageBox::Ok);
}

QMessageBox::StandardButton Ui::messageBox(const QString &caption, const QString &text,
                                           QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool Ui::inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    QDialog box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(caption);
    auto *layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(prompt, &box));
    auto *edit = new QLineEdit(value, &box);
    edit->setObjectName(QStringLiteral("InputEdit"));
    edit->setMaxLength(255);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    box.setFixedWidth(qMax(box.sizeHint().width(), 300));
    if (box.exec() != QDialog::Accepted)
        return false;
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

} // namespace platform
