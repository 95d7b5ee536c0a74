#pragma once
// The prototypes of every event, object format and object peer, registered in
// the process-wide event factory at start-up.

// Registers them once per process (later calls do nothing), in the factory
// made on first use. Until it ran, the factory answers every key with null.
void RegisterEventPrototypes();
