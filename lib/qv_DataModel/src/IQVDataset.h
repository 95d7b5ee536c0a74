#pragma once
// A dataset: requests and results of the image server, events, server
// messages, configuration and DICOM files are all reached through this
// interface. Operations in slot order.
//
// Ownership: insertElement and addElement store copies (the caller keeps its
// element object); createElement, getElement and createIterator return new
// objects the caller owns; deleting them never changes the dataset. A dataset
// owns everything stored in it.

#include "IQVDataElement.h"
#include "IQVDatasetIterator.h"
#include "QVTagAddress.h"
#include "TQVFilename.h"
#include "TQVString.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

class IQVDataset
{
public:
    virtual void insertElement(const IQVDataElement* element) = 0;
    virtual void addElement(const IQVDataElement* element) = 0;
    virtual void adoptElement(IQVDataElement* element) = 0;
    // A new element with an empty value for the address; the dataset is not changed.
    virtual std::unique_ptr<IQVDataElement> createElement(const QVTagAddress& address) = 0;
    // The element found at the address, or null.
    virtual std::unique_ptr<IQVDataElement> getElement(const QVTagAddress& address) = 0;
    // The text of the element at the address; "" when there is none.
    virtual TQVString getElementValue(const QVTagAddress& address) = 0;
    virtual void removeElement(const QVTagAddress& address) = 0;
    virtual void loadFile(const TQVFilename& name) = 0;
    virtual void saveFile(const TQVFilename& name) = 0;
    virtual void clear() = 0;
    virtual void print(std::ostream& os) = 0;
    virtual void writeDatasetToStream(std::ostream& os) = 0;
    virtual void readDatasetFromStream(std::istream& is) = 0;
    virtual void updateElement(const IQVDataElement* element) = 0;
    virtual ~IQVDataset() = default;
    virtual TQVFilename getFilename() const = 0;
    virtual uint32_t getEncodedLength() = 0;
    virtual std::unique_ptr<IQVDatasetIterator> createIterator() = 0;
};
