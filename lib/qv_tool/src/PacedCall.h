#pragma once
// An action a long loop of the GUI thread runs now and then rather than at
// every turn: processing the window's messages costs little once, but a
// loop of many thousand short turns would spend more time on it than on its
// work. Tick runs the action every so many turns, or sooner when the
// interval has passed since it last ran (turns that take long).

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

class PacedCall
{
  public:
    using Clock = std::chrono::steady_clock;
    // What keeps the program's windows answering from inside a loop.
    static constexpr int32_t GuiTurns = 32;
    static constexpr std::chrono::milliseconds GuiInterval{40};

    explicit PacedCall(std::function<void()> action, int32_t turns = GuiTurns,
                       std::chrono::milliseconds interval = GuiInterval)
        : m_action(std::move(action)), m_turns(turns), m_interval(interval), m_last(Clock::now())
    {
    }

    // One turn of the loop; runs the action when it is due (true then).
    bool Tick()
    {
        if (++m_done < m_turns && Clock::now() - m_last < m_interval)
            return false;
        Run();
        return true;
    }
    // Runs the action now.
    void Run()
    {
        if (m_action)
            m_action();
        m_done = 0;
        m_last = Clock::now();
    }

  private:
    std::function<void()> m_action;
    int32_t m_turns;
    std::chrono::milliseconds m_interval;
    int32_t m_done = 0;
    Clock::time_point m_last;
};
