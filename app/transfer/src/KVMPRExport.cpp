// The sending half of the export dialog: each image of a series as a private
// work file, its description set by the header modify tool, stored by the
// store tool, with progress in the send status window.

#include "TMPRExport.h"

#include "Cp1252.h"
#include "GlobalMemory.h"
#include "GuardedCall.h"
#include "IMprController.h"
#include "ImageStoreRecords.h"
#include "PrivateFolder.h"
#include "QVDicomFileCharset.h"
#include "QVEnvironment.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "QVSingleMoveHandler.h"
#include "QVSpawn.h"
#include "QVTextHelpers.h"
#include "QVToolRunner.h"
#include "ReportTempFile.h"
#include "SettingsGlobals.h"
#include "StoreToolRun.h"
#include "TDataMan.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TSCSendStatus.h"
#include "WindowPlacement.h"

#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

// Passed to NextWorkFileName for each new dataset name. Standing outside the class, it keeps its
// value from one export to the next.
int32_t MprDatasetFileCounter = 0;

namespace {

// The results of unlink are ignored, since the .bak file need not exist, for instance when the
// modify tool never ran. Without the check for an empty name, the second call would delete a file
// called ".bak" in the current folder.
void removeWorkFiles(const TQVString& file)
{
    if (file.empty())
        return;
    const std::string& path = file;
    ::unlink(path.c_str());
    // What the modify tool keeps of the file before its change.
    ::unlink((path + ".bak").c_str());
}

} // namespace

// An empty result means that no name could be had; sendImage then gives up before it writes
// anything.
TQVString TMPRExport::NextDatasetPath()
{
    const TQVString name = NextWorkFileName(MprDatasetFileCounter, "MprDataset", ".dcm", ".dcm.bak", false);
    if (!name.empty())
        QV_LOG(QV_LOG_DEBUG, "Filename for MPR Dataset: " << name);
    return name;
}

// The two AE titles change places on the way: calling comes first here, called comes first in
// RunStoreToolOnFile. Both have the same type, so a mix-up would still compile. sendImage takes 0
// as success.
int32_t TMPRExport::RunStoreTool(const TQVString& host, int32_t port, TQVString& output, const TQVString& file,
                                 const TQVString& callingAETitle, const TQVString& calledAETitle)
{
    return RunStoreToolOnFile(host, port, calledAETitle, callingAETitle, file, output);
}

// True only when the tool ran and ended with code 0. The output is set on failure alone, so a
// success leaves the caller's text as it was.
bool TMPRExport::modifyDescription(const TQVString& file, const TQVString& description, TQVString& output)
{
    // The tool writes the value's bytes as given: they must be those of the
    // image's own character set, and the value is one argument of its own.
    const std::string value = ValueInCharacterSet(description, QVReadFileCharacterSet(file));
    std::vector<std::string> args{ModifyTool};
    // The configured words come first, then the change, then the file. Parameters of "-a -b" would
    // give: tool, -a, -b, -i, (0008,103E)=value, file.
    for (std::string& word : SplitWindowsArguments(ModifyParams))
        args.push_back(std::move(word));
    args.insert(args.end(), {"-i", "(0008,103E)=" + value, file});
    // This line only resembles the command: it shows the description before its conversion to the
    // image's character set, and the quotes are for the reader, not part of the arguments.
    QV_LOG(QV_LOG_TRACE, "ModifyCmd: " << ModifyTool << " " << ModifyParams << " -i \"(0008, 103E)=" << description
                                       << "\" \"" << file << "\"");

    QVToolRunner runner;
    runner.WorkingFolder = GetExeDir();
    // Messages run while the tool works, so the user can change windows and trees in the meantime.
    // That is one reason why ExportSeries looks up its node and series again for each image.
    const bool ran = runner.Run(args, [this] { processMessages(); });
    std::string text = runner.Output();
    if (!ran) {
        const std::string reason = runner.ErrorText();
        // Added after what the tool had already printed, so both the output and the reason reach
        // the status window.
        text += "\r\n" + (reason.empty() ? std::string("Failed to start process. Unknown reason.") : reason);
        output = TQVString(text);
        return false;
    }
    // Taken as unsigned, so an exit code of -1 is reported as 4294967295.
    const auto code = static_cast<uint32_t>(runner.ExitCode());
    if (code == 0)
        return true;
    output = TQVString(text + ToolExitLine(code));
    QV_LOG(QV_LOG_ERROR, "The header modify tool failed on " << file << ": " << text);
    return false;
}

