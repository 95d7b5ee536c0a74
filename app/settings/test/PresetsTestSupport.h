#pragma once
// What the tests of the stored shortcuts and window presets share: the
// assignment form's stage (KeyboardTestSupport.h) with the global presets
// form as the process's one, its window values and popups recorded, the
// message boxes answered and recorded, the working mode restored, and the
// private data dictionary that names the rows' elements.

#include "KeyboardTestSupport.h"

#include "QVDataDictionary.h"
#include "SettingsGlobals.h"
#include "TChangeCWForm.h"
#include "TElTree.h"
#include "TIniFile.h"
#include "VclControls.h"

#include <string>
#include <utility>
#include <vector>

namespace presetstest {

struct Box
{
    std::string text;
    std::string caption;
};

// A row of the standard list: description, width, centre.
using PresetRow = std::vector<std::string>;

inline std::vector<PresetRow> rowsOf(TElTree* tree)
{
    std::vector<PresetRow> rows;
    for (int32_t i = 0; i < tree->Items().RootCount(); ++i) {
        TElTreeItem* item = tree->Items().RootItem(i);
        rows.push_back({item->Text(), item->ColumnText(0), item->ColumnText(1)});
    }
    return rows;
}

inline const std::vector<PresetRow> BuiltIns{{"Abdomen / Brust", "350", "40"},
                                             {"Gehirn", "80", "40"},
                                             {"Knochen", "2500", "480"},
                                             {"Kopf / Hals", "350", "90"},
                                             {"Lunge", "1500", "-600"}};

class PresetsStage : public keyboardtest::KeyboardStage
{
protected:
    PresetsStage() : savedNoDatabase(NoDatabase), savedPresets(ChangeCWForm)
    {
        // The rows' elements are the program's private ones.
        static const bool dictionary = [] {
            QVLoadDataDictionary((devodirtest::dataFolder() / "program" / "private.dic").string());
            return true;
        }();
        (void)dictionary;
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            boxes.push_back({text, caption});
            return 1;
        };
        presets = makePresets();
        ChangeCWForm = presets.get();
    }
    ~PresetsStage() override
    {
        ChangeCWForm = savedPresets;
        presets.reset();
        Application->MessageBoxHook = nullptr;
        NoDatabase = savedNoDatabase;
    }

    // A global form with the built-ins, recording what it applies; its
    // popups run `onPopup` instead of their modal show.
    std::unique_ptr<TChangeCWForm> makePresets()
    {
        auto form = std::make_unique<TChangeCWForm>(nullptr, 1);
        form->FillStandardPresets();
        form->ApplyWindowValuesCall = [this](int32_t width, int32_t centre) {
            applied.push_back("window " + std::to_string(width) + " " + std::to_string(centre));
        };
        form->ApplyImageWindowPresetCall = [this](int32_t index) {
            applied.push_back("image window " + std::to_string(index));
        };
        form->ShowSavePopupCall = [this](TChangeCWFormSave& popup) {
            popup.Show();
            if (onPopup)
                onPopup(popup);
            popupStillShown = popup.isVisible();
            popup.Hide();
        };
        return form;
    }

    // "Neu" or "Ändern" with the fields typed and "Speichern" pressed.
    void savePopup(bool change, const std::string& description, const std::string& width, const std::string& centre)
    {
        onPopup = [&](TChangeCWFormSave& popup) {
            popup.edDesc->SetText(description);
            popup.edWW->SetText(width);
            popup.edWL->SetText(centre);
            popup.zColorBtn18Click();
        };
        if (change)
            presets->btnChangeCWClick();
        else
            presets->btnNewCWClick();
        onPopup = nullptr;
    }
    void select(const std::string& description)
    {
        for (int32_t i = 0; i < presets->ElTree1->Items().RootCount(); ++i) {
            TElTreeItem* item = presets->ElTree1->Items().RootItem(i);
            if (item->Text() == description) {
                presets->ElTree1->SetSelected(item);
                return;
            }
        }
        ADD_FAILURE() << "no row " << description;
    }

    std::string presetFile() const { return config.file("vwCWPresets.ini"); }
    std::string shortcutFile() const { return config.file("vwShortcut.ini"); }

    bool savedNoDatabase;
    TChangeCWForm* savedPresets;
    std::unique_ptr<TChangeCWForm> presets;
    std::vector<std::string> applied;
    std::vector<Box> boxes;
    std::function<void(TChangeCWFormSave&)> onPopup;
    bool popupStillShown = false;
};

} // namespace presetstest
