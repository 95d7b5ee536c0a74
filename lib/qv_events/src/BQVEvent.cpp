#include "BQVEvent.h"

#include "IQVDataset.h"
#include "QVEventText.h"

namespace {

// Header elements inside the event's item.
constexpr uint16_t kTypeElement = 0x1002;
constexpr uint16_t kCategoryElement = 0x1003;
constexpr uint16_t kNameElement = 0x1004;
constexpr uint16_t kTimeElement = 0x1005;
constexpr uint16_t kStatusElement = 0x1007;

} // namespace

BQVEvent::BQVEvent(EQVEventType type, int16_t category, TQVString name, int64_t time)
    : m_type(type), m_category(category), m_time(time), m_name(std::move(name))
{
}

void BQVEvent::accept(IQVEventHandler*) {}

void BQVEvent::writeToStream(std::ostream& os) const
{
    qvevent::useClassicLocale(os);
    // The type widened with its sign, then written as 16 bits: key 200 is
    // stored as -56 and goes out as 65480.
    os << static_cast<uint16_t>(static_cast<int>(m_type)) << ' ';
    os << static_cast<uint16_t>(m_category) << ' ';
    qvevent::writeSizedText(os, m_name);
    os << ' ';
    os << static_cast<uint64_t>(m_time) << ' ';
    os << m_status << ' ';
}

void BQVEvent::readFromStream(std::istream& is)
{
    qvevent::useClassicLocale(is);
    // A field is taken only when it was read; after the first failure the
    // stream stays failed and the rest of the header keeps its values.
    uint16_t type = 0;
    if (is >> type)
        m_type = QVEventType(type & 0xFF);
    uint16_t category = 0;
    if (is >> category)
        m_category = static_cast<int16_t>(category);
    qvevent::readField(is, m_name);
    uint64_t time = 0;
    if (is >> time)
        m_time = static_cast<int64_t>(time);
    qvevent::readField(is, m_status);
}

void BQVEvent::writeToDataset(IQVDataset* dataset)
{
    qvevent::insertText(dataset, qvevent::eventElement(kTypeElement), TQVString(static_cast<int>(m_type)));
    qvevent::insertText(dataset, qvevent::eventElement(kCategoryElement),
                        TQVString(static_cast<unsigned int>(static_cast<uint16_t>(m_category))));
    qvevent::insertText(dataset, qvevent::eventElement(kNameElement), m_name);
    qvevent::insertText(dataset, qvevent::eventElement(kTimeElement),
                        TQVString(static_cast<unsigned long long>(static_cast<uint64_t>(m_time))));
    qvevent::insertText(dataset, qvevent::eventElement(kStatusElement), TQVString(static_cast<int>(m_status)));
}

void BQVEvent::readFromDataset(IQVDataset* dataset)
{
    uint16_t type = 0;
    if (qvevent::readUint16(dataset, qvevent::eventElement(kTypeElement), type))
        m_type = QVEventType(type & 0xFF);
    int32_t category = 0;
    if (qvevent::readSint32(dataset, qvevent::eventElement(kCategoryElement), category))
        m_category = static_cast<int16_t>(static_cast<uint16_t>(category & 0xFFFF));
    qvevent::readText(dataset, qvevent::eventElement(kNameElement), m_name);
    // The whole 64-bit value from the element's text, not its 32-bit number.
    qvevent::readInt64(dataset, qvevent::eventElement(kTimeElement), m_time);
    int32_t status = 0;
    if (qvevent::readSint32(dataset, qvevent::eventElement(kStatusElement), status))
        m_status = status;
}
