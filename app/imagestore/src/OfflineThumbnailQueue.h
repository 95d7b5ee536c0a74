#pragma once
// The offline thumbnails of an import drawn on worker threads, several at
// once, while the importer goes on reading the next files' headers. Each job
// is a recipe (OfflineThumbnails.h) with its own copies of the control and
// window records, so a worker touches neither the image store nor a form; a
// picture that fails beside its image may be drawn again from a second recipe
// (below TEMP), as the importer does itself. The pictures and their files are
// the same bytes the importer would have written on its own thread.

#include "ImagingRecords.h"
#include "OfflineThumbnails.h"
#include "TQVString.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class OfflineThumbnailQueue
{
public:
    // How a job ended.
    struct Outcome
    {
        bool Made = false;          // a picture stands under Path
        TQVString Path;             // the recipe's path, or the retry's
        std::string FirstError;     // why the first recipe failed (empty: it did not)
        bool Retried = false;       // the retry recipe was drawn
        std::string SecondError;    // why the retry failed too
        bool Unknown = false;       // something other than an exception of the library escaped
        bool Cancelled = false;     // dropped before a worker began it
    };

    // threads: the workers, started as jobs come (at least one).
    OfflineThumbnailQueue(const TImagingEntries& entries, int32_t threads);
    // Drops the jobs not begun and waits for those under way: no picture is
    // left half written.
    ~OfflineThumbnailQueue();
    OfflineThumbnailQueue(const OfflineThumbnailQueue&) = delete;
    OfflineThumbnailQueue& operator=(const OfflineThumbnailQueue&) = delete;

    // Queues the picture; returns the job's number (0, 1, ...). retry is drawn
    // when the first recipe fails.
    size_t Add(OfflineThumbnailRecipe recipe, std::optional<OfflineThumbnailRecipe> retry, const tagCtrl& ctrl,
               const tagCW& cw);
    // Waits until the job has ended and gives its outcome; meanwhile the
    // calling thread draws jobs no worker has begun.
    Outcome Wait(size_t job);
    // Drops the jobs no worker has begun (their outcome says Cancelled);
    // those under way end as they would.
    void Cancel();
    // Jobs added so far, and those a worker (or a waiting caller) has begun
    // or that were dropped (for the tests).
    size_t Count() const;
    size_t Begun() const;

    // The workers an import uses on this machine: one core is left to the
    // importer itself.
    static int32_t DefaultThreads();

private:
    struct Job
    {
        OfflineThumbnailRecipe Recipe;
        std::optional<OfflineThumbnailRecipe> Retry;
        tagCtrl Ctrl;
        tagCW Cw;
        bool Ended = false;
        Outcome Result;
    };
    void work();
    // Begins the next job (the lock held, and released while it runs).
    void runNext(std::unique_lock<std::mutex>& lock);
    Outcome run(Job& job);

    const TImagingEntries m_entries;
    const int32_t m_threads;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;    // a job to begin, or the end
    std::condition_variable m_ended;   // a job ended
    std::vector<std::unique_ptr<Job>> m_jobs;
    size_t m_next = 0;                 // the first job no worker has begun
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};
