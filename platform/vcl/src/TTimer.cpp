#include "TTimer.h"

#include <QThread>

TTimer::TTimer(QObject* owner) : QObject(owner), m_timer(this)
{
    m_timer.setSingleShot(false);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    applySoon();
}

TTimer::~TTimer()
{
    m_timer.stop();
}

void TTimer::SetInterval(uint32_t milliseconds)
{
    if (m_interval.exchange(milliseconds) != milliseconds)
        applySoon();
}

void TTimer::SetEnabled(bool enabled)
{
    if (m_enabled.exchange(enabled) != enabled)
        applySoon();
}

void TTimer::applySoon()
{
    if (QThread::currentThread() == thread()) {
        apply();
        return;
    }
    // A QTimer may only be started and stopped by its own thread. The call
    // is dropped when the timer is gone by then.
    QMetaObject::invokeMethod(this, [this] { apply(); }, Qt::QueuedConnection);
}

void TTimer::apply()
{
    const uint32_t interval = m_interval.load();
    if (m_enabled.load() && interval > 0) {
        m_timer.start(interval > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(interval));
    } else {
        m_timer.stop();
    }
}

void TTimer::tick()
{
    if (!m_enabled.load() || m_interval.load() == 0)
        return;
    // A copy, so that a handler that replaces OnTimer does not destroy the
    // function that is running.
    const std::function<void()> handler = OnTimer;
    if (handler)
        handler();
}
