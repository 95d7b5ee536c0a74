/*
 * Turns a key into a new event, object format or object peer. Registering moves a prototype into
 * the registry of its family, and creating asks that same registry, so a key has to be registered
 * before its create call can yield an object. Equal key values of different families do not
 * collide.
 */
#include "BQVEventFactory.h"

#include <loki/Singleton.h>

BQVEventFactory& BQVEventFactory::instance()
{
    return Loki::SingletonHolder<BQVEventFactory>::Instance();
}

void BQVEventFactory::registerEvent(IQVEvent::EQVEventType key, std::unique_ptr<IQVEvent> prototype)
{
    m_events.registerPrototype(key, std::move(prototype));
}

void BQVEventFactory::registerFormat(IQVObjectFormat::EQVObjectFormat key, std::unique_ptr<IQVObjectFormat> prototype)
{
    m_formats.registerPrototype(key, std::move(prototype));
}

void BQVEventFactory::registerPeer(IQVObjectPeer::EQVObjectPeer key, std::unique_ptr<IQVObjectPeer> prototype)
{
    m_peers.registerPrototype(key, std::move(prototype));
}

std::unique_ptr<IQVEvent> BQVEventFactory::createEvent(IQVEvent::EQVEventType key) const
{
    return m_events.create(key);
}

std::unique_ptr<IQVObjectFormat> BQVEventFactory::createFormat(IQVObjectFormat::EQVObjectFormat key) const
{
    return m_formats.create(key);
}

std::unique_ptr<IQVObjectPeer> BQVEventFactory::createPeer(IQVObjectPeer::EQVObjectPeer key) const
{
    return m_peers.create(key);
}
