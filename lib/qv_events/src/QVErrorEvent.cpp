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
    qvevent::readField(is, m_errorDescription);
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
    qvevent::readText(dataset, errorDescriptionAddress(), m_errorDescription);
}
