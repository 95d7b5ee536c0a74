// Offline thumbnails on worker threads: jobs begun in the order they were
// added, outcomes handed back to whoever waits for them.

#include "OfflineThumbnailQueue.h"

#include "LeadBitmap.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

OfflineThumbnailQueue::OfflineThumbnailQueue(const TImagingEntries& entries, int32_t threads)
    : m_entries(entries), m_threads(std::max(1, threads))
{
}

OfflineThumbnailQueue::~OfflineThumbnailQueue()
{
    Cancel();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

int32_t OfflineThumbnailQueue::DefaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int32_t>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 8u));
}

size_t OfflineThumbnailQueue::Add(OfflineThumbnailRecipe recipe, std::optional<OfflineThumbnailRecipe> retry,
                                  const tagCtrl& ctrl, const tagCW& cw)
{
    auto job = std::make_unique<Job>();
    job->Recipe = std::move(recipe);
    job->Retry = std::move(retry);
    job->Ctrl = ctrl;
    job->Cw = cw;
    size_t number = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        number = m_jobs.size();
        m_jobs.push_back(std::move(job));
        // A worker more while there are fewer than allowed. Without any
        // (the system gave no thread), Wait draws the pictures itself.
        if (m_workers.size() < static_cast<size_t>(m_threads)) {
            try {
                m_workers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
            }
        }
    }
    m_wake.notify_one();
    return number;
}

OfflineThumbnailQueue::Outcome OfflineThumbnailQueue::Wait(size_t job)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (job >= m_jobs.size()) {
        Outcome none;
        none.Cancelled = true;
        return none;
    }
    // The caller draws the pictures no worker has begun yet itself rather
    // than wait idle (and without workers it draws them all): whoever waits
    // for one job waits for the others soon after.
    while (!m_jobs[job]->Ended && m_next < m_jobs.size())
        runNext(lock);
    m_ended.wait(lock, [&] { return m_jobs[job]->Ended; });
    return m_jobs[job]->Result;
}

void OfflineThumbnailQueue::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (; m_next < m_jobs.size(); ++m_next) {
            m_jobs[m_next]->Result.Cancelled = true;
            m_jobs[m_next]->Ended = true;
        }
    }
    m_ended.notify_all();
}

size_t OfflineThumbnailQueue::Count() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_jobs.size();
}

size_t OfflineThumbnailQueue::Begun() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_next;
}

void OfflineThumbnailQueue::work()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_next < m_jobs.size(); });
        if (m_next >= m_jobs.size())
            return;   // stopped with nothing left to begin
        runNext(lock);
    }
}

void OfflineThumbnailQueue::runNext(std::unique_lock<std::mutex>& lock)
{
    Job& job = *m_jobs[m_next++];
    lock.unlock();
    Outcome result = run(job);
    lock.lock();
    job.Result = std::move(result);
    job.Ended = true;
    m_ended.notify_all();
}

OfflineThumbnailQueue::Outcome OfflineThumbnailQueue::run(Job& job)
{
    Outcome result;
    // The records of this picture alone; the frame bitmap lives as long as
    // the job runs.
    BITMAPHANDLE frame;
    try {
        try {
            RenderOfflineThumbnail(m_entries, job.Recipe, job.Ctrl, job.Cw, frame, {});
            result.Made = true;
            result.Path = job.Recipe.Path;
            return result;
        } catch (const std::exception& e) {
            result.FirstError = e.what();
        }
        if (!job.Retry)
            return result;
        result.Retried = true;
        try {
            RenderOfflineThumbnail(m_entries, *job.Retry, job.Ctrl, job.Cw, frame, {});
            result.Made = true;
            result.Path = job.Retry->Path;
        } catch (const std::exception& e) {
            result.SecondError = e.what();
        }
    } catch (...) {
        result.Made = false;
        result.Unknown = true;
    }
    return result;
}
