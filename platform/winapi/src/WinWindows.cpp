/*
 * Keeps the process's windows in one mutex-guarded table and brings messages to their handlers by
 * a direct call on the GUI thread, a call queued to that thread, or a socket request to another
 * instance. Registering a window enters it in the table, opens its socket when it is to be
 * reachable, and then installs an event filter that feeds Qt's show, minimise and activation
 * events back into the table. Handlers, bindings and instance publishing run with the table lock
 * released, because they may come back into functions that take it. Code that runs later therefore
 * carries a handle and looks the window up again.
 */
#include "WinWindows.h"

#include "QVLog.h"
#include "RuntimeFolder.h"
#include "WinError.h"
#include "WinGuiThread.h"
#include "WinInstances.h"
#include "WinWindowTable.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace wintable {

// RegisterWindow calls this with the table lock held, so two registrations cannot draw the same
// number. After 8 comes 12; the counter is never set back, which is why a stale handle cannot name
// a newer window.
HWND Table::newHandle()
{
    // Steps of 4 keep handles clear of the stacking markers (0, 1, -1, -2).
    lastHandle += 4;
    return reinterpret_cast<HWND>(lastHandle);
}

Table& table()
{
    static Table* t = new Table; // lives until the process ends, as its threads may
    return *t;
}

// Hands out a shared pointer so that the entry outlives the lock: a handler may destroy its own
// window and still return into a valid object. The lock is not recursive, so a caller that already
// holds it must search t.own itself.
std::shared_ptr<OwnWindow> findOwn(HWND window)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.own.find(window);
    return it == t.own.end() ? nullptr : it->second;
}

// Copies the entry out under the lock, so the caller can do slow socket or file work on it while
// other threads change the table. On false, the caller's `foreign` is left as it was.
bool findForeign(HWND window, ForeignWindow& foreign)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.foreign.find(window);
    if (it == t.foreign.end())
        return false;
    foreign = it->second;
    return true;
}

// The caller holds the table lock. Hidden windows do not count: with one hidden window and two
// shown ones that are both minimised the answer is true, restoring one of the two makes it false,
// and with no shown window at all it is false.
bool computeIconic(const Table& t)
{
    bool anyShown = false;
    for (const auto& [handle, window] : t.own) {
        if (!window->visible)
            continue;
        anyShown = true;
        if (!window->minimized)
            return false;
    }
    return anyShown;
}

// Recomputes the cached iconic state and copies both values under the lock, then publishes them
// after releasing it. It takes the lock itself, so call it only when the lock is free.
void publishInstanceState()
{
    Table& t = table();
    uint64_t activatedAt;
    bool iconic;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        t.iconic = computeIconic(t);
        activatedAt = t.activatedAt;
        iconic = t.iconic;
    }
    instances::OwnInstance::publish(activatedAt, iconic);
}

void noteInstanceActivated()
{
    // The inner scope must end before publishInstanceState, which locks the same mutex again and
    // would otherwise deadlock.
    Table& t = table();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        t.activatedAt = instances::bootTimeNanoseconds();
    }
    publishInstanceState();
}

// For handlers run from the event loop, an event filter or a queued call, where no sender is on
// the stack to catch an exception. A handler that throws counts as having answered 0, so a waiting
// sender still gets a result.
LRESULT callHandlerLogged(const WindowProc& handler, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return handler(message, wParam, lParam);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Window message " << message << " exception: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Window message " << message << " exception");
    }
    return 0;
}

// Queues the Qt side of a stacking change that the model has already made. The top-most state is
// read when the call runs, not when it is queued: if it goes on and off again before the event
// loop turns, both calls see it unchanged and setStaysOnTop is not called.
void applyStackingSoon(HWND window, bool raise, bool activate)
{
    std::shared_ptr<OwnWindow> own = findOwn(window);
    if (!own || own->receiver.isNull())
        return;
    // The receiver is the context object, so the call runs on the receiver's thread and Qt drops
    // it if the receiver is destroyed first. The lookup inside covers the other case, a window
    // unregistered while its receiver lives on.
    QMetaObject::invokeMethod(
        own->receiver.data(),
        [window, raise, activate] {
            std::shared_ptr<OwnWindow> target = findOwn(window);
            if (!target)
                return;
            // Copied under the lock and used after it: a binding can make Qt deliver events at
            // once, and WindowWatcher takes the same lock for them.
            bool topmost;
            bool visible;
            {
                Table& t = table();
                std::lock_guard<std::mutex> guard(t.lock);
                topmost = t.zorder.isTopmost(window);
                visible = target->visible;
            }
            if (topmost != target->appliedTopmost && target->binding.setStaysOnTop) {
                target->appliedTopmost = topmost;
                target->binding.setStaysOnTop(topmost);
            }
            // The offscreen platform has no stacking to change (and says so
            // for every raise); the model alone holds the order there.
            if (raise && target->binding.raise && QGuiApplication::platformName() != QLatin1String("offscreen"))
                target->binding.raise();
            if (activate && visible && target->binding.activate)
                target->binding.activate();
        },
        Qt::QueuedConnection);
}

