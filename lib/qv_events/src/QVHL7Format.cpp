/*
 * Adds one message text to what the format base class stores, in stream and dataset form. The base
 * part goes first in both directions, and in the stream that order is what lets the reader find
 * the text.
 */
#include "QVHL7Format.h"

#include "IQVDataset.h"
#include "QVEventText.h"

QVHL7Format::QVHL7Format(TQVString text, int64_t number1, int64_t number2, TQVString name)
    : BQVObjectFormat(HL7, number1, number2, std::move(name)), m_text(std::move(text))
{
}

std::unique_ptr<IQVObjectFormat> QVHL7Format::clone() const
{
    return std::make_unique<QVHL7Format>(*this);
}

void QVHL7Format::writeToStream(std::ostream& os) const
{
    BQVObjectFormat::writeToStream(os);
    qvevent::writeSizedText(os, m_text);
    os << ' ';
}

void QVHL7Format::readFromStream(std::istream& is)
{
    BQVObjectFormat::readFromStream(is);
    // If the stream has failed by now, the previous text stays.
    qvevent::readField(is, m_text);
}

void QVHL7Format::writeToDataset(IQVDataset* dataset) const
{
    BQVObjectFormat::writeToDataset(dataset);
    // Item 0, not the format's own item: the peers read the text there.
    qvevent::insertText(dataset, itemElement(0, 0x9911, 0x1023), m_text);
}

void QVHL7Format::readFromDataset(IQVDataset* dataset)
{
    BQVObjectFormat::readFromDataset(dataset);
    qvevent::readText(dataset, itemElement(0, 0x9911, 0x1023), m_text);
}
