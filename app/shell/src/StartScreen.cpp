// The start screen: its controls, its constructor's work, the status line and
// the one-shot timer that starts the start-up sequence.

#include "StartScreen.h"

#include "CloudCipher.h"
#include "CloudServerValues.h"
#include "LocalSocketOwner.h"
#include "LockMemoryRight.h"
#include "MonitorSetupForm.h"
#include "ProgramClock.h"
#include "QVDataDictionary.h"
#include "QVEnvironment.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "StartScreenSkin.h"
#include "StartupGlobals.h"
#include "TApplication.h"
#include "TDcmDownLoadThread.h"
#include "TIniFile.h"
#include "TNEWDATAFORM.h"
#include "TOpticalDriveData.h"
#include "TVersionInfo.h"
#include "VclException.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr int FormWidth = 560;
constexpr int FormHeight = 340;

bool fileExists(const TQVString& path)
{
    std::error_code ignored;
    return std::filesystem::is_regular_file(std::string(path), ignored);
}

QLabel* makeLabel(QWidget* form, const char* name, const char* caption, int x, int y, int w, int h)
{
    auto* label = new QLabel(QString::fromUtf8(caption), form);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, w, h);
    return label;
}

QPushButton* makeButton(QWidget* form, const char* name, const char* caption, int x, int y)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), form);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, 110, 26);
    button->hide();
    return button;
}

} // namespace

TStartScreen::TStartScreen(QWidget* parent) : TStartScreen(StartScreenCalls(), GetExeDir(), parent) {}

TStartScreen::TStartScreen(StartScreenCalls calls, const TQVString& programFolder, QWidget* parent)
    : TForm(parent), ProgramFolder(programFolder), Calls(std::move(calls))
{
    FillGreyPalettes = [] {
        TNEWDATAFORM::BuildGreyPalette(static_cast<int32_t>(GreyPalette.size()), GreyPalette.data());
        TNEWDATAFORM::BuildInverseGreyPalette(static_cast<int32_t>(InverseGreyPalette.size()),
                                              InverseGreyPalette.data());
    };
    if (!Calls.SetStatus)
        Calls.SetStatus = [this](const TQVString& text) { SetStatus(text); };
    if (!Calls.RunMonitorDialog)
        Calls.RunMonitorDialog = [this](bool) { OpenMonitorSetupAtStartUp(this); };
    if (!Calls.CreateMonitorWindows)
        Calls.CreateMonitorWindows = [this] {
            if (!MonitorWindows)
                MonitorWindows = std::make_unique<MonitorWindowBuilder>(NEWDATAFORM->Context);
            MonitorWindows->CreateMonitorWindows();
        };
    buildControls();
    construct();
}

TStartScreen::~TStartScreen() = default;

