// The controller form's study status marks: the keyword form kept in step
// with the study shown, the reported mark, and the notice when another
// workstation reports a study that is open here. The statements themselves
// are the study queries' (StudyStatusStatements.h).

#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "IQVDataset.h"
#include "KeywordQueries.h"
#include "MonitorLayouts.h"
#include "PopupControls.h"
#include "QVControlConnection.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "QVStudyStatusInfo.h"
#include "QVTextHelpers.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "StatusMarkCalls.h"
#include "StudyStatusStatements.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"
#include "TNEWPANELFORM.h"
#include "TNEWTOPFORM_R.h"
#include "TStatusInfoFrm.h"
#include "TStudyIsReportedForm2.h"

#include <QLabel>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Marks a viewer that shows no series, and is also the end of the slot search in
// studyLoadedInSlot, which therefore tries slots 0 to 998.
constexpr int32_t NoSeriesSlot = 999;
// Waited before the keyword is set, and also when the keyword tree has no such entry.
constexpr int32_t ReportedWaitMs = 500;
constexpr int32_t ReportedSettleMs = 1500;
// MarkStudyReported finds the entry by this text, so it has to agree with the keyword as the tree
// holds it.
constexpr const char* ReportedKeyword = "befundet";

// Any handler may run in here, and forms or tree items may be replaced. Pointers fetched before
// the call have to be fetched or tested again after it.
void letMessagesRun()
{
    if (Application != nullptr)
        Application->ProcessMessages();
}

// Modality + " vom " + the study date as shown.
TQVString studyLabel(TNEWDATAFORM& form, const TQVString& modality, const TQVString& date)
{
    return modality + " vom " + form.FormatDicomDate(date);
}

// The viewer whose study the keyword form and the reported mark take: the
// active one when it is visible and shows a series, else the first one that
// shows a series (null when that one is hidden).
TFORM_MAIN* keywordViewer(TNEWDATAFORM& form)
{
    TFORM_MAIN* active = form.ViewerGrid->GetActiveViewport();
    if (active != nullptr && ViewerVisible(active) && active->SeriesSlot != NoSeriesSlot)
        return active;
    // The first viewer with a series decides, even if it is hidden. If monitor 0 has a hidden
    // viewer with a series and monitor 1 a visible one, the result is null and the search does not
    // go on to monitor 1.
    for (int32_t m = 0; m < MonitorCount && static_cast<size_t>(m) < form.Context.Viewers.size(); ++m)
        for (TFORM_MAIN* viewer : form.Context.Viewers[static_cast<size_t>(m)])
            if (viewer != nullptr && viewer->SeriesSlot != NoSeriesSlot)
                return ViewerVisible(viewer) ? viewer : nullptr;
    return nullptr;
}

// Goes through the tree's items in index order and returns the first study with this UID. Items
// that are not studies are passed over before their UID is read, so a series row carrying the same
// study UID is not returned in its place.
TElTreeItem* studyItemWithUid(TNEWDATAFORM& form, TElTree* tree, const TQVString& uid)
{
    if (tree == nullptr)
        return nullptr;
    for (int32_t i = 0; i < tree->Items().Count(); ++i) {
        TElTreeItem* item = tree->Items().Item(i);
        auto* data = static_cast<TItemData*>(item->Data);
        if (!form.IsStudyItem(data))
            continue;
        const std::optional<TQVString> itemUid = rowvalues::Find(data->GetDataset(), 0x0020, 0x000D);
        // A row without a UID never matches, not even when the UID asked for is empty.
        if (itemUid && *itemUid == uid)
            return item;
    }
    return nullptr;
}

// The first series slot holding a loaded series of the study.
bool studyLoadedInSlot(TNEWDATAFORM& form, const TQVString& uid)
{
    if (form.Context.Store == nullptr)
        return false;
    // Image 1 stands for the whole slot: its record carries the study UID that is compared. A
    // loaded slot without a record for image 1 is passed over.
    for (int32_t slot = 0; slot < NoSeriesSlot; ++slot) {
        if (!form.IsSeriesLoaded(slot))
            continue;
        const DataChange* first = form.Context.Store->GetDataChange(slot, 1);
        if (first != nullptr && first->StudyInstanceUID == uid)
            return true;
    }
    return false;
}

} // namespace

bool TNEWDATAFORM::AddKeyword(const TQVString& name)
{
    // The namespace is needed: the bare name would find this method again and recurse.
    return studystatus::AddKeyword(name);
}

bool TNEWDATAFORM::SetPreventDelete(int32_t studyId)
{
    return studystatus::SetPreventDelete(studyId);
}

bool TNEWDATAFORM::ClearPreventDelete(int32_t studyId)
{
    return studystatus::ClearPreventDelete(studyId);
}

