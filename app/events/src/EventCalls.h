#pragma once
// What the controller form asks of the event messaging at start-up. Built with
// the event messaging.

// Registers the prototypes of every event, object-format and object-peer
// class in the process-wide event factory (made on first use).
void RegisterEventPrototypes();
