#pragma once
// The start screen: the borderless splash form shown while the program starts.
//
// Its constructor does what must precede every window: the version, the
// memory right, the branding, the settings (zuvor.ini with its monitor
// section and the first-run copies of the settings files), the HTTP server,
// the DICOM data dictionaries, the text table. When the form is first
// activated its one-shot timer runs the start-up sequence (RunStartup), whose
// steps report through SetStatus; at its end the form is hidden. It is never
// freed and can be shown again as a status screen.

#include "MonitorWindows.h"
#include "StartScreenCalls.h"
#include "TForm.h"
#include "TQVString.h"
#include "TTimer.h"

#include <sys/types.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QEvent;
class QLabel;
class QPushButton;
class TDcmDownLoadThread;
class TOpticalDriveData;

// A DEBUG line "Start-up phase <phase>: <n> ms after start".
void LogStartupPhase(const TQVString& phase);

// The data dictionary files the start loads from the program folder (with
// its trailing "/"), in their order: "dicom.dic", then "private.dic".
std::vector<TQVString> StartScreenDictionaries(const TQVString& programFolder);

class TStartScreen : public TForm
{
public:
    explicit TStartScreen(QWidget* parent = nullptr);
    // The same with the calls and the program folder given (tests).
    TStartScreen(StartScreenCalls calls, const TQVString& programFolder, QWidget* parent = nullptr);
    ~TStartScreen() override;

    TStartScreen(const TStartScreen&) = delete;
    TStartScreen& operator=(const TStartScreen&) = delete;

    // ---- settings -------------------------------------------------------

    // Reads zuvor.ini of the configuration folder into the process-wide
    // settings, builds the monitor table and applies disc mode.
    void ReadSettings();
    // Writes [MonitorSettings] from the monitor table and the current
    // monitor string; a file that cannot be written gets a message box.
    void SaveMonitorSettings();
    // The monitor string of the desktop now; also kept in CurrentMonitorString.
    void ReadMonitorString(TQVString& monitorString);
    // Copies the settings files delivered in the program folder into the
    // configuration folder where they are missing, or where a copy is empty,
    // holds only zeros or is a cut copy of the delivered file. Each copy is
    // whole before it takes its name. A file it cannot read or write, and
    // each file it replaced, is noted in SettingsProblems.
    void CopyDefaultSettingsFiles();
    // Notes in SettingsProblems a zuvor.ini that is there but cannot be
    // read, is empty, holds zeros or ends within a line, with what the
    // reader takes instead.
    void CheckMainSettingsFile();
    // Shows the noted problems in one message box (once per start screen).
    void TellSettingsProblems();

    // ---- status and timer -------------------------------------------------

    // Shows the text in the status line and lets the message loop run once.
    void SetStatus(const TQVString& text);
    // Lets the message loop run and enables StartTimer; the first time, also
    // makes the process entry's forms (Calls.MakeEntryForms) and warms up the
    // heap while the timer waits.
    void FormActivate();
    // StartTimer's handler: runs the start-up sequence once, after the
    // process entry's forms are made.
    void StartTimerTimer();

    // ---- start-up sequence -----------------------------------------------

    // Builds the running system; runs once, from StartTimerTimer.
    void RunStartup();
    // Removes the monitor records whose Used is false; the later records move
    // down with their MonitorID.
    void CompactMonitorTable();
    // Disc mode: imports every sub-folder of the folder (through its
    // "content.inv", else file by file; the program's own folder and
    // "dcmview" are left out) and lists its studies in the first monitor's
    // patient tree.
    void ScanDiscFolders(const TQVString& folder);
    // Posts one "PATH" command per folder in BaseDir to the controller form;
    // true.
    bool ReloadDownloadFolders();
    // The command line: a "zuvor:" call address or KEY:value switches; then
    // opens the call or imports ImportFolder.
    void HandleCommandLine();

    // ---- naming service and watchdog upkeep ----------------------------------

