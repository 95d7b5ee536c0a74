/*
 * Creates the store's lock and releases what the store still holds.
 */
#include "QVIODResultData.h"

#include "IQVDataset.h"
#include "QVSystemFactory_Win32.h"

#include <loki/Singleton.h>

QVIODResultData::QVIODResultData()
    : m_lock(Loki::SingletonHolder<QVSystemFactory_Win32>::Instance().createCriticalSection())
{
}

QVIODResultData::~QVIODResultData()
{
    clear();
}

void QVIODResultData::clear()
{
    for (auto& [id, handle] : m_files) {
        // A marker such as -4 is a state, not a handle, so GlobalFree must not get it.
        if (!IsGlobalMarker(handle))
            GlobalFree(handle);
    }
    m_files.clear();
    m_results.clear();
}
