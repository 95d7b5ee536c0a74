/*
 * Writes the client's requests to the output stream as complete frames. A handler is given its
 * stream and data first; process then writes the header and both blocks and flushes. Datasets are
 * held as plain pointers and not owned, so they must live until process returns. The class in the
 * header is a literal in process, not the registered class.
 */
#include "QVIODSendHandlers.h"

#include "IQVDataset.h"
#include "QVIODFrame.h"
#include "QVSocketStream.h"

#include <sstream>

namespace {

// A dataset's stream form, measured by writing it to memory first.
std::string datasetBytes(IQVDataset* dataset)
{
    std::ostringstream out(std::ios::binary);
    // A null or empty dataset gives an empty string, which becomes a block with count 0.
    if (dataset != nullptr && dataset->getEncodedLength() > 0)
        dataset->writeDatasetToStream(out);
    return out.str();
}

} // namespace

QVIODSQLQueryRequestSendHandler::QVIODSQLQueryRequestSendHandler(uint16_t messageClass, uint16_t version)
    : BQVIODClassHandler(messageClass, version)
{
    setName("QVIODSQLQueryRequestSendHandler");
}

void QVIODSQLQueryRequestSendHandler::process()
{
    writeSendHeader(3);
    // The count leaves before the bytes, so getEncodedLength must equal what writeDatasetToStream
    // writes; a difference would make the receiver look for block 2 in the wrong place.
    const uint32_t length = m_query != nullptr ? m_query->getEncodedLength() : 0;
    qviod::writeU32(*m_output, length);
    if (length > 0)
        m_query->writeDatasetToStream(*m_output);
    qviod::writeU32(*m_output, 0);
    m_output->flush();
}

QVIODQueryReportRequestSendHandler::QVIODQueryReportRequestSendHandler(uint16_t messageClass, uint16_t version)
    : BQVIODClassHandler(messageClass, version)
{
    setName("QVIODQueryReportRequestSendHandler");
}

void QVIODQueryReportRequestSendHandler::process()
{
    writeSendHeader(21);
    // The count is taken from the bytes already written to memory, so it matches them whatever
    // getEncodedLength says.
    qviod::writeBlock(*m_output, datasetBytes(m_query));
    qviod::writeU32(*m_output, 0);
    m_output->flush();
}

QVIODSQLStatementRequestSendHandler::QVIODSQLStatementRequestSendHandler(uint16_t messageClass, uint16_t version)
    : BQVIODClassHandler(messageClass, version)
{
    setName("QVIODSQLStatementRequestSendHandler");
}

void QVIODSQLStatementRequestSendHandler::process()
{
    writeSendHeader(4);
    qviod::writeBlock(*m_output, qviod::wireText(m_statement));
    qviod::writeU32(*m_output, 0);
    m_output->flush();
}

QVIODHL7RequestSendHandler::QVIODHL7RequestSendHandler(uint16_t messageClass, uint16_t version)
    : BQVIODClassHandler(messageClass, version)
{
    setName("QVIODHL7RequestSendHandler");
}

void QVIODHL7RequestSendHandler::process()
{
    // The factory knows this handler under 9, but the frame carries 25.
    writeSendHeader(25);
    qviod::writeBlock(*m_output, qviod::wireText(m_text));
    qviod::writeBlock(*m_output, datasetBytes(m_request));
    m_output->flush();
}

QVIODLoadedPatientDataSendHandler::QVIODLoadedPatientDataSendHandler(uint16_t messageClass, uint16_t version)
    : BQVIODClassHandler(messageClass, version)
{
    setName("QVIODLoadedPatientDataSendHandler");
}

void QVIODLoadedPatientDataSendHandler::process()
{
    writeSendHeader(34);
    std::string key = qviod::wireText(m_studyKey);
    // The NUL is counted in the block: the key AB gives a count of 3, an empty key 1.
    key.push_back('\0');
    std::string name = qviod::wireText(m_patientName);
    name.push_back('\0');
    qviod::writeBlock(*m_output, key);
    qviod::writeBlock(*m_output, name);
    m_output->flush();
}

QVIODVersionQueryRequestHandler::QVIODVersionQueryRequestHandler(uint16_t messageClass, uint16_t version)
    : BQVIODClassHandler(messageClass, version)
{
    setName("QVIODVersionQueryRequestHandler");
}

void QVIODVersionQueryRequestHandler::process()
{
    writeSendHeader(8);
    // Both counts are written even with nothing to send, as a frame has two blocks.
    qviod::writeU32(*m_output, 0);
    qviod::writeU32(*m_output, 0);
    m_output->flush();
}
