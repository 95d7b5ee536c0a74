// Fills in the placeholders of an external program button from the study on
// screen. For "%FILENAME%" the program gets a copy of the current image,
// written by the copy window to the work folder, so whatever it does to the
// file leaves the stored one alone.

#include "CommandPlaceholders.h"
#include "ControllerGlobals.h"
#include "ImageStoreRecords.h"
#include "MonitorLayouts.h"
#include "PrivateFolder.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFileCopy.h"
#include "TFORM_MAIN.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"
#include "WindowPlacement.h"

#include <memory>

namespace {

constexpr std::string_view FileNamePlaceholder = "%FILENAME%";

bool showsSeriesOnScreen(TFORM_MAIN* viewer)
{
    return viewer != nullptr && ViewerVisible(viewer) && viewer->SeriesSlot >= 0 && viewer->SeriesSlot < 999;
}

// The active viewer when it is visible and shows a series, else the first
// visible viewer with a series, monitors in order, each one's viewers in
// order; null without one.
TFORM_MAIN* externalCallViewer(TNEWDATAFORM& form)
{
    if (TFORM_MAIN* active = form.ViewerGrid->GetActiveViewport(); showsSeriesOnScreen(active))
        return active;
    for (int32_t m = 0; m < MonitorCount && static_cast<size_t>(m) < form.Context.Viewers.size(); ++m)
        for (TFORM_MAIN* viewer : form.Context.Viewers[static_cast<size_t>(m)])
            if (showsSeriesOnScreen(viewer))
                return viewer;
    return nullptr;
}

// A copy of the viewer's current image in the work folder through the copy
// window: the copy's path and one blank, or "" when nothing was copied.
TQVString copyCurrentImage(TNEWDATAFORM& form, TFORM_MAIN* viewer, TItemData* seriesData)
{
    const TQVString folder = GetTempDir() + "/Devodir/";
    std::string error;
    if (!MakePrivateFolder(folder, error)) {
        QV_LOG(QV_LOG_ERROR, "External program: no work folder " << folder << " for the image copy: " << error);
        return TQVString();
    }
    TQVString copiedNames;
    auto copy = std::make_unique<TFileCopy>(nullptr, form.Context);
    copy->fileList =
        TQVString(std::string(form.Context.Store->GetDATA(viewer->SeriesSlot, viewer->CurrentImage)->Name()));
    copy->copiedNames = &copiedNames;
    copy->targetFolder = folder;
    copy->archiveSource = form.IsNavigatorItem(seriesData);
    copy->createIndex = false;
    copy->outputFormat = 0;
    copy->withAnnotations = false;
    copy->sizeIndex = 0;
    copy->qualityIndex = 0;
    copy->colourIndex = 0;
    const int32_t monitor = viewer->MonitorIndex;
    PlaceOnMonitorFrame(copy.get(), monitor);
    copy->Tag = monitor;
    copy->ShowModal();
    return copiedNames;
}

} // namespace

std::vector<std::string> TNEWDATAFORM::ExpandExternalCallParams(const std::vector<std::string>& arguments)
{
    TFORM_MAIN* viewer = externalCallViewer(*this);
    if (viewer == nullptr || Context.Store == nullptr || !IsSeriesLoaded(viewer->SeriesSlot))
        return arguments;
    const SerieBilder* series = Context.Store->HasSerieBilder(viewer->SeriesSlot);
    TItemData* data = series != nullptr ? series->ItemData : nullptr;
    IQVDataset* row = data != nullptr ? data->GetDataset() : nullptr;
    if (row == nullptr)
        return arguments;

    const PlaceholderTime now = PlaceholderClock ? PlaceholderClock() : LocalPlaceholderTime();
    std::vector<TQVString> expanded;
    bool wantsFile = false;
    for (const std::string& argument : arguments) {
        expanded.push_back(ExpandPlaceholdersAt(row, argument, now));
        wantsFile = wantsFile || expanded.back().find(FileNamePlaceholder) != std::string::npos;
    }
    // Without the image in memory the placeholder stays as written.
    if (wantsFile && IsImageLoaded(viewer->SeriesSlot, viewer->CurrentImage)) {
        const TQVString copied = copyCurrentImage(*this, viewer, data);
        for (TQVString& argument : expanded) {
            const bool atEnd = argument.ends_with(FileNamePlaceholder);
            argument.replaceAll(TQVString(std::string(FileNamePlaceholder)), copied);
            // The copy's path ends with a blank; an argument keeps none at its end.
            if (atEnd && !copied.empty() && argument.ends_with(' '))
                argument.pop_back();
        }
    }
    return std::vector<std::string>(expanded.begin(), expanded.end());
}
