#pragma once
// Whoever decodes a message sees only a key (the event's type, or the kind of
// format or peer that follows), never a C++ type, so objects are cloned from
// prototypes registered under those keys.
//
// One process-wide instance (instance(), Loki's singleton holder: made on
// first use, deleted at process exit). Prototypes are registered once at
// start-up; afterwards the factory is only read, from any thread.

#include "IQVEvent.h"
#include "IQVObjectFormat.h"
#include "IQVObjectPeer.h"
#include "QVPrototypeFactory.h"

#include <memory>

class BQVEventFactory
{
public:
    BQVEventFactory() = default;
    BQVEventFactory(const BQVEventFactory&) = delete;
    BQVEventFactory& operator=(const BQVEventFactory&) = delete;
    virtual ~BQVEventFactory() = default;

    static BQVEventFactory& instance();

    // The factory owns the prototype; one registered earlier under the key is
    // replaced and deleted.
    void registerEvent(IQVEvent::EQVEventType key, std::unique_ptr<IQVEvent> prototype);
    void registerFormat(IQVObjectFormat::EQVObjectFormat key, std::unique_ptr<IQVObjectFormat> prototype);
    void registerPeer(IQVObjectPeer::EQVObjectPeer key, std::unique_ptr<IQVObjectPeer> prototype);

    // A clone of the key's prototype, owned by the caller; null for a key
    // without a prototype.
    std::unique_ptr<IQVEvent> createEvent(IQVEvent::EQVEventType key) const;
    std::unique_ptr<IQVObjectFormat> createFormat(IQVObjectFormat::EQVObjectFormat key) const;
    std::unique_ptr<IQVObjectPeer> createPeer(IQVObjectPeer::EQVObjectPeer key) const;
    // The prototype itself (still the factory's), or null.
    const IQVEvent* findEventPrototype(IQVEvent::EQVEventType key) const { return m_events.findPrototype(key); }

private:
    QVPrototypeFactory<IQVEvent::EQVEventType, IQVEvent> m_events;
    QVPrototypeFactory<IQVObjectFormat::EQVObjectFormat, IQVObjectFormat> m_formats;
    QVPrototypeFactory<IQVObjectPeer::EQVObjectPeer, IQVObjectPeer> m_peers;
};
