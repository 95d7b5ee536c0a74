/*
 * Worker threads read the listed files in order into movable blocks, and the load collects each
 * block by path. One mutex guards the entries, positions and counters, while the file reads
 * themselves run outside it. One condition variable serves both directions: a finished read wakes
 * a waiting Take, and a taken or dropped block wakes workers held back by the byte budget. Take
 * returns null whenever it has no usable block, and the caller then reads the file itself.
 */
#include "FileReadAhead.h"

#include "OpenRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

// Uses pread, so the descriptor's own file position does not move. If 100 bytes are wanted and the
// first call gives 60, the next asks for 40 at start + 60. A length of 0 succeeds without reading.
bool ReadWholeRange(int fd, uint8_t* target, size_t length, off_t start)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, target + done, length - done, start + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace {

// How long the load waits for a file a worker is reading before it reads
// the file itself: a worker held up by a slow or stalled device never holds
// the window with it.
constexpr std::chrono::seconds TakeWaitLimit{5};

// The whole file in a new movable block, or null (missing, empty, larger
// than the limit, unreadable, no regular file: a named pipe is never waited
// on).
HGLOBAL readAheadFile(const std::string& path, int64_t wholeLimit, int64_t& bytes, struct stat& info)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return nullptr;
    HGLOBAL block = nullptr;
    // The stat is taken before the bytes are read, so a file changed during the read later differs
    // from the caller's newer stat and is turned down.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= wholeLimit) {
        block = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(info.st_size));
        if (block != nullptr) {
            auto* target = static_cast<uint8_t*>(GlobalLock(block));
            const bool complete = target != nullptr && ReadWholeRange(fd, target, static_cast<size_t>(info.st_size), 0);
            GlobalUnlock(block);
            // A file that shrank after the stat ends early; its partly filled block is freed
            // rather than handed on.
            if (!complete) {
                GlobalFree(block);
                block = nullptr;
            }
        }
    }
    ::close(fd);
    bytes = block != nullptr ? static_cast<int64_t>(info.st_size) : 0;
    return block;
}

// The change time is compared as well, because a rewritten file can have its old modification time
// put back.
bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

} // namespace

FileReadAhead::FileReadAhead(std::vector<std::string> paths, int64_t wholeLimit, int32_t threads, int64_t bytesAhead)
    : m_wholeLimit(wholeLimit), m_bytesAhead(bytesAhead)
{
    m_entries.reserve(paths.size());
    for (std::string& path : paths) {
        // The key is copied before the next line moves the path away. For a path listed twice the
        // index keeps the first position.
        m_index.emplace(path, m_entries.size());
        m_entries.push_back(Entry{std::move(path)});
    }
    // No more workers than files: 4 threads for 2 files start 2. With none started, Take finds
    // each entry still waiting and returns null.
    for (int32_t i = 0; i < threads && static_cast<size_t>(i) < m_entries.size(); ++i)
        m_workers.emplace_back([this] { work(); });
}

FileReadAhead::~FileReadAhead()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // Set under the lock, so a worker between testing its condition and going to sleep cannot
        // miss the wake-up.
        m_stop = true;
    }
    m_changed.notify_all();
    // The workers must be gone before the entries are freed, since they write their results into
    // them.
    m_workers.clear();   // joins each after its current file
    for (Entry& entry : m_entries)
        forget(entry);
}

void FileReadAhead::forget(Entry& entry)
{
    if (entry.Block != nullptr) {
        GlobalFree(entry.Block);
        entry.Block = nullptr;
        m_bytesHeld -= entry.Bytes;
    }
    // An entry being read keeps its state, because its worker has yet to store the result there.
    if (entry.Now != State::Reading)
        entry.Now = State::Gone;
}

void FileReadAhead::work()
{
    for (;;) {
        size_t at = 0;
        std::string path;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // The budget is tested before a read, not against the size of the coming file. With a
            // budget of 100 and 95 held, two workers may each start a file of 20 and bring the
            // total to 135.
            m_changed.wait(lock, [this] { return m_stop || m_bytesHeld < m_bytesAhead; });
            // Entries the load has already passed or asked for are no longer Waiting and are
            // skipped.
            while (m_next < m_entries.size() && m_entries[m_next].Now != State::Waiting)
                ++m_next;
            if (m_stop || m_next >= m_entries.size())
                return;
            // Claiming the entry and moving on happen under one lock, so no two workers read the
            // same entry.
            at = m_next++;
            m_entries[at].Now = State::Reading;
            path = m_entries[at].Path;
        }
        int64_t bytes = 0;
        struct stat identity {};
        HGLOBAL block = readAheadFile(path, m_wholeLimit, bytes, identity);
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            Entry& entry = m_entries[at];
            if (entry.GivenUp) {
                // The load stopped waiting and read the file itself.
                if (block != nullptr)
                    GlobalFree(block);
                block = nullptr;
                bytes = 0;
            }
            entry.Now = block != nullptr ? State::Read : State::Failed;
            entry.Block = block;
            entry.Bytes = bytes;
            entry.Identity = identity;
            m_bytesHeld += bytes;
            m_filesRead += block != nullptr ? 1 : 0;
        }
        // Workers and Take wait on the same condition, so all are woken; a single wake-up could
        // reach the wrong one.
        m_changed.notify_all();
    }
}

HGLOBAL FileReadAhead::Take(const std::string& path, const struct stat* current)
{
    HGLOBAL block = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        const auto found = m_index.find(path);
        if (found == m_index.end())
            return nullptr;
        const size_t at = found->second;
        // The load has passed the files before this one: what it did not
        // take it will not take.
        for (; m_passed < at; ++m_passed)
            forget(m_entries[m_passed]);
        Entry& entry = m_entries[at];
        // The wait releases the lock so that the worker can store its result. A file not begun
        // passes at once with a null block and is marked Gone below, which keeps workers from
        // reading it later.
        if (!m_changed.wait_for(lock, TakeWaitLimit, [&] { return entry.Now != State::Reading; })) {
            // Tells the worker to free its block when the read ends at last, as the caller will
            // have read the file by then.
            entry.GivenUp = true;
            return nullptr;
        }
        block = entry.Block;
        // An outdated block is freed here and not counted as taken.
        if (block != nullptr && current != nullptr && !SameFile(entry.Identity, *current)) {
            GlobalFree(block);
            block = nullptr;
        }
        m_filesTaken += block != nullptr ? 1 : 0;
        entry.Block = nullptr;
        m_bytesHeld -= entry.Bytes;
        entry.Bytes = 0;
        entry.Now = State::Gone;
    }
    // The budget may have room again, so workers waiting for it are woken.
    m_changed.notify_all();
    return block;
}

// Locks because workers may raise the count meanwhile; blocks of files given up are not in it.
int32_t FileReadAhead::FilesRead() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_filesRead;
}

int32_t FileReadAhead::FilesTaken() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_filesTaken;
}
