#pragma once
// The program's web engine as a module of its own beside the program,
// loaded when the first control shows a page other than "about:blank": Qt
// WebEngine's libraries are large, loading and relocating them cost every
// start a good part of its time to the first image, and most sessions show
// no page.

#include "TQVString.h"

// The module's file name (the program's folder holds it).
extern const char* const WebEngineModuleName;

// Makes every control's engine a view of the module at `path`, loaded once,
// when the first control needs its engine. A module that cannot be loaded or
// lacks its entry leaves each control without an engine (logged), as a
// missing engine does.
void InstallWebEngineModule(const TQVString& path);

// Whether the module is loaded (it stays until the process ends).
bool WebEngineModuleLoaded();