// The model changes at once, so walks see the new order immediately, while Qt's raise follows from
// the event loop. It does not ask for activation, so showing a window takes no focus through this
// path.
void showOnTopOfBand(HWND window)
{
    {
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        t.zorder.bringToTop(window);
    }
    applyStackingSoon(window, true, false);
}

} // namespace wintable

using namespace wintable;

namespace {

// A QWindow keeps its states as flags, so the minimised bit is tested on its own and may be
// combined with others such as maximised. Other receivers answer through their property; a plain
// QObject without one yields an invalid QVariant, which reads as false.
bool readMinimized(QObject* receiver)
{
    if (auto* window = qobject_cast<QWindow*>(receiver))
        return (window->windowStates() & Qt::WindowMinimized) != 0;
    return receiver->property("minimized").toBool();
}

bool readVisible(QObject* receiver)
{
    return receiver->property("visible").toBool();
}

// Fills only the members the caller left empty, so a binding given at registration wins. The
// QPointer turns each call into a no-op once the QWindow is gone, since the binding can outlive
// it.
void fillQWindowBinding(QObject* receiver, WindowBinding& binding)
{
    auto* window = qobject_cast<QWindow*>(receiver);
    if (window == nullptr)
        return;
    QPointer<QWindow> guarded(window);
    if (!binding.setStaysOnTop)
        binding.setStaysOnTop = [guarded](bool on) {
            if (guarded)
                guarded->setFlag(Qt::WindowStaysOnTopHint, on);
        };
    if (!binding.raise)
        binding.raise = [guarded] {
            if (guarded)
                guarded->raise();
        };
    if (!binding.activate)
        binding.activate = [guarded] {
            if (guarded)
                guarded->requestActivate();
        };
    if (!binding.move)
        binding.move = [guarded](int32_t x, int32_t y) {
            if (guarded)
                guarded->setPosition(x, y);
        };
    if (!binding.resize)
        binding.resize = [guarded](int32_t width, int32_t height) {
            if (guarded)
                guarded->resize(width, height);
        };
}

// Delivers a message to every window of this process, top first, at once.
void broadcastOwn(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Collects the targets under the lock and calls them without it, because a handler may
    // register, destroy or restack windows. The second lookup by handle skips a window that an
    // earlier handler destroyed; its shared pointer alone would still look usable.
    std::vector<std::shared_ptr<OwnWindow>> targets;
    {
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        for (HWND handle : t.zorder.order()) {
            auto it = t.own.find(handle);
            if (it != t.own.end())
                targets.push_back(it->second);
        }
    }
    for (const auto& target : targets) {
        if (findOwn(target->handle))
            callHandlerLogged(target->handler, message, wParam, lParam);
    }
}

// Follows the receiver's Qt events into the table.
class WindowWatcher : public QObject
{
public:
    explicit WindowWatcher(HWND window) : m_window(window) {}

protected:
    // Only observes: it returns false on every path, so the receiver still gets the event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            // A spontaneous hide is the window system minimising the window;
            // it stays shown as far as the program is concerned.
            if (event->type() == QEvent::Show || !event->spontaneous())
                update([&](OwnWindow& w) { w.visible = event->type() == QEvent::Show; });
            // Showing or hiding one window can change the answer for the whole instance. With one
            // window minimised and another normal, hiding the normal one turns iconic from false
            // to true.
            publishInstanceState();
            // A window that appears comes to the top of its band, as a
            // window shown on Windows does: a dialog the user opens is not
            // left under the windows that came before it.
            if (event->type() == QEvent::Show)
                showOnTopOfBand(m_window);
            break;
        case QEvent::WindowStateChange: {
            const bool minimized = readMinimized(watched);
            bool becameMinimized = false;
            update([&](OwnWindow& w) {
                // True only on the step into the minimised state. A later state change that leaves
                // the window minimised, such as adding the maximised flag, sends no second
                // WM_SIZE.
                becameMinimized = minimized && !w.minimized;
                w.minimized = minimized;
            });
            publishInstanceState();
            if (becameMinimized) {
                if (std::shared_ptr<OwnWindow> own = findOwn(m_window))
                    callHandlerLogged(own->handler, WM_SIZE, SIZE_MINIMIZED, 0);
            }
            break;
        }
        case QEvent::WindowActivate: {
            Table& t = table();
            {
                // Only the model is brought up to date here. The scope releases the lock before
                // noteInstanceActivated takes it again.
                std::lock_guard<std::mutex> guard(t.lock);
                t.activeWindow = m_window;
                t.zorder.bringToTop(m_window);
            }
            noteInstanceActivated();
            break;
        }
        case QEvent::WindowDeactivate: {
            Table& t = table();
            std::lock_guard<std::mutex> guard(t.lock);
            // Clears the entry only while it still names this window. If window B's activation
            // arrives before window A's deactivation, activeWindow is already B and must stay.
            if (t.activeWindow == m_window)
                t.activeWindow = nullptr;
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    // Runs `change` with the table lock held, so it may touch the entry but must not call anything
    // that locks the table. After DestroyWindow the entry is missing and nothing happens, which
    // matters because the watcher lives on until its deferred deletion.
    template <class Change>
    void update(Change change)
    {
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.own.find(m_window);
        if (it != t.own.end())
            change(*it->second);
    }

    // A handle rather than a pointer to the entry, so the watcher does not keep the window alive
    // and notices when it has been unregistered.
    HWND m_window;
};

// Connects once per application object. Without a QGuiApplication it leaves `watching` false, so a
// later registration tries again; the destroyed signal resets it for the next application object.
void watchApplicationState()
{
    static bool watching = false; // GUI thread only
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (watching || app == nullptr)
        return;
    watching = true;
    {
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        // Takes the present state as the starting point, so the first signal is compared with a
        // real value and an application that is already active is not announced again.
        t.applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    }
    QObject::connect(app, &QObject::destroyed, [] { watching = false; });
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        {
            Table& t = table();
            std::lock_guard<std::mutex> guard(t.lock);
            // Qt has more than two application states, the handlers only two. Active, Inactive,
            // Hidden, Active gives one WM_ACTIVATEAPP with 0 and then one with 1; the step from
            // Inactive to Hidden ends here.
            if (t.applicationActive == active)
                return;
            t.applicationActive = active;
        }
        if (active)
            noteInstanceActivated();
        broadcastOwn(WM_ACTIVATEAPP, active ? 1 : 0, 0);
    });
}

