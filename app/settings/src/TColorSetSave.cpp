// Filling the settings dialog's controls from the in-memory settings and
// writing them to the main settings file, driven by the key table.

#include "TColorSet.h"

#include "ControllerGlobals.h"
#include "GreyPalettes.h"
#include "MessageBoxFlags.h"
#include "MonitorLayoutCalls.h"
#include "QVEnvironment.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "ServerGlobals.h"
#include "SettingsControllerCalls.h"
#include "SettingsGlobals.h"
#include "SettingsKeyTable.h"
#include "SettingsLinuxForms.h"
#include "TApplication.h"
#include "TElMemo.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TFORM_MAIN.h"
#include "TIniFile.h"
#include "TNavigationForm.h"
#include "TOpticalDriveData.h"
#include "TPanel.h"
#include "TQVGuard.h"
#include "TVistaOptik.h"
#include "TzcColorComboBox.h"
#include "TzComboBox.h"
#include "VclControls.h"
#include "VclException.h"
#include "ViewerTableWalk.h"

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <cstring>
#include <string>

namespace {

const char* const SettingsFileName = "zuvor.ini";

TQVString settingsFilePath()
{
    return GetConfigDir() + SettingsFileName;
}

// The codes of the mouse windowing lists' entries.
constexpr std::array<int32_t, 4> MouseEntryCodes = {6, 5, 7, 8};
// The start-layout buttons' name parts and codes.
constexpr std::array<std::pair<const char*, int32_t>, 8> LayoutParts = {
    {{"1", 0}, {"1X1", 1}, {"1X1U", 2}, {"2X2", 3}, {"3X2", 6}, {"2X3", 7}, {"3X3", 8}, {"4X2", 9}}};
constexpr std::array<int32_t, 8> MagnifierSizes = {300, 400, 500, 600, 700, 800, 900, 1000};

// The two names of a pair "first|second".
std::pair<QString, QString> pairNames(const char* control)
{
    const QString names = QString::fromLatin1(control);
    const qsizetype bar = names.indexOf('|');
    return {names.left(bar), names.mid(bar + 1)};
}

// A value of a key as a number or a text.
struct KeyValue
{
    bool IsText = false;
    int32_t Number = 0;
    TQVString Text;
};

KeyValue memoryValue(const SettingTarget& target)
{
    KeyValue value;
    std::visit(
        [&](auto* setting) {
            using T = std::remove_pointer_t<decltype(setting)>;
            if constexpr (std::is_same_v<T, TQVString>) {
                value.IsText = true;
                value.Text = *setting;
            } else if constexpr (std::is_same_v<T, bool>) {
                value.Number = *setting ? 1 : 0;
            } else {
                value.Number = static_cast<int32_t>(*setting);
            }
        },
        target);
    return value;
}

void setMemory(const SettingTarget& target, const KeyValue& value)
{
    std::visit(
        [&](auto* setting) {
            using T = std::remove_pointer_t<decltype(setting)>;
            if constexpr (std::is_same_v<T, TQVString>)
                *setting = value.Text;
            else if constexpr (std::is_same_v<T, bool>)
                *setting = value.Number != 0;
            else
                *setting = static_cast<T>(value.Number);
        },
        target);
}

// The edit fields of the number keys: the control whose caption names the
// field in a message, and whether the field holds a TCP port.
struct NumberField
{
    const char* Control;
    const char* Caption;
    bool Port;
};
constexpr std::array<NumberField, 11> NumberFields = {{
    {"ed_MaxDown", "Label4", false},
    {"Edit4", "Label51", true},
    {"edServerPortData", "Label17", true},
    {"edServerPortControl", "Label18", true},
    {"edWPPort", "Label43", true},
    {"Edit1", "zcCheckBox5", false},
    {"ed_PrintFontSize", "Label26", false},
    {"Edit7", "Label61", false},
    {"Edit8", "Label63", false},
    {"Edit9", "Label66", false},
    {"Edit10", "Label68", false},
}};
constexpr int32_t LowestPort = 1;
constexpr int32_t HighestPort = 65535;

const NumberField* numberField(const char* control)
{
    for (const NumberField& field : NumberFields)
        if (std::strcmp(field.Control, control) == 0)
            return &field;
    return nullptr;
}

bool isNumberKey(const SettingsKey& key)
{
    return key.Conversion == SettingConversion::Number || key.Conversion == SettingConversion::NumberBlankZero;
}

// The number a number key's field holds: a whole number, spaces around it
// allowed; a field that shows 0 as nothing gives 0 when empty; a port
// lies in 1 .. 65535 (or is that field's 0). None for anything else: a
// saved "12ab" would be another setting than the one typed.
std::optional<int32_t> fieldNumber(const TQVString& typed, const SettingsKey& key)
{
    const size_t first = typed.find_first_not_of(" \t");
    const TQVString text =
        first == std::string::npos ? TQVString() : typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
    const bool blankZero = key.Conversion == SettingConversion::NumberBlankZero;
    if (text.empty())
        return blankZero ? std::optional<int32_t>(0) : std::nullopt;
    int32_t value = 0;
    if (!TIniFile::ParseWholeInteger(text, value))
        return std::nullopt;
    const NumberField* field = numberField(key.Control);
    const bool port = field != nullptr && field->Port;
    if (port && !(blankZero && value == 0) && (value < LowestPort || value > HighestPort))
        return std::nullopt;
    return value;
}

} // namespace

