#pragma once
// The GUI thread as the window messages see it: the thread of the Qt
// application object, which runs every window handler. Other threads and
// other processes hand it work in two queues:
// - sent work (SendMessage from another thread or process, CallOnGuiThread):
//   the sender waits for it; it runs ahead of posted work, and every wait of
//   the GUI thread serves it (ServeSentMessages), so a GUI thread that waits
//   for a worker never deadlocks with a worker that sends to it;
// - posted work (PostMessage): runs in the order it was posted, from the
//   event loop only.

#include <functional>

// Makes the calling thread the GUI thread. Needs the Qt application object
// and must run on its thread; the first window registration does it, so a
// program calls it itself only when it needs CallOnGuiThread earlier. Also
// makes the thread's event waits (WinEvent) serve sent work while they wait.
// False (last error EPERM) on any other thread or without an application.
bool AttachGuiThread();

// Whether the calling thread is the attached GUI thread.
bool IsGuiThread();

// Runs the sent work that other threads and processes wait for, including
// work that arrives while it runs. Every wait on the GUI thread calls it (or
// waits through a function that does); on other threads it does nothing.
void ServeSentMessages();

// A descriptor that becomes readable when sent work is queued, for waits that
// poll descriptors: on wake-up, call ClearSentMessageWake, then
// ServeSentMessages. -1 before the GUI thread is attached.
int SentMessageWakeDescriptor();
void ClearSentMessageWake();

// Runs the task on the GUI thread and returns when it has run: at once on the
// GUI thread, else through the sent queue. False when there is no GUI thread
// (none attached, or its application has ended), and the task did not run.
// An exception from the task is logged at ERROR and not passed on.
bool CallOnGuiThread(const std::function<void()>& task);

namespace guithread {

// Queues sent work: `run` on the GUI thread, or `cancel` (on any thread)
// when the GUI thread goes away before it ran. False, with neither called,
// when there is no GUI thread.
bool submitSent(std::function<void()> run, std::function<void()> cancel);

// Queues posted work. False when there is no GUI thread.
bool post(std::function<void()> task);

} // namespace guithread
