// The program entry: the application object, the program's windows (the main one first), and
// the event loop until the main window closes.

#include "forms/PrivEdit.h"
#include "forms/ProgramForms.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const ProgramForms forms;
    KelvaronForm->show();
    return app.exec();
}
