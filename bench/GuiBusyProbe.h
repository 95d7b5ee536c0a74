#pragma once
// How long the GUI thread stays away from its event loop: a timer that is
// due at once fires whenever the thread processes its events (the loop
// itself, or the message processing inside long operations), so the longest
// gap between two firings is the longest time a window of the program could
// not have answered the window manager or the user.

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace benchsupport
{

class GuiBusyProbe
{
  public:
    GuiBusyProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
    }
    GuiBusyProbe(const GuiBusyProbe&) = delete;
    GuiBusyProbe& operator=(const GuiBusyProbe&) = delete;

    // From now on: the operation starts right after this call.
    void Start()
    {
        m_longest = 0;
        m_longestEnd = 0;
        m_beats = 0;
        m_start = m_last = Clock::now();
        m_timer.start();
    }
    // The operation returned: its last stretch ends here.
    void Stop()
    {
        beat();
        m_timer.stop();
    }

    // The longest stretch without the event loop, in milliseconds, and when
    // (from Start) it ended.
    double LongestMs() const { return m_longest; }
    double LongestEndedAtMs() const { return m_longestEnd; }
    // The times the thread came back to its events.
    long Beats() const { return m_beats; }

  private:
    using Clock = std::chrono::steady_clock;
    void beat()
    {
        const Clock::time_point now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - m_last).count();
        if (gap > m_longest) {
            m_longest = gap;
            m_longestEnd = std::chrono::duration<double, std::milli>(now - m_start).count();
        }
        m_last = now;
        ++m_beats;
    }

    QTimer m_timer;
    Clock::time_point m_start;
    Clock::time_point m_last;
    double m_longest = 0;
    double m_longestEnd = 0;
    long m_beats = 0;
};

} // namespace benchsupport
