#pragma once

#include "rules/Plans.h"
#include "rules/Undo.h"

#include <QString>
#include <functional>

namespace platform {
class Connection;
class Query;
} // namespace platform

namespace plans {

class ServerRows;

// What a command asks and tells while it runs: the window answers with its boxes, a test with
// scripted answers.
class Questions
{
public:
    virtual ~Questions() = default;
    // A plan that takes more than the command names, asked before anything is sent: true goes on.
    virtual bool agree(const QString &question) = 0;
    // A long plan, after each statement (sent of total): false cancels the whole command.
    virtual bool progress(int sent, int total) = 0;
    virtual void endProgress() = 0;
    // What the user should know once the command has ended: an error (a lone grant the server
    // refused), a warning (what the server changed nothing for) or a note (what was left).
    enum Level { Error, Warning, Note };
    virtual void tell(const QString &caption, const QString &text, Level level) = 0;
};

// One command as the journal, the undo history and the questions name it.
struct Command
{
    Command(QString caption_, QString subject_) : caption(std::move(caption_)), subject(std::move(subject_)) {}
    QString caption; // the journal's frame
    QString subject; // the object or user to check when a commit's outcome is unknown
    QString regrantedBy; // the login that gives back what the revokes take from others
    bool loneGrantReadOnly = false;
    bool askLeftAlone = false; // others' rows the login may not revoke are asked about first
    bool framed = false; // framed in the journal even when it sends one statement
    int undoes = -1; // the place in the history of the command it takes back
};

enum class Outcome { Sent, NothingToSend, Refused, Declined };

// The one write path. Works out the plan, asks about what it would take from others beyond what
// the command names (and, where asked for, about others' rows the login may not revoke), then
// sends it in one write transaction committed at its end, every statement journalled, and keeps
// what it changed for undo. A plan the user agreed to is worked out again inside that
// transaction; when it no longer sends or takes the same, nothing is sent and the user is asked
// again. Any failure rolls back and raises with the statement and the server's message, except a
// failed lone grant, which is told as the relation being read-only; a connection lost during
// COMMIT raises saying the outcome is unknown. No widget: the questions go to a Questions.
class Runner
{
public:
    // db: the attachment the command's transaction is on; statements: the query every statement
    // goes through; rows: what plans are read from; history: where what it changed is kept.
    Runner(platform::Connection *db, platform::Query *statements, ServerRows &rows, History &history);

    // alias: as the journal names it. sent: the plan that went (or the last one worked out).
    // asked: the plan last asked about.
    Outcome run(const Command &command, const std::function<Plan()> &planner, const Login &login, const QString &alias,
                Questions &questions, Plan *sent = nullptr, Plan *asked = nullptr);

    // What a plan's question asks about; empty when the plan takes nothing beyond what the
    // command names.
    static QString questionText(const Plan &plan, const Command &command, const QString &login);

private:
    platform::Connection *m_db;
    platform::Query *m_statements;
    ServerRows &m_rows;
    History &m_history;
};

} // namespace plans