// One save step's keys: collected, then written to the file in one
// replacement of it (a temporary file and a rename), so a step costs one
// file write and a failed write leaves the file as the steps before left
// it. The in-memory updates of the step follow the written file.
class SettingsStepWriter
{
public:
    SettingsStepWriter() : m_batch(settingsFilePath()) {}

    void Write(const SettingsKey& key, const KeyValue& value)
    {
        if (value.IsText)
            m_batch.WriteString(key.Section, key.Key, value.Text);
        else
            m_batch.WriteInteger(key.Section, key.Key, value.Number);
    }
    void AfterWrite(std::function<void()> update) { m_updates.push_back(std::move(update)); }
    // Raises EIniFileException, with the file and the settings unchanged,
    // when the file cannot be written.
    void Commit()
    {
        m_batch.Commit();
        for (const auto& update : m_updates)
            update();
        m_updates.clear();
    }

private:
    TIniFileBatch m_batch;
    std::vector<std::function<void()>> m_updates;
};

// ---- filling -------------------------------------------------------------

void TColorSet::fillControls()
{
    for (const char* page : SettingsFillOrder()) {
        for (const SettingsKey* key : SettingsKeysOfPage(page))
            if (key->Conversion != SettingConversion::ScanFolder)
                fillKey(*key);
        if (std::strcmp(page, "CFG_17") == 0)
            fillScanFolders();
    }
    if (auto* corba = Control<TCheckBox>("cbCorba"))
        corba->SetChecked(KVCorba);
    if (auto* corbaPort = Control<TEdit>("edCorbaPort"))
        corbaPort->SetText(TQVString(KVCorbaPort));
    FontSizeChanged = false;
}