// Takes one image through its whole path: block to work file, new description, store tool,
// removal. Once a file name has been obtained, each return is preceded by removeWorkFiles, so
// failures leave no image data behind in the work folder.
bool TMPRExport::sendImage(TDataMan& store, int32_t series, int32_t image, const TQVString& description,
                           TElTreeItem& node, TQVString& output)
{
    const TQVString file = NextDatasetPath();
    if (file.empty()) {
        output = "Keine freie Datei für das Bild " + std::to_string(image) + " im Arbeitsordner.";
        return false;
    }
    HGLOBAL block = store.GetHDO(series, image);
    bool written = false;
    std::string error;
    // If the block is no real object or cannot be locked, written stays false and error stays
    // empty; the message then names the image but gives no reason.
    if (IsRealHdo(block)) {
        const size_t size = GlobalSize(block);
        const auto* bytes = static_cast<const char*>(GlobalLockForReading(block));
        if (bytes != nullptr) {
            // Mode 0600 lets only the user running the program read the image while it lies in the
            // work folder. The unlock belongs inside this branch, since it must pair with a lock
            // that succeeded.
            written = MakePrivateFile(file, std::string_view(bytes, size), 0600, error);
            GlobalUnlockForReading(block);
        }
    }
    if (!written) {
        QV_LOG(QV_LOG_ERROR, "MPR export: image " << image << " of series " << series << " not written: " << error);
        output = "Das Bild " + std::to_string(image) + " konnte nicht geschrieben werden. " + error;
        removeWorkFiles(file);
        return false;
    }

    bool sent = modifyDescription(file, description, output);
    if (sent) {
        // Reached only with the description in place, so an image whose change failed is never
        // sent. The node's column texts are AE title (0), host (1) and port (2).
        SCSendStatus->SetStatusText(GetUiText(1000));
        sent = RunStoreTool(node.ColumnText(1), QVAtoi(node.ColumnText(2)), output, file, "DEVODIR",
                            node.ColumnText(0)) == 0;
    }
    removeWorkFiles(file);
    return sent;
}

