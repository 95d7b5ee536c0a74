/*
 * Takes pushed events in and hands them to the program. A push is checked, copied and admitted by
 * the gate, and its callback then runs inside the call, so the sender waits until it returns. The
 * gate's mutex covers only the decision, which lets the link close it while a callback is running.
 */
#include "QVEventConsumer.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

TCorbaEventCallback QVDeliveryGate::admit(bool& closed) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Tells the two causes of a null result apart: push answers a closed gate with
    // OBJECT_NOT_EXIST and a missing callback with Rejected.
    closed = m_closed;
    if (m_closed)
        return nullptr;
    return m_callback != nullptr ? m_callback : m_callback2;
}

void QVDeliveryGate::close()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
}

const char* QVEventConsumer::refusal(CORBA::UShort typeKey, const CORBA::Octet* bytes, CORBA::ULong length)
{
    if (typeKey == 0)
        return "type key 0 is not an event";
    if (typeKey > 255)
        return "type key above 255";
    if (length > 0 && std::memchr(bytes, 0, length) != nullptr)
        return "event text holds a NUL byte";
    return nullptr;
}

void QVEventConsumer::push(CORBA::UShort typeKey, const DevodirLink::EventText& text)
{
    const CORBA::ULong length = text.length();
    const CORBA::Octet* bytes = length > 0 ? text.get_buffer() : nullptr;
    if (const char* reason = refusal(typeKey, bytes, length))
        throw DevodirLink::Rejected(reason);
    // The copy is made before the gate is asked, so an admitted delivery
    // goes straight to its callback.
    std::string copy(reinterpret_cast<const char*>(bytes), length);
    bool closed = false;
    const TCorbaEventCallback callback = m_gate->admit(closed);
    if (closed)
        throw CORBA::OBJECT_NOT_EXIST(0, CORBA::COMPLETED_NO);
    if (callback == nullptr)
        throw DevodirLink::Rejected("no receiver for events");
    // The key is 1 to 255 here, so the cast keeps its value. The text lives only until the
    // callback returns.
    callback(static_cast<int16_t>(typeKey), copy.c_str());
}

std::string consumerOwner()
{
    char host[HOST_NAME_MAX + 1] = {};
    // One byte less than the buffer is offered, so a cut-off host name still ends in a zero.
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return "uid " + std::to_string(::getuid()) + " " + (runtime != nullptr ? runtime : "") + "@" + host;
}

char* QVEventConsumer::owner()
{
    // The ORB frees the returned string, so it has to come from string_dup.
    return CORBA::string_dup(consumerOwner().c_str());
}
