#pragma once
// The files a series load reads one after the other, read whole ahead of it
// on worker threads: the load then finds each file's bytes in memory and
// spends its own time on the headers. The reads stay a bounded number of
// bytes ahead of what the load has taken, in the load's order. A file the
// workers could not read, have not begun, or may not read whole (larger
// than the header allowance, where the load limits what it reads) is left
// to the load, which reads it itself as before.

#include "GlobalMemory.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// Reads length bytes from start on into target, through interruptions and
// short reads; false when the file ends first or a read fails.
bool ReadWholeRange(int fd, uint8_t* target, size_t length, off_t start);

class FileReadAhead
{
public:
    // paths: the files in the order the load takes them; wholeLimit: the
    // largest file read whole (the header allowance); threads: the workers;
    // bytesAhead: what may lie read and not yet taken.
    FileReadAhead(std::vector<std::string> paths, int64_t wholeLimit, int32_t threads, int64_t bytesAhead);
    // Stops the workers after their current file and frees what was not
    // taken.
    ~FileReadAhead();
    FileReadAhead(const FileReadAhead&) = delete;
    FileReadAhead& operator=(const FileReadAhead&) = delete;

    // The whole file's bytes in a movable block the caller then owns,
    // waiting for a read under way (a few seconds at most: a file a worker
    // still reads then is the caller's to read); null when the file is none
    // of the list,
    // was taken before, is not begun yet, or could not be read. Blocks of
    // the files before it that were never taken are freed. With `current`
    // (the caller's own stat of the file) also null when the bytes were
    // read from another file or before the file last changed (device,
    // inode, size, modification or change time differ): a file replaced
    // since, as the import's unwrap step replaces a wrapped one, is read
    // anew by the caller.
    HGLOBAL Take(const std::string& path, const struct stat* current = nullptr);

    // Files the workers read, and those of them the load took (for the
    // tests).
    int32_t FilesRead() const;
    int32_t FilesTaken() const;

private:
    enum class State { Waiting, Reading, Read, Failed, Gone };
    struct Entry {
        std::string Path;
        State Now = State::Waiting;
        HGLOBAL Block = nullptr;
        int64_t Bytes = 0;
        struct stat Identity {};   // the file as it was when read
        bool GivenUp = false;      // the load stopped waiting for it
    };
    void work();
    void forget(Entry& entry);

    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_index;
    const int64_t m_wholeLimit;
    const int64_t m_bytesAhead;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    size_t m_next = 0;          // the first entry no worker has begun
    size_t m_passed = 0;        // the entries before it the load has passed
    int64_t m_bytesHeld = 0;    // read and not taken
    int32_t m_filesRead = 0;
    int32_t m_filesTaken = 0;
    bool m_stop = false;
    std::vector<std::jthread> m_workers;
};
