#pragma once
// The DICOM element: one DCMTK element node together with the address at
// which it lives. Text values are UTF-8 at this interface; the node holds
// them in the encoding of the dataset it belongs to (Windows-1252 when the
// dataset has no Specific Character Set), or in UTF-8 while it belongs to no
// dataset.

#include "BQVDataElement.h"
#include "QVDicomTextCodec.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcelem.h>

class QVDicomDataElement : public BQVDataElement
{
public:
    // The private creator of the system's own private groups.
    static constexpr const char* PrivateCreator = "QUORVEL";

    // A new node for the last step of the address (private groups with the
    // creator "QUORVEL", so the dictionary gives their VR), holding `value`.
    // The element owns the node.
    QVDicomDataElement(const QVTagAddress& address, const TQVString& value);
    // Wraps a node. An empty address becomes the one-step address of the
    // node's own tag. `codec` is the encoding of the node's text values.
    QVDicomDataElement(DcmElement* node, bool owns, const QVTagAddress& address,
                       const QVDicomTextCodec& codec = QVDicomTextCodec::utf8());
    // A copy that owns a new node holding the same value (in UTF-8).
    QVDicomDataElement(const QVDicomDataElement& other);
    QVDicomDataElement& operator=(const QVDicomDataElement&) = delete;
    ~QVDicomDataElement() override;

    void touch() override {}

    TQVString getString() const override;
    int16_t getSint16() const override;
    uint16_t getUint16() const override;
    int32_t getSint32() const override;
    uint32_t getUint32() const override;
    int64_t getLong() const override;
    int64_t getInt64() const override;
    float getFloat32() const override;
    double getFloat64() const override;
    QVDate getDate() const override;
    QVDate getDateStart() const override;
    QVDate getDateEnd() const override;
    QVDateTime getDateTime() const override;
    OFTime getTime() const override;
    const uint8_t* getUint8Array(uint32_t& length) const override;
    uint32_t getLength() const override;

    void setString(const TQVString& value) override;
    void setSint16(int16_t value) override;
    void setUint16(uint16_t value) override;
    void setSint32(int32_t value) override;
    void setUint32(uint32_t value) override;
    void setLong(int64_t value) override;
    void setInt64(int64_t value) override;
    void setFloat32(float value) override;
    void setFloat64(double value) override;
    void setDate(const QVDate& value) override;
    void setDateTime(const QVDateTime& value) override;
    void setTime(const OFTime& value) override;

    std::unique_ptr<IQVDataElement> clone() const override;
    bool isEmpty() const override;

    // The value-type code of a VR: text, numbers, date, time, date-time,
    // person name; 0 for everything else.
    static uint8_t valueTypeOf(DcmEVR vr);

    DcmElement* getDcmElement() const { return m_node; }
    bool ownsDcmElement() const { return m_owns; }
    const QVDicomTextCodec& getTextCodec() const { return m_codec; }
    // The node now belongs to a dataset whose texts use `codec`.
    void disownDcmElement(const QVDicomTextCodec& codec);
    // The node is the element's again (a hand-over that failed).
    void reclaimDcmElement(const QVDicomTextCodec& codec);

private:
    // The stored bytes of a text value; false when the node has none.
    bool storedText(std::string& bytes) const;
    [[noreturn]] void throwNotADate(int line) const;

    bool m_owns = false;
    DcmElement* m_node = nullptr;
    QVDicomTextCodec m_codec = QVDicomTextCodec::utf8();
};
