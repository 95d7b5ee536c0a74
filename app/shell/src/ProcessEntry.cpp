#include "ProcessEntry.h"

#include "ControllerGlobals.h"
#include "DcmtkLogRoute.h"
#include "FontConfigurationAhead.h"
#include "GlyphResources.h"
#include "HubMessages.h"
#include "InfoSwitches.h"
#include "KVTestFrom.h"
#include "MonitorWindows.h"
#include "MoveDirectoryTree.h"
#include "QVDataDictionary.h"
#include "QVEnvironment.h"
#include "QVLastError.h"
#include "QVLog.h"
#include "QVSystemFactory_Win32.h"
#include "RuntimeFolder.h"
#include "SkinPictures.h"
#include "StartScreen.h"
#include "TApplication.h"
#include "TDirChange.h"
#include "TEncDiag.h"
#include "TExport.h"
#include "TFileCopy.h"
#include "TIOD.h"
#include "TModSelForm.h"
#include "TMoveMonitor.h"
#include "Tmprf.h"
#include "TMPRSerChange.h"
#include "TNEWCUSTOMOVERLAY.h"
#include "TNEWCUSTOMVIEWPORT.h"
#include "TNEWDATAFORM.h"
#include "ProgramContext.h"
#include "TToolIconForm.h"
#include "TTopLoad.h"
#include "VclException.h"
#include "WinKeyState.h"
#include "WinSessionEnd.h"
#include "WinTime.h"
#include "WinWindows.h"

#include <loki/Singleton.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <exception>
#include <optional>
#include <iostream>
#include <unistd.h>

TStartScreen* StartScreen = nullptr;

namespace {

// With DEVODIR_UNATTENDED=1 in the environment nobody is there to answer a
// message box (the program's own process tests): every box is answered with
// its default button and its caption and text go to standard error.
void answerMessageBoxesWhenUnattended(TApplication& application)
{
    if (GetEnvVariable("DEVODIR_UNATTENDED") != "1")
        return;
    application.MessageBoxHook = [](const TQVString& text, const TQVString& caption, uint32_t flags) {
        std::cerr << "MessageBox [" << caption << "] " << text << std::endl;
        std::vector<int> buttons;
        switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
            buttons = {IDOK, IDCANCEL};
            break;
        case MB_ABORTRETRYIGNORE:
            buttons = {IDABORT, IDRETRY, IDIGNORE};
            break;
        case MB_YESNOCANCEL:
            buttons = {IDYES, IDNO, IDCANCEL};
            break;
        case MB_YESNO:
            buttons = {IDYES, IDNO};
            break;
        case MB_RETRYCANCEL:
            buttons = {IDRETRY, IDCANCEL};
            break;
        default:
            buttons = {IDOK};
            break;
        }
        const size_t chosen = (flags & MB_DEFMASK) >> 8;
        return buttons[chosen < buttons.size() ? chosen : 0];
    };
}

// Inside a handler: the exception a start step raised goes to the log and to
// the user.
void reportStartException()
{
    try {
        throw;
    } catch (const Exception& e) {
        QV_LOG(QV_LOG_ERROR, "Exception caught: " << e.Message);
        QV_LOG(QV_LOG_ERROR, "Further Infos in the bugreport.txt file.");
        if (Application != nullptr)
            Application->HandleException(e);
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Exception caught: " << e.what());
        QV_LOG(QV_LOG_ERROR, "Further Infos in the bugreport.txt file.");
        if (Application != nullptr)
            Application->HandleException(e);
    }
}

// The forms of the process entry that nothing shows before the start-up
// sequence, which is the first to read them.
void makeEntryForms(TApplication& application, ProgramContext& context)
{
    LogStartupPhase("forms of the process entry");
    application.CreateForm(ModSelForm);
    application.CreateForm(ZAZ);
    application.CreateForm(VTestFrom);
    application.CreateForm(MoveMonitor);
    application.CreateForm(mprf, context);
    application.CreateForm(TopLoad);
    application.CreateForm(DirChange);
    application.CreateForm(FileCopy, nullptr, context);
    application.CreateForm(Export);
    application.CreateForm(EncDiag);
    application.CreateForm(MPRSerChange);
    application.CreateForm(NEWCUSTOMVIEWPORT);
    application.CreateForm(NEWCUSTOMOVERLAY);
    application.CreateForm(ToolIconForm);
}

