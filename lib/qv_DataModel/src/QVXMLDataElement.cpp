/*
 * Converts between the element's single text value and the numeric types. The text is the only
 * storage, so a number set through one type can be read through another if the text fits it.
 */
#include "QVXMLDataElement.h"

QVXMLDataElement::QVXMLDataElement(const QVTagAddress& address, uint8_t valueType, const TQVString& value)
    : BQVDataElement(address, valueType), m_value(value)
{
}

int16_t QVXMLDataElement::getSint16() const { return m_value.toShort(); }
uint16_t QVXMLDataElement::getUint16() const { return m_value.toUShort(); }
int32_t QVXMLDataElement::getSint32() const { return m_value.toLong(); }
uint32_t QVXMLDataElement::getUint32() const { return m_value.toULong(); }
int64_t QVXMLDataElement::getLong() const { return m_value.toInt64(); }
// Pairs with setInt64, which writes the unsigned form: -1 is stored as 18446744073709551615 and
// read back here as -1. getLong and setLong use the signed text, so keep each pair together.
int64_t QVXMLDataElement::getInt64() const { return static_cast<int64_t>(m_value.toUInt64()); }
float QVXMLDataElement::getFloat32() const { return m_value.toFloat(); }
double QVXMLDataElement::getFloat64() const { return m_value.toDouble(); }

void QVXMLDataElement::setSint16(int16_t value) { m_value = static_cast<short>(value); }
void QVXMLDataElement::setUint16(uint16_t value) { m_value = static_cast<unsigned short>(value); }
void QVXMLDataElement::setSint32(int32_t value) { m_value = static_cast<int>(value); }
void QVXMLDataElement::setUint32(uint32_t value) { m_value = static_cast<unsigned int>(value); }
void QVXMLDataElement::setLong(int64_t value) { m_value = static_cast<long long>(value); }
void QVXMLDataElement::setInt64(int64_t value) { m_value = static_cast<unsigned long long>(value); }
void QVXMLDataElement::setFloat32(float value) { m_value = value; }
void QVXMLDataElement::setFloat64(double value) { m_value = value; }

std::unique_ptr<IQVDataElement> QVXMLDataElement::clone() const
{
    // The copy has its own address and text, so later changes do not reach the original.
    return std::make_unique<QVXMLDataElement>(*this);
}