// A window of this process reached by another instance: runs its handler on
// the GUI thread with the request's message and answers the sender with its
// result, unless the handler answered earlier (ReplyMessage).
void dispatchRemote(HWND window, const winwire::Request& request, const std::function<void(LRESULT)>& reply)
{
    // The window may have been destroyed while the request waited for the GUI thread. It is still
    // answered, with 0, so that the sender does not go on waiting.
    std::shared_ptr<OwnWindow> own = findOwn(window);
    if (!own) {
        reply(0);
        return;
    }
    // The handler's own answer; a message a nested loop of the handler
    // serves has its own, and this one's is back once that returns.
    struct ReplyInReach {
        const std::function<void(LRESULT)>*& slot;
        const std::function<void(LRESULT)>* outer;
        ~ReplyInReach() { slot = outer; }
    } inReach{table().remoteReply, table().remoteReply};
    // Set only after inReach has saved the old value. If request B is served while A's handler
    // runs, the slot goes from A to B and back to A; if A had already been answered, the saved
    // value is null and the slot returns to null.
    table().remoteReply = &reply;
    if (request.message != WM_COPYDATA) {
        // When the handler has used ReplyMessage, this calls `reply` a second time for the same
        // request. A reply function has to accept that and let the first answer stand.
        reply(callHandlerLogged(own->handler, request.message, request.wParam, request.lParam));
        return;
    }
    // The record is local and points into the request's own bytes, so both end with this call. A
    // handler that needs the data later must copy it.
    COPYDATASTRUCT record;
    record.dwData = request.dwData;
    record.cbData = static_cast<uint32_t>(request.data.size());
    record.lpData = request.data.empty() ? nullptr : request.data.data();
    reply(callHandlerLogged(own->handler, WM_COPYDATA, request.wParam, reinterpret_cast<LPARAM>(&record)));
}

