#pragma once
// A named pipe for a test that must not wait on one: made with mkfifo, and
// watched. Should the program still wait on it after the deadline (a
// reader blocked in open() or read()), the watcher becomes its writer and
// closes it again, so the reader sees the pipe end and the test goes on to
// fail instead of hanging.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace devodirtest {

class PipeDeadline
{
public:
    PipeDeadline(std::string path, std::chrono::seconds deadline) : m_path(std::move(path))
    {
        m_made = ::mkfifo(m_path.c_str(), 0644) == 0;
        m_watcher = std::thread([this, deadline] {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_done.wait_for(lock, deadline, [this] { return m_stop; }))
                return;
            // Past the deadline: every reader still waiting is let go, until
            // the test ends.
            while (!m_stop) {
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_fired = true;
                    ::close(fd);
                }
                m_done.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; });
            }
        });
    }
    ~PipeDeadline()
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_done.notify_all();
        m_watcher.join();
    }
    PipeDeadline(const PipeDeadline&) = delete;
    PipeDeadline& operator=(const PipeDeadline&) = delete;

    bool Made() const { return m_made; }
    // Whether a reader was still waiting on the pipe past the deadline.
    bool Fired() const { return m_fired; }

private:
    std::string m_path;
    bool m_made = false;
    std::atomic<bool> m_fired{false};
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_stop = false;
    std::thread m_watcher;
};

} // namespace devodirtest
