#pragma once
// The HTTP call server: a RIS or a web page asks for a patient's study with
// GET /loadstudy?pa_id=...&ai_id=...; the arguments become a call-study event
// (key 60) handed to the program through the call-in bridge, and the answer
// is a short page that lists what was recognised.

#include "CallInBridge.h"
#include "TQVString.h"

#include <cstdint>
#include <functional>

// Starts the daemon on the port: on 127.0.0.1 alone, or on every IPv4
// interface when KVHttpAllowedClients lists clients. True at once when it
// runs already (its port is kept); false when it cannot start (port in
// use), told in the log once a run for the port, naming the user who holds
// it (an ERROR when that is another user). A caller on this machine who is
// another user (known from the caller's socket) is refused with 403 and a
// German page, told in the log once for each user. Takes URLEncodingUTF8 and KVHttpAllowedClients as they
// stand at the start: an address not listed is refused as it connects. A
// connection must send its whole request within seconds; connections are
// limited in all and per client address, and when all are held a new caller
// takes the place of the one that has waited longest for its request. GUI
// thread.
bool StartHttpServer(int32_t port);
// Stops the running daemon, if any. A request under way still gets its page;
// while it waits, the GUI thread serves the work other threads send to it (a
// request waits in the bridge for the GUI thread). Always true. GUI thread.
bool StopHttpServer();

// The way into the program, CallInEvent by default: what became of the
// event. Tests replace it while the daemon is stopped.
extern std::function<CallInAnswer(uint16_t typeKey, const char* eventText)> HttpServerCallIn;

// The UTF-8 text when the bytes are valid UTF-8, else the bytes read as
// Windows-1252 (a caller that sent the code page's bytes keeps its letters).
TQVString Utf8ToAnsiOrKeep(const std::string& bytes);