// Null means the window cannot be made reachable, and RegisterWindow then withdraws it. The
// instance record is acquired before the server starts, so a failed start leaves a record that the
// caller has to release through releaseInstanceWhenUnused.
std::unique_ptr<WindowSocketServer> listenFor(HWND window, const TQVString& className)
{
    const TQVString folder = GetRuntimeFolder();
    if (folder.empty())
        return nullptr;
    const TQVString path = instances::socketPath(folder, className, ::getpid());
    if (path.empty()) {
        QV_LOG(QV_LOG_ERROR, "Window " << className << ": the runtime folder path is too long for a socket");
        SetLastErrorFromErrno(ENAMETOOLONG);
        return nullptr;
    }
    const TQVString ownFolder = instances::OwnInstance::folder();
    // The process has one instance record in one folder. If the runtime folder has changed since
    // the first reachable window, a socket in the new one would lie apart from that record, so the
    // registration is refused with EXDEV.
    if (!ownFolder.empty() && ownFolder != folder) {
        QV_LOG(QV_LOG_ERROR, "Window " << className << ": the instance is registered in " << ownFolder << ", not in " << folder);
        SetLastErrorFromErrno(EXDEV);
        return nullptr;
    }
    {
        Table& t = table();
        uint64_t activatedAt;
        bool iconic;
        {
            std::lock_guard<std::mutex> guard(t.lock);
            activatedAt = t.activatedAt;
            iconic = t.iconic;
        }
        if (!instances::OwnInstance::acquire(folder, activatedAt, iconic))
            return nullptr;
    }
    // Moves each request to the GUI thread and copies it into the closure, since the closure runs
    // later. Where an answer is wanted, each way out gives one: the dispatch itself, the second
    // callback for a call that is not run, and the direct reply(0) when the queue does not take
    // it.
    auto deliver = [window](const winwire::Request& request, std::function<void(LRESULT)> reply) {
        if (!request.replyWanted) {
            guithread::post([window, request] { dispatchRemote(window, request, [](LRESULT) {}); });
            return;
        }
        if (!guithread::submitSent([window, request, reply] { dispatchRemote(window, request, reply); },
                                   [reply] { reply(0); }))
            reply(0);
    };
    std::unique_ptr<WindowSocketServer> server = WindowSocketServer::start(path, deliver);
    if (!server) {
        // Saved first and set again afterwards, because building and writing the log line may
        // change the last error that RegisterWindow passes on.
        const uint32_t error = GetLastError();
        QV_LOG(QV_LOG_ERROR, "Window " << className << " not reachable at " << path << ": " << GetErrorText(error));
        SetLastError(error);
    }
    return server;
}

// Releases the instance record when no window of this process is reachable
// any more.
void releaseInstanceWhenUnused()
{
    // The window being removed must already be out of t.own, or it would count as reachable itself
    // and keep the record.
    Table& t = table();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        for (const auto& [handle, window] : t.own) {
            if (window->reachable)
                return;
        }
    }
    instances::OwnInstance::release();
}

// Shared between a sender waiting in SendMessageA and the call it queued to the GUI thread. `ran`
// separates a handler that answered 0 from a window that was gone before its turn, which the
// result alone cannot tell.
struct SendCompletion {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool ran = false;
    LRESULT result = 0;

    void finish(bool handled, LRESULT value)
    {
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
        ran = handled;
        result = value;
        done.notify_all();
    }
};

