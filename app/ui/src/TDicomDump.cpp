#include "TDicomDump.h"

#include "Cp1252.h"
#include "GlobalMemory.h"
#include "PrivateFolder.h"
#include "QVLog.h"
#include "QVSpawn.h"
#include "QVToolRunner.h"
#include "ReportTempFile.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TElMemo.h"
#include "TFORM_MAIN.h"
#include "ToolFormWindow.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "ViewerControllerCalls.h"

#include <QApplication>
#include <QCoreApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHideEvent>
#include <QPointer>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

int32_t DumpFileCounter = 0;

namespace {

constexpr int32_t DumpCounterLimit = 65535;

// The hourglass for the extent of a scope, the cursor before it afterwards.
class HourglassCursor
{
public:
    HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};

bool dumpNameTaken(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Writes the block into a new file of this user only; false when the file
// cannot be made or written (it is never one that stood there, nor a link's
// target, and a file the write broke off is not left behind).
bool writeDumpFile(const std::string& path, const char* bytes, size_t size)
{
    std::string error;
    if (MakePrivateFile(path, std::string_view(bytes, size), 0600, error))
        return true;
    QV_LOG(QV_LOG_ERROR, "Dump file not written: " << error);
    return false;
}

} // namespace

TDicomDump::TDicomDump(QWidget* owner) : TForm(owner), m_runner(std::make_shared<QVToolRunner>())
{
    // Owned by the menu band, but a window of its own.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(946, 754);
    SetCaption("DICOM DUMP");

    ElMemo1 = new TElMemo(this);
    ElMemo1->setObjectName("ElMemo1");
    ElMemo1->setGeometry(24, 48, 914, 653);
    ElMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    ElMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ElMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ElMemo1->setReadOnly(false);

    btnCopy = new TzColorBtn(this);
    btnCopy->setObjectName("btnCopy");
    btnCopy->setGeometry(558, 707, 153, 36);
    btnCopy->SetCaption("Kopieren");
    btnCopy->OnClick = [this] { btnCopyClick(btnCopy); };

    btnHide = new TzColorBtn(this);
    btnHide->setObjectName("btnHide");
    btnHide->setGeometry(734, 707, 145, 36);
    btnHide->SetCaption("Ausblenden");
    btnHide->OnClick = [this] { btnHideClick(btnHide); };

    ExecuteTimer = new TTimer(this);
    ExecuteTimer->SetEnabled(false);
    ExecuteTimer->SetInterval(1);
    ExecuteTimer->OnTimer = [this] { ExecuteTimerTimer(ExecuteTimer); };

    CurrentViewport = [] { return ControllerActiveViewport(); };
    ProcessMessages = [] {
        if (Application != nullptr)
            Application->ProcessMessages();
    };

    // Before the skin, which calls the form's own OnShow first.
    OnShow = [this] { FormShow(); };
    auto* skin = new TVistaOptik(this, 900, false, false, false, false, false, 0, 0);
    skin->ThemeColorButton(btnHide);
    skin->ThemeColorButton(btnCopy);
    skin->ThemeMemo(ElMemo1, 1);
    // A fixed-pitch font keeps the tool's columns.
    QFont font = ElMemo1->font();
    font.setFamily(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    ElMemo1->setFont(font);

    m_handle = RegisterToolFormWindow(this, "TDicomDump", nullptr);
    // The program may end without freeing its hidden windows.
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, this, [this] { FormHide(); });
}

TDicomDump::~TDicomDump()
{
    ForgetToolFormWindow(this);
    FormHide();
}

void TDicomDump::FormShow()
{
    ExecuteTimer->SetEnabled(true);
}

void TDicomDump::ExecuteTimerTimer(QObject*)
{
    ExecuteTimer->SetEnabled(false);
    HourglassCursor busy;
    QPointer<TDicomDump> self(this);
    if (ProcessMessages)
        ProcessMessages();
    if (self.isNull())
        return;
    RunDump();
}

TQVString TDicomDump::MakeDumpFileName(int32_t& counter)
{
    const std::string folder = MakeWorkFolder();
    if (folder.empty())
        return TQVString();
    auto nameOf = [&](int32_t n) { return folder + "/DumpDataset" + std::to_string(n) + ".dcm"; };
    ++DumpFileCounter;
    TQVString name;
    while (DumpFileCounter < DumpCounterLimit && name.empty()) {
        if (!dumpNameTaken(nameOf(DumpFileCounter)))
            name = nameOf(DumpFileCounter);
        else
            ++DumpFileCounter;
    }
    counter = DumpFileCounter;
    QV_LOG(QV_LOG_INFO, "Filename for Dicom Dataset: " << name);
    return name;
}

void TDicomDump::RunDump()
{
    TFORM_MAIN* viewer = CurrentViewport ? CurrentViewport() : nullptr;
    TDataMan* store = viewer != nullptr ? viewer->Store() : nullptr;
    if (store == nullptr)
        return;
    const int32_t slot = viewer->SeriesSlot;
    const int32_t image = viewer->GetActiveImageIndex();
    // A viewer without a series or without an active image has no object to
    // show; the store must not be asked with such a key.
    if (slot < 0 || slot >= NO_SERIES_SLOT || image < 1)
        return;

    int32_t counter = 0;
    const TQVString fileName = MakeDumpFileName(counter);
    if (fileName.empty())
        return;

    // A marker or a missing object gives an empty file; the tool then says
    // what it thinks of it.
    bool written = false;
    const HGLOBAL hdo = store->GetHDO(slot, image);
    if (IsRealHdo(hdo)) {
        const auto* bytes = static_cast<const char*>(GlobalLock(hdo));
        written = writeDumpFile(fileName, bytes, bytes != nullptr ? GlobalSize(hdo) : 0);
        GlobalUnlock(hdo);
    } else {
        written = writeDumpFile(fileName, nullptr, 0);
    }
    if (!written)
        return;
    DumpFileName = fileName;

    QV_LOG(QV_LOG_TRACE, "MoveCmd: " << DumpTool << " " << DumpParams << " " << DumpFileName);
    std::vector<std::string> argv{DumpTool};
    for (std::string& word : SplitWindowsArguments(DumpParams))
        argv.push_back(std::move(word));
    argv.push_back(DumpFileName);

    // The window may be hidden, or even destroyed, while the tool runs and
    // messages are processed between the reads.
    QPointer<TDicomDump> self(this);
    const std::shared_ptr<QVToolRunner> runner = m_runner;
    const std::function<void()> step = ProcessMessages;
    const bool started = runner->Run(argv, step) || runner->Cancelled();
    if (self.isNull())
        return;
    const std::string text = started ? runner->Output() : runner->ErrorText();
    const QString shown = IsValidUtf8(text) ? QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                                            : QString::fromStdString(Cp1252ToUtf8(text));
    ElMemo1->clear();
    ElMemo1->setPlainText(shown);
}

void TDicomDump::btnCopyClick(QObject*)
{
    HourglassCursor busy;
    if (ProcessMessages)
        ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(ElMemo1->toPlainText());
}

void TDicomDump::btnHideClick(QObject*)
{
    Close();
}

void TDicomDump::FormHide()
{
    if (m_runner)
        m_runner->Cancel();
    if (DumpFileName.empty())
        return;
    ::unlink(DumpFileName.c_str());
    DumpFileName.clear();
}

void TDicomDump::hideEvent(QHideEvent* event)
{
    TForm::hideEvent(event);
    // A minimised window is not hidden in this sense.
    if (!event->spontaneous())
        FormHide();
}
