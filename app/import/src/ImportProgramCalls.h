#pragma once
// What the scan form and the image password dialog ask of the controller
// form, which stands above them: its lists, its file reading and the
// navigator's series rows. The shell sets each member when it makes the
// controller form; unset, a call does nothing and a question gets an empty
// answer (no rows, no file added).

#include "TQVString.h"
#include "WinMessages.h"

#include <cstdint>
#include <functional>

class IQVDataset;
class SeriesThumbnailIndex;
class TElTree;
class TListItem;
class TListView;
struct TInsertOptions;

struct ImportProgramCalls
{
    // The report rows an import collects (TNEWDATAFORM::lvBDTListTemp).
    std::function<TListView*()> ReportRows;
    // Opens the program's wrapping of a file in place (ReadWrappedObject).
    std::function<int32_t(const TQVString& fileName)> ReadWrappedObject;
    // One file into a scan list (TNEWDATAFORM::AddImportFile).
    std::function<int32_t(const TQVString& fileName, uint32_t& size, TListView* target, uint8_t offline)>
        AddImportFile;
    // Hides the start screen while a dialog asks.
    std::function<void()> HideStartScreen;
    // Keeps a tool window in front of the viewers (KeepToolFormOnTop).
    std::function<void(HWND window, UINT message, WPARAM wParam, LPARAM lParam)> KeepToolFormOnTop;
    // The picture of a scan row's series, and the default picture of a file.
    std::function<TQVString(TListItem* row, const SeriesThumbnailIndex& index)> FindBestThumbnail;
    std::function<TQVString(const TQVString& file)> DefaultThumbnailPath;
    // A series row into a study tree (TNEWDATAFORM::InsertSeriesRow).
    std::function<void(IQVDataset* row, TElTree* tree, TInsertOptions* options)> InsertSeriesRow;
};
extern ImportProgramCalls ImportCalls;