// Returns the handler's result, or 0 with the last error set. Success sets the last error to 0,
// and PostMessageA relies on that, because a result of 0 does not show whether the send worked.
LRESULT sendToForeign(const ForeignWindow& foreign, UINT message, WPARAM wParam, LPARAM lParam, bool post)
{
    winwire::Request request;
    request.message = message;
    request.wParam = wParam;
    request.lParam = lParam;
    request.replyWanted = !post;
    if (message == WM_COPYDATA) {
        const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (record == nullptr || (record->cbData > 0 && record->lpData == nullptr)) {
            SetLastErrorFromErrno(EINVAL);
            return 0;
        }
        if (record->cbData > winwire::kMaxCopyDataBytes) {
            SetLastErrorFromErrno(E2BIG);
            return 0;
        }
        request.dwData = record->dwData;
        // lParam is an address in this process and means nothing in another. The bytes travel in
        // request.data, and dispatchRemote builds a new record around them.
        request.lParam = 0;
        request.data.assign(static_cast<const char*>(record->lpData), record->cbData);
    }
    LRESULT result = 0;
    if (SendToWindowSocket(foreign.socketPath, request, result)) {
        SetLastError(0);
        return result;
    }
    const uint32_t error = GetLastError();
    // These two mean a socket file without a listener, or no file at all. Other errors, such as a
    // connection lost while the handler ran, keep the entry, since the window may still be there.
    if (error == ECONNREFUSED || error == ENOENT) {
        // Nobody listens there: forget the window, and the instance's files
        // when the instance has ended.
        instances::instanceAlive(foreign.folder, foreign.processId);
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        // Both maps describe the same window and are erased under one lock, so a path never leads
        // to a handle that is already forgotten.
        t.foreign.erase(foreign.handle);
        t.foreignByPath.erase(foreign.socketPath);
    }
    SetLastError(error);
    return 0;
}

} // namespace

// Enters the window in the table before its socket opens, so a request that arrives at once finds
// its handler. If the socket fails, the entry and its place in the stacking order are taken back.
// The event filter comes last, when nothing can fail any more.
HWND RegisterWindow(QObject* receiver, const TQVString& className, WindowProc handler, WindowOptions options)
{
    if (receiver == nullptr || !handler || !instances::isValidClassName(className)) {
        QV_LOG(QV_LOG_ERROR, "Window not registered: unusable receiver, handler or class name \"" << className << "\"");
        SetLastErrorFromErrno(EINVAL);
        return nullptr;
    }
    // The receiver must live on this thread too, because Qt runs an event filter only when filter
    // and receiver share a thread.
    if (!AttachGuiThread() || receiver->thread() != QThread::currentThread()) {
        QV_LOG(QV_LOG_ERROR, "Window " << className << " not registered: not on the GUI thread");
        SetLastErrorFromErrno(EPERM);
        return nullptr;
    }
    watchApplicationState();

    auto window = std::make_shared<OwnWindow>();
    window->receiver = receiver;
    window->className = className;
    window->handler = std::move(handler);
    window->binding = std::move(options.binding);
    window->reachable = options.reachableFromOtherInstances;
    // Read once here because the watcher reports only later changes; a window that is already
    // shown would otherwise count as hidden.
    window->visible = readVisible(receiver);
    window->minimized = readMinimized(receiver);
    fillQWindowBinding(receiver, window->binding);

    HWND handle;
    {
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        // Zero means no activation time yet. The first registration sets one, so the instance has
        // a place in the activation order before any of its windows has been active.
        if (t.activatedAt == 0)
            t.activatedAt = instances::bootTimeNanoseconds();
        handle = t.newHandle();
        window->handle = handle;
        t.own.emplace(handle, window);
        t.zorder.add(handle);
    }
    if (window->reachable) {
        std::unique_ptr<WindowSocketServer> server = listenFor(handle, className);
        if (!server) {
            const uint32_t error = GetLastError();
            Table& t = table();
            {
                std::lock_guard<std::mutex> guard(t.lock);
                t.own.erase(handle);
                t.zorder.remove(handle);
            }
            releaseInstanceWhenUnused();
            SetLastError(error);
            return nullptr;
        }
        std::lock_guard<std::mutex> guard(table().lock);
        window->server = std::move(server);
    }
    // The watcher has no parent; DestroyWindow deletes it. It is also the context of the
    // connection below, which therefore ends with it. If the receiver dies before that deferred
    // deletion, the extra DestroyWindow finds no entry and returns false.
    auto* watcher = new WindowWatcher(handle);
    window->watcher = watcher;
    receiver->installEventFilter(watcher);
    QObject::connect(receiver, &QObject::destroyed, watcher, [handle] { DestroyWindow(handle); });
    publishInstanceState();
    return handle;
}

