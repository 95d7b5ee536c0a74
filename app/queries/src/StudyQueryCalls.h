#pragma once
// What the study queries and their windows ask of the parts of the program
// above them: the controller form's trees, image list and viewers, the
// keyword form's refresh, the connection log and the menu band. The program's
// shell sets every member when it makes its controller form. A member not set
// does nothing and answers false, null or an empty text, as the program does
// without a controller form.

#include "SeriesImageRow.h"
#include "TQVString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class IQVDataset;
class QObject;
class TElTree;
class TElTreeItem;
class TItemData;
class TNEWDATAFORM;
struct StatusMarkCalls;

struct StudyQueryProgramCalls
{
    // Whether the controller form exists; the queries that fill its lists
    // log and end without one.
    std::function<bool()> ControllerPresent;

    // The navigator's patient tree (the controller form's NavigatorTreeCall)
    // and the study tree of a monitor's side panel (from 0); null where there
    // is none.
    std::function<TElTree*()> NavigatorTree;
    std::function<TElTree*(int32_t monitor)> SidePanelTree;
    // The navigator's study tree operations: a series row inserted under its
    // patient and study, the patient and study items of a row, the series
    // item the slot was opened from, the client's mark of a row cleared.
    std::function<void(IQVDataset* row, TElTree* tree)> InsertSeriesRow;
    std::function<TElTreeItem*(IQVDataset* row, TElTree* tree)> FindPatientItem;
    std::function<TElTreeItem*(IQVDataset* row, TElTree* tree, TElTreeItem* patient)> FindStudyItem;
    std::function<TElTreeItem*(int32_t slot)> FindSeriesItemInNavigator;
    std::function<void(IQVDataset* row)> ResetRowElement10C0;
    // Before a patient tree is filled anew: the form's viewers and every
    // server's queues emptied, one image a viewport.
    std::function<void(TNEWDATAFORM& form)> ClearForPatientTree;
    // A study item's description as the navigator shows it.
    std::function<TQVString(TItemData* data)> StudyDescriptionText;

    // The image answer list (the series loader's SelectedList) and what
    // follows an answer in it for a series item; the side panel's study mark
    // of a record.
    std::function<SeriesImageRows*()> SelectedList;
    std::function<void(TItemData* item)> FinishImageList;
    std::function<void(TItemData* item, uint8_t mark)> SetSidePanelStudyMark;
    // The worklist rows the last list query answered.
    std::function<std::vector<std::unique_ptr<IQVDataset>>*()> WorklistDatasets;

    // The keyword form brought up to date with the chosen viewport's study,
    // the reported mark set on it, and the form's Save.
    std::function<void()> RefreshKeywordForm;
    std::function<void()> MarkStudyReported;
    std::function<void()> SaveKeywordForm;
    // The waits, cursor and move loop the controller form's tests replace
    // (null without a controller form), and the cursor of a study load.
    std::function<StatusMarkCalls*()> StatusMarks;
    std::function<void(bool busy)> SetStudyBusyCursor;

    // An HL7 message of the template for a tree item; empty when the
    // template is missing.
    std::function<TQVString(TElTreeItem* item, const TQVString& templateName)> BuildHL7FromTemplate;
    // The first monitor's menu band's request button; false when there is no
    // menu band (the caller shows its window itself).
    std::function<bool(QObject* sender)> RequestFromMenuBand;
    // A line of the connection log.
    std::function<void(const TQVString& text)> AddConnectionLog;
};
extern StudyQueryProgramCalls StudyQueryCalls;

namespace studyquery {

// The members' answers when they are not set.
bool ControllerPresent();
TElTree* NavigatorTree();

} // namespace studyquery
