#pragma once
// The part every object format shares: its index in the event's list (the
// item of the format sequence it is written to), its kind, two numbers and a
// name.

#include "IQVObjectFormat.h"
#include "QVTagAddress.h"

class BQVObjectFormat : public virtual IQVObjectFormat
{
public:
    BQVObjectFormat(EQVObjectFormat kind, int64_t number1, int64_t number2, TQVString name);
    BQVObjectFormat(const BQVObjectFormat&) = default;
    BQVObjectFormat& operator=(const BQVObjectFormat&) = delete;
    ~BQVObjectFormat() override = default;

    EQVObjectFormat getKind() const { return m_kind; }
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) const override;
    int64_t getNumber1() const override { return m_number1; }
    void setNumber1(int64_t value) override { m_number1 = value; }
    int64_t getNumber2() const override { return m_number2; }
    void setNumber2(int64_t value) override { m_number2 = value; }
    TQVString getName() const override { return m_name; }
    void setName(const TQVString& name) override { m_name = name; }
    void setIndex(int32_t index) override { m_index = index; }
    int32_t getIndex() const override { return m_index; }

    // The kind that comes next in a text: an unsigned 16-bit number, low 8
    // bits; the blank after it is left for the format's own reader.
    static uint8_t readKindFromStream(std::istream& is);
    // The kind element of format item `index`; false when it is missing.
    static bool readKindFromDataset(IQVDataset* dataset, int32_t index, uint8_t& kind);

    // (9911,1000,0) (FFFE,E000,0) (9911,1020,index) (FFFE,E000,0) and the
    // given leaf.
    static QVTagAddress itemElement(int32_t index, uint16_t group, uint16_t element);

private:
    int32_t m_index = 0;
    EQVObjectFormat m_kind;
    int64_t m_number1;
    int64_t m_number2;
    TQVString m_name;
};
