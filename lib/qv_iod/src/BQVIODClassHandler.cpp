/*
 * Starts an outgoing frame by writing its header, and refuses when no output stream was set.
 */
#include "BQVIODClassHandler.h"

#include "QVException.h"
#include "QVIODFrame.h"
#include "QVIODResultData.h"
#include "QVSocketStream.h"

void BQVIODClassHandler::writeSendHeader(uint16_t wireClass)
{
    if (m_output == nullptr)
        throw QVNetworkException(m_name + " has no output stream", __FILE__, __LINE__);
    // Without a store the id is -1, which wireClientId sends as 0.
    const int clientId = m_resultData != nullptr ? m_resultData->clientId() : -1;
    qviod::writeHeader(*m_output, qviod::FrameVersion, qviod::wireClientId(clientId), wireClass);
}
