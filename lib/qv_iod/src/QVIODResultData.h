#pragma once
// The result store of one server's data connection: received files by id,
// result datasets in arrival order, and the client id the server assigned
// (written into every frame the server's control connection sends). The file
// map and the result list are touched only under the store's lock.
//
// File map values. 0 and a few negative numbers are states: 0 still awaited,
// -1 arrived but thrown away when memory ran out, -4 nothing on the server.
// Any other value is a movable global memory block holding exactly the
// file's bytes.

#include "GlobalMemory.h"
#include "IQVCriticalSection.h"
#include "TQVString.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>

class IQVDataset;

class QVIODResultData
{
public:
    QVIODResultData();
    // Frees every block and dataset still held.
    ~QVIODResultData();
    QVIODResultData(const QVIODResultData&) = delete;
    QVIODResultData& operator=(const QVIODResultData&) = delete;

    IQVCriticalSection& lock() { return *m_lock; }

    // -1 until set.
    int clientId() const { return m_clientId.load(); }
    void setClientId(int clientId) { m_clientId.store(clientId); }

    // Under the lock.
    std::map<TQVString, HGLOBAL>& files() { return m_files; }
    std::deque<std::unique_ptr<IQVDataset>>& results() { return m_results; }

    // Under the lock: frees every block, deletes every dataset, empties both.
    void clear();

    static HGLOBAL marker(intptr_t value) { return reinterpret_cast<HGLOBAL>(value); }

private:
    std::unique_ptr<IQVCriticalSection> m_lock;
    std::map<TQVString, HGLOBAL> m_files;
    std::deque<std::unique_ptr<IQVDataset>> m_results;
    std::atomic<int> m_clientId{-1};
};