void TColorSet::fillKey(const SettingsKey& key)
{
    const KeyValue value = memoryValue(key.Target);
    const int32_t n = value.Number;
    using C = SettingConversion;
    switch (key.Conversion) {
    case C::Text:
        if (auto* edit = Control<TEdit>(key.Control))
            edit->SetText(value.Text);
        else if (auto* memo = Control<TElMemo>(key.Control))
            memo->SetText(value.Text);
        break;
    case C::Number:
        Control<TEdit>(key.Control)->SetText(TQVString(n));
        break;
    case C::NumberBlankZero:
        Control<TEdit>(key.Control)->SetText(n == 0 ? TQVString() : TQVString(n));
        break;
    case C::Ticked:
    case C::TickedInverse:
        Control<TCheckBox>(key.Control)->SetChecked((n != 0) != (key.Conversion == C::TickedInverse));
        if (std::strcmp(key.Key, "Mammo100ShowOverview") == 0)
            for (const char* name : {"ElRadioButton5", "ElRadioButton6"})
                Control<TRadioButton>(name)->setEnabled(n != 0);
        break;
    case C::RadioPair:
    case C::SyncRadio: {
        const auto [first, second] = pairNames(key.Control);
        const bool firstOn = key.Conversion == C::SyncRadio ? n == 1 : n != 0;
        Control<TRadioButton>(firstOn ? first : second)->SetChecked(true);
        break;
    }
    case C::Colour:
        Control<TzcColorComboBox>(key.Control)->SetSelected(static_cast<uint32_t>(n));
        break;
    case C::LayoutRow:
        for (const auto& [part, code] : LayoutParts) {
            const std::string marker = std::string(key.Control) + part + (code <= 3 ? "_set" : "sel");
            if (auto* button = Control<QToolButton>(marker.c_str())) {
                button->setVisible(code == n);
                if (code == n)
                    button->raise();
            }
        }
        break;
    case C::SmoothingList: {
        auto* list = Control<TzComboBox>(key.Control);
        list->SetItemIndex(list->findText(QString::fromStdString(InterpolationFilterName(static_cast<uint32_t>(n)))));
        break;
    }
    case C::MagnifierSize:
        // The panels show the width; the height has no control of its own.
        if (std::strcmp(key.Key, "MagGlasWidth") != 0)
            break;
        for (int32_t size : MagnifierSizes) {
            const std::string name = std::string(key.Control) + std::to_string(size);
            if (auto* panel = Control<TPanel>(name.c_str()))
                panel->SetColor(size == n ? ThemeHighlightColor : ThemeColor);
        }
        break;
    case C::FontSizeSlider:
        ElTrackBar1->SetPosition(n >= 10 && n <= 22 && n % 2 == 0 ? (n - 10) / 2 : 0);
        break;
    case C::MouseList: {
        int32_t entry = -1;
        for (size_t i = 0; i < MouseEntryCodes.size(); ++i)
            if (MouseEntryCodes[i] == n)
                entry = static_cast<int32_t>(i);
        Control<TzComboBox>(key.Control)->SetItemIndex(entry);
        break;
    }
    case C::MessageList:
        Control<TzComboBox>(key.Control)->SetItemIndex(n >= 1 && n <= 3 ? n - 1 : -1);
        break;
    case C::ListIndex: {
        auto* list = Control<TzComboBox>(key.Control);
        list->SetItemIndex(n >= 0 && n < list->count() ? n : -1);
        break;
    }
    case C::ExportSheet:
        ElPageControl1->SetActivePage(n == 1 ? _Page2 : _Page3);
        break;
    case C::ExportSubdir: {
        const auto [first, second] = pairNames(key.Control);
        Control<TCheckBox>(first)->SetChecked(n != 0);
        Control<TCheckBox>(second)->SetChecked(n != 0);
        break;
    }
    case C::ScanFolder:
        break;
    }
}

void TColorSet::fillScanFolders()
{
    TQVString* paths[] = {&DirectoryScan, &DirectoryScan2, &DirectoryScan3, &DirectoryScan4, &DirectoryScan5};
    TQVString* names[] = {&DirectoryScanName, &DirectoryScan2Name, &DirectoryScan3Name, &DirectoryScan4Name,
                          &DirectoryScan5Name};
    for (size_t slot = 0; slot < 5; ++slot) {
        if (paths[slot]->empty())
            continue;
        if (names[slot]->empty())
            *names[slot] = *paths[slot];
        QV_LOG(QV_LOG_INFO, " - Add directory: " << *names[slot]);
        TElTreeItem* row = ElTree2->Items().AddChild(nullptr, *names[slot]);
        row->SetColumnText(0, *paths[slot]);
    }
}