// Takes the entry out of the table first, so new lookups fail from then on, and cleans up through
// the local shared pointer. That pointer also keeps the handler object alive when the window is
// destroyed from inside its own handler.
bool DestroyWindow(HWND window)
{
    std::shared_ptr<OwnWindow> own;
    {
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.own.find(window);
        if (it == t.own.end()) {
            SetLastErrorFromErrno(EBADF);
            return false;
        }
        own = it->second;
        t.own.erase(it);
        t.zorder.remove(window);
        if (t.activeWindow == window)
            t.activeWindow = nullptr;
    }
    // Moved out under the lock but destroyed after it, so the server does not shut down with the
    // table locked.
    std::unique_ptr<WindowSocketServer> server;
    {
        std::lock_guard<std::mutex> guard(table().lock);
        server = std::move(own->server);
    }
    server.reset();
    if (own->watcher != nullptr) {
        // Removing the filter needs a living receiver and its own thread. deleteLater works from
        // any thread, and it lets an eventFilter call that is still on the stack return before the
        // watcher goes.
        if (!own->receiver.isNull() && IsGuiThread())
            own->receiver->removeEventFilter(own->watcher);
        own->watcher->deleteLater();
        own->watcher = nullptr;
    }
    if (own->reachable)
        releaseInstanceWhenUnused();
    else
        publishInstanceState();
    return true;
}

HWND FindWindowOfReceiver(const QObject* receiver)
{
    // Needed for correctness: an entry whose receiver has been destroyed holds null as well and
    // would match a null argument.
    if (receiver == nullptr)
        return nullptr;
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    for (const auto& [handle, window] : t.own)
        if (window->receiver.data() == receiver)
            return handle;
    return nullptr;
}

bool IsWindow(HWND window)
{
    if (findOwn(window))
        return true;
    ForeignWindow foreign;
    if (!findForeign(window, foreign))
        return false;
    struct stat info{};
    // Both tests are needed: an instance can run on after destroying this window, and a socket
    // file can remain after its process has ended. Neither test connects to the window.
    return instances::instanceAlive(foreign.folder, foreign.processId) && ::lstat(foreign.socketPath.c_str(), &info) == 0;
}

TQVString GetWindowClassName(HWND window)
{
    if (std::shared_ptr<OwnWindow> own = findOwn(window))
        return own->className;
    ForeignWindow foreign;
    if (findForeign(window, foreign))
        return foreign.className;
    SetLastErrorFromErrno(EBADF);
    return TQVString();
}

