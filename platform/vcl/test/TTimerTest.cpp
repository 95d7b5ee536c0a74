#include "TTimer.h"
#include "VclTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

namespace {

// Lets the event loop run for the span, so that a timer that should stay
// quiet gets every chance to fire.
void runEventsFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

TEST(TTimer, StartsEnabledWithTheLibraryDefaults)
{
    TTimer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_EQ(timer.Tag, 0);
}

TEST(TTimer, FiresRepeatedlyWhileEnabledAndStopsWhenDisabled)
{
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 60000));
    timer.SetEnabled(false);
    const int stopped = ticks;
    runEventsFor(60);
    EXPECT_EQ(ticks, stopped);
}

TEST(TTimer, AHandlerThatDisablesItsTimerMakesAOneShot)
{
    TTimer timer;
    timer.SetEnabled(false);
    timer.SetInterval(5);
    int ticks = 0;
    timer.OnTimer = [&] {
        timer.SetEnabled(false);
        ++ticks;
    };
    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 1; }, 60000));
    runEventsFor(60);
    EXPECT_EQ(ticks, 1);
    // Enabling again gives one more.
    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 60000));
    runEventsFor(60);
    EXPECT_EQ(ticks, 2);
}

TEST(TTimer, ADisabledTimerNeverFiresEvenWithATickDue)
{
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(2);
    // Let the interval pass without serving events, so its tick is due.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    timer.SetEnabled(false);
    runEventsFor(40);
    EXPECT_EQ(ticks, 0);
}

TEST(TTimer, IntervalZeroNeverFires)
{
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(0);
    runEventsFor(40);
    EXPECT_EQ(ticks, 0);
}

TEST(TTimer, AnotherThreadMayEnableItAndTheHandlerRunsOnTheTimersThread)
{
    TTimer timer;
    timer.SetEnabled(false);
    timer.SetInterval(5);
    QThread* handlerThread = nullptr;
    timer.OnTimer = [&] {
        handlerThread = QThread::currentThread();
        timer.SetEnabled(false);
    };
    std::thread worker([&] { timer.SetEnabled(true); });
    worker.join();
    EXPECT_TRUE(timer.Enabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return handlerThread != nullptr; }, 60000));
    EXPECT_EQ(handlerThread, QThread::currentThread());
}

// Counts the queued calls (QEvent::MetaCall) delivered to one object of the
// GUI thread, seen by a filter on the application; the object is compared by
// its address only, so it may be gone.
class QueuedCallsTo : public QObject
{
public:
    explicit QueuedCallsTo(const QObject* target) : m_target(target)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~QueuedCallsTo() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (receiver == m_target && event->type() == QEvent::MetaCall)
            ++calls;
        return false;
    }

    int calls = 0;

private:
    const QObject* m_target;
};

TEST(TTimer, AChangeQueuedForATimerThatIsGoneIsDropped)
{
    auto timer = std::make_unique<TTimer>();
    timer->SetEnabled(false);
    {
        // While the timer lives, another thread's change reaches it as one
        // queued call.
        QueuedCallsTo seen(timer.get());
        std::thread worker([&] { timer->SetEnabled(true); });
        worker.join();
        runEventsFor(20);
        EXPECT_EQ(seen.calls, 1);
    }
    timer->SetEnabled(false);
    std::thread worker([&] { timer->SetEnabled(true); });
    worker.join();
    QueuedCallsTo seen(timer.get());
    timer.reset();
    runEventsFor(20);
    EXPECT_EQ(seen.calls, 0);
}

TEST(TTimer, AHandlerMayReplaceItselfAndKeepsTheTag)
{
    TTimer timer;
    timer.SetInterval(5);
    timer.Tag = reinterpret_cast<intptr_t>(&timer);
    int first = 0;
    int second = 0;
    timer.OnTimer = [&] {
        ++first;
        timer.OnTimer = [&] {
            ++second;
            timer.SetEnabled(false);
        };
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return second >= 1; }, 60000));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(reinterpret_cast<TTimer*>(timer.Tag), &timer);
}

} // namespace