bool TNEWDATAFORM::SetStudyKeyword(TElTreeItem* item)
{
    return studystatus::SetStudyKeyword(item);
}

bool TNEWDATAFORM::RemoveStudyKeyword(TElTreeItem* item)
{
    return studystatus::RemoveStudyKeyword(item);
}

// Follows the viewer's slot to its series record, from there to the tree item and to that item's
// row. If a link is missing, the form keeps what it showed before. A hidden form is not refreshed
// either, so callers have to show it first.
void TNEWDATAFORM::RefreshKeywordForm()
{
    TFORM_MAIN* viewer = keywordViewer(*this);
    if (viewer == nullptr)
        return;
    if (StatusInfoFrm == nullptr || !StatusInfoFrm->Visible())
        return;
    if (Context.Store == nullptr)
        return;
    const SerieBilder* record = Context.Store->HasSerieBilder(viewer->SeriesSlot);
    if (record == nullptr || record->ItemData == nullptr)
        return;
    IQVDataset* row = record->ItemData->GetDataset();
    if (row == nullptr)
        return;
    // The three texts are taken before the query, since the row may be gone by the time the labels
    // are set.
    const TQVString name = rowvalues::Text(row, 0x0010, 0x0010);
    const TQVString date = rowvalues::Text(row, 0x0008, 0x0020);
    const TQVString modality = rowvalues::Text(row, 0x0008, 0x0060);
    // The query and the form work on a copy: the tree item may go while
    // the query waits, and a refresh inside that wait replaces the form's.
    std::unique_ptr<IQVDataset> copy = rowvalues::Copy(row);
    QueryKeywords(copy.get());
    // The form is tested a second time because the query may wait, and the form can go in that
    // time.
    if (StatusInfoFrm == nullptr)
        return;
    // The form owns the copy from here on, and the local pointer is empty afterwards.
    StatusInfoFrm->SetRowDataset(std::move(copy));
    StatusInfoFrm->LAB_NAME->setText(QString::fromStdString(name));
    StatusInfoFrm->LAB_STUDY->setText(QString::fromStdString(studyLabel(*this, modality, date)));
}

void TNEWDATAFORM::QueryKeywords(IQVDataset* row)
{
    // A call made while a query runs returns at once and is not made up for later.
    // RefreshKeywordForm still hands its row and labels to the form in that case.
    if (KeywordQueryRunning)
        return;
    KeywordQueryRunning = true;
    try {
        queryIODBuzzwords(row);
    } catch (const std::exception& error) {
        // The failure is logged and goes no further, so a refresh carries on and the flag is
        // cleared below.
        QV_LOG(QV_LOG_ERROR, "Keyword query failed: " << error.what());
    } catch (...) {
        // Anything else the query throws only leaves the form's keywords as
        // they were; the running flag must still be cleared.
        QV_LOG(QV_LOG_ERROR, "Keyword query failed");
    }
    KeywordQueryRunning = false;
}

void TNEWDATAFORM::SaveKeywordForm()
{
    IQVDataset* row = StatusInfoFrm != nullptr ? StatusInfoFrm->RowDataset() : nullptr;
    TElTree* tree = NavigatorTreeCall ? NavigatorTreeCall() : nullptr;
    // A missing form or a form without a row leads to the same message as a patient that is not
    // found, since each leaves this null.
    TElTreeItem* patient = row != nullptr ? FindPatientItem(row, tree, nullptr) : nullptr;
    if (patient == nullptr) {
        if (Application != nullptr)
            Application->MessageBox("Patient Item Not found!", "", MB_OK);
        return;
    }
    // The row cannot be null here, because a patient is only looked up when there is one.
    if (FindStudyItem(row, tree, nullptr, patient) == nullptr) {
        if (Application != nullptr)
            Application->MessageBox("Study Item Not found!", "", MB_OK);
    }
}

TElTreeItem* TNEWDATAFORM::FindSidePanelStudyItem(const TQVString& uid)
{
    // Outside disc mode the side panels stay empty: the navigator's patient
    // tree holds the studies there.
    if (SidePanels[0] != nullptr) {
        // A hit in the first side panel wins; the navigator's tree is searched only after a miss
        // or without that panel. If no navigator call is set either, the tree is null and so is
        // the result.
        if (TElTreeItem* item = studyItemWithUid(*this, SidePanels[0]->ElTree1, uid))
            return item;
    }
    return studyItemWithUid(*this, NavigatorTreeCall ? NavigatorTreeCall() : nullptr, uid);
}

