/*
 * Copies the status of a burn job and converts it to and from text. The text holds the base
 * class's part, then two texts, the number, two flags, two bytes and the third text, each read
 * back by position. A field added or moved in the writer must therefore be added or moved in the
 * reader too.
 */
#include "QVBurnStatusEvent.h"

#include "IQVEventHandler.h"
#include "QVEventText.h"

namespace {

// The value widens with its sign before the cut to 16 bits, so -1 goes out as 65535 and 5 as 5.
void writeBurnByte(std::ostream& os, int8_t value)
{
    os << static_cast<uint16_t>(static_cast<int>(value)) << ' ';
}

// Only the low 8 bits count, so 200 and 65480 both give -56. A failed extraction leaves the value
// unchanged.
void readBurnByte(std::istream& is, int8_t& value)
{
    uint16_t read = 0;
    if (is >> read)
        value = static_cast<int8_t>(static_cast<uint8_t>(read & 0xFF));
}

} // namespace

QVBurnStatusEvent::QVBurnStatusEvent(EQVEventType type, int16_t category, int64_t time, TQVString text1,
                                     TQVString text2, float number, bool flag1, bool flag2, int8_t byte1,
                                     int8_t byte2, TQVString text3)
    : BQVEvent(type, category, TQVString(), time), m_text1(std::move(text1)), m_text2(std::move(text2)),
      m_number(number), m_flag1(flag1), m_flag2(flag2), m_byte1(byte1), m_byte2(byte2), m_text3(std::move(text3))
{
}

QVBurnStatusEvent::QVBurnStatusEvent(const QVBurnStatusEvent& other)
    : IQVEvent(), BQVEvent(other), m_text1(other.getText1()), m_text2(other.getText2()),
      m_number(other.getNumber()), m_flag1(other.getFlag1()), m_flag2(other.getFlag2()), m_byte1(other.getByte1()),
      m_byte2(other.getByte2()), m_text3(other.getText3())
{
}

void QVBurnStatusEvent::accept(IQVEventHandler* handler)
{
    handler->handleBurnStatusEvent(this);
}

std::unique_ptr<IQVEvent> QVBurnStatusEvent::clone() const
{
    return std::make_unique<QVBurnStatusEvent>(*this);
}

void QVBurnStatusEvent::writeToStream(std::ostream& os) const
{
    BQVEvent::writeToStream(os);
    qvevent::writeSizedText(os, m_text1);
    os << ' ';
    qvevent::writeSizedText(os, m_text2);
    os << ' ';
    // The stream's default floating-point form, whatever the caller set.
    const std::streamsize precision = os.precision(6);
    const std::ios_base::fmtflags flags = os.flags();
    os.unsetf(std::ios_base::floatfield | std::ios_base::showpoint | std::ios_base::showpos);
    os << static_cast<double>(m_number) << ' ';
    os.flags(flags);
    os.precision(precision);
    os << (m_flag1 ? 1 : 0) << ' ' << (m_flag2 ? 1 : 0) << ' ';
    writeBurnByte(os, m_byte1);
    writeBurnByte(os, m_byte2);
    qvevent::writeSizedText(os, m_text3);
    os << ' ';
}

void QVBurnStatusEvent::readFromStream(std::istream& is)
{
    BQVEvent::readFromStream(is);
    m_text1 = qvevent::readSizedText(is);
    m_text2 = qvevent::readSizedText(is);
    // The number goes through a local, because a failed extraction may overwrite its target;
    // m_number then keeps its old value.
    double number = 0.0;
    if (is >> number)
        m_number = static_cast<float>(number);
    qvevent::readField(is, m_flag1);
    qvevent::readField(is, m_flag2);
    readBurnByte(is, m_byte1);
    readBurnByte(is, m_byte2);
    m_text3 = qvevent::readSizedText(is);
}
