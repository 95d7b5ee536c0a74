#pragma once
// The reader of presentation states (DCMTK's presentation-state library) is
// a module of its own beside the program, loaded when the first state is
// applied: the program's start does not load that library and the network,
// TLS and structured-report libraries it needs.

#include "TQVString.h"

// The module's file name.
extern const char* const PresentationStateModuleName;

// The module to load when the first state is applied; until this is called,
// the one in the program's folder. A module that cannot be loaded or lacks
// its entry is logged once, and the states then add no graphics.
void InstallPresentationStateModule(const TQVString& path);

// Whether the module is loaded (it stays until the process ends).
bool PresentationStateModuleLoaded();
