#pragma once
// Typed comparison of an element's text with a rule text. The factory makes
// one comparer per comparison for a value-type code; the comparer converts
// both texts to its type and compares them under a mode.

#include "TQVString.h"

#include <cstdint>
#include <memory>

class IQVCompareString
{
public:
    virtual ~IQVCompareString() = default;
    // Converts left, then right, then compares; mode 3 asks whether left is
    // greater than right. Modes other than 0, 3, 4, 5, 6, 7 answer false.
    virtual bool compare(const TQVString& left, const TQVString& right, short mode) = 0;
};

class QVCompareObjectFactory
{
public:
    // The process-wide factory, made on first use. Using it after it was
    // destroyed at process exit raises std::logic_error "Dead Reference Detected".
    static QVCompareObjectFactory& instance();

    // A comparer for the value-type code, or null for codes without one
    // (0, 11 and above 12).
    std::unique_ptr<IQVCompareString> createComparer(uint8_t valueType) const;
};
