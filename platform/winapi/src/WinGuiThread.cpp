#include "WinGuiThread.h"

#include "QVLog.h"
#include "WinError.h"
#include "WinEvent.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

const QEvent::Type kServeSentEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kPostedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct SentWork {
    std::function<void()> run;
    std::function<void()> cancel;
};

// The events posted to the GUI thread's dispatcher carry nothing but their
// type: the work waits in the state's queues, handed over under its lock. Each
// event is a copy Qt makes (QEvent::clone), so the posting thread writes
// nothing that the GUI thread reads outside that lock; application-wide event
// filters read every event's type, and Qt hands posted events over under a
// lock of its own that ThreadSanitizer cannot see.
QEvent* wakeEvent(QEvent::Type type)
{
    return QEvent(type).clone();
}

class GuiDispatcher;

// The process's one GUI-thread record. It lives until the process ends:
// worker threads may still reach it while the process shuts down.
struct GuiThreadState {
    std::mutex lock;
    GuiDispatcher* dispatcher = nullptr;
    std::thread::id guiThread;
    bool attached = false;
    std::deque<SentWork> sent;
    // Work posted without waiting, one kPostedEvent each, in posting order.
    std::deque<std::function<void()>> posted;
    int wakeFd = -1;
};

GuiThreadState& state()
{
    static GuiThreadState* s = new GuiThreadState;
    return *s;
}

void runLogged(const std::function<void()>& task, const char* what)
{
    try {
        task();
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, what << " exception: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, what << " exception");
    }
}

class GuiDispatcher : public QObject
{
public:
    using QObject::QObject;

    ~GuiDispatcher() override
    {
        // The application ends: nobody will serve the queue any more, so the
        // senders still waiting are released.
        std::deque<SentWork> orphans;
        std::deque<std::function<void()>> dropped; // their events die with this object
        {
            GuiThreadState& s = state();
            std::lock_guard<std::mutex> guard(s.lock);
            if (s.dispatcher == this) {
                s.dispatcher = nullptr;
                s.attached = false;
                s.guiThread = std::thread::id();
                orphans.swap(s.sent);
                dropped.swap(s.posted);
            }
        }
        for (SentWork& work : orphans) {
            if (work.cancel)
                work.cancel();
        }
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == kServeSentEvent) {
            ServeSentMessages();
            return true;
        }
        if (event->type() == kPostedEvent) {
            std::function<void()> task;
            {
                GuiThreadState& s = state();
                std::lock_guard<std::mutex> guard(s.lock);
                if (s.posted.empty())
                    return true;
                task = std::move(s.posted.front());
                s.posted.pop_front();
            }
            runLogged(task, "Posted message");
            return true;
        }
        return QObject::event(event);
    }
};

void kick(GuiThreadState& s)
{
    // Caller holds s.lock.
    if (s.wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(s.wakeFd, &one, sizeof(one));
    }
    QCoreApplication::postEvent(s.dispatcher, wakeEvent(kServeSentEvent), Qt::HighEventPriority);
}

} // namespace

bool AttachGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || app->thread() != QThread::currentThread()) {
        SetLastErrorFromErrno(EPERM);
        return false;
    }
    GuiThreadState& s = state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.attached)
            return s.guiThread == std::this_thread::get_id();
        if (s.wakeFd < 0)
            s.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        s.dispatcher = new GuiDispatcher(app); // deleted with the application
        s.guiThread = std::this_thread::get_id();
        s.attached = true;
    }
    // Once per thread, also when a later application object attaches again.
    static thread_local bool pumpInstalled = false;
    if (!pumpInstalled) {
        pumpInstalled = true;
        std::function<void()> previous = SetThreadWaitPump({});
        SetThreadWaitPump([previous] {
            if (previous)
                previous();
            ServeSentMessages();
        });
    }
    return true;
}

bool IsGuiThread()
{
    GuiThreadState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.attached && s.guiThread == std::this_thread::get_id();
}

void ServeSentMessages()
{
    if (!IsGuiThread())
        return;
    GuiThreadState& s = state();
    for (;;) {
        SentWork work;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            if (s.sent.empty())
                return;
            work = std::move(s.sent.front());
            s.sent.pop_front();
        }
        work.run();
    }
}

int SentMessageWakeDescriptor()
{
    GuiThreadState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.attached ? s.wakeFd : -1;
}

void ClearSentMessageWake()
{
    const int fd = SentMessageWakeDescriptor();
    if (fd >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t got = ::read(fd, &count, sizeof(count));
    }
}

bool CallOnGuiThread(const std::function<void()>& task)
{
    if (IsGuiThread()) {
        runLogged(task, "GUI thread call");
        return true;
    }
    struct Completion {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        bool ran = false;
    };
    auto completion = std::make_shared<Completion>();
    auto finish = [completion](bool ran) {
        std::lock_guard<std::mutex> guard(completion->lock);
        completion->finished = true;
        completion->ran = ran;
        completion->done.notify_all();
    };
    const bool queued = guithread::submitSent(
        [task, finish] {
            runLogged(task, "GUI thread call");
            finish(true);
        },
        [finish] { finish(false); });
    if (!queued)
        return false;
    std::unique_lock<std::mutex> guard(completion->lock);
    completion->done.wait(guard, [&] { return completion->finished; });
    if (!completion->ran)
        SetLastErrorFromErrno(ESHUTDOWN);
    return completion->ran;
}

namespace guithread {

bool submitSent(std::function<void()> run, std::function<void()> cancel)
{
    GuiThreadState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.attached || s.dispatcher == nullptr) {
        SetLastErrorFromErrno(ESHUTDOWN);
        return false;
    }
    s.sent.push_back(SentWork{std::move(run), std::move(cancel)});
    kick(s);
    return true;
}

bool post(std::function<void()> task)
{
    GuiThreadState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.attached || s.dispatcher == nullptr) {
        SetLastErrorFromErrno(ESHUTDOWN);
        return false;
    }
    s.posted.push_back(std::move(task));
    QCoreApplication::postEvent(s.dispatcher, wakeEvent(kPostedEvent));
    return true;
}

} // namespace guithread
