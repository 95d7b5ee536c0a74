#pragma once
// The way in for events from outside the GUI thread: the RIS link's library
// calls CallInBridge on its own threads, the HTTP server calls CallInEvent on
// its daemon's thread. Each brings the program to the front, then, while the
// "DEFAULT" server is connected, hands the event to the controller form's
// window and waits until the GUI thread has taken it over.

#include <cstdint>
#include <functional>

// What became of an event handed in.
enum class CallInAnswer
{
    // Not kept (no connected "DEFAULT" server, servers being connected, no
    // controller form): the caller may send it again.
    Dropped,
    // Kept by the controller form (pending, or waiting behind the one
    // handled).
    Taken,
    // A study call kept that RAZUzoruv.ini [Corba] searches by none of its
    // keys: it empties the view and opens nothing.
    TakenSearchingNothing,
};

// The event link's callback (its C signature).
extern "C" void CallInBridge(int16_t typeKey, const char* eventText);

// The same, with what became of the event.
CallInAnswer CallInEvent(uint16_t typeKey, const char* eventText);

// Brings the program's windows to the front, on the GUI thread; the shell
// sets it. Without it an event is handed on as it stands.
using CallInFrontCall = std::function<void()>;
extern CallInFrontCall CallInBringToFront;