// ---- saving --------------------------------------------------------------

void TColorSet::writeKey(SettingsStepWriter& writer, const SettingsKey& key)
{
    using C = SettingConversion;
    KeyValue value = memoryValue(key.Target);
    const bool fromControl = key.Acts != SettingActs::AtOnce || key.WrittenFromControl;
    bool written = true;
    if (fromControl) {
        switch (key.Conversion) {
        case C::Text:
            if (auto* edit = Control<TEdit>(key.Control))
                value.Text = edit->Text();
            else if (auto* memo = Control<TElMemo>(key.Control))
                value.Text = memo->Text();
            break;
        case C::Number:
        case C::NumberBlankZero:
            // SaveAll lets no other text through; a step run on its own
            // keeps the value in memory rather than write another one.
            if (const std::optional<int32_t> number = fieldNumber(Control<TEdit>(key.Control)->Text(), key))
                value.Number = *number;
            break;
        case C::Ticked:
        case C::TickedInverse:
            value.Number = Control<TCheckBox>(key.Control)->Checked() != (key.Conversion == C::TickedInverse) ? 1 : 0;
            break;
        case C::RadioPair: {
            // 0 only when the second button is the chosen one.
            const auto names = pairNames(key.Control);
            value.Number = Control<TRadioButton>(names.second)->Checked() ? 0 : 1;
            break;
        }
        case C::SyncRadio: {
            const auto names = pairNames(key.Control);
            value.Number = Control<TRadioButton>(names.first)->Checked() ? 1 : 2;
            break;
        }
        case C::Colour:
            value.Number = static_cast<int32_t>(Control<TzcColorComboBox>(key.Control)->Selected());
            break;
        case C::FontSizeSlider:
            // Written only when the user (or the automatic choice) changed
            // the size since the fill: a stored size the slider cannot show
            // survives.
            written = FontSizeChanged;
            value.Number = 10 + 2 * ElTrackBar1->Position();
            break;
        case C::ListIndex: {
            // A list without a selection keeps the value in memory.
            const int32_t entry = Control<TzComboBox>(key.Control)->ItemIndex();
            if (entry >= 0)
                value.Number = entry;
            break;
        }
        case C::ExportSheet:
            value.Number = ElPageControl1->ActivePage() == _Page2 ? 1 : 2;
            break;
        case C::ExportSubdir: {
            const auto names = pairNames(key.Control);
            const bool bitmap = ElPageControl1->ActivePage() == _Page2;
            value.Number = Control<TCheckBox>(bitmap ? names.first : names.second)->Checked() ? 1 : 0;
            break;
        }
        case C::LayoutRow:
        case C::SmoothingList:
        case C::MagnifierSize:
        case C::MouseList:
        case C::MessageList:
        case C::ScanFolder:
            break;
        }
    }
    if (!written)
        return;
    writer.Write(key, value);
    if (key.Acts == SettingActs::OnSave)
        writer.AfterWrite([target = key.Target, value] { setMemory(target, value); });
}

void TColorSet::writeStep(SettingsStepWriter& writer, int32_t step, const char* page)
{
    for (const SettingsKey& key : SettingsKeys())
        if (key.Step == step && (page == nullptr || std::strcmp(key.Page, page) == 0))
            writeKey(writer, key);
}

void TColorSet::zColorBtn4Click()
{
    SettingsStepWriter writer;
    writeStep(writer, 1);
    writer.Commit();
}

void TColorSet::zColorBtn2Click()
{
    SettingsStepWriter writer;
    writeStep(writer, 2);
    writer.Commit();
}

void TColorSet::zColorBtn6Click()
{
    SettingsStepWriter writer;
    writeStep(writer, 3);
    writer.Commit();
    // Every monitor lays its viewers out again, with the scroll bar setting.
    for (int32_t m = 0; m < MonitorCount && m < static_cast<int32_t>(MonitorFrames.size()); ++m) {
        if (MonitorFrames[static_cast<size_t>(m)] == nullptr || !SettingsCalls.MonitorLayoutCode)
            continue;
        ForceLayout = true;
        if (SetMonitorLayoutCall)
            SetMonitorLayoutCall(m, SettingsCalls.MonitorLayoutCode(m));
    }
}

