#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace platform {

// One request to the desktop: start a program on a document. The arguments travel as a list,
// never through a shell command line, and the result is not looked at.
struct ShellRequest
{
    QWidget *owner = nullptr;
    QString program;
    QString document;
    QString workingDirectory; // empty: the program's current directory
};

void startProgramWithDocument(const ShellRequest &request);

// Tests replace the desktop with a recorder so that no test starts a real program.
using ShellRunner = std::function<void(const ShellRequest &)>;
void setShellRunner(ShellRunner runner); // an empty runner restores the desktop

} // namespace platform
