/*
 * Turns a value-type code into a fresh comparer for the matching C++ type, so that callers choose
 * by code and then work only with the interface. The factory holds no data of its own; it is a
 * Loki singleton touched once during static initialization and shared afterwards.
 */
#include "QVCompareObjectFactory.h"

#include "QVCompareString.h"

#include <loki/Singleton.h>

QVCompareObjectFactory& QVCompareObjectFactory::instance()
{
    return Loki::SingletonHolder<QVCompareObjectFactory>::Instance();
}

namespace {
// Made while the process starts, before any thread could race to make it.
const bool kFactoryMade = (QVCompareObjectFactory::instance(), true);
} // namespace

std::unique_ptr<IQVCompareString> QVCompareObjectFactory::createComparer(uint8_t valueType) const
{
    switch (valueType) {
    case VT_STRING:
        return std::make_unique<QVCompareString<TQVString>>();
    // The 16-bit codes share the 32-bit comparers, so a rule text such as 40000 is compared as
    // 40000 and not wrapped to 16 bits.
    case VT_SINT16:
    case VT_SINT32:
        return std::make_unique<QVCompareString<int32_t>>();
    case VT_UINT16:
    case VT_UINT32:
        return std::make_unique<QVCompareString<uint32_t>>();
    case VT_INT64:
        return std::make_unique<QVCompareString<int64_t>>();
    case VT_FLOAT32:
    case VT_FLOAT64:
        return std::make_unique<QVCompareString<double>>();
    case VT_DATE:
        return std::make_unique<QVCompareString<QVDate>>();
    case VT_TIME:
        return std::make_unique<QVCompareString<OFTime>>();
    case VT_PERSONNAME:
        return std::make_unique<QVCompareString<QVPersonName>>();
    default:
        return nullptr;
    }
}
