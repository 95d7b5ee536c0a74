#pragma once
// Steps through a dataset's elements one by one. Keep the operations in this
// order: they are virtual slots.

#include "IQVDataElement.h"
#include "TQVString.h"

#include <memory>

class IQVDatasetIterator
{
public:
    virtual ~IQVDatasetIterator() = default;

    virtual IQVDatasetIterator& next() = 0;
    virtual IQVDatasetIterator& previous() = 0;
    // A fresh element object for the current position (the caller owns it);
    // null past the end.
    virtual std::unique_ptr<IQVDataElement> current() = 0;
    virtual bool isBegin() const = 0;
    virtual bool isEnd() const = 0;
    // Same as current().
    virtual std::unique_ptr<IQVDataElement> getElement() = 0;
    // A text naming the current position.
    virtual TQVString getName() const = 0;
    virtual int getReserved() const = 0;
};
