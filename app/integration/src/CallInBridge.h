#pragma once
// The way in for events from outside the GUI thread: the RIS link's library
// calls CallInBridge on its own threads, the HTTP server calls CallInEvent on
// its daemon's thread. Each brings the program to the front, then, while the
// "DEFAULT" server is connected, hands the event to the controller form's
// window and waits until the GUI thread has taken it over.

#include <cstdint>
#include <functional>

// The event link's callback (its C signature).
extern "C" void CallInBridge(int16_t typeKey, const char* eventText);

// The same; true when the controller form kept the event (pending, or
// waiting behind the one handled).
bool CallInEvent(uint16_t typeKey, const char* eventText);

// Brings the program's windows to the front, on the GUI thread; the shell
// sets it. Without it an event is handed on as it stands.
using CallInFrontCall = std::function<void()>;
extern CallInFrontCall CallInBringToFront;