// An entry with category 1 and status 1 may raise the notice, and any other entry refreshes the
// keyword form. Entries (1,1), (2,1) and (1,0) thus give at most one notice and two refreshes.
void TNEWDATAFORM::HandleStudyStatus(const QVStudyStatusInfo& info)
{
    const TQVString uid = info.getStudyInstanceUID();
    const std::vector<QVSeriesStatusInfo> series = info.getSeriesStatusInfos();
    for (const QVSeriesStatusInfo& record : series) {
        for (const QVStatusInfo& entry : record.getStatusInfos()) {
            if (entry.getCategory() != 1 || entry.getStatus() != 1) {
                RefreshKeywordForm();
                continue;
            }
            TElTreeItem* item = FindSidePanelStudyItem(uid);
            // The UID is the same for every entry, so a study found in no tree ends the whole
            // message, later entries included.
            if (item == nullptr)
                return;
            IQVDataset* row = static_cast<TItemData*>(item->Data)->GetDataset();
            const TQVString name = rowvalues::Find(row, 0x0010, 0x0010).value_or("???");
            const TQVString date = rowvalues::Find(row, 0x0008, 0x0020).value_or("???");
            const TQVString modality = rowvalues::Find(row, 0x0008, 0x0060).value_or("???");
            // The test is on the loaded slots and not on the viewers, so a study that is loaded
            // but not displayed gets the notice too.
            if (!studyLoadedInSlot(*this, uid))
                continue;
            // Every matching entry makes a window of its own: two series reported in one message
            // give two notices.
            auto* notice = new TStudyIsReportedForm2(this);
            notice->LAB_NAME->setText(QString::fromStdString(name));
            notice->LAB_STUDY->setText(QString::fromStdString(studyLabel(*this, modality, date)));
            notice->LAB_PHYNAME->setText(QString::fromStdString(entry.getUser()));
            notice->Show();
        }
    }
}

// Shows the keyword form, checks the reported keyword if it is not checked yet, then sends the HL7
// message when the export is on. Messages run between the steps, so the form, the keyword entry
// and the viewer are looked up again after each wait.
void TNEWDATAFORM::MarkStudyReported()
{
    if (StatusInfoFrm == nullptr)
        return;
    if (MenuBands[0] != nullptr)
        MenuBands[0]->SpeedButton76Click(MenuBands[0]);
    // The form has to be visible before the refresh, which does nothing for a hidden one.
    StatusInfoFrm->Show();
    StatusInfoFrm->raise();
    RefreshKeywordForm();
    letMessagesRun();

    TElTree* tree = StatusInfoFrm->ElTree1;
    if (TElTreeItem* reported = StatusInfoFrm->FindKeyword(ReportedKeyword)) {
        tree->SetItemFocused(reported);
        statusmarks::SetBusyCursor(true);
        statusmarks::Wait(ReportedWaitMs);
        letMessagesRun();
        // The messages may have refilled the tree.
        reported = StatusInfoFrm != nullptr ? StatusInfoFrm->FindKeyword(ReportedKeyword) : nullptr;
        // An entry that is already checked is left alone, so marking a study twice sets the
        // keyword once.
        if (reported != nullptr && !reported->Checked())
            SetStudyKeyword(reported);
        statusmarks::SetBusyCursor(false);
        RefreshKeywordForm();
        if (StatusInfoFrm == nullptr)
            return;
        // The refresh may have rebuilt the tree, so the entry is searched again instead of using
        // the earlier pointer.
        StatusInfoFrm->ElTree1->SetItemFocused(StatusInfoFrm->FindKeyword(ReportedKeyword));
        statusmarks::Wait(ReportedSettleMs);
    } else {
        statusmarks::Wait(ReportedWaitMs);
    }
    if (StatusInfoFrm == nullptr)
        return;
    // With the export off the work ends here and the form is hidden. The returns further down
    // leave it open; after them it is hidden only once the message has been handed over.
    if (!ReportedHL7ExportEnabled) {
        StatusInfoFrm->Hide();
        return;
    }

    QVIODServer* server = GetIODServer("DATA", "");
    if (server == nullptr || !server->controlConnection || !server->dataConnection)
        return;
    // Chosen afresh, because the user may have activated another viewport while messages ran.
    TFORM_MAIN* viewer = keywordViewer(*this);
    if (viewer == nullptr)
        return;
    TElTreeItem* item = FindTreeItemOfViewport(viewer);
    const TQVString message = BuildHL7FromTemplate(item, "IODReportedHL7Template.ini");
    if (message.empty())
        return;
    auto* data = static_cast<TItemData*>(item->Data);
    // The target path travels as the first line of the request: a path of "out" gives "PATH:out",
    // a line break and then the message. The row goes along as a copy, so the request does not
    // depend on the tree item staying.
    server->controlConnection->addHL7Request("PATH:" + ReportedHL7ExportPath + "\n" + message,
                                             rowvalues::Copy(data->GetDataset()));
    StatusInfoFrm->Hide();
}
