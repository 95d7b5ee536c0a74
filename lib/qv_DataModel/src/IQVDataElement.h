#pragma once
// One element of a dataset. Element objects are handed out by datasets and
// iterators and taken in by them; the operations below are in the order of the
// interface's slots, which both implementations (DICOM and XML) follow.

#include "QVDate.h"
#include "QVTagAddress.h"
#include "TQVString.h"

#include <cstdint>
#include <memory>

class IQVDataElement
{
public:
    virtual ~IQVDataElement() = default;

    // The address the element keeps.
    virtual const QVTagAddress& getTagAddress() const = 0;
    // The value-type code (QVValueType).
    virtual uint8_t getValueType() const = 0;
    virtual void touch() = 0;

    virtual TQVString getString() const = 0;
    virtual int16_t getSint16() const = 0;
    virtual uint16_t getUint16() const = 0;
    virtual int32_t getSint32() const = 0;
    virtual uint32_t getUint32() const = 0;
    virtual int64_t getLong() const = 0;
    virtual int64_t getInt64() const = 0;
    virtual float getFloat32() const = 0;
    virtual double getFloat64() const = 0;
    virtual QVDate getDate() const = 0;
    virtual QVDate getDateStart() const = 0;
    virtual QVDate getDateEnd() const = 0;
    virtual QVDateTime getDateTime() const = 0;
    virtual OFTime getTime() const = 0;
    // The value bytes, owned by the element; `length` receives their count.
    virtual const uint8_t* getUint8Array(uint32_t& length) const = 0;
    virtual uint32_t getLength() const = 0;

    virtual void setString(const TQVString& value) = 0;
    virtual void setSint16(int16_t value) = 0;
    virtual void setUint16(uint16_t value) = 0;
    virtual void setSint32(int32_t value) = 0;
    virtual void setUint32(uint32_t value) = 0;
    virtual void setLong(int64_t value) = 0;
    virtual void setInt64(int64_t value) = 0;
    virtual void setFloat32(float value) = 0;
    virtual void setFloat64(double value) = 0;
    virtual void setDate(const QVDate& value) = 0;
    virtual void setDateTime(const QVDateTime& value) = 0;
    virtual void setTime(const OFTime& value) = 0;

    // The element's value (left) against a rule (right), compared by the
    // comparer of the given value-type code; false when there is none.
    virtual bool isGreater(const TQVString& rule, uint8_t valueType) const = 0;
    virtual bool isEqual(const TQVString& rule, uint8_t valueType) const = 0;
    virtual bool isSmaller(const TQVString& rule, uint8_t valueType) const = 0;
    virtual bool isGreaterOrEqual(const TQVString& rule, uint8_t valueType) const = 0;
    virtual bool isSmallerOrEqual(const TQVString& rule, uint8_t valueType) const = 0;
    virtual bool isLike(const TQVString& rule, uint8_t valueType) const = 0;

    // A new independent copy that owns its value.
    virtual std::unique_ptr<IQVDataElement> clone() const = 0;
    virtual void setTagAddress(const QVTagAddress& address) = 0;
    virtual bool isEmpty() const = 0;
};
