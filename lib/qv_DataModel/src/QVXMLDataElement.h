#pragma once
// An element of an XML dataset: an address of named steps and a text. It is
// a detached copy: changing it does not change the document until it is
// written back with updateElement or insertElement. Numbers are read from and
// written as the text; dates are neither read nor stored.

#include "BQVDataElement.h"

class QVXMLDataElement : public BQVDataElement
{
public:
    QVXMLDataElement(const QVTagAddress& address, uint8_t valueType, const TQVString& value);
    QVXMLDataElement(const QVXMLDataElement& other) = default;
    QVXMLDataElement& operator=(const QVXMLDataElement&) = delete;
    ~QVXMLDataElement() override = default;

    void touch() override {}

    TQVString getString() const override { return m_value; }
    // The text converted on every call; a text without a number gives 0, a
    // number out of range raises QVException "Conversion Error.".
    int16_t getSint16() const override;
    uint16_t getUint16() const override;
    int32_t getSint32() const override;
    uint32_t getUint32() const override;
    int64_t getLong() const override;
    int64_t getInt64() const override;
    float getFloat32() const override;
    double getFloat64() const override;
    // Default values; the text is not read.
    QVDate getDate() const override { return QVDate(); }
    QVDate getDateStart() const override { return QVDate(); }
    QVDate getDateEnd() const override { return QVDate(); }
    QVDateTime getDateTime() const override { return QVDateTime(); }
    OFTime getTime() const override { return OFTime(); }
    // Null; `length` is left alone.
    const uint8_t* getUint8Array(uint32_t&) const override { return nullptr; }
    // The text's length in bytes.
    uint32_t getLength() const override { return static_cast<uint32_t>(m_value.size()); }

    void setString(const TQVString& value) override { m_value = value; }
    // The decimal text of the value (floats with 20 significant digits).
    void setSint16(int16_t value) override;
    void setUint16(uint16_t value) override;
    void setSint32(int32_t value) override;
    void setUint32(uint32_t value) override;
    void setLong(int64_t value) override;
    void setInt64(int64_t value) override;
    void setFloat32(float value) override;
    void setFloat64(double value) override;
    // Not stored.
    void setDate(const QVDate&) override {}
    void setDateTime(const QVDateTime&) override {}
    void setTime(const OFTime&) override {}

    std::unique_ptr<IQVDataElement> clone() const override;
    bool isEmpty() const override { return m_value.empty(); }

private:
    TQVString m_value;
};
