#pragma once
// What the send, capture and anonymise windows ask of the controller form,
// the navigator and the viewers, which stand above them. The shell sets each
// member when the controller form is made; unset, a call does nothing and a
// question gets an empty answer.

#include "TQVString.h"

#include <cstdint>
#include <functional>
#include <vector>

class IQVDataset;
class TElTree;
class TElTreeItem;
class TItemData;
class TListView;

struct TransferProgramCalls
{
    // The image rows of a navigator series queried into its record
    // (TNEWDATAFORM::GetSeries).
    std::function<void(TItemData* series)> QuerySeriesImages;
    // The navigator's order of two tree items, and its newest study's patient
    // moved to the top of a tree.
    std::function<void(TElTree* sender, TElTreeItem* item1, int32_t& result, TElTreeItem* item2)> CompareTreeItems;
    std::function<void(TElTree* tree)> MoveNewestStudyPatientToTop;
    // Removes the tree's study and patient items left without children.
    std::function<void(TElTree* tree)> RemoveChildlessItems;
    // The navigator item of a loaded series slot; null for none.
    std::function<TElTreeItem*(int32_t series)> FindSeriesItemInNavigator;
    // The highest secondary capture image number of the row's study on the
    // server, into `highest` (TNEWDATAFORM::queryIODSecCaptureImageId).
    std::function<void(IQVDataset* row, int32_t& highest)> QuerySecCaptureImageId;
    // How long a wait for the archive's answer may take, in milliseconds
    // (TNEWDATAFORM::ArchiveWaitLimitMs).
    std::function<int32_t()> ArchiveWaitLimitMs;

    // One image read into a free slot of the image store to be rendered: the
    // slot (GetFreeSeriesSlot), its records (GetStructMem), the file read
    // (BildInSpeicher from disc, window not restored), its geometry and
    // overlay texts, its pixel spacing, and the slot freed again.
    std::function<int32_t()> FreeSeriesSlot;
    std::function<void(int32_t slot, int32_t images)> ReserveSeries;
    std::function<void(const TQVString& fileName, int32_t slot, int32_t image)> ReadImage;
    std::function<void(int32_t slot, int32_t image)> AddImageGeometry;
    std::function<void(int32_t slot, int32_t image, bool print)> AddOverlayTexts;
    std::function<bool(int32_t slot, int32_t image)> IsAsymPixelSpacing;
    std::function<void(int32_t slot)> ReleaseSeries;

    // A folder's index made as an import makes it: the controller form's
    // import file list set, its image and report rows, one file added to
    // them (AddImportFile, no picture), and content.inv written from them.
    std::function<void(const TQVString& folder, const std::vector<TQVString>& files)> SetImportFiles;
    std::function<TListView*()> ImportRows;
    std::function<TListView*()> ReportRows;
    std::function<int32_t(const TQVString& fileName)> AddIndexRow;
    std::function<int32_t(const TQVString& folder)> WriteContentInv;
};
extern TransferProgramCalls TransferCalls;
