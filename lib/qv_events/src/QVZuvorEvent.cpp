/*
 * Carries two numbers behind the common event part, as decimal text in both forms. The text form
 * relies on their order, the dataset form on a separate element for each.
 */
#include "QVZuvorEvent.h"

#include "IQVEventHandler.h"
#include "QVEventText.h"

namespace {

constexpr uint16_t kZuvorValue1Element = 0x1008;
constexpr uint16_t kZuvorValue2Element = 0x1009;

} // namespace

QVZuvorEvent::QVZuvorEvent(EQVEventType type, int16_t category, uint32_t value1, uint32_t value2)
    : BQVEvent(type, category, TQVString(), 0), m_value1(value1), m_value2(value2)
{
}

void QVZuvorEvent::accept(IQVEventHandler* handler)
{
    handler->handleZuvorEvent(this);
}

std::unique_ptr<IQVEvent> QVZuvorEvent::clone() const
{
    return std::make_unique<QVZuvorEvent>(*this);
}

void QVZuvorEvent::writeToStream(std::ostream& os) const
{
    BQVEvent::writeToStream(os);
    // Values 7 and 9 give "7 9 "; the blanks keep each number apart from what follows.
    os << m_value1 << ' ' << m_value2 << ' ';
}

void QVZuvorEvent::readFromStream(std::istream& is)
{
    BQVEvent::readFromStream(is);
    qvevent::readField(is, m_value1);
    qvevent::readField(is, m_value2);
}

void QVZuvorEvent::writeToDataset(IQVDataset* dataset)
{
    BQVEvent::writeToDataset(dataset);
    qvevent::insertText(dataset, qvevent::eventElement(kZuvorValue1Element),
                        TQVString(static_cast<unsigned int>(m_value1)));
    qvevent::insertText(dataset, qvevent::eventElement(kZuvorValue2Element),
                        TQVString(static_cast<unsigned int>(m_value2)));
}

void QVZuvorEvent::readFromDataset(IQVDataset* dataset)
{
    BQVEvent::readFromDataset(dataset);
    // One buffer serves both reads. It is converted only after a read that succeeded, so a missing
    // element leaves its number alone and the first text is not taken for the second.
    TQVString text;
    if (qvevent::readText(dataset, qvevent::eventElement(kZuvorValue1Element), text))
        m_value1 = text.toULong();
    // If this second conversion raises, the first number has already been replaced.
    if (qvevent::readText(dataset, qvevent::eventElement(kZuvorValue2Element), text))
        m_value2 = text.toULong();
}
