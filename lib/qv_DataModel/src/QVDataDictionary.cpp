#include "QVDataDictionary.h"

#include "QVLog.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>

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

} // namespace

bool QVLoadDataDictionary(const TQVString& fileName)
{
    bool loaded = false;
    {
        DictionaryWriteLock lock;
        loaded = lock.dictionary().loadDictionary(fileName.c_str(), OFTrue);
    }
    if (!loaded)
        QV_LOG(QV_LOG_ERROR, "Failed to load data dictionary [" << fileName << "]");
    return loaded;
}
