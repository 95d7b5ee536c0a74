#pragma once
// The settings a study call reads, as the call tests want them, restored
// when the scope ends: the server-held settings and the node lists count as
// read (another test's), every patient ID of a call is kept, and a missing
// called study is told as MessageStudyNotFound says.

#include "ServerSettingsQueries.h"
#include "SettingsGlobals.h"
#include "StudyTreeGlobals.h"

#include <cstdint>

namespace worklisttest {

class CallSettingsScope
{
public:
    explicit CallSettingsScope(int32_t messageStudyNotFound)
        : m_read(ClientSettingsRead), m_keysmap(CorbaKeysmapEnabled), m_notFound(MessageStudyNotFound),
          m_printers(DicomPrintersLoaded), m_nodes(RemoteNodesLoaded)
    {
        ClientSettingsRead = true;
        DicomPrintersLoaded = true;
        RemoteNodesLoaded = true;
        CorbaKeysmapEnabled = true;
        MessageStudyNotFound = messageStudyNotFound;
    }
    ~CallSettingsScope()
    {
        ClientSettingsRead = m_read;
        CorbaKeysmapEnabled = m_keysmap;
        MessageStudyNotFound = m_notFound;
        DicomPrintersLoaded = m_printers;
        RemoteNodesLoaded = m_nodes;
        CalledAccessionNumber.clear();
    }
    CallSettingsScope(const CallSettingsScope&) = delete;
    CallSettingsScope& operator=(const CallSettingsScope&) = delete;

private:
    bool m_read;
    bool m_keysmap;
    int32_t m_notFound;
    bool m_printers;
    bool m_nodes;
};

} // namespace worklisttest
