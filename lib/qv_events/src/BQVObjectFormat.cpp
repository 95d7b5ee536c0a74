/*
 * Carries the shared fields of an object format to and from text and dataset. The writers put out
 * the kind too, but the member readers leave it alone: the caller reads it first with the static
 * functions, since it decides which class to create. In a text that call must come directly before
 * readFromStream. The dataset paths are built from m_index, so the index has to be set before
 * either dataset method runs.
 */
#include "BQVObjectFormat.h"

#include "IQVDataset.h"
#include "QVEventText.h"

BQVObjectFormat::BQVObjectFormat(EQVObjectFormat kind, int64_t number1, int64_t number2, TQVString name)
    : m_kind(kind), m_number1(number1), m_number2(number2), m_name(std::move(name))
{
}

QVTagAddress BQVObjectFormat::itemElement(int32_t index, uint16_t group, uint16_t element)
{
    QVTagAddress address = qvevent::eventItem();
    address.append(0x9911, 0x1020, index);
    address.append(0xFFFE, 0xE000, 0);
    address.append(group, element, 0);
    return address;
}

void BQVObjectFormat::writeToStream(std::ostream& os) const
{
    qvevent::useClassicLocale(os);
    os << static_cast<uint16_t>(m_kind) << ' ';
    // Signed numbers travel as their unsigned 64-bit pattern: -1 goes out as 18446744073709551615,
    // and the reader's cast turns it back into -1.
    os << static_cast<uint64_t>(m_number1) << ' ';
    os << static_cast<uint64_t>(m_number2) << ' ';
    qvevent::writeSizedText(os, m_name);
    os << ' ';
}

void BQVObjectFormat::readFromStream(std::istream& is)
{
    qvevent::useClassicLocale(is);
    uint64_t number = 0;
    // Goes through a local because a failed extraction overwrites its target; the member keeps its
    // old value instead.
    if (is >> number)
        m_number1 = static_cast<int64_t>(number);
    qvevent::skipOne(is);
    if (is >> number)
        m_number2 = static_cast<int64_t>(number);
    qvevent::skipOne(is);
    qvevent::readField(is, m_name);
}

void BQVObjectFormat::writeToDataset(IQVDataset* dataset) const
{
    qvevent::insertText(dataset, itemElement(m_index, 0x9911, 0x1021), TQVString(static_cast<unsigned int>(m_kind)));
    qvevent::insertText(dataset, itemElement(m_index, 0x9911, 0x1022),
                        TQVString(static_cast<unsigned long long>(static_cast<uint64_t>(m_number1))));
    qvevent::insertText(dataset, itemElement(m_index, 0x9911, 0x1024), m_name);
    qvevent::insertText(dataset, itemElement(m_index, 0x9911, 0x1025),
                        TQVString(static_cast<unsigned long long>(static_cast<uint64_t>(m_number2))));
}

void BQVObjectFormat::readFromDataset(IQVDataset* dataset)
{
    // The numbers whole from their texts; their 32-bit values would cut them.
    qvevent::readInt64(dataset, itemElement(m_index, 0x9911, 0x1022), m_number1);
    qvevent::readText(dataset, itemElement(m_index, 0x9911, 0x1024), m_name);
    qvevent::readInt64(dataset, itemElement(m_index, 0x9911, 0x1025), m_number2);
}

uint8_t BQVObjectFormat::readKindFromStream(std::istream& is)
{
    qvevent::useClassicLocale(is);
    uint16_t kind = 0;
    is >> kind;
    // The mask undoes a sign extension: 65480 (0xFFC8) gives 200. At the end of the text the
    // result is 0, so only the stream's state tells a failure from a real kind 0.
    return static_cast<uint8_t>(kind & 0xFF);
}

bool BQVObjectFormat::readKindFromDataset(IQVDataset* dataset, int32_t index, uint8_t& kind)
{
    uint16_t value = 0;
    if (!qvevent::readUint16(dataset, itemElement(index, 0x9911, 0x1021), value))
        return false;
    kind = static_cast<uint8_t>(value & 0xFF);
    return true;
}
