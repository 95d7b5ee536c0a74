#include "QVErrorEvent.h"

#include "IQVEventHandler.h"
#include "QVEventText.h"
#include "QVLog.h"

QVErrorEvent::QVErrorEvent(EQVEventType type, int16_t category, TQVString description)
    : BQVEvent(type, category, TQVString(), 0), m_errorDescription(std::move(description))
{
}

QVTagAddress QVErrorEvent::errorDescriptionAddress()
{
    QVTagAddress address(0x9911, 0x1000, 0);
    address.append(0xFEEE, 0xE000, 0);
    address.append(0x9911, 0x1061, 0);
    return address;
}

void QVErrorEvent::accept(IQVEventHandler* handler)
{
    handler->handleErrorEvent(this);
}

std::unique_ptr<IQVEvent> QVErrorEvent::clone() const
{
    return std::make_unique<QVErrorEvent>(*this);
}

void QVErrorEvent::writeToStream(std::ostream& os) const
{
    BQVEvent::writeToStream(os);
    qvevent::writeSizedText(os, m_errorDescription);
    os << ' ';
}

void QVErrorEvent::readFromStream(std::istream& is)
{
    BQVEvent::readFromStream(is);
    m_errorDescription = qvevent::readSizedText(is);
}

void QVErrorEvent::writeToDataset(IQVDataset* dataset)
{
    BQVEvent::writeToDataset(dataset);
    QV_LOG(QV_LOG_TRACE, "DCMDATASET QVErrorEvent: Adding ErrorDescription");
    qvevent::insertText(dataset, errorDescriptionAddress(), m_errorDescription);
}

void QVErrorEvent::readFromDataset(IQVDataset* dataset)
{
    BQVEvent::readFromDataset(dataset);
    if (qvevent::readText(dataset, errorDescriptionAddress(), m_errorDescription))
        return;
    // Storing under the (FEEE,E000) step appends an item of its own to the
    // event sequence, which finding by that step does not reach: the
    // description is then looked for in the items of the event sequence.
    QVTagAddress inSequence(0x9911, 0x1000, 0);
    inSequence.append(0x9911, 0x1061, 0);
    qvevent::readText(dataset, inSequence, m_errorDescription);
}
