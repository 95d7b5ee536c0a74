#pragma once
// What the program has once: the image store, the imaging library's entries,
// the viewer table, the series loader and the viewer windows together. The
// process entry makes it before the controller form and hands it to the form,
// which hands it (or the part of it they use) to the viewer windows, MPR and
// the shell's classes in their constructors. Tests make one of their own
// with a store and a table of their own, so nothing they build touches the
// program's.
//
// The globals DataMan and ViewportGrid remain where the program's store and
// table are made (the process entry, the start-up step that makes the store);
// every reader is handed them through this context.

#include "ControllerGlobals.h"
#include "ImagingEntries.h"

#include <memory>

class SeriesLoader;
class TDataMan;
class ViewerWindowGrid;

struct ProgramContext {
    // viewers: the table of the viewer windows the context's readers walk
    // (the program's is ViewportGrid).
    explicit ProgramContext(ViewerTable& viewers) : Viewers(viewers) {}

    ProgramContext(const ProgramContext&) = delete;
    ProgramContext& operator=(const ProgramContext&) = delete;

    // The image store. The start-up sequence makes the program's before the
    // first viewer window ("Erstelle: Data Manager"); it lives until the
    // process ends. Null before it is made.
    TDataMan* Store = nullptr;
    // The entry points of the imaging library and the CORBA event library,
    // filled once by the start-up sequence; an entry whose library or export
    // is missing stays empty.
    TImagingEntries Imaging{};
    // The viewer windows of every monitor.
    ViewerTable& Viewers;
    // Made by the controller form in its constructor, and gone with it.
    std::weak_ptr<SeriesLoader> Loader;
    std::weak_ptr<ViewerWindowGrid> Grid;
};