void TStartScreen::buildControls()
{
    setWindowFlag(Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("StartScreen"));
    resize(FormWidth, FormHeight);
    setStyleSheet(QStringLiteral("TStartScreen { background: #1c3737; } QLabel { color: white; }"));

    StartTimer = std::make_unique<TTimer>(this);
    StartTimer->SetEnabled(false);
    StartTimer->SetInterval(100);
    StartTimer->OnTimer = [this] { StartTimerTimer(); };

    z3DLabel5 = makeLabel(this, "z3DLabel5", "Devodir", 24, 24, 360, 40);
    QFont title = z3DLabel5->font();
    title.setPointSize(20);
    title.setBold(true);
    z3DLabel5->setFont(title);
    z3DLabel6 = makeLabel(this, "z3DLabel6", "", 24, 68, 360, 20);
    Version = makeLabel(this, "Version", "", 24, 90, 200, 20);
    Image1 = makeLabel(this, "Image1", "", 400, 20, 140, 80);
    Image1->hide();
    lblMemory = makeLabel(this, "lblMemory", "", 400, 110, 140, 20);
    lblMemory->hide();
    z3DLabel1 = makeLabel(this, "z3DLabel1", "", 24, 130, 360, 20);
    imViewer = makeLabel(this, "imViewer", "", 0, 0, 64, 64);
    imViewer->hide();
    imRis = makeLabel(this, "imRis", "", 0, 0, 64, 64);
    imRis->hide();
    z3DLabel2 = makeLabel(this, "z3DLabel2", "", 24, 150, 200, 20);
    z3DLabel2->hide();
    z3DLabel3 = makeLabel(this, "z3DLabel3", "", 24, 190, 260, 18);
    Image3 = makeLabel(this, "Image3", "", 300, 190, 60, 40);
    z3DLabel7 = makeLabel(this, "z3DLabel7", "", 24, 208, 260, 18);
    Image2 = makeLabel(this, "Image2", "", 370, 190, 60, 40);
    z3DLabel10 = makeLabel(this, "z3DLabel10", "", 24, 226, 260, 18);
    z3DLabel4 = makeLabel(this, "z3DLabel4", "", 24, 244, 260, 18);
    z3DLabel8 = makeLabel(this, "z3DLabel8", "", 300, 234, 160, 18);
    z3DLabel9 = makeLabel(this, "z3DLabel9", "", 24, 262, 260, 18);
    z3DLabel11 = makeLabel(this, "z3DLabel11", "", 24, 280, 260, 18);
    z3DLabel12 = makeLabel(this, "z3DLabel12", "", 24, 298, 260, 18);
    pdfHilfe = makeLabel(this, "pdfHilfe", "", 400, 150, 16, 16);
    lblHilfe = makeLabel(this, "lblHilfe", "Kurzanleitung", 420, 150, 130, 16);
    pdfGebrauch = makeLabel(this, "pdfGebrauch", "", 400, 170, 16, 16);
    lblGebrauch = makeLabel(this, "lblGebrauch", "Gebrauchsanweisung", 420, 170, 130, 16);
    pdfSicherheit = makeLabel(this, "pdfSicherheit", "", 400, 190, 16, 16);
    lblSicherheit = makeLabel(this, "lblSicherheit", "Sicherheitshandbuch", 420, 190, 130, 16);
    ExitButton = makeButton(this, "ExitButton", "Schließen", FormWidth - 124, FormHeight - 36);
    StatusButton = makeButton(this, "StatusButton", "Status", FormWidth - 244, FormHeight - 36);
    APP_STATUS = makeLabel(this, "APP_STATUS", "App Start", 24, FormHeight - 30, 300, 20);

    QObject::connect(ExitButton, &QPushButton::clicked, this, [this] { ExitButtonClick(); });
    QObject::connect(StatusButton, &QPushButton::clicked, this, [this] { StatusButtonClick(); });
    for (QWidget* control : {static_cast<QWidget*>(APP_STATUS), static_cast<QWidget*>(Version),
                             static_cast<QWidget*>(z3DLabel6), static_cast<QWidget*>(z3DLabel5),
                             static_cast<QWidget*>(z3DLabel3), static_cast<QWidget*>(Image3),
                             static_cast<QWidget*>(z3DLabel7), static_cast<QWidget*>(Image2),
                             static_cast<QWidget*>(z3DLabel10), static_cast<QWidget*>(z3DLabel4),
                             static_cast<QWidget*>(z3DLabel8), static_cast<QWidget*>(z3DLabel9),
                             static_cast<QWidget*>(z3DLabel11), static_cast<QWidget*>(z3DLabel12),
                             static_cast<QWidget*>(lblHilfe), static_cast<QWidget*>(pdfHilfe),
                             static_cast<QWidget*>(lblGebrauch), static_cast<QWidget*>(pdfGebrauch),
                             static_cast<QWidget*>(lblSicherheit), static_cast<QWidget*>(pdfSicherheit)})
        control->installEventFilter(this);

    OnClose = [this](TCloseAction& action) { FormClose(action); };
    // A shown form is the active one (the window system may not activate a
    // borderless window by itself).
    OnShow = [this] { QMetaObject::invokeMethod(this, [this] { FormActivate(); }, Qt::QueuedConnection); };
}

