#include "QVIODReceive.h"

#include "QVIODFeature.h"
#include "QVIODFrame.h"
#include "QVIODHandlerFactory.h"

namespace qviod {

uint16_t receiveFrame(QVSocketStream& stream, QVIODResultData* resultData)
{
    const FrameHeader header = readHeader(stream);
    std::unique_ptr<IQVIODClassHandler> handler =
        QVIODHandlerFactory::instance().createClassHandler(ident(header.version, header.messageClass));
    // A class nobody registered is no message this client understands: a
    // stream of zeros reads as endless empty frames of class 0, and skipping
    // each would only log them. The connection ends as it does for garbage.
    if (!handler)
        throw QVIODFrameError("frame of unknown class: class " + TQVString(int(header.messageClass)) + " version " +
                                  TQVString(int(header.version)),
                              __FILE__, __LINE__);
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
