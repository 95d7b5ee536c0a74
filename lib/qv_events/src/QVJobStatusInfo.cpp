/*
 * Carries a single unsigned 64-bit number behind the common event fields. Each write and read runs
 * the base class first, then handles the number; a visitor receives the event through accept.
 */
#include "QVJobStatusInfo.h"

#include "IQVEventHandler.h"
#include "QVEventText.h"

namespace {

constexpr uint16_t kJobValueElement = 0x1006;

} // namespace

QVJobStatusInfo::QVJobStatusInfo(EQVEventType type, int16_t category, TQVString name, uint64_t value)
    : BQVEvent(type, category, std::move(name), 0), m_value(value)
{
}

void QVJobStatusInfo::accept(IQVEventHandler* handler)
{
    handler->handleJobStatusInfo(this);
}

std::unique_ptr<IQVEvent> QVJobStatusInfo::clone() const
{
    return std::make_unique<QVJobStatusInfo>(*this);
}

void QVJobStatusInfo::writeToStream(std::ostream& os) const
{
    BQVEvent::writeToStream(os);
    // The trailing blank ends the digits, so a number written next does not run into them.
    os << m_value << ' ';
}

void QVJobStatusInfo::readFromStream(std::istream& is)
{
    BQVEvent::readFromStream(is);
    qvevent::readField(is, m_value);
}

void QVJobStatusInfo::writeToDataset(IQVDataset* dataset)
{
    BQVEvent::writeToDataset(dataset);
    qvevent::insertText(dataset, qvevent::eventElement(kJobValueElement),
                        TQVString(static_cast<unsigned long long>(m_value)));
}

void QVJobStatusInfo::readFromDataset(IQVDataset* dataset)
{
    BQVEvent::readFromDataset(dataset);
    // The whole 64-bit value from the element's text.
    int64_t value = 0;
    // The helper works with signed numbers, so values from 2^63 up arrive negative and the cast
    // restores them: 18446744073709551615 is read as -1 and becomes itself again.
    if (qvevent::readInt64(dataset, qvevent::eventElement(kJobValueElement), value))
        m_value = static_cast<uint64_t>(value);
}
