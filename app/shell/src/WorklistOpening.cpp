// The controller form choosing a worklist and opening a study from it.

#include "TNEWDATAFORM.h"

#include "IQVDataset.h"
#include "PatientTreeCompletion.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "ReportQueryCalls.h"
#include "RowValues.h"
#include "SeriesQueries.h"
#include "SettingsGlobals.h"
#include "StudyTreeGlobals.h"
#include "TApplication.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TNavigationForm.h"
#include "TPanel.h"
#include "TzComboBox.h"
#include "TzGauge.h"
#include "WorklistQueries.h"

namespace {

void ProcessWorklistMessages()
{
    if (Application != nullptr)
        Application->ProcessMessages();
}

} // namespace

void TNEWDATAFORM::zcWPListChange()
{
    TNavigationForm* navigator = NavigationForm;
    if (navigator == nullptr)
        return;
    const TQVString entry = navigator->zcWPList->Text();
    navigator->GAU_COMPL->SetCaption(entry);
    navigator->GAU_COMPL->SetPosition(0);
    navigator->CurrentListItem = nullptr;
    navigator->_Page2->SetCaption(" " + entry + " ");
    const int32_t listId = GetWPListID(entry);
    try {
        if (navigator->ElTree2->isVisible() && navigator->ElTree2->isEnabled())
            navigator->ElTree2->setFocus();
    } catch (...) {
        // The focus is a convenience; the list is asked for all the same.
    }
    queryIODWPStudies(listId);
}

void TNEWDATAFORM::loadfromWPList(TElTreeItem* entry)
{
    QV_LOG(QV_LOG_TRACE, "loadfromWPList");
    if (entry == nullptr)
        return;
    // Read before messages run: another list may replace the entries then.
    auto* data = static_cast<TItemData*>(entry->Data);
    const std::optional<TQVString> study =
        data != nullptr ? rowvalues::Find(data->GetDataset(), 0x9913, 0x1032) : std::nullopt;
    TNavigationForm* navigator = NavigationForm;
    if (navigator != nullptr) {
        if (ShowListProgress && navigator->LeftTop->isHidden())
            navigator->LeftTop->show();
        if (!ShowListTab)
            navigator->ToggleListTab(navigator);
    }
    ProcessWorklistMessages();
    if (!study)
        return;
    const TQVString studyNumber = std::to_string(QVAtoi(*study));
    QV_LOG(QV_LOG_INFO, "Call: Studylist (study:" << studyNumber << ")");
    TElTree* tree = NavigatorTreeCall ? NavigatorTreeCall() : nullptr;
    StartPatientTree(*this, tree);
    queryIODSeries(studyNumber);
    CompletePatientTree(*this, tree);
    // The first patient opens unless the study was added to the tree; the
    // add mode ends either way.
    OpenFirstTreeItem();
}
