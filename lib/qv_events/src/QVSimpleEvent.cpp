/*
 * Adds one text to the common event: in both forms the base class handles its part first and the
 * text follows.
 */
#include "QVSimpleEvent.h"

#include "IQVEventHandler.h"
#include "QVEventText.h"
#include "QVLog.h"

namespace {

constexpr uint16_t kEventTextElement = 0x1071;

} // namespace

QVSimpleEvent::QVSimpleEvent(EQVEventType type, int16_t category, TQVString text)
    : BQVEvent(type, category, TQVString(), 0), m_eventText(std::move(text))
{
}

// The handler gets the event as an IQVEvent, so a derived class without its own accept lands in
// handleEvent too.
void QVSimpleEvent::accept(IQVEventHandler* handler)
{
    handler->handleEvent(this);
}

// Copies as a QVSimpleEvent, so a derived class that does not override this would lose its own
// part when cloned.
std::unique_ptr<IQVEvent> QVSimpleEvent::clone() const
{
    return std::make_unique<QVSimpleEvent>(*this);
}

void QVSimpleEvent::writeToStream(std::ostream& os) const
{
    BQVEvent::writeToStream(os);
    qvevent::writeSizedText(os, m_eventText);
    os << ' ';
}

void QVSimpleEvent::readFromStream(std::istream& is)
{
    BQVEvent::readFromStream(is);
    m_eventText = qvevent::readSizedText(is);
}

void QVSimpleEvent::writeToDataset(IQVDataset* dataset)
{
    BQVEvent::writeToDataset(dataset);
    QV_LOG(QV_LOG_TRACE, "DCMDATASET QVSimpleEvent: Adding EventText");
    qvevent::insertText(dataset, qvevent::eventElement(kEventTextElement), m_eventText);
}

void QVSimpleEvent::readFromDataset(IQVDataset* dataset)
{
    BQVEvent::readFromDataset(dataset);
    qvevent::readText(dataset, qvevent::eventElement(kEventTextElement), m_eventText);
}
