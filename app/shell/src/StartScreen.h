#pragma once
// The start screen: the splash form shown while the program starts. It holds
// the reading of the main settings file (zuvor.ini), the monitor section that
// goes with it, and the first-run copies of the settings files.
//
// The constructor only builds the hidden form; the start-up itself runs
// elsewhere.

#include "TForm.h"
#include "TQVString.h"

#include <functional>

class QLabel;

class TStartScreen : public TForm
{
public:
    explicit TStartScreen(QWidget* parent = nullptr);
    ~TStartScreen() override;

    TStartScreen(const TStartScreen&) = delete;
    TStartScreen& operator=(const TStartScreen&) = delete;

    // Reads zuvor.ini of the configuration folder into the process-wide
    // settings, builds the monitor table and applies disc mode.
    void ReadSettings();
    // Writes [MonitorSettings] from the monitor table and the current
    // monitor string; a file that cannot be written gets a message box.
    void SaveMonitorSettings();
    // The monitor string of the desktop now; also kept in CurrentMonitorString.
    void ReadMonitorString(TQVString& monitorString);
    // Copies the settings files delivered in the program folder into the
    // configuration folder where they are missing.
    void CopyDefaultSettingsFiles();

    // The folder the program was started from (where "disc.txt" and the
    // delivered settings files lie), with a trailing "/". GetExeDir() unless
    // set otherwise.
    TQVString ProgramFolder;

    // Fills GreyPalette and InverseGreyPalette, whose top entries carry the
    // colours just read (TNEWDATAFORM::BuildGreyPalette and
    // BuildInverseGreyPalette by default).
    std::function<void()> FillGreyPalettes;

    // "4GB +" while memory outside the address space can be used; shown bold
    // and struck out when MemoryExtension is off.
    QLabel* lblMemory = nullptr;
};
