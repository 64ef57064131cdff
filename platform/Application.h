#pragma once

#include "platform/Ui.h"

#include <QString>
#include <functional>

// The application: its title, and the one dispatch every event handler runs through. The boxes
// it shows are in platform/Ui.h.
namespace platform {

// The application object's title: the taskbar text and the caption of the default error box.
QString applicationTitle();
void setApplicationTitle(const QString &title);

// The default error box's text: the message with a full stop added exactly when its last
// character sorts after ".".
QString errorBoxText(const QString &message);

// Runs one event handler. An error that escapes it is shown in the default error box; a
// silent abort shows nothing. Answers true when the handler ran to its end.
bool dispatch(const std::function<void()> &handler);
// Whether a handler is running: an event loop entered from inside one (a modal dialog, a
// progress box that lets events through) must not start another piece of work.
bool handlerRunning();

// Runs once the outermost handler that met a lost connection has ended (its error already
// shown), so that the window can close what it had open on the connection while none of its
// datasets is in the middle of a move. Empty: nothing runs.
void setConnectionLostHandler(std::function<void()> handler);

} // namespace platform