void TStartScreen::construct()
{
    // 1. Foreground changes are the window manager's business here.
    // 2. Centred on the primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }

    // 3. Version.
    {
        TVersionInfo info;
        TQVString version;
        if (info.GetFileVersion(version))
            FileVersion = version;
        FormatVersion(FileVersion, VersionText);
    }

    // 4. Memory outside the address space.
    AddAccountRight(LockMemoryRightName);
    LockMemoryEnabled = SetLockMemoryPrivilege(::getpid(), true);
    if (LockMemoryEnabled) {
        lblMemory->setText(QStringLiteral("4GB +"));
        lblMemory->show();
    }

    // 5. Branding.
    {
        const TIniFile branding(ProgramFolder + "vs.ini");
        const TQVString name = branding.ReadString("Version", "Name", "");
        const TQVString number = branding.ReadString("Version", "Number", "");
        const TQVString buildNumber = branding.ReadString("Version", "BuildNumber", "");
        if (name.empty() && number.empty()) {
            z3DLabel5->setText(QString::fromStdString("Devodir " + VersionText));
            z3DLabel6->hide();
            Version->hide();
            Image3->hide();
            Image2->hide();
            z3DLabel8->hide();
            DefaultBranding = true;
        } else {
            z3DLabel5->setText(QString::fromStdString(name + " " + number));
            Version->setText(QString::fromStdString(VersionText));
            DefaultBranding = false;
        }
        if (!buildNumber.empty())
            Version->setText(QString::fromStdString(buildNumber));
    }

    // 6. Settings.
    CopyDefaultSettingsFiles();
    CheckMainSettingsFile();
    ReadSettings();
    TellSettingsProblems();

    // 7. Naming service and watchdog (an installation without a watchdog is
    // told once in the log).
    if (!Omninames420 || !Watchdog59 || !OmninamesLogDir || !LogDir59)
        WatchdogIsSetUp();
    if (!Omninames420 || !Watchdog59)
        UpdateNamingService();
    if (!OmninamesLogDir || !LogDir59)
        MoveNamingServiceLogDir();

    // 8. HTTP server. A port another program holds (another user's, with
    // the same shipped port) is told once, after the start: the start goes
    // on meanwhile, and a box never holds it up.
    // Another instance of this user gives the port up when it is in front.
    {
        const int32_t port = KVHttpPort;
        const bool started = port == 0 || !Calls.StartHttpServer || Calls.StartHttpServer(port);
        const std::optional<uid_t> holder = started ? std::nullopt : ListeningPortUser(static_cast<uint16_t>(port));
        if (!started && holder != std::optional<uid_t>(::geteuid())) {
            const TQVString text = "Der Port " + TQVString(std::to_string(port)) +
                                   " für Studienaufrufe über HTTP (KVHttpPort) ist belegt" +
                                   (holder ? " (Benutzer " + std::to_string(*holder) + ")" : std::string()) +
                                   ": HTTP-Aufrufe erreichen dieses Programm nicht.\n\nJeder Benutzer dieses "
                                   "Rechners braucht einen eigenen KVHttpPort in seiner zuvor.ini ([ViewerSettings]).";
            QMetaObject::invokeMethod(
                this,
                [text] {
                    if (Application != nullptr)
                        Application->MessageBox(text, "Devodir", MB_OK | MB_ICONWARNING);
                },
                Qt::QueuedConnection);
        }
    }

    // 9. Skin.
    ApplyStartScreenSkin(this, ExitButton, StatusButton);

    // 10. DICOM data dictionaries; a file that does not load only lacks its
    // tag names.
    // The process entry begins reading them ahead; this takes that read.
    try {
        QVLoadDataDictionaries(StartScreenDictionaries(ProgramFolder));
    } catch (...) {
    }

    // 11. Documents.
    if (!fileExists(ProgramFolder + "Hilfe.pdf")) {
        lblHilfe->hide();
        pdfHilfe->hide();
    }
    if (!fileExists(ProgramFolder + "Devodir_DE.pdf")) {
        lblGebrauch->hide();
        pdfGebrauch->hide();
    }
    if (!fileExists(ProgramFolder + "Sicherheitshandbuch_DE.pdf")) {
        lblSicherheit->hide();
        pdfSicherheit->hide();
    }

    // 12. Text table.
    TextTable = std::make_unique<QVLanguage>(Language, ProgramFolder + "qvlanguage.dat");
    z3DLabel1->setText(QString::fromStdString(TextTable->GetText(86)));
    StatusButton->setText(QString::fromStdString(TextTable->GetText(86)));
    ExitButton->setText(QString::fromStdString(TextTable->GetText(5)));

    // 13. Critical-error and fault dialogs are Windows' own; nothing to turn off.
    // 14. GDI+ is the antialiased painter here: nothing to load.
    // The cloud download server the build was configured with: a plain
    // build has none, and then nothing is fetched from anywhere.
    const uint8_t address[] = {DEVODIR_CLOUD_BASE_ADDRESS_BYTES 0};
    const uint8_t user[] = {DEVODIR_CLOUD_USER_BYTES 0};
    const uint8_t password[] = {DEVODIR_CLOUD_PASSWORD_BYTES 0};
    CloudBaseAddress = DecipherCloudText(address, sizeof address - 1);
    CloudUser = DecipherCloudText(user, sizeof user - 1);
    CloudPassword = DecipherCloudText(password, sizeof password - 1);
    CloudFolderName = GetEnvVariable("KV_ONDREL_DIR");
    if (CloudFolderName.empty())
        CloudFolderName = "KV";
    QV_LOG(QV_LOG_TRACE, "Read Version Info: " << FileVersion);
}

