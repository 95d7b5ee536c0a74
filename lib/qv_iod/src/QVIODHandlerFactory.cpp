/*
 * Registers the client's message handlers as prototypes in one shared map and hands out copies by
 * key. Version and class together form the key, so each version of a class needs its own entry.
 * Registration has to be finished before the first lookup; receiveFrame then gets a fresh handler
 * for a frame, or throws when there is none.
 */
#include "QVIODHandlerFactory.h"

#include "QVIODFeature.h"
#include "QVIODFrame.h"
#include "QVIODReceiveHandlers.h"
#include "QVIODSendHandlers.h"
#include "QVLog.h"

#include <mutex>

QVIODHandlerFactory& QVIODHandlerFactory::instance()
{
    // Lives until the process ends, as the prototypes do.
    static QVIODHandlerFactory* factory = new QVIODHandlerFactory;
    return *factory;
}

std::unique_ptr<IQVIODClassHandler> QVIODHandlerFactory::createClassHandler(uint32_t ident) const
{
    std::unique_ptr<IQVIODClassHandler> handler = create(ident);
    // For an unregistered class 17 version 2 the line shows 131089 (2 * 65536 + 17).
    if (!handler) {
        QV_LOG(QV_LOG_WARN, "createClassHandler failed. Ident: " << ident);
        return nullptr;
    }
    QV_LOG(QV_LOG_TRACE, "createClassHandler: " << handler->getName());
    return handler;
}

void QVIODHandlerFactory::registerClassHandler(uint32_t ident, std::unique_ptr<IQVIODClassHandler> prototype)
{
    // The name is read before the move below, which leaves the pointer null.
    if (prototype)
        QV_LOG(QV_LOG_TRACE, "registerClassHandler: " << prototype->getName());
    registerPrototype(ident, std::move(prototype));
}

namespace {

template <class Handler>
void registerClientHandler(uint16_t messageClass, uint16_t version)
{
    QVIODHandlerFactory::instance().registerClassHandler(qviod::ident(version, messageClass),
                                                         std::make_unique<Handler>(messageClass, version));
    ClientFeatures.add(messageClass, version);
}

} // namespace

void registerClientClassHandlers()
{
    static std::once_flag once;
    // A second thread arriving here waits until the first has filled the map. Should the work
    // throw, the next call runs it again, so it starts by clearing the features.
    std::call_once(once, [] {
        QV_LOG(QV_LOG_TRACE, "Register ZAZ class handler for client.");
        ClientFeatures.clear();
        // Classes to be ignored need an entry too, or receiveFrame would throw on them.
        registerClientHandler<QVIODDevNullHandler>(256, 0);
        registerClientHandler<QVIODDevNullHandler>(256, 1);
        registerClientHandler<QVIODDevNullHandler>(32, 1);
        registerClientHandler<QVIODDevNullHandler>(16, 1);
        registerClientHandler<QVIODDevNullHandler>(16, 0);
        registerClientHandler<QVIODDevNullHandler>(16, 1);
        registerClientHandler<QVIODSQLQueryRequestSendHandler>(3, 1);
        registerClientHandler<QVIODDicomImageResponseReceiveHandler>(17, 1);
        registerClientHandler<QVIODSQLQueryResponseReceiveHandler>(19, 1);
        registerClientHandler<QVIODSQLStatementRequestSendHandler>(4, 1);
        registerClientHandler<QVIODQueryReportRequestSendHandler>(21, 1);
        registerClientHandler<QVIODMessageReceiveHandler>(23, 1);
        registerClientHandler<QVIODVersionQueryRequestHandler>(8, 1);
        registerClientHandler<QVIODVersionQueryResponseReceiveHandler>(24, 1);
        // 9 is only the lookup key; process writes class 25.
        registerClientHandler<QVIODHL7RequestSendHandler>(9, 1);
        registerClientHandler<QVIODLoadedPatientDataSendHandler>(34, 1);
        registerClientHandler<QVIODDevNullHandler>(5, 1);
    });
}