void runApplication(int& argc, char** argv, const InstanceDecision& decision, const TQVString& runtimeRefusal)
{
    if (IsLogEnabled()) {
        OpenLog(Loki::SingletonHolder<QVSystemFactory_Win32>::Instance().createCriticalSection());
        QV_LOG(QV_LOG_INFO, "Devodir starting ...");
    }
    // Said on the terminal already, before the instances were asked.
    if (!runtimeRefusal.empty())
        QV_LOG(QV_LOG_WARN, runtimeRefusal);
    // DCMTK reports into the log, never to the terminal, from its first file on.
    RouteDcmtkLogToProgramLog();
    // The program's data dictionaries need nothing of the application: they
    // are read on a worker from here on and taken by the start screen.
    QVLoadDataDictionariesAhead(StartScreenDictionaries(GetExeDir()));
    if (decision.gaveUpWaiting)
        QV_LOG(QV_LOG_WARN, "The running instance showed no window within "
                                << InstanceWaitOptions{}.boundMilliseconds / 1000 << " s; starting a new instance");
    QV_LOG(QV_LOG_TRACE, "Initializing Application");

    // The application, its forms and what the program has once live until
    // the process ends; the context outlives the forms it is handed to.
    static std::unique_ptr<ProgramContext> context;
    static std::unique_ptr<TApplication> application;
    static std::unique_ptr<SessionEndWatch> sessionEnd;
    try {
        application = std::make_unique<TApplication>(argc, argv);
        // The font configuration is read on a worker until the start screen
        // shows its first text; begun after the application object, which
        // sets the process's locale the read must not see change.
        FontConfigurationAhead fonts;
        // Pictures decode on workers while the start builds its first forms,
        // which then find them decoded; the background is fitted there too,
        // for the largest of the screens there are now (the start's sizes
        // step takes it when it asks for those).
        QSize largest;
        for (const QScreen* screen : QGuiApplication::screens())
            largest = largest.expandedTo(screen->geometry().size());
        ReadSkinPicturesAhead([largest](const QImage& background) {
            QImage fitted = background;
            FitSkinBackground(fitted, largest.width(), largest.height());
            return fitted;
        });
        DecodeBitmapResourcesAhead();
        application->Initialize();
        application->SetTitle("Devodir");
        // Key states asked later must know the presses from the start.
        InstallKeyStateTracker();
        answerMessageBoxesWhenUnattended(*application);
        SetMoveDirectoryTreeMessageHook([] {
            if (Application != nullptr)
                Application->ProcessMessages();
        });

        LogStartupPhase("application");
        context = std::make_unique<ProgramContext>(ViewportGrid);
        application->CreateForm(NEWDATAFORM, *context);
        // From here the end of the session (or SIGTERM) closes the
        // controller form; a SIGTERM the message loop does not take in time
        // (a long loop of the GUI thread) ends the process as the close
        // would.
        sessionEnd = SessionEndWatch::install(DataFormHandle, -99);
        if (!sessionEnd)
            QV_LOG(QV_LOG_WARN, "The end of the session cannot be watched: " << GetErrorText(GetLastError()));
        LogStartupPhase("start screen");
        application->CreateForm(StartScreen);
        // The start screen makes the other forms once it is shown, while its
        // timer waits, before the sequence begins. A form that cannot be made
        // ends the program, as it did when they were made before the loop.
        StartScreen->Calls.MakeEntryForms = [] {
            try {
                makeEntryForms(*application, *context);
            } catch (const Exception&) {
                reportStartException();
                application->Terminate();
            } catch (const std::exception&) {
                reportStartException();
                application->Terminate();
            }
        };
        // The start screen's first text is measured when it shows.
        fonts.Wait();

        // The start screen shows itself; once it is active its timer runs the
        // start-up sequence inside the message loop.
        LogStartupPhase("message loop");
        StartScreen->Show();

        // The controller form stays hidden: a shown window, however small,
        // would still be a window of the desktop.
        application->ShowMainForm = false;
        application->Run();
    } catch (const Exception&) {
        reportStartException();
    } catch (const std::exception&) {
        reportStartException();
    }
}

} // namespace