void TStartScreen::SetStatus(const TQVString& text)
{
    APP_STATUS->show();
    APP_STATUS->setText(QString::fromStdString(text));
    processMessages();
}

void TStartScreen::status(const TQVString& text)
{
    LogStartupPhase(text);
    if (Calls.SetStatus)
        Calls.SetStatus(text);
}

// Where the start spends its time: one DEBUG line per step with the
// milliseconds since the process started.
void LogStartupPhase(const TQVString& phase)
{
    QV_LOG(QV_LOG_DEBUG,
           "Start-up phase " << phase << ": " << MillisecondsSinceProgramStart() << " ms after start");
}

std::vector<TQVString> StartScreenDictionaries(const TQVString& programFolder)
{
    return {programFolder + "dicom.dic", programFolder + "private.dic"};
}

void TStartScreen::processMessages()
{
    if (Calls.ProcessMessages)
        Calls.ProcessMessages();
}

void TStartScreen::FormActivate()
{
    processMessages();
    StartTimer->SetEnabled(true);
    // The sequence waits for the timer; the wait serves, once, the load of
    // the imaging library (on a worker), the forms nothing shows before the
    // sequence and the windows' first touch of their memory.
    if (!m_heapWarmedUp && StartTimer->Tag != 1) {
        m_heapWarmedUp = true;
        loadImagingLibraryAhead();
        makeEntryForms();
        if (Calls.WarmUpHeap)
            Calls.WarmUpHeap();
    }
}

void TStartScreen::makeEntryForms()
{
    if (!Calls.MakeEntryForms)
        return;
    const std::function<void()> make = std::move(Calls.MakeEntryForms);
    Calls.MakeEntryForms = nullptr;
    struct Making
    {
        bool& flag;
        explicit Making(bool& f) : flag(f) { flag = true; }
        ~Making() { flag = false; }
    } making(m_makingEntryForms);
    make();
}

void TStartScreen::StartTimerTimer()
{
    StartTimer->SetEnabled(false);
    processMessages();
    if (StartTimer->Tag == 1)
        return;
    // A form being made let the message loop run past the timer's interval:
    // the sequence waits for the rest of the forms and the next interval.
    if (m_makingEntryForms) {
        StartTimer->SetEnabled(true);
        return;
    }
    makeEntryForms();
    if (m_imagingLibraryAhead.joinable())
        m_imagingLibraryAhead.join();
    StartTimer->Tag = 1;
    try {
        RunStartup();
    } catch (const Exception&) {
        // A class-library exception ends the sequence quietly.
    } catch (const std::exception& e) {
        // Anything else would end the process from inside the message loop.
        QV_LOG(QV_LOG_ERROR, "Start-up stopped: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Start-up stopped: unknown exception");
    }
}

bool TStartScreen::event(QEvent* event)
{
    const bool handled = TForm::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return handled;
}

bool TStartScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == lblHilfe || watched == pdfHilfe)
            lblHilfeMouseDown();
        else if (watched == lblGebrauch || watched == pdfGebrauch)
            lblGebrauchMouseDown();
        else if (watched == lblSicherheit || watched == pdfSicherheit)
            lblSicherheitMouseDown();
        else
            z3DLabel5MouseDown();
        return false;
    }
    return TForm::eventFilter(watched, event);
}
