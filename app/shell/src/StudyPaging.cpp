// Opening a study without a double click: the next and previous study of
// the navigator, and an item freshly inserted while nothing is shown.

#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "GuardedCall.h"
#include "ImageLoadHandlerSupport.h"
#include "QVLog.h"
#include "ImageStoreRecords.h"
#include "SettingsGlobals.h"
#include "StartupGlobals.h"
#include "TApplication.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"
#include "TNavigationForm.h"

namespace {

// How far the walk from an item up to its patient goes at most.
constexpr int32_t PatientSearchSteps = 501;

// The item before this one in the tree's display order, folded or not: the
// last item below the previous sibling, else the parent.
TElTreeItem* PreviousInDisplayOrder(const TElTreeItem* item)
{
    if (item == nullptr)
        return nullptr;
    TElTreeItem* previous = item->GetPrevSibling();
    if (previous == nullptr)
        return item->Parent();
    while (previous->HasChildren())
        previous = previous->GetLastChild();
    return previous;
}

TElTreeItem* TopmostAncestor(TElTreeItem* item)
{
    while (item != nullptr && item->Parent() != nullptr)
        item = item->Parent();
    return item;
}

bool AnyViewerShowsSeries(const ViewerTable& viewers)
{
    for (int32_t m = 0; m < MonitorCount && static_cast<size_t>(m) < viewers.size(); ++m) {
        for (TFORM_MAIN* viewer : viewers[static_cast<size_t>(m)]) {
            if (viewer != nullptr && viewer->SeriesSlot != NO_SERIES_SLOT)
                return true;
        }
    }
    return false;
}

// ImageLoadHandler under the load-busy flag and the three handlers.
void GuardedOpen(TNEWDATAFORM& form, TElTreeItem* item)
{
    ItemOpening = true;
    GuardedCall("ImageLoadHandler", [&] { form.ImageLoadHandler(item, nullptr, true); });
    ItemOpening = false;
}

// The study after or before the current one (forward: after); across a
// patient boundary the first study of the neighbouring patient.
void PageStudy(TNEWDATAFORM& form, bool forward)
{
    if (ItemOpening || form.CurrentStudyItem == nullptr)
        return;
    TElTreeItem* current = form.CurrentStudyItem;
    if (TElTreeItem* sibling = forward ? current->GetNextSibling() : current->GetPrevSibling()) {
        current->Collapse(false);
        GuardedOpen(form, sibling);
        return;
    }
    TElTreeItem* patient = TopmostAncestor(current);
    form.CurrentStudyItem = patient;
    patient->Collapse(true);
    TElTreeItem* neighbour = forward ? patient->GetNextSibling() : patient->GetPrevSibling();
    if (neighbour == nullptr)
        return;
    if (AutoExpandOnLoad)
        neighbour->Expand(false);
    TElTreeItem* first = neighbour->GetNext();
    if (first == nullptr)
        return;
    GuardedOpen(form, first);
}

// A folder the user asked for whose study was not opened: where it is.
void TellWhereTheStudyWent(const TQVString& named, const TQVString& folder)
{
    // The downloads page is hidden in database mode unless the user shows it:
    // the study asked for must be found where the box says it is.
    if (NavigationForm != nullptr && NavigationForm->_Page3 != nullptr) {
        NavigationForm->_Page3->SetTabVisible(true);
        NavigationForm->ElPageControl1->SetActivePage(NavigationForm->_Page3);
        NavigationForm->Show();
    }
    if (Application != nullptr)
        Application->MessageBox("Die Studie " + named + " aus " + folder +
                                    " wurde nicht geöffnet; sie steht im Navigator auf der Seite \"Downloads\".",
                                "Devodir - Import", MB_OK | MB_ICONINFORMATION);
}

} // namespace

void TNEWDATAFORM::AutoLoadTreeItem(TElTreeItem* item)
{
    // An open under way keeps its flag and its viewports: a nested open
    // would empty and refill them under it.
    if (item == nullptr || !DownloadFoldersLoaded || ItemOpening)
        return;
    if (AnyViewerShowsSeries(Context.Viewers))
        return;
    if (AutoExpandOnLoad)
        item->Expand(true);
    TElTreeItem* reached = PreviousInDisplayOrder(item);
    for (int32_t step = 1; reached != nullptr && step < PatientSearchSteps; ++step) {
        TItemData* data = static_cast<TItemData*>(reached->Data);
        if (!IsStudyItem(data) && !IsSeriesItem(data))
            break;
        reached = PreviousInDisplayOrder(reached);
    }
    if (AutoExpandOnLoad && reached != nullptr)
        reached->Expand(true);
    TItemData* data = static_cast<TItemData*>(item->Data);
    GuardedOpen(*this, IsSeriesItem(data) && item->Parent() != nullptr ? item->Parent() : item);
}

void TNEWDATAFORM::ShowImportedItem(TElTreeItem* item, const TQVString& folder, bool handedOver)
{
    if (item == nullptr) {
        QV_LOG(QV_LOG_INFO, "Import of " << folder << ": no series to show");
        return;
    }
    TItemData* data = static_cast<TItemData*>(item->Data);
    TElTreeItem* study = IsSeriesItem(data) && item->Parent() != nullptr ? item->Parent() : item;
    // The last series read may be a segmentation or a report in a row of its
    // own: the study opens on its images.
    if (study != item) {
        study = itemload::StudyWithImages(study);
        item = study;
    }
    TElTreeItem* patient = TopmostAncestor(study);
    // The tree's texts are padded into columns.
    const auto trimmed = [](TQVString text) {
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    };
    const TQVString named =
        patient == study ? trimmed(study->Text()) : trimmed(patient->Text()) + " / " + trimmed(study->Text());
    const bool shown = AnyViewerShowsSeries(Context.Viewers);
    const bool canOpen = DownloadFoldersLoaded && !ItemOpening;
    if (canOpen && !shown) {
        AutoLoadTreeItem(item);
        QV_LOG(QV_LOG_INFO, "Import of " << folder << ": " << named << " opened");
        return;
    }
    // The user asked for this folder by starting the program with it: it
    // replaces the study shown, as a double click on it would.
    if (canOpen && handedOver) {
        if (AutoExpandOnLoad)
            patient->Expand(false);
        GuardedOpen(*this, study);
        QV_LOG(QV_LOG_INFO, "Import of " << folder << ": " << named << " opened in place of the study shown");
        return;
    }
    // Only added: unfolded and selected, so that the user finds it.
    patient->Expand(false);
    if (TElTree* tree = study->Tree()) {
        tree->SetSelected(study);
        tree->SetItemFocused(study);
    }
    const char* why = shown         ? "the viewers keep their study"
                      : ItemOpening ? "not opened while another study opens"
                                    : "not opened while the start lists the downloaded folders";
    QV_LOG(QV_LOG_INFO, "Import of " << folder << ": " << named << " added to the list; " << why);
    if (handedOver)
        TellWhereTheStudyWent(named, folder);
}

void TNEWDATAFORM::LoadNextStudy()
{
    PageStudy(*this, true);
}

void TNEWDATAFORM::LoadPreviousStudy()
{
    PageStudy(*this, false);
}
