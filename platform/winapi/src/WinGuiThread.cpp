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

// Qt hands a posted event to the GUI thread under its own lock, which
// ThreadSanitizer cannot see (Qt is not built with it). The poster announces
// each event it hands over and the dispatcher takes it before reading it, so
// what the poster wrote into the event (its type, the posted work) counts as
// written before the GUI thread reads it. Nothing in other builds.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DEVODIR_ANNOTATE_HANDOFF 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(DEVODIR_ANNOTATE_HANDOFF)
#define DEVODIR_ANNOTATE_HANDOFF 1
#endif
#ifdef DEVODIR_ANNOTATE_HANDOFF
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace {

QEvent* announceHandOff(QEvent* event)
{
#ifdef DEVODIR_ANNOTATE_HANDOFF
    __tsan_release(event);
#endif
    return event;
}

void takeHandOff([[maybe_unused]] QEvent* event)
{
#ifdef DEVODIR_ANNOTATE_HANDOFF
    __tsan_acquire(event);
#endif
}

const QEvent::Type kServeSentEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kPostedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct SentWork {
    std::function<void()> run;
    std::function<void()> cancel;
};

class PostedWorkEvent : public QEvent
{
public:
    explicit PostedWorkEvent(std::function<void()> task) : QEvent(kPostedEvent), m_task(std::move(task)) {}
    void run() { m_task(); }

private:
    std::function<void()> m_task;
};

class GuiDispatcher;

// The process's one GUI-thread record. It lives until the process ends:
// worker threads may still reach it while the process shuts down.
struct GuiThreadState {
    std::mutex lock;
    GuiDispatcher* dispatcher = nullptr;
    std::thread::id guiThread;
    bool attached = false;
    std::deque<SentWork> sent;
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
        {
            GuiThreadState& s = state();
            std::lock_guard<std::mutex> guard(s.lock);
            if (s.dispatcher == this) {
                s.dispatcher = nullptr;
                s.attached = false;
                s.guiThread = std::thread::id();
                orphans.swap(s.sent);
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
        takeHandOff(event);
        if (event->type() == kServeSentEvent) {
            ServeSentMessages();
            return true;
        }
        if (event->type() == kPostedEvent) {
            runLogged([event] { static_cast<PostedWorkEvent*>(event)->run(); }, "Posted message");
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
    QCoreApplication::postEvent(s.dispatcher, announceHandOff(new QEvent(kServeSentEvent)), Qt::HighEventPriority);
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
    QCoreApplication::postEvent(s.dispatcher, announceHandOff(new PostedWorkEvent(std::move(task))));
    return true;
}

} // namespace guithread
