/*
 * Carries a number, a file name and four flags behind the transfer part, in a text form and a
 * dataset form. Reads and writes first let BQVTransferObjectEvent handle its share, then deal with
 * the fields declared here. The text form has no labels, so writeToStream and readFromStream have
 * to agree on one order: number, file name, flags. The dataset form finds its fields by address
 * instead.
 */
#include "QVReceiveObjectEvent.h"

#include "IQVDataset.h"
#include "IQVEventHandler.h"
#include "QVEventText.h"

namespace {

constexpr uint16_t kReceiveValueElement = 0x1081;
constexpr uint16_t kReceiveFirstFlagElement = 0x1082;

const QVTagAddress& receiveFileNameAddress()
{
    // Built on the first call and then shared, so no address object is constructed while the
    // program's globals are set up.
    static const QVTagAddress address(0x3333, 0x1004, 0);
    return address;
}

} // namespace

QVReceiveObjectEvent::QVReceiveObjectEvent(EQVEventType type, int16_t category, int8_t flag,
                                           const IQVObjectFormat* format, const IQVObjectPeer* peer, int32_t value,
                                           TQVString fileName)
    : BQVTransferObjectEvent(type, category, flag, format, peer), m_value(value), m_fileName(std::move(fileName))
{
}

void QVReceiveObjectEvent::accept(IQVEventHandler* handler)
{
    handler->handleReceiveObjectEvent(this);
}

std::unique_ptr<IQVEvent> QVReceiveObjectEvent::clone() const
{
    return std::make_unique<QVReceiveObjectEvent>(*this);
}

// Numbers count from 1 but the array from 0, so flag 3 is m_flags[2]. A number outside 1 to 4
// reads as false, and setFlag ignores it.
bool QVReceiveObjectEvent::getFlag(int number) const
{
    return number >= 1 && number <= 4 && m_flags[number - 1];
}

void QVReceiveObjectEvent::setFlag(int number, bool on)
{
    if (number >= 1 && number <= 4)
        m_flags[number - 1] = on;
}

void QVReceiveObjectEvent::writeToStream(std::ostream& os) const
{
    BQVTransferObjectEvent::writeToStream(os);
    os << m_value << ' ';
    qvevent::writeSizedText(os, m_fileName);
    os << ' ';
    for (const bool flag : m_flags)
        os << (flag ? 1 : 0) << ' ';
}

void QVReceiveObjectEvent::readFromStream(std::istream& is)
{
    BQVTransferObjectEvent::readFromStream(is);
    qvevent::readField(is, m_value);
    TQVString fileName = m_fileName;
    qvevent::readField(is, fileName);
    for (bool& flag : m_flags)
        qvevent::readField(is, flag);
    // The blank after the last flag; a text that ends there simply fails it.
    qvevent::skipOne(is);
    m_fileName = fileName;
}

void QVReceiveObjectEvent::writeToDataset(IQVDataset* dataset)
{
    BQVTransferObjectEvent::writeToDataset(dataset);
    qvevent::insertText(dataset, qvevent::eventElement(kReceiveValueElement), TQVString(static_cast<int>(m_value)));
    qvevent::insertText(dataset, receiveFileNameAddress(), m_fileName);
    // The flags take four consecutive elements: i = 2 (flag 3) gives 1082 + 2 = 1084 in hex. The
    // sum is an int, hence the cast back to 16 bits.
    for (int i = 0; i < 4; ++i)
        qvevent::insertText(dataset, qvevent::eventElement(static_cast<uint16_t>(kReceiveFirstFlagElement + i)),
                            m_flags[i] ? "1" : "0");
}

void QVReceiveObjectEvent::readFromDataset(IQVDataset* dataset)
{
    BQVTransferObjectEvent::readFromDataset(dataset);
    qvevent::readSint32(dataset, qvevent::eventElement(kReceiveValueElement), m_value);
    qvevent::readText(dataset, receiveFileNameAddress(), m_fileName);
    for (int i = 0; i < 4; ++i) {
        uint16_t flag = 0;
        // A flag whose read fails keeps its earlier value; a number other than 0 counts as set.
        if (qvevent::readUint16(dataset, qvevent::eventElement(static_cast<uint16_t>(kReceiveFirstFlagElement + i)),
                                flag))
            m_flags[i] = flag != 0;
    }
}
