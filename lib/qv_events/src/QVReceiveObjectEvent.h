#pragma once
// Tells that an object has arrived. After the transfer part come a number,
// the name of the file it was stored in and four flags. The file name sits
// at the top-level element (3333,1004) of the dataset form.

#include "BQVTransferObjectEvent.h"

class QVReceiveObjectEvent : public BQVTransferObjectEvent
{
public:
    QVReceiveObjectEvent(EQVEventType type, int16_t category, int8_t flag, const IQVObjectFormat* format,
                         const IQVObjectPeer* peer, int32_t value, TQVString fileName);
    QVReceiveObjectEvent(const QVReceiveObjectEvent& other) = default;
    ~QVReceiveObjectEvent() override = default;

    // Handler operation 6 with the event itself.
    void accept(IQVEventHandler* handler) override;
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    void readFromDataset(IQVDataset* dataset) override;
    void writeToDataset(IQVDataset* dataset) override;
    std::unique_ptr<IQVEvent> clone() const override;

    int32_t getValue() const { return m_value; }
    void setValue(int32_t value) { m_value = value; }
    const TQVString& getFileName() const { return m_fileName; }
    void setFileName(const TQVString& name) { m_fileName = name; }
    // Flags 1 to 4.
    bool getFlag(int number) const;
    void setFlag(int number, bool on);

private:
    int32_t m_value;
    TQVString m_fileName;
    bool m_flags[4] = {false, false, false, false};
};