void TColorSet::zColorBtn8Click()
{
    SettingsStepWriter writer;
    writeStep(writer, 4);
    writer.Commit();
}

void TColorSet::zColorBtn7Click()
{
    SettingsStepWriter writer;
    writeStep(writer, 5);
    writer.Commit();
}

void TColorSet::zColorBtn11Click()
{
    SettingsStepWriter writer;
    writeStep(writer, 6);
    writer.Commit();
    BuildGreyPalette(256, GreyPalette.data());
    // The new filters show at once on every visible viewer.
    for (TFORM_MAIN* viewer : ViewersInUse(m_viewers))
        if (viewer->isVisible()) {
            viewer->Smooth = true;
            viewer->RepaintTiles(0, true);
        }
}

void TColorSet::zColorBtn13Click()
{
    SettingsStepWriter writer;
    // Server: the keys, then memory, the hidden event service fields and the
    // "DEFAULT" server record (its open connections stay).
    writeStep(writer, 7, "CFG_6");
    const bool corba = Control<TCheckBox>("cbCorba")->Checked();
    const int32_t corbaPort = QVAtoi(Control<TEdit>("edCorbaPort")->Text());
    writer.AfterWrite([corba, corbaPort] {
        KVCorba = corba;
        KVCorbaPort = corbaPort;
        std::unique_ptr<QVGuard> guard;
        if (ServerDataLock)
            guard = std::make_unique<QVGuard>(ServerDataLock.get(), false, true);
        if (QVIODServer* server = ::GetIODServer("DEFAULT", "")) {
            server->host = IODServer;
            server->dataPort = IODDataPort;
            server->controlPort = IODControlPort;
        }
    });
    for (const char* page : {"CFG_7", "CFG_8", "CFG_11", "CFG_12", "CFG_13", "CFG_14", "CFG_17", "CFG_16", "CFG_18",
                             "CFG_19"})
        writeStep(writer, 7, page);
    writer.AfterWrite([] {
        AnnoPfeilBreite2 = 2 * AnnoPfeilBreite;
        AnnoPfeilBreite3 = 3 * AnnoPfeilBreite;
    });
    writer.Commit();
}

void TColorSet::SaveScanFolders()
{
    TQVString* paths[] = {&DirectoryScan, &DirectoryScan2, &DirectoryScan3, &DirectoryScan4, &DirectoryScan5};
    TQVString* names[] = {&DirectoryScanName, &DirectoryScan2Name, &DirectoryScan3Name, &DirectoryScan4Name,
                          &DirectoryScan5Name};
    std::array<TQVString, 5> newPaths;
    std::array<TQVString, 5> newNames;
    const int32_t rows = std::min<int32_t>(ElTree2->Items().RootCount(), 5);
    for (int32_t i = 0; i < rows; ++i) {
        const TElTreeItem* row = ElTree2->Items().RootItem(i);
        newNames[static_cast<size_t>(i)] = row->Text();
        newPaths[static_cast<size_t>(i)] = row->ColumnText(0);
    }
    const auto put = [paths, names](const std::array<TQVString, 5>& pathValues,
                                    const std::array<TQVString, 5>& nameValues) {
        for (size_t slot = 0; slot < 5; ++slot) {
            *paths[slot] = pathValues[slot];
            *names[slot] = nameValues[slot];
        }
    };
    std::array<TQVString, 5> oldPaths;
    std::array<TQVString, 5> oldNames;
    for (size_t slot = 0; slot < 5; ++slot) {
        oldPaths[slot] = *paths[slot];
        oldNames[slot] = *names[slot];
    }

    // The step's keys take their values from memory: the new list stands
    // there while they are collected, and the old one again until the file
    // holds the new one. A write that fails leaves the list in memory and
    // the navigation window's pages as they were.
    SettingsStepWriter writer;
    put(newPaths, newNames);
    writeStep(writer, 8);
    put(oldPaths, oldNames);
    writer.AfterWrite([newPaths, newNames, put] {
        put(newPaths, newNames);
        // The scan folder pages of the navigation window go, last first,
        // and come again from the list.
        if (NavigationForm == nullptr || NavigationForm->ElPageControl1 == nullptr)
            return;
        TElPageControl* pages = NavigationForm->ElPageControl1;
        for (int32_t i = pages->PageCount() - 1; i >= 0; --i) {
            TElTabSheet* page = pages->Pages(i);
            const TOpticalDriveData* record = TNavigationForm::PageRecord(page);
            if (record != nullptr && record->Kind == "DIR")
                NavigationForm->RemoveMediaPage(page);
        }
        for (size_t slot = 0; slot < 5; ++slot)
            if (!newPaths[slot].empty())
                NavigationForm->AddDirectoryTab(newPaths[slot], newNames[slot]);
    });
    writer.Commit();
}

