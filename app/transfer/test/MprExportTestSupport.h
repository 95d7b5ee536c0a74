#pragma once
// What the tests of the export dialog share: an axial source in viewport 0
// of the first monitor with free viewports beside it for the menu band's
// reconstruction commands, the dialog and the send status window of the
// test's own, the text table, DCMTK's dcmodify and dcmsend as the tools,
// and what the work folder keeps.

#include "../../mpr/test/MprDriverTestSupport.h"

#include "DicomTestPeers.h"
#include "QVLanguage.h"
#include "SettingsLinuxForms.h"
#include "TElTree.h"
#include "TIniFile.h"
#include "TMPRExport.h"
#include "TSCSendStatus.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mprtest {

class MprExportForm : public MprDriver
{
protected:
    MprExportForm()
    {
        savedTexts = std::move(TextTable);
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        savedStatus = SCSendStatus;
        status = std::make_unique<TSCSendStatus>(nullptr);
        SCSendStatus = status.get();
        dialog = std::make_unique<TMPRExport>(nullptr, form->Context.Viewers);
        dialog->WaitBeforeClosing = [this](int32_t milliseconds) { waits.push_back(milliseconds); };
        dialog->QuerySeriesOfPatient = [this](int32_t patient) { reloads.push_back(patient); };
    }
    ~MprExportForm() override
    {
        dialog.reset();
        SCSendStatus = savedStatus;
        status.reset();
        TextTable = std::move(savedTexts);
    }

    static ctstudy::VolumeSpec axialSource(int32_t count, int32_t size)
    {
        ctstudy::VolumeSpec spec;
        spec.Count = count;
        spec.Rows = size;
        spec.Columns = size;
        spec.SliceSpacing = 124.75 / (count - 1);
        return spec;
    }

    // The source in viewport 0 of monitor 0, selected, and `free` free
    // viewports after it; false (with a failure) when it does not load.
    bool showSource(int32_t count, int32_t size, int32_t free)
    {
        if (!loadVolume(axialSource(count, size), Source))
            return false;
        addViewer(0, 0, Source)->Selected = true;
        for (int32_t place = 1; place <= free; ++place)
            addViewer(0, place, NO_SERIES_SLOT);
        return true;
    }

    // Runs a reconstruction command of the menu band; the viewport that got
    // the new series (null, with a failure, when none did).
    TFORM_MAIN* reconstruct(void (TNEWTOPFORM_R::*command)(QObject*))
    {
        std::vector<TFORM_MAIN*> empty;
        for (const auto& viewer : viewers)
            if (viewer->SeriesSlot == NO_SERIES_SLOT)
                empty.push_back(viewer.get());
        (band.get()->*command)(nullptr);
        for (TFORM_MAIN* viewer : empty)
            if (viewer->SeriesSlot != NO_SERIES_SLOT)
                return viewer;
        ADD_FAILURE() << "the command made no view: " << testing::PrintToString(messages());
        return nullptr;
    }

    // A node row as the DICOM node rows make them: caption the description,
    // column texts AE title, host and port.
    TElTreeItem* addNode(const std::string& name, const std::string& aeTitle, uint16_t port)
    {
        TElTreeItem* row = dialog->ElTree1->Items().AddItem(nullptr);
        row->SetText(name);
        row->SetColumnText(0, aeTitle);
        row->SetColumnText(1, "127.0.0.2");
        row->SetColumnText(2, std::to_string(port));
        return row;
    }

    // The rows of the reconstruction list as "caption|count|number|plane|tick".
    std::vector<std::string> rows() const
    {
        std::vector<std::string> texts;
        TElTree* tree = dialog->ElTree2;
        for (int32_t i = 0; i < tree->Items().RootCount(); ++i) {
            const TElTreeItem* row = tree->Items().RootItem(i);
            texts.push_back(row->Text() + "|" + row->ColumnText(0) + "|" + row->ColumnText(1) + "|" +
                            row->ColumnText(2) + "|" + (row->Checked() ? "x" : "-"));
        }
        return texts;
    }

    TElTreeItem* row(int32_t i) const { return dialog->ElTree2->Items().RootItem(i); }

    // Names of the export's work files left in the work folder.
    std::vector<std::string> workFiles() const
    {
        std::vector<std::string> names;
        const std::filesystem::path work = folder.path() + "/Devodir";
        if (!std::filesystem::exists(work))
            return names;
        for (const auto& entry : std::filesystem::directory_iterator(work))
            if (entry.path().filename().string().rfind("MprDataset", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }

    // An executable shell script in the test's folder.
    std::string script(const std::string& name, const std::string& body)
    {
        const std::string path = folder.file(name);
        devodirtest::writeFile(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0700);
        return path;
    }

    std::string viewerSetting(const char* key) const
    {
        return TIniFile(folder.file("zuvor.ini")).ReadString("ViewerSettings", key, "-");
    }

    viewertest::ScopedGlobal<TQVString> storeTool{StoreTool, DefaultDicomToolSetting("StoreTool")};
    viewertest::ScopedGlobal<TQVString> storeParams{StoreParams, DefaultDicomToolSetting("StoreParams")};
    viewertest::ScopedGlobal<TQVString> modifyTool{ModifyTool, DefaultDicomToolSetting("ModifyTool")};
    viewertest::ScopedGlobal<TQVString> modifyParams{ModifyParams, DefaultDicomToolSetting("ModifyParams")};
    viewertest::ScopedGlobal<bool> reload{ReloadTreeAfterSend, true};
    viewertest::ScopedGlobal<int32_t> fileCounter{MprDatasetFileCounter, 0};
    std::unique_ptr<QVLanguage> savedTexts;
    TSCSendStatus* savedStatus = nullptr;
    std::unique_ptr<TSCSendStatus> status;
    std::unique_ptr<TMPRExport> dialog;
    std::vector<int32_t> waits;
    std::vector<int32_t> reloads;
};

} // namespace mprtest
