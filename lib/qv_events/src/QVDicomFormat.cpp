/*
 * Converts the description of a DICOM object to and from text and dataset, after the base class
 * has handled its part. In the dataset the two UIDs sit in the sequence item chosen by getIndex(),
 * so the index must be set before writing and must match when reading.
 */
#include "QVDicomFormat.h"

#include "IQVDataset.h"
#include "QVEventText.h"

QVDicomFormat::QVDicomFormat(TQVString sopClassUid, TQVString sopInstanceUid, int64_t number1, int64_t number2,
                             TQVString name)
    : BQVObjectFormat(Dicom, number1, number2, std::move(name)), m_sopClassUid(std::move(sopClassUid)),
      m_sopInstanceUid(std::move(sopInstanceUid))
{
}

std::unique_ptr<IQVObjectFormat> QVDicomFormat::clone() const
{
    return std::make_unique<QVDicomFormat>(*this);
}

void QVDicomFormat::writeToStream(std::ostream& os) const
{
    BQVObjectFormat::writeToStream(os);
    // The instance UID goes first; readers take them in this order.
    qvevent::writeSizedText(os, m_sopInstanceUid);
    os << ' ';
    qvevent::writeSizedText(os, m_sopClassUid);
    os << ' ';
    // Unsigned in the text: -1 goes out as 18446744073709551615 and is cast back to -1 on reading.
    os << static_cast<uint64_t>(m_number) << ' ';
}

void QVDicomFormat::readFromStream(std::istream& is)
{
    BQVObjectFormat::readFromStream(is);
    qvevent::readField(is, m_sopInstanceUid);
    qvevent::readField(is, m_sopClassUid);
    uint64_t number = 0;
    if (is >> number)
        m_number = static_cast<int64_t>(number);
}

void QVDicomFormat::writeToDataset(IQVDataset* dataset) const
{
    BQVObjectFormat::writeToDataset(dataset);
    // (0008,0016) is the SOP Class UID and (0008,0018) the SOP Instance UID in DICOM.
    qvevent::insertText(dataset, itemElement(getIndex(), 0x0008, 0x0016), m_sopClassUid);
    qvevent::insertText(dataset, itemElement(getIndex(), 0x0008, 0x0018), m_sopInstanceUid);
    qvevent::insertText(dataset, qvevent::eventElement(0x1008),
                        TQVString(static_cast<unsigned long long>(static_cast<uint64_t>(m_number))));
}

void QVDicomFormat::readFromDataset(IQVDataset* dataset)
{
    BQVObjectFormat::readFromDataset(dataset);
    qvevent::readText(dataset, itemElement(getIndex(), 0x0008, 0x0016), m_sopClassUid);
    qvevent::readText(dataset, itemElement(getIndex(), 0x0008, 0x0018), m_sopInstanceUid);
    // This element is shared by all formats of the event: if two were written with 5 and then 7,
    // both read back 7. Without the element, the number stays as it was.
    TQVString number;
    if (qvevent::readText(dataset, qvevent::eventElement(0x1008), number))
        m_number = static_cast<int64_t>(number.toUInt64());
}
