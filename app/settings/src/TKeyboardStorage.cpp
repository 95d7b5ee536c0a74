// The user's keyboard and mouse assignments stored and loaded: on the
// "DEFAULT" server (ViewerShortcuts, only values other than the default) or,
// without the database, in vwShortcut.ini (every value); a stored row laid
// over the form; and the rule that keeps typing keys out of the hot keys.

#include "ShortcutRowCalls.h"
#include "TKeyboard.h"

#include "QVControlConnection.h"
#include "QVDicomDataset.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "RisUser.h"
#include "RowValues.h"
#include "SettingsGlobals.h"
#include "SettingsStore.h"
#include "ShortCuts.h"
#include "SqlText.h"
#include "TApplication.h"
#include "TElHotKey.h"
#include "TIniFile.h"
#include "TTimer.h"
#include "TzComboBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include <exception>

namespace {

constexpr const char* ShortcutFileName = "vwShortcut.ini";

TQVString shortcutFile()
{
    return GetConfigDir() + ShortcutFileName;
}

bool isMouseName(const TQVString& name, size_t prefixLength)
{
    return name.compare(0, prefixLength, TQVString("M_MOUSE_").substr(0, prefixLength)) == 0;
}

// Whether the value is the name's default: mouse values compare as the
// decimal texts they are ("025" is not 25), key texts by the key they name.
bool isDefaultValue(const TQVString& name, const TQVString& value)
{
    const TQVString byDefault = std::to_string(TKeyboard::DefaultShortcut(name));
    if (isMouseName(name, 8))
        return byDefault == value;
    return std::to_string(TextToShortCut(value)) == byDefault;
}

} // namespace

bool TKeyboard::SaveShortcut(const TQVString& name, const TQVString& value)
{
    if (NoDatabase) {
        const TQVString file = shortcutFile();
        try {
            TIniFile(file).WriteString(name, "Value", value);
            return true;
        } catch (const std::exception& e) {
            QV_LOG(QV_LOG_ERROR, "Shortcut " << name << " not stored in " << file << ": " << e.what());
            return false;
        }
    }
    QVControlConnection* control = SettingsStatementConnection();
    if (control == nullptr)
        return false;
    const TQVString user = std::to_string(CurrentRisUserID);
    control->addSQLStatement("delete from ViewerShortcuts where RisUserID = " + user +
                             " and ShortcutName = " + QuoteSqlText(name));
    if (!isDefaultValue(name, value))
        control->addSQLStatement("insert into ViewerShortcuts (RisUserID, ShortcutName, ShortcutValue)  values (" +
                                 user + ", " + QuoteSqlText(name) + ", " + QuoteSqlText(value) + ")");
    return true;
}

std::vector<std::pair<TQVString, TQVString>> TKeyboard::Assignments() const
{
    std::vector<std::pair<TQVString, TQVString>> all;
    for (const std::vector<TElHotKey*>& hotKeys : m_panelHotKeys) {
        for (auto it = hotKeys.rbegin(); it != hotKeys.rend(); ++it)
            all.emplace_back((*it)->Hint(), (*it)->Text());
    }
    for (size_t p = 0; p < MousePanelCount; ++p) {
        for (size_t s = MouseSlotCount; s-- > 0;)
            all.emplace_back(MouseAssignmentName(p, s),
                             std::to_string(ToolNumber(MouseBoxIndexToTool(MouseBoxes[p][s]->ItemIndex()))));
    }
    return all;
}

bool TKeyboard::SaveAll()
{
    const auto all = Assignments();
    if (NoDatabase) {
        // One replacement of the file for the whole save: a file replaced
        // per assignment takes most of a second, and a failed save leaves
        // the file as the last save left it.
        const TQVString file = shortcutFile();
        try {
            TIniFileBatch batch(file);
            for (const auto& [name, value] : all)
                batch.WriteString(name, "Value", value);
            batch.Commit();
            QV_LOG(QV_LOG_INFO, "Key assignments saved to " << file << " (" << all.size() << " functions)");
            return true;
        } catch (const std::exception& e) {
            ShowSettingsMessage("Die Tastaturbelegung konnte nicht gespeichert werden: " + TQVString(e.what()));
            return false;
        }
    }
    if (SettingsStatementConnection() == nullptr) {
        ShowSettingsNotStored();
        return false;
    }
    for (const auto& [name, value] : all) {
        if (!SaveShortcut(name, value)) {
            ShowSettingsNotStored();
            return false;
        }
    }
    QV_LOG(QV_LOG_INFO, "Key assignments saved on the server (" << all.size() << " functions)");
    return true;
}

