#pragma once
// An HL7 message. Its dataset form keeps the text in item 0 of the format
// sequence whatever the format's index, where the peers read it.

#include "BQVObjectFormat.h"

class QVHL7Format : public BQVObjectFormat
{
public:
    QVHL7Format(TQVString text, int64_t number1, int64_t number2, TQVString name);
    QVHL7Format(const QVHL7Format&) = default;
    ~QVHL7Format() override = default;

    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) const override;
    std::unique_ptr<IQVObjectFormat> clone() const override;

    const TQVString& getText() const { return m_text; }
    void setText(const TQVString& text) { m_text = text; }

private:
    TQVString m_text;
};
