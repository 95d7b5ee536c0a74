#pragma once
// The one event from outside (the RIS link, the HTTP server) waiting for the
// GUI thread; null when none waits. The slot owns the event. Filled and
// emptied by the event intake of the external calls; the connection
// supervisor only looks whether one waits. GUI thread only.

class IQVEvent;

extern IQVEvent* PendingEvent;