// The result tells of failure: true when an image failed or the status window is missing. False
// means that all went through, but also that nothing was started because the viewer, row, node or
// series was not usable.
bool TMPRExport::ExportSeries(TFORM_MAIN* viewer, TElTreeItem* row)
{
    TElTreeItem* node = ChosenNode();
    IMprController* form = MprController();
    const MprLoading below = ProgramMprLoading();
    // A null store also stands for a viewer that did not pass isTableViewer. It is tested first
    // below, so such a viewer is not touched by the later conditions.
    TDataMan* store = isTableViewer(viewer) ? viewer->Store() : nullptr;
    if (store == nullptr || viewer->isHidden() || row == nullptr || node == nullptr || form == nullptr ||
        !below.IsSeriesLoaded(viewer->SeriesSlot))
        return false;
    if (SCSendStatus == nullptr) {
        QV_LOG(QV_LOG_ERROR, "MPR export: no send status window");
        return true;
    }
    const int32_t series = viewer->SeriesSlot;
    // Read once: the row may be edited while the messages run.
    const TQVString description = row->Text();
    // Kept as text, because the loop fetches the node anew for each image and compares names, not
    // pointers.
    const TQVString nodeName = node->Text();

    TSCSendStatus& status = *SCSendStatus;
    // Placed only when it is not yet showing, so a status window already on screen stays where it
    // is.
    if (!status.isVisible())
        PlaceOnMonitorFrame(&status, MonitorIndexAtCursor());
    status.SetProgress(0, "0 %%");
    status.SetStatusText(GetUiText(999));
    status.SetHeight(TSCSendStatus::ShortHeight);
    status.SetErrorText(TQVString());
    Hide();
    status.Show();

    const SerieBilder* record = store->HasSerieBilder(series);
    // A series without a record counts as 0 images: the loop does not run, and the export ends
    // without failure.
    const int32_t count = record != nullptr ? record->ImageCount : 0;
    bool failed = false;
    int32_t done = 0;
    TQVString failure;
    for (int32_t image = 1; image <= count && !failed; ++image) {
        // A reconstructed image is computed as it loads.
        GuardedCall("LoadImage", [&] { viewer->LoadImage(series, image); });
        // What the load calls give back is not looked at; the checks after processMessages decide
        // whether the image is really in memory.
        if (HoldsObject(store->PeekHDO(series, image)))
            GuardedCall("LoadImageFinal", [&] { viewer->LoadImageFinal(series, image, 0, true); });
        processMessages();

        TQVString output;
        // The node or the series may have gone while the messages ran.
        node = ChosenNode();
        // A tree that was filled again in the meantime passes if the chosen node still has the
        // same description; the columns are then read from the new row.
        if (node == nullptr || node->Text() != nodeName || viewer->SeriesSlot != series ||
            !below.IsSeriesLoaded(series)) {
            output = "Die Serie oder der Ziel Knoten hat sich während des Sendens geändert.";
            failed = true;
        } else if (!below.IsImageLoaded(series, image) || !HoldsObject(store->PeekHDO(series, image))) {
            // An image left out would leave a gap in the sent series.
            QV_LOG(QV_LOG_ERROR, "MPR export: image " << image << " of series " << series << " is not in memory");
            output = "Das Bild " + std::to_string(image) + " konnte nicht geladen werden.";
            failed = true;
        } else {
            // An image of 2 columns or fewer is not worth sending.
            const tagCtrl* ctrl = store->HasControlStruct(series, image);
            // Width 2 is passed over, 3 is sent, and an image without a control record is sent
            // too. One passed over still counts as done, so the progress and the final log line
            // include it.
            if (ctrl == nullptr || ctrl->Width > 2) {
                status.SetStatusText(GetUiText(999));
                failed = !sendImage(*store, series, image, description, *node, output);
            }
        }
        if (failed) {
            failure = output;
            status.SetStatusText(GetUiText(1002));
            status.SetHeight(TSCSendStatus::FullHeight);
            status.SetErrorText(status.ErrorText() + output);
            status.AppendErrorLine(TQVString());
            // Leaves before done is updated, so done keeps the last good image: a failure at image
            // 4 of 10 is logged as "3 of 10".
            break;
        }

        done = image;
        const float share = static_cast<float>(image) / static_cast<float>(count);
        // The cast cuts off the fraction: image 1 of 3 shows 33 and image 2 shows 66.
        const int32_t percent = std::min(100, static_cast<int32_t>(share * 100.0f));
        status.SetProgress(percent, std::to_string(percent) + " %%");
        // The closing text appears only once the last image got through; after a failure, text
        // 1002 stays.
        if (image == count) {
            status.SetProgress(100, "100 %%");
            status.SetStatusText(GetUiText(1001));
        }
        processMessages();
    }
    // One line for the whole export: where it went and how it ended.
    QV_LOG(QV_LOG_INFO, "MPR export of \"" << description << "\" to " << nodeName << ": " << done << " of " << count
                                           << " images " << (failed ? "sent, then failed: " + failure : TQVString("sent")));
    return failed;
}
