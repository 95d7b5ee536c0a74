#include "QVIODReceive.h"

#include "QVIODFeature.h"
#include "QVIODFrame.h"
#include "QVIODHandlerFactory.h"
#include "QVIODReceiveHandlers.h"

namespace qviod {

uint16_t receiveFrame(QVSocketStream& stream, QVIODResultData* resultData)
{
    const FrameHeader header = readHeader(stream);
    QVIODHandlerFactory& factory = QVIODHandlerFactory::instance();
    std::unique_ptr<IQVIODClassHandler> handler =
        factory.createClassHandler(ident(header.version, header.messageClass));
    if (!handler) {
        handler = factory.createClassHandler(ident(0, 256));
        if (auto* discard = dynamic_cast<QVIODDevNullHandler*>(handler.get()))
            discard->setFrameClass(header.messageClass);
    }
    if (!handler) {
        // Nothing registered at all: the frame is still consumed.
        QVIODDevNullHandler discard(header.messageClass, header.version);
        discard.setInputStream(&stream);
        discard.process();
        return header.messageClass;
    }
    handler->setInputStream(&stream);
    handler->setResultData(resultData);
    handler->process();
    return header.messageClass;
}

uint16_t readHandshakeReply(QVSocketStream& stream)
{
    const FrameHeader header = readHeader(stream);
    QVIODFeature serverFeatures;
    serverFeatures.readFromStream(stream);
    const uint32_t length = readBlockLength(stream, 0, 2);
    dropBytes(stream, length, DiscardPiece, 0, 2, length);
    return header.clientId;
}

} // namespace qviod
