// What one step of the connection set-up came to: done, failed with the reason the user is
// shown, or cut short by a transfer that failed (the transport has said why on standard
// error; the attempt as a whole then reads as a server that went away). Every step returns
// one, and the first failure travels up unchanged.
#pragma once

#include "session.h"

#include <string>
#include <utility>

class [[nodiscard]] SetupResult {
public:
    static SetupResult done() { return SetupResult(Kind::Done, ConnectFailure::None, {}); }
    static SetupResult failed(ConnectFailure failure, std::string reason)
    {
        return SetupResult(Kind::Failed, failure, std::move(reason));
    }
    static SetupResult transferFailed()
    {
        return SetupResult(Kind::TransferFailed, ConnectFailure::None, {});
    }
    // A transfer's result as a step's.
    static SetupResult transferred(bool ok) { return ok ? done() : transferFailed(); }

    bool ok() const { return m_kind == Kind::Done; }
    explicit operator bool() const { return ok(); }
    bool isTransferFailure() const { return m_kind == Kind::TransferFailed; }
    bool isPasswordFailure() const
    {
        return m_kind == Kind::Failed
            && (m_failure == ConnectFailure::WrongPassword
                || m_failure == ConnectFailure::NoPassword);
    }

    // The outcome the user is shown; a failed transfer reads as lostReason.
    ConnectOutcome outcome(ConnectFailure lostFailure, const std::string& lostReason) const
    {
        if (m_kind == Kind::TransferFailed)
            return { lostFailure, lostReason };
        return { m_failure, m_reason };
    }

private:
    enum class Kind { Done, Failed, TransferFailed };
    SetupResult(Kind kind, ConnectFailure failure, std::string reason)
        : m_kind(kind)
        , m_failure(failure)
        , m_reason(std::move(reason))
    {
    }

    Kind m_kind;
    ConnectFailure m_failure;
    std::string m_reason;
};
