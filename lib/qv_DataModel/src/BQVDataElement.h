/*
 * Stores the address and type code behind the getters and runs the six comparisons through the
 * private compareWith on the text of getString(). The value itself is left to derived classes, so
 * the class stays abstract. A derived class sets the code through the constructor or setValueType,
 * while the address can be changed by any holder of the element.
 */
#pragma once
// The part both element implementations share: the address, the value-type
// code and the comparisons with a rule.

#include "IQVDataElement.h"

class BQVDataElement : public IQVDataElement
{
public:
    // Address (0000,0000) index 0, code 0.
    BQVDataElement();
    BQVDataElement(const QVTagAddress& address, uint8_t valueType);
    BQVDataElement(const BQVDataElement& other) = default;
    BQVDataElement& operator=(const BQVDataElement&) = delete;
    ~BQVDataElement() override = default;

    // The reference points into the element: it ends with it and shows a later setTagAddress.
    const QVTagAddress& getTagAddress() const override { return m_address; }
    uint8_t getValueType() const override { return m_valueType; }

    bool isGreater(const TQVString& rule, uint8_t valueType) const override;
    bool isEqual(const TQVString& rule, uint8_t valueType) const override;
    bool isSmaller(const TQVString& rule, uint8_t valueType) const override;
    bool isGreaterOrEqual(const TQVString& rule, uint8_t valueType) const override;
    bool isSmallerOrEqual(const TQVString& rule, uint8_t valueType) const override;
    bool isLike(const TQVString& rule, uint8_t valueType) const override;

    void setTagAddress(const QVTagAddress& address) override { m_address = address; }

protected:
    void setValueType(uint8_t valueType) { m_valueType = valueType; }

private:
    bool compareWith(const TQVString& rule, uint8_t valueType, short mode, const char* opening) const;

    QVTagAddress m_address;
    uint8_t m_valueType = 0;
};
