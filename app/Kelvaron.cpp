// The program entry: the application object, its title, the four forms created hidden with
// the main form first, and the event loop until the main form closes.

#include "forms/CopyPriv.h"
#include "forms/DBLogin.h"
#include "forms/PrivEdit.h"
#include "forms/RolesForm.h"
#include "forms/TessmarkAbout.h"
#include "platform/Application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    platform::setApplicationTitle(QStringLiteral("Kelvaron"));

    KelvaronForm = new TKelvaronForm;
    CopyForm = new TCopyForm;
    RolesForm = new TRolesForm;
    LoginForm = new TLoginForm;
    TessmarkAboutForm = new TTessmarkAboutForm;

    KelvaronForm->show();
    const int result = app.exec();

    delete TessmarkAboutForm;
    delete LoginForm;
    delete RolesForm;
    delete CopyForm;
    delete KelvaronForm;
    return result;
}