int GetClassNameA(HWND window, char* buffer, int maxCount)
{
    const TQVString name = GetWindowClassName(window);
    if (name.empty() || buffer == nullptr || maxCount <= 0) {
        // An empty name means GetWindowClassName has already set EBADF, which must not be
        // overwritten; EINVAL is for an unusable buffer only.
        if (!name.empty())
            SetLastErrorFromErrno(EINVAL);
        return 0;
    }
    // Leaves room for the NUL. With maxCount 5, a name of 10 bytes is cut to 4 and 4 is returned;
    // with maxCount 1 only the NUL is written and the result is 0.
    const size_t count = std::min(name.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(buffer, name.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

pid_t GetWindowProcessId(HWND window)
{
    if (findOwn(window))
        return ::getpid();
    ForeignWindow foreign;
    if (findForeign(window, foreign))
        return foreign.processId;
    SetLastErrorFromErrno(EBADF);
    return 0;
}

bool IsWindowVisible(HWND window)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.own.find(window);
    return it != t.own.end() && it->second->visible;
}

bool IsIconic(HWND window)
{
    {
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.own.find(window);
        // The lock is already held, as computeIconic requires, so the answer comes from the
        // current entries and not from the cached t.iconic.
        if (it != t.own.end())
            return it->second->reachable ? computeIconic(t) : it->second->minimized;
    }
    ForeignWindow foreign;
    if (!findForeign(window, foreign)) {
        SetLastErrorFromErrno(EBADF);
        return false;
    }
    uint64_t activatedAt = 0;
    bool iconic = false;
    instances::readInstanceState(foreign.folder, foreign.processId, activatedAt, iconic);
    return iconic;
}

bool ReplyMessage(LRESULT result)
{
    Table& t = table();
    // remoteReply is used without the lock because only the GUI thread touches it, so the thread
    // test has to come first. A second call for the same message finds null and returns false.
    if (!IsGuiThread() || t.remoteReply == nullptr)
        return false;
    const std::function<void(LRESULT)>& reply = *t.remoteReply;
    // Once answered, the handler's later answer goes nowhere.
    t.remoteReply = nullptr;
    reply(result);
    return true;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (std::shared_ptr<OwnWindow> own = findOwn(window)) {
        if (message == WM_COPYDATA) {
            const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (record == nullptr || (record->cbData > 0 && record->lpData == nullptr)) {
                SetLastErrorFromErrno(EINVAL);
                return 0;
            }
        }
        // Must not queue: the GUI thread would wait for itself. `own` keeps the handler object
        // alive should the window be destroyed during the call.
        if (IsGuiThread())
            return own->handler(message, wParam, lParam);

        // Another thread: the GUI thread runs the handler while this one
        // waits. The record and its bytes stay the sender's meanwhile.
        auto completion = std::make_shared<SendCompletion>();
        const bool queued = guithread::submitSent(
            [completion, window, message, wParam, lParam] {
                // Looked up again on the GUI thread, since the window may be destroyed between
                // queueing and running.
                std::shared_ptr<OwnWindow> target = findOwn(window);
                if (!target) {
                    completion->finish(false, 0);
                    return;
                }
                completion->finish(true, callHandlerLogged(target->handler, message, wParam, lParam));
            },
            [completion] { completion->finish(false, 0); });
        if (!queued)
            return 0;
        std::unique_lock<std::mutex> guard(completion->lock);
        // The predicate covers spurious wake-ups and a handler that finished before the wait
        // began, when the notification has already passed.
        completion->done.wait(guard, [&] { return completion->finished; });
        if (!completion->ran)
            SetLastErrorFromErrno(EBADF);
        return completion->result;
    }
    ForeignWindow foreign;
    if (findForeign(window, foreign))
        return sendToForeign(foreign, message, wParam, lParam, false);
    SetLastErrorFromErrno(EBADF);
    return 0;
}

void BroadcastToOwnWindows(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handles are collected first because the calls below lock the table again. A window
    // registered by a handler during the broadcast does not get this message. From another thread,
    // each send waits for its handler before the next begins.
    std::vector<HWND> windows;
    {
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        for (const auto& entry : t.own)
            windows.push_back(entry.first);
    }
    for (HWND window : windows) {
        if (!IsGuiThread()) {
            SendMessageA(window, message, wParam, lParam);
            continue;
        }
        // A window destroyed by an earlier handler is skipped.
        if (std::shared_ptr<OwnWindow> own = findOwn(window))
            callHandlerLogged(own->handler, message, wParam, lParam);
    }
}

bool PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A posted message runs after the caller has returned, when the record behind lParam and its
    // bytes may be gone.
    if (message == WM_COPYDATA) {
        SetLastErrorFromErrno(EINVAL);
        return false;
    }
    if (findOwn(window)) {
        return guithread::post([window, message, wParam, lParam] {
            if (std::shared_ptr<OwnWindow> target = findOwn(window))
                callHandlerLogged(target->handler, message, wParam, lParam);
        });
    }
    ForeignWindow foreign;
    if (findForeign(window, foreign)) {
        sendToForeign(foreign, message, wParam, lParam, true);
        return GetLastError() == 0;
    }
    SetLastErrorFromErrno(EBADF);
    return false;
}

UINT RegisterWindowMessageA(const char* name)
{
    if (name == nullptr || name[0] == '\0') {
        SetLastErrorFromErrno(EINVAL);
        return 0;
    }
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.registeredMessages.find(name);
    if (it != t.registeredMessages.end())
        return it->second;
    // The map's size is the next free offset, which holds only while no entry is removed. The
    // first name gets 0xC000, the second 0xC001, and the 16384th gets 0xFFFF; the next new name is
    // refused before it is stored, while known names still resolve.
    const UINT number = 0xC000u + static_cast<UINT>(t.registeredMessages.size());
    if (number > 0xFFFFu) {
        SetLastErrorFromErrno(ENOSPC);
        return 0;
    }
    t.registeredMessages.emplace(name, number);
    return number;
}
