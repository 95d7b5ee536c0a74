#pragma once
// The value-type code every data element keeps, and the comparison modes.
// The code names the comparer a comparison uses; the DICOM implementation
// derives it from the element's value representation.

#include <cstdint>

enum QVValueType : uint8_t {
    VT_NONE = 0,
    VT_STRING = 1,
    VT_SINT16 = 2,
    VT_UINT16 = 3,
    VT_SINT32 = 4,
    VT_UINT32 = 5,
    VT_INT64 = 6,
    VT_FLOAT32 = 7,
    VT_FLOAT64 = 8,
    VT_DATE = 9,
    VT_TIME = 10,
    VT_DATETIME = 11,
    VT_PERSONNAME = 12,
};

enum QVCompareMode : int16_t {
    QV_COMPARE_EQUAL = 0,
    QV_COMPARE_GREATER = 3,
    QV_COMPARE_GREATER_OR_EQUAL = 4,
    QV_COMPARE_LIKE = 5,
    QV_COMPARE_SMALLER = 6,
    QV_COMPARE_SMALLER_OR_EQUAL = 7,
};