void TKeyboard::StartTimerTimer()
{
    StartTimer->SetEnabled(false);
    if (!NoDatabase)
        return;
    LoadLocalShortcuts();
}

void TKeyboard::LoadLocalShortcuts()
{
    const TIniFile ini(shortcutFile());
    for (const TQVString& section : ini.ReadSections()) {
        QVDicomDataset row;
        rowvalues::Put(&row, 0x9913, 0x1040, "0");
        rowvalues::Put(&row, 0x9913, 0x1056, section);
        rowvalues::Put(&row, 0x9913, 0x1057, ini.ReadString(section, "Value", ""));
        AddShortcutRow(&row);
    }
    ApplyMouseBoxValues();
}

void TKeyboard::ElHotKey1Change(TElHotKey* sender)
{
    if (sender == nullptr)
        return;
    const uint16_t key = sender->HotKey();
    const auto within = [key](uint16_t low, uint16_t high) { return key >= low && key <= high; };
    if (key == TextToShortCut("Esc") || within(0x41, 0x5A) || within(0x2041, 0x205A) || within(0x30, 0x39) ||
        within(0x2030, 0x2039)) {
        sender->SetHotKey(0);
        return;
    }
    const auto function = static_cast<size_t>(sender->Tag);
    if (sender != m_typedInto || key == 0 || function >= ShortcutFunctionCount)
        return;
    // The function by the text beside its key, as the user reads it.
    const QLabel* label = HotKeyLabels[function];
    const TQVString shown = label != nullptr ? label->text().toStdString() : ShortcutFunctions[function].Label;
    QV_LOG(QV_LOG_INFO, "Key assigned: " << ShortCutToText(key) << " to \"" << shown << "\" ("
                                        << ShortcutFunctions[function].Name << ")");
}

bool TKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    auto* hotKey = dynamic_cast<TElHotKey*>(watched);
    if (event->type() != QEvent::KeyPress || hotKey == nullptr || m_typedInto != nullptr)
        return TForm::eventFilter(watched, event);
    // Delivered here, again, with the mark set; this filter lets it pass then.
    m_typedInto = hotKey;
    QCoreApplication::sendEvent(hotKey, event);
    m_typedInto = nullptr;
    return true;
}

void AddShortcutRow(IQVDataset* row)
{
    if (row == nullptr || Keyboard == nullptr)
        return;
    const TQVString name = rowvalues::Text(row, 0x9913, 0x1056);
    const TQVString value = rowvalues::Text(row, 0x9913, 0x1057);
    if (isMouseName(name, 7)) {
        // The mouse table takes the boxes when the load ends.
        if (TzComboBox* box = Keyboard->FindMouseBox(name))
            box->SetItemIndex(TKeyboard::ToolToMouseBoxIndex(ToolOfNumber(QVAtoi(value))));
        return;
    }
    if (TElHotKey* hotKey = Keyboard->FindHotKey(name)) {
        hotKey->SetHotKey(TextToShortCut(value));
        return;
    }
    if (Application != nullptr)
        Application->MessageBox("Die Funktion " + name + " ist nicht mehr verf\xc3\xbc" "gbar. Das Tastaturk\xc3\xbcrzel " +
                                    value + " wird deshalb entfernt.",
                                "Funktion nicht gefunden", MB_OK);
    if (!NoDatabase) {
        // The empty value is the default of a name no function has: the
        // server's row is deleted.
        Keyboard->SaveShortcut(name, "");
        return;
    }
    // Erased, so the message does not come back at every start.
    const TQVString file = shortcutFile();
    try {
        TIniFile(file).EraseSection(name);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Shortcut " << name << " not removed from " << file << ": " << e.what());
    }
}
