// The controller form's small operations: bringing the program to the front,
// the shortcut hook, the hide-menu setting, the registry steps of every start
// and the palette builders.

#include "TNEWDATAFORM.h"

#include "ControllerGlobals.h"
#include "GreyPalettes.h"
#include "GuardedCall.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TIniFile.h"
#include "TRegistry.h"
#include "WinKeyState.h"
#include "WinWindows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <exception>

namespace {

// Restores the program's minimised windows (the application's Restore).
void restoreApplication()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isMinimized())
            widget->showNormal();
    }
}

// Raises the program's shown windows and activates the active one, else the
// first (the application's BringToFront). The controller form itself is never
// shown, so this is what the user sees of "to the front".
void raiseApplication()
{
    QWidget* active = QApplication::activeWindow();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible())
            continue;
        widget->raise();
        if (active == nullptr)
            active = widget;
    }
    if (active != nullptr)
        active->activateWindow();
}

bool equalsIgnoringAsciiCase(const TQVString& a, const TQVString& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

void TNEWDATAFORM::BringToFront()
{
    if (UseFrindlyRestore) {
        restoreApplication();
        raiseApplication();
        return;
    }
    restoreApplication();
    if (m_handle == nullptr)
        return;
    // Windows needs the foreground lock lifted and the input queues attached
    // first; with one GUI thread and no foreground lock there is nothing to
    // attach here.
    SetForegroundWindow(m_handle);
    BringWindowToTop(m_handle);
    raiseApplication();
}

uint16_t TNEWDATAFORM::ShortCutKeyOf(const QKeyEvent& key)
{
    const uint16_t code = VirtualKeyOf(key);
    switch (code) {
    case VirtualKeyLeftShift:
    case VirtualKeyRightShift: return VirtualKeyShift;
    case VirtualKeyLeftControl:
    case VirtualKeyRightControl: return VirtualKeyControl;
    case VirtualKeyLeftAlt:
    case VirtualKeyRightAlt: return VirtualKeyAlt;
    default: return code;
    }
}

uint16_t TNEWDATAFORM::ShortCutBitsOf(Qt::KeyboardModifiers modifiers)
{
    uint16_t bits = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        bits |= ShortCutShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        bits |= ShortCutCtrl;
    if (modifiers.testFlag(Qt::AltModifier))
        bits |= ShortCutAlt;
    return bits;
}

void TNEWDATAFORM::ShortCutHook(uint16_t keyCode, uint16_t shiftBits, bool& handled)
{
    // Shift, Ctrl, Alt, the left Windows key and the arrow keys are never
    // shortcuts of their own; nor is a key without a code (an AltGr symbol
    // such as "@"), which would match the functions that hold no key.
    if (keyCode == 0 || keyCode > 0xFF || keyCode == 16 || keyCode == 17 || keyCode == 18 || keyCode == 91 ||
        (keyCode >= 37 && keyCode <= 40)) {
        handled = false;
        return;
    }
    const auto shortCut = static_cast<uint16_t>(keyCode | (shiftBits & (ShortCutShift | ShortCutCtrl | ShortCutAlt)));
    if (Calls.KeyboardFormExists())
        handled = Calls.HandleShortCut(shortCut) != 0;
}

void TNEWDATAFORM::SetHideTopMenu(bool hide)
{
    if (DiscMode)
        return;
    GuardedCall("Tack", [&] {
        TIniFile ini(GetConfigDir() + "zuvor.ini");
        ini.WriteInteger("ViewerSettings", "HideTopMenu", hide ? 1 : 0);
    });
    HideTopMenu = hide;
    const int32_t monitors = std::min<int32_t>(MonitorCount, static_cast<int32_t>(MonitorSlots));
    for (int32_t i = 0; i < monitors; ++i) {
        TNEWTOPFORM_R* band = MenuBands[static_cast<size_t>(i)];
        if (band == nullptr)
            continue;
        if (!hide)
            Calls.ShowMenuBandForm(band);
        Calls.RelayoutMonitors(band, MonitorFrames[static_cast<size_t>(i)]);
        Calls.ShowMenuBandSkin(band, !hide);
    }
}

bool TNEWDATAFORM::BuildGreyPalette(int32_t n, RGBQUAD* palette)
{
    return ::BuildGreyPalette(n, palette);
}

bool TNEWDATAFORM::BuildInverseGreyPalette(int32_t n, RGBQUAD* palette)
{
    return ::BuildInverseGreyPalette(n, palette);
}

void TNEWDATAFORM::WriteCdAutorunValues()
{
    try {
        TRegistry registry;
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        if (registry.OpenKey("SYSTEM\\CurrentControlSet\\Services\\Cdrom", false)) {
            registry.WriteInteger("AutoRun", 1);
            registry.DeleteValue("AutoRunAlwaysDisable");
            registry.CloseKey();
        }
        registry.SetRootKey(HKEY_CURRENT_USER);
        if (registry.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", false))
            registry.WriteInteger("NoDriveTypeAutoRun", 181);
    } catch (...) {
        QV_LOG(QV_LOG_INFO, "Can't write to registry to set CD autorun flag. no problem.");
    }
}

void TNEWDATAFORM::AddBrowserWhitelistEntry()
{
    static const TQVString entry = "zuvor://*";
    try {
        TRegistry registry;
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!registry.OpenKey("SOFTWARE\\Policies\\Google\\Chrome\\URLWhitelist", false))
            return;
        for (int i = 1; i <= 19; ++i) {
            const TQVString name(i);
            const TQVString value = registry.ReadString(name);
            if (equalsIgnoringAsciiCase(value, entry))
                return;
            if (value.empty()) {
                registry.WriteString(name, entry);
                return;
            }
        }
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_INFO, "Can't write the browser whitelist entry: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_INFO, "Can't write the browser whitelist entry");
    }
}