    // An installation may keep the naming service "omniNames" in ProgramFolder
    // and its watchdog "Watchdog" with "Watchdog.xml" in ProgramFolder +
    // "Watchdog/". Both steps end this installation's watchdog and naming
    // service when that watchdog runs, and start the watchdog again at their
    // end; each sets its two markers in zuvor.ini whatever happened before.
    //
    // Copies the two programs from "OmniNames420_Watchdog_Update/" into place
    // (a failed copy is ignored) and gives the naming service its start
    // parameters in "Watchdog.xml".
    void UpdateNamingService();
    // Moves the naming service's log folder to "%WD_TEMP%" in "Watchdog.xml".
    void MoveNamingServiceLogDir();
    // Whether the installation keeps a watchdog ("Watchdog/Watchdog.xml" in
    // the program folder); without one, one INFO line says it is not set up.
    bool WatchdogIsSetUp();
    // The folder (with trailing "/") of a running watchdog: ProgramFolder +
    // "Watchdog/" when one runs from there, else the first one found; empty
    // when none runs. Program file names compare without regard to case.
    void FindRunningWatchdogDir(TQVString& folder);
    // Ends (SIGKILL) every other process whose program file is named `name`,
    // without regard to case, and lies in `folder` itself.
    static void KillProcessesByName(const TQVString& name, const TQVString& folder);
    // Starts the program without parameters in the working folder, in a
    // session of its own; it outlives this process.
    static void StartProgram(const TQVString& file, const TQVString& folder);
    // The two edits of the watchdog's configuration, applied to the first
    // match; a file that cannot be opened, is empty or lacks the text stays
    // untouched. The start parameters go after the first "<Parameter>" that
    // "-logdir" follows, unless the file already holds them.
    static void SetWatchdogStartParameters(const TQVString& file);
    // The first "-logdir . " becomes "-logdir "%WD_TEMP%" ".
    static void SetWatchdogLogDir(const TQVString& file);

    // ---- buttons, documents and small routines ----------------------------

    // Closes the start screen.
    void ExitButtonClick();
    // Runs the first monitor's "Verbindungs Status" button when that band
    // exists; nothing before.
    void StatusButtonClick();
    void FormClose(TCloseAction& action);
    void FormDblClick();
    // Drags the borderless form with the mouse.
    void z3DLabel5MouseDown();
    // Open "Hilfe.pdf", "Devodir_DE.pdf" and "Sicherheitshandbuch_DE.pdf"
    // from the program folder with the program the desktop associates.
    void lblHilfeMouseDown();
    void lblGebrauchMouseDown();
    void lblSicherheitMouseDown();

    // Switches the lock-memory privilege of a process on or off; false when
    // the process does not exist. Memory outside the address space needs no
    // privilege here, so every existing process can have it.
    static bool SetLockMemoryPrivilege(pid_t process, bool enable);
    // The first three parts of a version text joined with "."
    // ("5.9.1.234" gives "5.9.1"); a text of fewer parts gives the parts it has.
    static void FormatVersion(const TQVString& version, TQVString& result);

    // ---- state ------------------------------------------------------------

    // The folder the program was started from (where "disc.txt", the
    // libraries, the dictionaries, the documents and the delivered settings
    // files lie), with a trailing "/". GetExeDir() unless set otherwise.
    TQVString ProgramFolder;

    // Fills GreyPalette and InverseGreyPalette, whose top entries carry the
    // colours just read (TNEWDATAFORM::BuildGreyPalette and
    // BuildInverseGreyPalette by default).
    std::function<void()> FillGreyPalettes;

    // What the start found wrong with the settings files, one German
    // sentence each naming the file and what was taken instead; each is
    // also logged as a warning.
    std::vector<TQVString> SettingsProblems;

    // The calls into other parts of the program; tests replace single ones.
    StartScreenCalls Calls;

    // Builds the monitor windows into the controller form's context and
    // serves their events for the run; made by the first build.
    std::unique_ptr<MonitorWindowBuilder> MonitorWindows;

    // Disabled, 100 ms; its Tag becomes 1 when the sequence has started.
    std::unique_ptr<TTimer> StartTimer;

