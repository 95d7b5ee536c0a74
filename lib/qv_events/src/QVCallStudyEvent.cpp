/*
 * Holds an ordered list of key/value pairs and converts it to and from text. The text is the base
 * class's part, the number of pairs, then key and value of each pair in list order. The dataset
 * methods pass on to the base class alone, so the pairs neither reach a dataset nor change when
 * one is read.
 */
#include "QVCallStudyEvent.h"

#include "IQVEventHandler.h"
#include "QVEventText.h"

QVCallStudyEvent::QVCallStudyEvent(EQVEventType type, int16_t category)
    : BQVEvent(type, category, TQVString(), 0)
{
}

QVCallStudyEvent::QVCallStudyEvent(const QVCallStudyEvent& other)
    : IQVEvent(), BQVEvent(other), m_valuePairs(other.getValuePairs())
{
}

void QVCallStudyEvent::accept(IQVEventHandler* handler)
{
    handler->handleCallStudyEvent(this);
}

std::unique_ptr<IQVEvent> QVCallStudyEvent::clone() const
{
    return std::make_unique<QVCallStudyEvent>(*this);
}

// The non-const getValuePairs gives out the list itself, so a caller may hand the same list back;
// it is then left alone.
void QVCallStudyEvent::setValuePairs(const ValuePairList& pairs)
{
    if (&pairs != &m_valuePairs)
        m_valuePairs = pairs;
}

void QVCallStudyEvent::writeToStream(std::ostream& os) const
{
    BQVEvent::writeToStream(os);
    os << static_cast<int32_t>(m_valuePairs.size()) << ' ';
    for (const ValuePair& pair : m_valuePairs) {
        qvevent::writeSizedText(os, pair.first);
        os << ' ';
        qvevent::writeSizedText(os, pair.second);
        os << ' ';
    }
}

void QVCallStudyEvent::readFromStream(std::istream& is)
{
    BQVEvent::readFromStream(is);
    int64_t count = 0;
    // A refused count fails the stream; no pair is added then.
    if (!qvevent::readListCount(is, count))
        return;
    // A text that ends inside a pair gives that pair with what it holds, and
    // no pair after it.
    for (; count > 0 && is; --count) {
        TQVString key = qvevent::readSizedText(is);
        TQVString value = qvevent::readSizedText(is);
        m_valuePairs.emplace_back(std::move(key), std::move(value));
    }
}

void QVCallStudyEvent::writeToDataset(IQVDataset* dataset)
{
    BQVEvent::writeToDataset(dataset);
}

void QVCallStudyEvent::readFromDataset(IQVDataset* dataset)
{
    BQVEvent::readFromDataset(dataset);
}
