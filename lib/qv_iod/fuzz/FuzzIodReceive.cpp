// libFuzzer target of what the client reads from the image server, over a
// socket in memory: the first byte chooses the reader (even: the receive
// dispatch, frame after frame into a result store; odd: the reply to the
// control handshake), the rest is what the server sends. File content is
// never given more than 1 MiB of memory, so long announced contents take the
// dropping path.

#include "IQVDataset.h"
#include "IodTestSupport.h"
#include "QVIODFrame.h"
#include "QVIODHandlerFactory.h"
#include "QVIODReceive.h"
#include "QVIODReceiveHandlers.h"
#include "QVIODResultData.h"
#include "QVLog.h"
#include "ServerGlobals.h"
#include "TQVGuard.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace {

bool prepared()
{
    LogLevelThreshold = QV_LOG_FATAL;
    registerClientClassHandlers();
    CreateServerGlobals();
    auto files = std::make_unique<QVIODDicomImageResponseReceiveHandler>(17, 1);
    files->allocate = [](uint32_t flags, size_t bytes) -> HGLOBAL {
        return bytes > (1u << 20) ? nullptr : GlobalAlloc(flags, bytes);
    };
    files->reallocate = [](HGLOBAL handle, size_t bytes, uint32_t flags) -> HGLOBAL {
        return bytes > (1u << 20) ? nullptr : GlobalReAlloc(handle, bytes, flags);
    };
    QVIODHandlerFactory::instance().registerClassHandler(qviod::ident(1, 17), std::move(files));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = prepared();
    (void)ready;
    if (size == 0)
        return 0;
    const bool handshake = (data[0] & 1) != 0;
    iodtest::MemoryStream memory(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), 4096, 7);
    QVIODResultData store;
    store.setClientId(1);
    try {
        if (handshake) {
            qviod::readHandshakeReply(memory.stream);
        } else {
            for (int frames = 0; frames < 64; ++frames)
                qviod::receiveFrame(memory.stream, &store);
        }
    } catch (const std::exception&) {
        // A broken frame ends the connection; that is all it may do.
    }
    {
        QVGuard guard(ServerDataLock.get(), false, true);
        ServerMessageList.clear();
        ServerVersionList.clear();
    }
    return 0;
}
