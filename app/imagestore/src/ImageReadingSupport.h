#pragma once
// Small helpers the image reading units share: values of a row dataset, the
// object handle of an image, a guard over a list of work under way, and the
// wait for an archive answer.

#include "IQVDataset.h"
#include "TDataMan.h"
#include "TQVString.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

class QVDataConnection;
struct QVIODServer;

namespace imagereading {

// The element's text, empty when the dataset does not hold it.
TQVString DatasetText(IQVDataset* dataset, uint16_t group, uint16_t element);
// The element's text read as a C-library integer; `absent` without the element.
int32_t DatasetInt(IQVDataset* dataset, uint16_t group, uint16_t element, int32_t absent = 0);

// The image's object when it is a real handle (a moved-out one is brought
// back); null otherwise.
HGLOBAL RealHandle(TDataMan& store, int32_t series, int32_t image);

// Holds an entry in a list while work on it is under way. taken() is false
// when the entry was in the list already: the work is under way elsewhere.
template <class T>
class WorkGuard
{
public:
    WorkGuard(std::vector<T>& list, const T& entry) : m_list(list), m_entry(entry)
    {
        m_taken = std::find(list.begin(), list.end(), entry) == list.end();
        if (m_taken)
            list.push_back(entry);
    }
    ~WorkGuard()
    {
        if (!m_taken)
            return;
        const auto it = std::find(m_list.begin(), m_list.end(), m_entry);
        if (it != m_list.end())
            m_list.erase(it);
    }
    WorkGuard(const WorkGuard&) = delete;
    WorkGuard& operator=(const WorkGuard&) = delete;

    bool taken() const { return m_taken; }

private:
    std::vector<T>& m_list;
    T m_entry;
    bool m_taken = false;
};

// Why a wait for an archive answer ended.
// ConnectionLost: the data connection failed while it was awaited (a stuck
// or broken answer), so no answer comes on it.
enum class WaitEnd { Answer, Stopped, ConnectionGone, ConnectionLost, TimedOut };

// Asks the server's data connection for the request (taking the answer) until
// something other than null comes, waiting on the result event 100 ms at a
// time and processing messages in between; ends early when StopFlag is set,
// `stopped` (when given) answers true after the messages ran (a window's own
// "Abbrechen"), the data connection is gone or `limitMs` milliseconds have
// passed.
WaitEnd AwaitArchiveAnswer(QVIODServer& server, const TQVString& request, int32_t limitMs,
                           const std::function<void()>& processMessages, HGLOBAL& answer,
                           const std::function<bool()>& stopped = {});

} // namespace imagereading
