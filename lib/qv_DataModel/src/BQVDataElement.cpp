/*
 * Keeps an element's address and value-type code and answers the six comparisons with a rule. Each
 * passes its mode and the start of a log line to compareWith, which gets a comparer from the
 * factory, reads the value through the virtual getString() and hands both texts over. The type
 * code used is the caller's, not the one the element keeps.
 */
#include "BQVDataElement.h"

#include "QVCompareObjectFactory.h"
#include "QVLog.h"
#include "QVValueType.h"

BQVDataElement::BQVDataElement() : m_address(0, 0, 0)
{
}

BQVDataElement::BQVDataElement(const QVTagAddress& address, uint8_t valueType)
    : m_address(address), m_valueType(valueType)
{
}

bool BQVDataElement::compareWith(const TQVString& rule, uint8_t valueType, short mode, const char* opening) const
{
    // Without a comparer every mode answers false, so a false isSmaller does not prove
    // isGreaterOrEqual.
    const std::unique_ptr<IQVCompareString> comparer = QVCompareObjectFactory::instance().createComparer(valueType);
    if (!comparer)
        return false;
    const TQVString value = getString();
    // The opening text ends in a bracket that is closed here: rule CT against value MR logs
    // "Comparing: Mode[EQUAL] Rule[CT] Compare[MR]."
    QV_LOG(QV_LOG_DEBUG, opening << rule << "] Compare[" << value << "].");
    return comparer->compare(value, rule, mode);
}

bool BQVDataElement::isGreater(const TQVString& rule, uint8_t valueType) const
{
    return compareWith(rule, valueType, QV_COMPARE_GREATER, "Comparing: Mode[GREATER] Rule[");
}

bool BQVDataElement::isEqual(const TQVString& rule, uint8_t valueType) const
{
    return compareWith(rule, valueType, QV_COMPARE_EQUAL, "Comparing: Mode[EQUAL] Rule[");
}

bool BQVDataElement::isSmaller(const TQVString& rule, uint8_t valueType) const
{
    return compareWith(rule, valueType, QV_COMPARE_SMALLER, "Comparing: Mode[SMALLER] Rule[");
}

bool BQVDataElement::isGreaterOrEqual(const TQVString& rule, uint8_t valueType) const
{
    return compareWith(rule, valueType, QV_COMPARE_GREATER_OR_EQUAL, "Comparing: Mode[GREATER_OR_EQUAL] Rule[");
}

bool BQVDataElement::isSmallerOrEqual(const TQVString& rule, uint8_t valueType) const
{
    return compareWith(rule, valueType, QV_COMPARE_SMALLER_OR_EQUAL, "Comparing: Mode[SMALLER_OR_EQUAL] Rule[");
}

bool BQVDataElement::isLike(const TQVString& rule, uint8_t valueType) const
{
    return compareWith(rule, valueType, QV_COMPARE_LIKE, "Comparing: Mode[LIKE] Rule[");
}
