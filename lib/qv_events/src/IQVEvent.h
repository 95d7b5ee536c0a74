#pragma once
// The interface every event is held by outside the event library. Events
// reach the program as a type key and a text; the factory makes an event of
// the key and the event reads itself. Operations in slot order.

#include "TQVString.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

class IQVDataset;
class IQVEventHandler;

class IQVEvent
{
public:
    // The type key. It travels as a plain number (the text's first field, the
    // kind of a copy-data message); the keys in use are listed with the
    // prototypes that are registered for them.
    enum EQVEventType : int8_t {};

    virtual EQVEventType getType() const = 0;
    virtual void setType(EQVEventType type) = 0;
    virtual int16_t getCategory() const = 0;
    virtual TQVString getName() const = 0;
    virtual void setName(TQVString name) = 0;
    virtual void readFromStream(std::istream& is) = 0;
    virtual void writeToStream(std::ostream& os) const = 0;
    virtual void readFromDataset(IQVDataset* dataset) = 0;
    virtual void writeToDataset(IQVDataset* dataset) = 0;
    virtual void accept(IQVEventHandler* handler) = 0;
    // A deep copy the caller owns.
    virtual std::unique_ptr<IQVEvent> clone() const = 0;
    virtual void setTime(int64_t time) = 0;
    virtual int64_t getTime() const = 0;
    virtual ~IQVEvent() = default;
    virtual void setStatus(int32_t status) = 0;
    virtual int32_t getStatus() const = 0;
};

// A type key from its number (the low 8 bits).
inline IQVEvent::EQVEventType QVEventType(int key)
{
    return static_cast<IQVEvent::EQVEventType>(static_cast<int8_t>(static_cast<uint8_t>(key)));
}
