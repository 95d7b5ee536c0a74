#pragma once
// What the load of a series keeps between its first image and the rest
// (made by SeriesLoader::MakeSerieRecords, continued by the controller
// form's BeginSerieLoad and FinishSerieLoad).

#include "TQVString.h"

#include <QPointer>

#include <cstdint>
#include <vector>

class TElTreeItem;
class TFORM_MAIN; // the viewer window; the pointer only watches it

struct SeriesLoadState
{
    // The viewer that shows the series; null when the load has none or the
    // viewer went meanwhile.
    QPointer<TFORM_MAIN> window;
    int32_t series = 0;
    bool loadAll = false;
    TElTreeItem* treeItem = nullptr;
    bool navigator = false;
    bool scoutLinesAlways = false;
    // The images loaded, and their file references (read from the list when
    // the load began: the list may be refilled before the rest is loaded).
    int32_t count = 0;
    std::vector<TQVString> names;
    // The index of the next image to load.
    int32_t next = 0;
};
