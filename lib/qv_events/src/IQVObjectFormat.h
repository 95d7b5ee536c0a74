#pragma once
// What an event's object is (a DICOM object or an HL7 message). Formats are
// values owned by their event and copied with clone. Operations in slot order.

#include "TQVString.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

class IQVDataset;

class IQVObjectFormat
{
public:
    enum EQVObjectFormat : uint8_t { Dicom = 0, HL7 = 1 };

    virtual ~IQVObjectFormat() = default;
    // The kind has been consumed already (BQVObjectFormat::readKindFromStream).
    virtual void readFromStream(std::istream& is) = 0;
    // Writes the kind first.
    virtual void writeToStream(std::ostream& os) const = 0;
    // Item getIndex() of the format sequence (9911,1020).
    virtual void readFromDataset(IQVDataset* dataset) = 0;
    virtual void writeToDataset(IQVDataset* dataset) const = 0;
    virtual int32_t getIndex() const = 0;
    virtual void setIndex(int32_t index) = 0;
    virtual int64_t getNumber1() const = 0;
    virtual void setNumber1(int64_t value) = 0;
    virtual int64_t getNumber2() const = 0;
    virtual void setNumber2(int64_t value) = 0;
    virtual TQVString getName() const = 0;
    virtual void setName(const TQVString& name) = 0;
    virtual std::unique_ptr<IQVObjectFormat> clone() const = 0;
};
