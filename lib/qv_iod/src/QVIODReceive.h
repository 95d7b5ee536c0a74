#pragma once
// Reading what the server sends: one received frame handed to its handler
// (a frame of a class nobody registered ends the connection), and the
// server's reply to the control handshake.

#include <cstdint>

class QVIODResultData;
class QVSocketStream;

namespace qviod {

// Reads one frame from the stream and runs its handler with the store;
// returns the frame's message class. Failures of the stream or the frame
// throw (QVIODFrameError names class, block and length), as does a frame of
// a class without a handler.
uint16_t receiveFrame(QVSocketStream& stream, QVIODResultData* resultData);

// The server's reply to the client's handshake: three u16 (the second the
// client id), the server's feature block, a text (both read and dropped).
// Returns the client id.
uint16_t readHandshakeReply(QVSocketStream& stream);

} // namespace qviod
