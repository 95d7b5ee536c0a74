#pragma once
// What the send, capture and anonymise windows ask of the controller form,
// the navigator and the viewers, which stand above them. The shell sets each
// member when the controller form is made; unset, a call does nothing and a
// question gets an empty answer.

#include <cstdint>
#include <functional>

class IQVDataset;
class TElTree;
class TElTreeItem;
class TFORM_MAIN;
class TItemData;
struct TImagingEntries;

struct TransferProgramCalls
{
    // The selected viewport (TNEWDATAFORM::GetActiveViewport).
    std::function<TFORM_MAIN*()> ActiveViewport;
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
    // The imaging library's entries the controller form loaded.
    std::function<const TImagingEntries*()> ImagingEntries;
};
extern TransferProgramCalls TransferCalls;

// TransferCalls.ActiveViewport() and TransferCalls.ImagingEntries(), or null
// while they are unset.
TFORM_MAIN* TransferActiveViewport();
const TImagingEntries* TransferImagingEntries();
