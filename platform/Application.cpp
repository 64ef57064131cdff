/*
 * Runs event handlers and turns the exceptions they let out into error boxes. dispatch() may be
 * entered again from inside a handler; g_depth counts the levels, and a lost connection met at any
 * of them waits in g_lostPending until the outermost one has ended.
 */
#include "platform/Application.h"

#include "platform/Errors.h"

#include <QApplication>

namespace platform {

namespace {
QString g_title;
std::function<void()> g_connectionLost;
int g_depth = 0; // handlers running, one inside another
bool g_lostPending = false; // a lost connection met by one of them, not yet handed on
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
    // "Not found" becomes "Not found.", while a text ending in ")" stays, since ")" sorts before
    // the full stop.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void setConnectionLostHandler(std::function<void()> handler)
{
    g_connectionLost = std::move(handler);
}

bool handlerRunning()
{
    return g_depth > 0;
}

bool dispatch(const std::function<void()> &handler)
{
    bool ended = false;
    ++g_depth;
    try {
        handler();
        ended = true;
    } catch (const SilentAbort &) {
    } catch (const Error &e) {
        if (const auto *engine = dynamic_cast<const EngineError *>(&e))
            g_lostPending = g_lostPending || engine->connectionLost();
        // Shown while g_depth still counts this handler, so handlerRunning() stays true as long as
        // the box is open.
        ui().errorBox(applicationTitle(), errorBoxText(e.message()));
    } catch (const std::exception &e) {
        ui().errorBox(applicationTitle(), errorBoxText(QString::fromUtf8(e.what())));
    }
    if (--g_depth == 0 && g_lostPending) {
        // Cleared first, because the handler itself runs through dispatch() and would otherwise be
        // started again at its end.
        g_lostPending = false;
        if (g_connectionLost)
            dispatch(g_connectionLost);
    }
    return ended;
}

} // namespace platform
