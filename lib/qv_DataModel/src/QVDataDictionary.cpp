#include "QVDataDictionary.h"

#include "QVLog.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>

#include <memory>
#include <system_error>
#include <thread>

namespace {

// Holds the global dictionary's write lock for the extent of a block.
class DictionaryWriteLock
{
public:
    DictionaryWriteLock() : m_dictionary(dcmDataDict.wrlock()) {}
    ~DictionaryWriteLock() { dcmDataDict.wrunlock(); }
    DictionaryWriteLock(const DictionaryWriteLock&) = delete;
    DictionaryWriteLock& operator=(const DictionaryWriteLock&) = delete;

    DcmDataDictionary& dictionary() { return m_dictionary; }

private:
    DcmDataDictionary& m_dictionary;
};

void LogFailedDictionary(const TQVString& fileName)
{
    QV_LOG(QV_LOG_ERROR, "Failed to load data dictionary [" << fileName << "]");
}

// A load begun ahead: the worker owns the results until it has ended; the
// thread is joined by whoever takes the load, or at the end of the process.
struct DictionaryLoadAhead
{
    std::vector<TQVString> Files;
    std::vector<char> Loaded;
    std::thread Worker;

    ~DictionaryLoadAhead()
    {
        if (Worker.joinable())
            Worker.join();
    }
};

std::unique_ptr<DictionaryLoadAhead> PendingDictionaries;

} // namespace

bool QVLoadDataDictionary(const TQVString& fileName)
{
    bool loaded = false;
    {
        DictionaryWriteLock lock;
        loaded = lock.dictionary().loadDictionary(fileName.c_str(), OFTrue);
    }
    if (!loaded)
        LogFailedDictionary(fileName);
    return loaded;
}

void QVLoadDataDictionariesAhead(const std::vector<TQVString>& fileNames)
{
    if (PendingDictionaries)
        return;
    auto ahead = std::make_unique<DictionaryLoadAhead>();
    ahead->Files = fileNames;
    ahead->Loaded.assign(fileNames.size(), 0);
    DictionaryLoadAhead* load = ahead.get();
    // Without a thread the start loads the files in place, as it did before.
    try {
        ahead->Worker = std::thread([load] {
            // DCMTK builds its own dictionary at the first lock, before it is
            // held: the files go in after it, in one hold of the write lock.
            DictionaryWriteLock lock;
            for (size_t i = 0; i < load->Files.size(); ++i) {
                // A file whose read throws counts as not loaded.
                try {
                    load->Loaded[i] = lock.dictionary().loadDictionary(load->Files[i].c_str(), OFTrue) ? 1 : 0;
                } catch (...) {
                }
            }
        });
    } catch (const std::system_error&) {
        return;
    }
    PendingDictionaries = std::move(ahead);
}

std::vector<bool> QVLoadDataDictionaries(const std::vector<TQVString>& fileNames)
{
    std::vector<bool> loaded;
    if (PendingDictionaries && PendingDictionaries->Files == fileNames) {
        const std::unique_ptr<DictionaryLoadAhead> ahead = std::move(PendingDictionaries);
        ahead->Worker.join();
        for (size_t i = 0; i < fileNames.size(); ++i) {
            loaded.push_back(ahead->Loaded[i] != 0);
            if (!loaded.back())
                LogFailedDictionary(fileNames[i]);
        }
        return loaded;
    }
    for (const TQVString& fileName : fileNames)
        loaded.push_back(QVLoadDataDictionary(fileName));
    return loaded;
}
