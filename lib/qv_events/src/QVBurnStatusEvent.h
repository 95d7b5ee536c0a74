#pragma once
// The status of a burn job: three texts, a number, two flags and two bytes
// after the header. Unlike other events it is made with a time. Its own
// fields have no dataset form; only the header is written and read there.

#include "BQVEvent.h"

class QVBurnStatusEvent : public BQVEvent
{
public:
    QVBurnStatusEvent(EQVEventType type, int16_t category, int64_t time, TQVString text1, TQVString text2,
                      float number, bool flag1, bool flag2, int8_t byte1, int8_t byte2, TQVString text3);
    QVBurnStatusEvent(const QVBurnStatusEvent& other);
    ~QVBurnStatusEvent() override = default;

    // Handler operation 12 with the event itself.
    void accept(IQVEventHandler* handler) override;
    // The number goes out with six significant digits, as the peers write
    // it; a byte as its sign-widened value in 16 bits (-56 is 65480).
    void readFromStream(std::istream& is) override;
    void writeToStream(std::ostream& os) const override;
    std::unique_ptr<IQVEvent> clone() const override;

    TQVString getText1() const { return m_text1; }
    TQVString getText2() const { return m_text2; }
    float getNumber() const { return m_number; }
    bool getFlag1() const { return m_flag1; }
    bool getFlag2() const { return m_flag2; }
    int8_t getByte1() const { return m_byte1; }
    int8_t getByte2() const { return m_byte2; }
    TQVString getText3() const { return m_text3; }

private:
    TQVString m_text1;
    TQVString m_text2;
    float m_number;
    bool m_flag1;
    bool m_flag2;
    int8_t m_byte1;
    int8_t m_byte2;
    TQVString m_text3;
};
