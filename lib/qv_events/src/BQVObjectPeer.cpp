#include "BQVObjectPeer.h"

#include "IQVDataset.h"
#include "QVEventText.h"

QVTagAddress BQVObjectPeer::peerElement(uint16_t element)
{
    QVTagAddress address = qvevent::eventItem();
    address.append(0x9911, 0x1040, 0);
    address.append(0xFFFE, 0xE000, 0);
    address.append(0x9911, element, 0);
    return address;
}

// The fields of the base (the kind) were read by the event; only the
// stream's locale is set here, for the fields of the derived class.
void BQVObjectPeer::readFromStream(std::istream& is)
{
    qvevent::useClassicLocale(is);
}

void BQVObjectPeer::writeToStream(std::ostream& os) const
{
    qvevent::useClassicLocale(os);
    os << static_cast<uint16_t>(m_kind) << ' ';
}

// The kind of a peer is that of its class; the element only tells the event
// which class to make (readKindFromDataset).
void BQVObjectPeer::readFromDataset(IQVDataset*) {}

void BQVObjectPeer::writeToDataset(IQVDataset* dataset) const
{
    qvevent::insertText(dataset, peerElement(0x1041), TQVString(static_cast<unsigned int>(m_kind)));
}

uint8_t BQVObjectPeer::readKindFromStream(std::istream& is)
{
    qvevent::useClassicLocale(is);
    uint16_t kind = 0;
    is >> kind;
    qvevent::skipOne(is);
    return static_cast<uint8_t>(kind & 0xFF);
}

bool BQVObjectPeer::readKindFromDataset(IQVDataset* dataset, uint8_t& kind)
{
    uint16_t value = 0;
    if (!qvevent::readUint16(dataset, peerElement(0x1041), value))
        return false;
    kind = static_cast<uint8_t>(value & 0xFF);
    return true;
}
