#pragma once
// The servant that the RIS pushes events to. Every event goes, as its key
// and a NUL-terminated copy of its text, to the first callback, or to the
// second only when the first is empty (both are one bridge in the program).
// A key of 0 (the program reads it as a command text), a key above 255 (type
// keys are one byte) and a text holding a NUL byte are rejected before any
// callback. Once closed, no further delivery starts; one that started before
// completes, since nothing waits for it. No lock is held during a callback.

#include "DevodirLink.hh"
#include "ImagingEntries.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// What decides whether a delivery may start; shared by the servant and the
// link, so the servant may outlive its link's use of it.
class QVDeliveryGate
{
public:
    QVDeliveryGate(TCorbaEventCallback callback, TCorbaEventCallback callback2)
        : m_callback(callback), m_callback2(callback2)
    {
    }

    // The callback to call now, or null when closed or when there is none.
    TCorbaEventCallback admit(bool& closed) const;
    // From now on no delivery starts.
    void close();

private:
    mutable std::mutex m_mutex;
    bool m_closed = false;
    TCorbaEventCallback m_callback;
    TCorbaEventCallback m_callback2;
};

// Whose viewer this process is: the user, the user's runtime folder (where
// the user's instances find each other) and the machine.
std::string consumerOwner();

class QVEventConsumer : public POA_DevodirLink::EventConsumer
{
public:
    explicit QVEventConsumer(std::shared_ptr<QVDeliveryGate> gate) : m_gate(std::move(gate)) {}

    void push(CORBA::UShort typeKey, const DevodirLink::EventText& text) override;
    char* owner() override;

    // Why an event of this key and text is refused, or null when it is not.
    static const char* refusal(CORBA::UShort typeKey, const CORBA::Octet* bytes, CORBA::ULong length);

private:
    std::shared_ptr<QVDeliveryGate> m_gate;
};
