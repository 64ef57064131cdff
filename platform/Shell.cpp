#include "platform/Shell.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

// A Windows word processor does not exist here: the desktop's default opener stands in for
// it and picks whatever program the user has for the document's kind.
void openWithDesktop(const ShellRequest &request)
{
    const QDir dir(request.workingDirectory.isEmpty() ? QDir::currentPath() : request.workingDirectory);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return;
    QProcess::startDetached(opener, {dir.absoluteFilePath(request.document)}, dir.path());
}

ShellRunner g_runner;

} // namespace

void startProgramWithDocument(const ShellRequest &request)
{
    if (g_runner)
        g_runner(request);
    else
        openWithDesktop(request);
}

void setShellRunner(ShellRunner runner)
{
    g_runner = std::move(runner);
}

} // namespace platform
