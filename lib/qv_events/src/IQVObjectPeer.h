#pragma once
// The other end of an event's object, a local file or a remote partner. The
// event owns its peer and copies it with clone. Operations in slot order.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

class IQVDataset;

class IQVObjectPeer
{
public:
    enum EQVObjectPeer : uint8_t { Network = 0, FileSystem = 1 };

    virtual EQVObjectPeer getKind() const = 0;
    virtual ~IQVObjectPeer() = default;
    virtual std::unique_ptr<IQVObjectPeer> clone() const = 0;
    // The kind and its blank have been consumed (BQVObjectPeer::readKindFromStream).
    virtual void readFromStream(std::istream& is) = 0;
    // Writes the kind first.
    virtual void writeToStream(std::ostream& os) const = 0;
    virtual void readFromDataset(IQVDataset* dataset) = 0;
    virtual void writeToDataset(IQVDataset* dataset) const = 0;
};
