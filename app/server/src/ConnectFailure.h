#pragma once
// Why a connection's last connect failed, written by its thread and read by
// the supervisor, which logs an outage once instead of once per attempt.

#include "TQVString.h"

#include <mutex>

class ConnectFailure
{
  public:
    void note(const TQVString& reason)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_reason = reason;
    }
    // Empty until a connect failed.
    TQVString reason() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_reason;
    }

  private:
    mutable std::mutex m_lock;
    TQVString m_reason;
};