InstanceDecision DecideInstance(bool forceNewInstance, const InstanceWaitOptions& options)
{
    const auto sleep = options.sleep ? options.sleep : [](DWORD ms) { Sleep(ms); };
    const auto tickCount = options.tickCount ? options.tickCount : [] { return GetTickCount(); };
    const DWORD start = tickCount();
    InstanceDecision decision;
    for (;;) {
        std::unique_ptr<NamedInstanceMutex> mutex = NamedInstanceMutex::create(InstanceMutexName);
        // A mutex that cannot be made counts as held by a running instance.
        const bool held = mutex == nullptr || mutex->existedBefore();
        if (!held || forceNewInstance) {
            decision.startApplication = true;
            decision.mutex = std::move(mutex);
            return decision;
        }
        // Waiting starts hold no share: when the running instance ends, the
        // next pass finds the mutex free.
        mutex.reset();
        if (HWND window = options.findRunningWindow ? options.findRunningWindow() : nullptr) {
            decision.runningWindow = window;
            return decision;
        }
        if (static_cast<DWORD>(tickCount() - start) >= options.boundMilliseconds) {
            // An instance that holds the mutex but never shows its window
            // (hung in its start-up): start as an instance of its own, as the
            // force switch would.
            decision.startApplication = true;
            decision.gaveUpWaiting = true;
            decision.mutex = NamedInstanceMutex::create(InstanceMutexName);
            return decision;
        }
        sleep(options.passMilliseconds);
    }
}

void HandOverParameters(HWND runningWindow, const std::vector<TQVString>& parameters)
{
    auto send = [runningWindow](const TQVString& text) {
        COPYDATASTRUCT record;
        record.dwData = COPYDATA_COMMAND_TEXT;
        record.cbData = static_cast<uint32_t>(text.size() + 1);
        record.lpData = text.c_str();
        SendMessageA(runningWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    };
    if (parameters.empty()) {
        send(" ");
        return;
    }
    for (const TQVString& parameter : parameters)
        send(parameter.empty() ? TQVString(" ") : parameter);
}

int WinMain(int& argc, char** argv)
{
    // A terminal's question is answered there, without a window and without
    // handing it to a running instance.
    {
        std::vector<TQVString> asked;
        for (int i = 1; i < argc; ++i)
            asked.emplace_back(argv[i] != nullptr ? argv[i] : "");
        if (const std::optional<std::string> text = InfoSwitchText(asked)) {
            std::cout << *text << std::flush;
            std::exit(std::cout.good() ? 0 : 1);
        }
    }
    const TQVString exeDir = GetExeDir();
    if (!exeDir.empty()) {
        // Without it, the files beside the program are looked for where it
        // was started.
        [[maybe_unused]] const int changed = ::chdir(exeDir.c_str());
    }
    std::vector<TQVString> parameters;
    for (int i = 1; i < argc; ++i)
        parameters.emplace_back(argv[i] != nullptr ? argv[i] : "");
    const bool force = !parameters.empty() && parameters[0].find(ForceNewInstanceSwitch) != std::string::npos;

    // A runtime folder that cannot be used (another user's after su or
    // sudo -E, a missing one, one too long for a socket) is said at once,
    // and the instances meet in the fallback folder. The whole process takes
    // it, the libraries and the programs it starts too: one the toolkit
    // made later in the missing folder's place would part the instance's
    // registration from its windows.
    const TQVString runtimeRefusal = RuntimeFolderRefusal();
    if (!runtimeRefusal.empty()) {
        std::cerr << "Devodir: " << runtimeRefusal << std::endl;
        if (const TQVString fallback = GetRuntimeFolder(); !fallback.empty())
            ::setenv("XDG_RUNTIME_DIR", fallback.c_str(), 1);
    }
    InstanceDecision decision = DecideInstance(force);
    if (decision.startApplication)
        runApplication(argc, argv, decision, runtimeRefusal);
    else
        HandOverParameters(decision.runningWindow, parameters);

    QV_LOG(QV_LOG_TRACE, "Terminating Devodir");
    ::_exit(-99);
}
