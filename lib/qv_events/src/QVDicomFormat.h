#pragma once
// A DICOM object: its SOP class and instance and a number. The number sits at
// the event level of the dataset form, so of several DICOM formats in one
// event the dataset keeps the number of the one written last.

#include "BQVObjectFormat.h"

class QVDicomFormat : public BQVObjectFormat
{
public:
    QVDicomFormat(TQVString sopClassUid, TQVString sopInstanceUid, int64_t number1, int64_t number2,
                  TQVString name);
    QVDicomFormat(const QVDicomFormat&) = default;
    ~QVDicomFormat() override = default;

    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) const override;
    std::unique_ptr<IQVObjectFormat> clone() const override;

    const TQVString& getSopClassUid() const { return m_sopClassUid; }
    void setSopClassUid(const TQVString& uid) { m_sopClassUid = uid; }
    const TQVString& getSopInstanceUid() const { return m_sopInstanceUid; }
    void setSopInstanceUid(const TQVString& uid) { m_sopInstanceUid = uid; }
    int64_t getNumber() const { return m_number; }
    void setNumber(int64_t number) { m_number = number; }

private:
    TQVString m_sopClassUid;
    TQVString m_sopInstanceUid;
    int64_t m_number = 0;
};
