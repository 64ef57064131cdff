// The one write path as the window runs it: the runner beneath it, its questions answered with
// the window's boxes; the login and the server it is made on.

#include "forms/PrivEdit.h"
#include "platform/Application.h"
#include "rules/Runner.h"

#include <QMessageBox>

namespace {

// The window's answers to a command's questions: its boxes.
class Boxes : public plans::Questions
{
public:
    bool agree(const QString &question) override
    {
        return platform::ui().askDefaultNo(QStringLiteral("Kelvaron"), question) == QMessageBox::Yes;
    }
    bool progress(int sent, int total) override { return platform::ui().progress(sent, total); }
    void endProgress() override { platform::ui().endProgress(); }
    void tell(const QString &caption, const QString &text, Level level) override
    {
        platform::ui().messageBox(caption, text,
                                  level == Error     ? QMessageBox::Critical
                                  : level == Warning ? QMessageBox::Warning
                                                     : QMessageBox::Information,
                                  QMessageBox::Ok);
    }
};

} // namespace

// ---- The one write path -------------------------------------------------------------------

plans::ServerRows &TKelvaronForm::serverRows()
{
    if (!m_serverRows)
        m_serverRows = std::make_unique<plans::ServerRows>(Database);
    return *m_serverRows;
}

plans::Login TKelvaronForm::login()
{
    if (m_loginOf != Database->attachmentNumber()) {
        m_login = serverRows().login();
        m_loginOf = Database->attachmentNumber();
        plans::useServerRules(m_login);
    }
    return m_login;
}

TKelvaronForm::PlanOutcome TKelvaronForm::runPlan(const CommandRun &run, const std::function<plans::Plan()> &planner,
                                                  plans::Plan *sent)
{
    Boxes boxes;
    plans::Runner runner(Database, ChangeQuery, serverRows(), m_history);
    return runner.run(run, planner, login(), Database->aliasName, boxes, sent, &m_askedPlan);
}

QString TKelvaronForm::serverText()
{
    return QStringLiteral("Firebird ") + login().engineVersion;
}

void TKelvaronForm::runCommand(const std::function<void()> &command)
{
    try {
        command();
    } catch (...) {
        // The first error is the one shown, also when the re-read fails too.
        try {
            SuppressEvents = false;
            MasterQueryAfterScroll();
            MasterQuery->enableControls();
        } catch (...) {
        }
        throw;
    }
}