    // The controls the code changes or hands to others.
    QLabel* APP_STATUS = nullptr;
    QLabel* z3DLabel1 = nullptr;
    QLabel* Version = nullptr;
    QLabel* z3DLabel6 = nullptr;
    QLabel* z3DLabel5 = nullptr;
    QLabel* Image1 = nullptr;
    // "4GB +" while memory outside the address space can be used; shown bold
    // and struck out when MemoryExtension is off.
    QLabel* lblMemory = nullptr;
    QPushButton* ExitButton = nullptr;
    // The pictures the monitor set-up dialog draws its screens with.
    QLabel* imViewer = nullptr;
    QLabel* imRis = nullptr;
    QLabel* z3DLabel2 = nullptr;
    QPushButton* StatusButton = nullptr;
    QLabel* z3DLabel3 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* z3DLabel7 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* z3DLabel10 = nullptr;
    QLabel* z3DLabel4 = nullptr;
    QLabel* z3DLabel8 = nullptr;
    QLabel* z3DLabel9 = nullptr;
    QLabel* z3DLabel11 = nullptr;
    QLabel* z3DLabel12 = nullptr;
    QLabel* lblHilfe = nullptr;
    QLabel* pdfHilfe = nullptr;
    QLabel* lblGebrauch = nullptr;
    QLabel* pdfGebrauch = nullptr;
    QLabel* lblSicherheit = nullptr;
    QLabel* pdfSicherheit = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's work (the form is built by then).
    void construct();
    void buildControls();
    void status(const TQVString& text);
    void noteSettingsProblem(const TQVString& text);
    void processMessages();
    void openDocument(const char* name);
    void makeEntryForms();
    // The imaging library the parameters choose (TALV:0 or TALV:1 among
    // them), starting from ImagingLibraryName.
    TQVString chosenImagingLibrary() const;
    // Loads the chosen imaging library on a worker while the timer waits, so
    // the sequence's load finds it loaded; quiet when it cannot (the
    // sequence's load reports).
    void loadImagingLibraryAhead();

    // The steps of RunStartup; false ends the sequence.
    void createCacheFolders();
    void createCloudApi();
    void deleteTemporaryFiles();
    bool loadLibraries();
    void loadXmlConfiguration();
    bool settleMonitors();
    void computeSizes();
    void createObjectsAndWindows();
    void createToolForms();
    void applyStoredFormSizes();
    void readImagingDefaults();
    void readNetworkBuffers();
    void scanDrivesAndFolders();
    void closeAndRegisterDefaultServer();
    void openWebPortalOrDisc();
    void runCommandLineOrDiscTool();
    void workOffStudyCalls();

    // Records of folders scanned in disc mode; they live with the screen.
    std::vector<std::unique_ptr<TOpticalDriveData>> m_discDrives;
    // The download thread of the cloud settings; it lives with the screen,
    // which lives until the process ends.
    std::unique_ptr<TDcmDownLoadThread> m_cloudDownload;
    // The settings problems were shown.
    bool m_settingsProblemsTold = false;
    // The heap was warmed up for the windows (once per start screen).
    bool m_heapWarmedUp = false;
    // Calls.MakeEntryForms is running.
    bool m_makingEntryForms = false;
    // The load of the imaging library ahead; joined before the sequence
    // begins (and when the screen goes).
    std::jthread m_imagingLibraryAhead;
};

// The start screen, made by the process entry right after the controller form.
extern TStartScreen* StartScreen;

// The program folder (drive and directory, with trailing "/") of a loaded
// module, or of the program's own file for none; empty when unknown.
TQVString GetModuleFolder(void* module = nullptr);

// Appends to `tokens` every maximal run of characters of `text` that are not
// in `delimiters`, in order (the list is not cleared; empty tokens never arise).
void SplitString(const TQVString& text, std::vector<TQVString>& tokens, const TQVString& delimiters);

// The default sizes of the tool forms by DefaultFontSize (step 10 of the
// start-up). A stored size (either value non-zero) is kept as it is.
void ApplyDefaultFormSizes(int32_t defaultFontSize);