bool TColorSet::numberFieldsValid()
{
    for (const SettingsKey& key : SettingsKeys()) {
        auto* edit = isNumberKey(key) ? Control<TEdit>(key.Control) : nullptr;
        if (edit == nullptr || fieldNumber(edit->Text(), key).has_value())
            continue;
        const NumberField* field = numberField(key.Control);
        const bool port = field != nullptr && field->Port;
        QV_LOG(QV_LOG_WARN, "Settings not saved: " << key.Key << " \"" << edit->Text() << "\" is "
                                                    << (port ? "no port" : "no whole number"));
        // The field's caption without its colon, and the page's tree item.
        QString caption;
        if (field != nullptr) {
            if (auto* label = findChild<QLabel*>(QString::fromLatin1(field->Caption)))
                caption = label->text();
            else if (auto* button = findChild<QAbstractButton*>(QString::fromLatin1(field->Caption)))
                caption = button->text();
        }
        caption = caption.trimmed();
        if (caption.endsWith(':'))
            caption.chop(1);
        TQVString where = "Das Feld \"" + caption.trimmed().toStdString() + "\"";
        if (TElTreeItem* item = PageItem(key.Page)) {
            where += " auf der Seite \"" + item->Text() + "\"";
            ElTree1->SetSelected(item);
        }
        edit->setFocus();
        edit->selectAll();
        if (Application != nullptr)
            Application->MessageBox("Die Einstellungen können nicht gespeichert werden.\n\n" + where +
                                        (port ? " muss eine ganze Zahl von " + TQVString(LowestPort) + " bis " +
                                                    TQVString(HighestPort) + " enthalten."
                                              : " muss eine ganze Zahl enthalten."),
                                    "Einstellungen", MB_OK);
        return false;
    }
    return true;
}

void TColorSet::SaveAll()
{
    // A number field that holds no number stops the save before anything
    // is written: the file and the settings stay as they were.
    if (!numberFieldsValid())
        return;
    try {
        zColorBtn4Click();
        zColorBtn2Click();
        zColorBtn6Click();
        zColorBtn8Click();
        zColorBtn7Click();
        zColorBtn11Click();
        zColorBtn13Click();
        if (DirListChanged)
            SaveScanFolders();
    } catch (const Exception& e) {
        // The keys written so far stay; the steps after the failed key are
        // not run and the dialog stays open.
        QV_LOG(QV_LOG_ERROR, e.Message);
        const TQVString text = "Die Einstellungen können nicht gespeichert werden.\n\nDie Datei " +
                               settingsFilePath() + " kann nicht geschrieben werden";
        if (Application != nullptr)
            Application->MessageBox(text, "Fehler beim speichern", MB_OK);
        return;
    }
    QV_LOG(QV_LOG_INFO, "Settings saved to " << settingsFilePath());
    Close();
}
