#pragma once

#include "FTPAction.h"

#include <QString>
#include <QVariant>

#include <memory>

class FTPStatus;

// A job of several FTP steps, run one action at a time: whoever runs it asks GetAction once, then
// ProcessAction once per finished action, until no further action comes. Subclasses implement the
// hooks; a subclass's constructor stores its arguments and then calls InitializeOnce (else the first
// GetAction or ProcessAction does), so the Initialize hook sees them.
class FTPSequence : public FTPObject
{
public:
    FTPSequence() = default;
    ~FTPSequence() override = default;

    std::shared_ptr<FTPAction> GetAction(FTPStatus &status);
    bool ProcessAction(FTPStatus &status, const std::shared_ptr<FTPAction> &finished, std::shared_ptr<FTPAction> &next);

    QString Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    QString State() const { return m_state; }
    void SetState(const QString &state) { m_state = state; }
    bool Failed() const { return m_failed; }
    void SetFailed(bool failed) { m_failed = failed; }
    QVariant Result() const { return m_result; }
    bool HasResult() const { return m_result.isValid() || m_failure.Code() != 0 || !m_failure.Message().isEmpty(); }
    // The reply that failed a directory sequence (the first one).
    FTPResponse FailedResponse() const { return m_failure; }
    std::shared_ptr<FTPAction> LastAction() const { return m_action; }
    bool HasStarted() const { return m_started; }

protected:
    void InitializeOnce();
    void SetResult(const QVariant &value) { m_result = value; }
    void SetFailedResponse(const FTPResponse &reply) { m_failure = reply; }

    virtual bool ActionCompleted(FTPStatus &, const std::shared_ptr<FTPAction> &, std::shared_ptr<FTPAction> &) { return false; }
    virtual std::shared_ptr<FTPAction> StartSequence(FTPStatus &) { return nullptr; }
    virtual void Initialize() {}

private:
    std::shared_ptr<FTPAction> m_action;
    bool m_initialized = false;
    QVariant m_result;
    FTPResponse m_failure;
    bool m_failed = false;
    QString m_name;
    QString m_state;
    bool m_started = false;
};
