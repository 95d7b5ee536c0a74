/*
 * Copies a list of images into a target folder behind a modal progress window, either from local
 * paths or piece by piece from the archive server, and can render each frame to BMP or JPEG
 * instead. Showing the form starts a timer whose handler does the whole run on the GUI thread; it
 * pumps messages so that the cancel button can set the flag the loops test. A target is first
 * created empty under a free name and then filled. A step that fails leaves its reason in
 * m_failure or errno, and that reason goes into the list behind the closing message.
 */
#include "TFileCopy.h"

#include "ControllerGlobals.h"
#include "DeviceContext.h"
#include "FileBytes.h"
#include "ImageReadingSupport.h"
#include "ImageStoreRecords.h"
#include "ImportFolderEntries.h"
#include "LayoutMetrics.h"
#include "LeadBitmap.h"
#include "PictureEncoding.h"
#include "PopupControls.h"
#include "ProgramContext.h"
#include "QVEnvironment.h"
#include "QVIODServer.h"
#include "QVLog.h"
#include "ScanListRows.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "TListView.h"
#include "ToolFormWindow.h"
#include "TTimer.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "TzGauge.h"

#include "ModalShow.h"
#include "OpenRegularFile.h"
#include "PathParts.h"
#include "TransferProgramCalls.h"
#include "ViewerControllerCalls.h"
#include "WriteFileSafely.h"

#include <QDateTime>
#include <QLabel>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <exception>
#include <functional>
#include <fstream>
#include <string_view>

TFileCopy* FileCopy = nullptr;

namespace {

// The controller form's wait for the archive when it sets none.
constexpr int32_t DefaultArchiveWaitMs = 60000;

constexpr COLORREF CopyGaugeColour = 10982219;
constexpr int32_t CopyWindowSkin = 710;
// Highest number MakeTargetName puts behind a name before it gives up.
constexpr int32_t LastTargetCandidate = 50000;
// The files not written that the end's message names; the rest it counts.
constexpr size_t NamedNotWritten = 5;

// Why a file could not be written, for the user, from the system's code.
TQVString targetFailure(int error)
{
    // MakeTargetName sets EEXIST when all its candidates are taken, so here the code means that no
    // name was free and not that a write failed.
    return error == EEXIST ? TQVString("kein freier Dateiname") : TQVString(WriteFailureText(error));
}

// A file descriptor closed with its owner.
class CopyTargetFile
{
public:
    explicit CopyTargetFile(int descriptor) : m_fd(descriptor) {}
    ~CopyTargetFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    CopyTargetFile(const CopyTargetFile&) = delete;
    CopyTargetFile& operator=(const CopyTargetFile&) = delete;
    int fd() const { return m_fd; }
    // Closes now; false when the system reports a failed write on close.
    bool close()
    {
        // The member is cleared before the close, so the destructor cannot close the same number
        // again when it may already belong to another file. A descriptor that never opened counts
        // as closed without error, which is why callers test fd() first.
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd = -1;
};

// Opens a target MakeTargetName made (never through a link); -1 on failure.
int openCopyTarget(const TQVString& path, bool append)
{
    // There is no O_CREAT: the file must already exist. Truncating suits a target written in one
    // go, appending suits the archive's pieces, which arrive one after the other.
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC));
}

// Writes the bytes into a made target, replacing what it held.
bool writeCopyTarget(const TQVString& path, std::string_view bytes)
{
    CopyTargetFile file(openCopyTarget(path, false));
    return file.fd() >= 0 && WriteAllBytes(file.fd(), bytes.data(), bytes.size()) && file.close();
}

// Copies below the program's work folder hold patient data of a send and
// are the user's alone; exports into a chosen folder get the ordinary mode.
mode_t copyTargetMode(const TQVString& folder)
{
    // The closing slash keeps a sibling such as "Devodir2/" from matching. The comparison is plain
    // text, so the folder must be spelled the way GetTempDir() gives it. The umask still narrows
    // the 0666.
    const std::string work = GetTempDir() + "/Devodir/";
    return std::string_view(folder).substr(0, work.size()) == work ? 0600 : 0666;
}

// The last part of a path, after its last "/" or "\"; a name without any
// separator is its own last part (never the bare extension as a file name).
TQVString copySourceName(const TQVString& line)
{
    const size_t slash = line.find_last_of("/\\");
    if (slash == TQVString::npos)
        return line;
    return ExtractLastPathPart(line);
}

// Splits the list at '\n', drops one '\r' at a line's end and skips empty lines: "a\r\n\r\nb"
// gives "a" and "b".
std::vector<TQVString> copyLines(const TQVString& list)
{
    std::vector<TQVString> lines;
    size_t start = 0;
    // The "<=" lets a list that ends in '\n' run one more round with an empty line, which is
    // skipped; start then lies past the size and the loop ends.
    while (start <= list.size()) {
        size_t end = list.find('\n', start);
        if (end == TQVString::npos)
            end = list.size();
        TQVString line = list.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Whole percent, cut off and not rounded: 1 of 3 gives 33. A total of 0 gives 0 instead of a
// division by zero.
int32_t copyPercent(int32_t done, int32_t total)
{
    return total > 0 ? static_cast<int32_t>(static_cast<double>(done) / total * 100.0) : 0;
}

} // namespace

TFileCopy::TFileCopy(QWidget*, ProgramContext& context) : TForm(nullptr), m_context(context)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(594, 173);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    SetCaption("Bilder kopieren");

    Label1 = new QLabel(QStringLiteral("Bitte warten, Bilder werden kopiert ..."), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(24, 24, 547, 20);
    QPalette textPalette = Label1->palette();
    textPalette.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(textPalette);

    GAU_COMPL = new TzGauge(this);
    GAU_COMPL->setObjectName("GAU_COMPL");
    GAU_COMPL->setGeometry(24, 60, 547, 26);
    GAU_COMPL->SetBarColor(Qt::white);
    GAU_COMPL->SetColor(ColourOfRef(CopyGaugeColour));

    btnCancel = new TzColorBtn(this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(461, 124, 110, 30);
    btnCancel->SetCaption("Abbrechen");
    btnCancel->OnClick = [this] { btnCancelClick(); };

    Skin = new TVistaOptik(this, CopyWindowSkin, false, false, false, false, false, 0, 0);
    Skin->ThemeColorButton(btnCancel);
    // The skin's caption grows with the program's font and would cover the
    // phase text at its designed place: the text goes below the caption at
    // its own height, and the gauge below the text.
    const int32_t textTop = std::max(Label1->y(), SkinTitleSize + 2);
    Label1->setGeometry(Label1->x(), textTop, Label1->width(), std::max(Label1->height(), Label1->sizeHint().height()));
    // A text at y 24 and 20 high ends at 43 and leaves the gauge at 60. With a SkinTitleSize of 40
    // the text starts at 42 and, at the same height, ends at 61, so the gauge moves to 65.
    if (GAU_COMPL->y() <= Label1->geometry().bottom())
        GAU_COMPL->move(GAU_COMPL->x(), Label1->geometry().bottom() + 4);
    OnShow = [this] { FormShow(); };
    RegisterToolFormWindow(this, "TFileCopy", nullptr);
}

TFileCopy::~TFileCopy()
{
    ForgetToolFormWindow(this);
}

void TFileCopy::ShowModal()
{
    ShowModalUntilHidden(this);
}

void TFileCopy::FormShow()
{
    // Showing the form again must not start a second run: the timer pointer guards the time before
    // the handler runs, m_ran the time after. The work starts from a timer event so that the show
    // handler can return first.
    if (m_ran || m_copyTimer != nullptr)
        return;
    m_copyTimer = new TTimer(this);
    m_copyTimer->SetInterval(100);
    m_copyTimer->OnTimer = [this] { CopyTimerTimer(m_copyTimer); };
    m_copyTimer->SetEnabled(true);
}

void TFileCopy::btnCancelClick()
{
    // Nothing is torn down here. The loops end at their next stopped() test, and a fetch that is
    // waiting ends through the stop callback it hands to AwaitArchiveAnswer.
    stopRequested = true;
    btnCancel->setEnabled(false);
}

bool TFileCopy::stopped() const
{
    return stopRequested || StopFlag;
}

// The run occupies the GUI thread, so without these calls the window would not repaint and the
// cancel button would not react. Handlers run inside the call, so stopRequested may have changed
// when it returns.
void TFileCopy::processMessages()
{
    if (Application != nullptr)
        Application->ProcessMessages();
}

void TFileCopy::setProgress(const TQVString& caption, int32_t done, int32_t total)
{
    GAU_COMPL->SetCaption(caption);
    GAU_COMPL->SetPosition(copyPercent(done, total));
}

// Puts the closing message together from the run's counters, so it is meaningful once the run has
// ended. With 7 files not written it names the first 5 with their reasons and adds "und 2
// weitere."
TQVString TFileCopy::WrittenFilesText() const
{
    const TQVString count = std::to_string(m_written);
    TQVString text = m_written == 1 ? "1 Datei wurde nach " + targetFolder + " geschrieben."
                                    : count + " Dateien wurden nach " + targetFolder + " geschrieben.";
    if (m_notWrittenCount > 0) {
        text += "\n\n" + TQVString(std::to_string(m_notWrittenCount)) +
                (m_notWrittenCount == 1 ? " Datei wurde" : " Dateien wurden") + " nicht geschrieben:";
        for (const NotWritten& file : m_notWritten)
            text += "\n" + file.Name + " (" + file.Reason + ")";
        if (m_notWrittenCount > static_cast<int32_t>(m_notWritten.size()))
            text += "\nund " + TQVString(std::to_string(m_notWrittenCount - static_cast<int32_t>(m_notWritten.size()))) +
                    " weitere.";
    }
    if (m_indexNotWritten)
        text += "\n\nDas Inhaltsverzeichnis content.inv wurde nicht geschrieben.";
    return text;
}

void TFileCopy::notWritten(const TQVString& name, const TQVString& reason)
{
    // The count goes on after the named entries are full; WrittenFilesText takes the number of
    // unnamed files from the difference.
    ++m_notWrittenCount;
    if (m_notWritten.size() < NamedNotWritten)
        m_notWritten.push_back({name, reason});
}

// The whole run. Archive files are all fetched first and converted in a second phase; local files
// are copied or converted in a single loop. An outputFormat of 1 gives BMP and 2 gives JPEG, while
// any other value keeps the file as a .dcm copy. Failures are counted and the run goes on with the
// next file.
void TFileCopy::CopyTimerTimer(TTimer* sender)
{
    // Once: the timer goes before anything else can let it fire again.
    if (sender != nullptr) {
        sender->SetEnabled(false);
        // The timer's own handler is still running, so it may not be deleted on the spot.
        sender->deleteLater();
    }
    m_copyTimer = nullptr;
    if (m_ran)
        return;
    m_ran = true;

    int32_t failures = 0;
    const std::vector<TQVString> lines = copyLines(fileList);
    const int32_t n = static_cast<int32_t>(lines.size());
    if (archiveSource) {
        QVIODServer* server = GetIODServer("DATA", "");
        // Checked once before the loop: without the connections the whole list is reported as not
        // written and no target is created.
        if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr) {
            QV_LOG(QV_LOG_ERROR, "Bilder kopieren: no DATA server with its connections; " << n
                                                                                          << " archive files not copied");
            for (const TQVString& line : lines)
                notWritten(copySourceName(line), "keine Verbindung zum Bildserver");
            Close();
            return;
        }
    }

    Label1->setText(QStringLiteral("Bitte warten, Bilder werden kopiert ..."));
    int32_t count = 0;
    std::vector<TQVString> fetched;
    // First phase: the archive's files arrive one by one.
    for (int32_t i = 0; i < n && !stopped(); ++i) {
        if (archiveSource) {
            // An empty name comes with errno set, which has to be turned into the reason before
            // another system call changes it.
            const TQVString target = MakeTargetName(targetFolder, copySourceName(lines[i]), ".dcm");
            if (target.empty()) {
                notWritten(copySourceName(lines[i]), targetFailure(errno));
                ++failures;
            } else if (FetchFromArchive(lines[i], target)) {
                fetched.push_back(target);
                // Converted, the fetched file goes again; its frames count.
                if (outputFormat != 1 && outputFormat != 2)
                    ++m_written;
                if (copiedNames != nullptr)
                    *copiedNames += target + " ";
            } else {
                notWritten(copySourceName(lines[i]), m_failure);
                ++failures;
            }
            processMessages();
            setProgress("Übertrage " + std::to_string(i + 1) + " von " + std::to_string(n), i + 1, n);
        }
        // For local files this loop does nothing but count. The sum is the total that the later
        // progress captions show, and equals n unless the run was stopped.
        ++count;
    }

    if (archiveSource) {
        // Files fetched before a stop are still converted.
        for (size_t k = 0; k < fetched.size(); ++k) {
            if (outputFormat == 1 || outputFormat == 2) {
                // ConvertImage has already entered its failures with their reasons, so only its
                // count is added here.
                failures += ConvertImage(fetched[k], targetFolder, outputFormat, withAnnotations);
                // The fetched file was just the converter's input. If it cannot be deleted that is
                // logged, but does not count as a failure.
                if (::unlink(fetched[k].c_str()) != 0)
                    QV_LOG(QV_LOG_WARN, "Bilder kopieren: cannot delete the fetched " << fetched[k] << ": "
                                                                                        << std::strerror(errno));
                processMessages();
            }
            if (!stopped())
                setProgress("Konvertiere " + std::to_string(k + 1) + " von " + std::to_string(count) + " fertig",
                            static_cast<int32_t>(k) + 1, count);
        }
    } else {
        for (int32_t j = 0; j < n && !stopped(); ++j) {
            if (outputFormat == 1 || outputFormat == 2) {
                failures += ConvertImage(lines[j], targetFolder, outputFormat, withAnnotations);
            } else {
                const TQVString target = MakeTargetName(targetFolder, copySourceName(lines[j]), ".dcm");
                if (target.empty()) {
                    notWritten(copySourceName(lines[j]), targetFailure(errno));
                    ++failures;
                } else if (!copyLocalFile(lines[j], target)) {
                    notWritten(copySourceName(lines[j]), m_failure);
                    ++failures;
                } else {
                    ++m_written;
                    if (copiedNames != nullptr)
                        *copiedNames += target + " ";
                }
            }
            processMessages();
            if (!stopped())
                setProgress(" " + std::to_string(j + 1) + " von " + std::to_string(count) + " fertig", j + 1, count);
        }
    }

    // The index is built from what lies in the folder, so it has to follow the copying. It is made
    // for plain copies in format 0 and left out after a stop.
    if (outputFormat == 0 && createIndex && !stopped())
        writeIndex(failures);
    // Runs after a stop as well, so the requested marks do not outlive the run.
    clearRequestedFlags();
    if (failures > 0)
        QV_LOG(QV_LOG_ERROR, "Bilder kopieren: " << failures << " of " << n << " files failed (target "
                                                 << targetFolder << ")");
    // Where the images went and how many, also when the run was stopped.
    QV_LOG(QV_LOG_INFO, "Bilder kopieren: " << m_written << " files written to " << targetFolder
                                             << (stopped() ? " (stopped)" : ""));
    if (!stopped()) {
        // The last state stays readable for a moment; messages keep flowing.
        const int64_t until = QDateTime::currentMSecsSinceEpoch() + 1000;
        while (QDateTime::currentMSecsSinceEpoch() < until && !stopped()) {
            processMessages();
            ::usleep(10000);
        }
    }
    Close();
}

// Fills a target that MakeTargetName has already created. On failure it sets m_failure for the
// caller and deletes the target, so that no empty or half-written file is left under that name.
bool TFileCopy::copyLocalFile(const TQVString& source, const TQVString& target)
{
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        m_failure = "nicht lesbar: " + OpenFailureText(errno);
        QV_LOG(QV_LOG_ERROR, "Bilder kopieren: cannot read " << source << ": " << std::strerror(errno));
        ::unlink(target.c_str());
        return false;
    }
    CopyTargetFile out(openCopyTarget(target, false));
    bool good = out.fd() >= 0;
    std::vector<char> buffer(1 << 20);
    // The last read ends the stream, but gcount() still tells how many bytes it brought, so the
    // block is written before the loop tests the stream again. A source of 2.5 MiB is written as
    // 1, 1 and 0.5 MiB; an empty one as a single write of 0 bytes.
    while (good && in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        good = WriteAllBytes(out.fd(), buffer.data(), static_cast<size_t>(in.gcount()));
    }
    // Reaching the end of the file sets the fail state too, so only bad() tells a read error from
    // a normal end. The close belongs to the test because a write error may show up only there.
    good = good && !in.bad() && out.close();
    if (!good) {
        m_failure = in.bad() ? "nicht lesbar: " + OpenFailureText(errno) : targetFailure(errno);
        QV_LOG(QV_LOG_ERROR, "Bilder kopieren: cannot copy " << source << " to " << target << ": "
                                                             << std::strerror(errno));
        ::unlink(target.c_str());
    }
    return good;
}

// Claims a free name by creating the empty file and returns its path. O_EXCL makes test and claim
// one step, so an existing file is not overwritten and two runs cannot get the same name. The
// folder is joined without a separator and must bring its own slash at the end. A caller that then
// fails to fill the file has to delete it.
TQVString TFileCopy::MakeTargetName(const TQVString& folder, const TQVString& name, const TQVString& extension)
{
    const mode_t mode = copyTargetMode(folder);
    for (int32_t i = -1; i <= LastTargetCandidate; ++i) {
        // For "img" and ".dcm" the candidates are "img.dcm", "img0.dcm", "img1.dcm" and so on up
        // to "img50000.dcm".
        const TQVString candidate = folder + name + (i < 0 ? TQVString() : TQVString(std::to_string(i))) + extension;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        const int error = errno;
        // Only a taken name is worth another number; a missing folder or a full disk would fail
        // the same way for the next one.
        if (error != EEXIST) {
            QV_LOG(QV_LOG_ERROR, "Bilder kopieren: cannot create " << candidate << ": " << std::strerror(error));
            // Logging may have changed errno, and the caller reads its reason from there.
            errno = error;
            return TQVString();
        }
    }
    QV_LOG(QV_LOG_ERROR, "Bilder kopieren: every name of " << folder << name << extension << " up to number "
                                                           << LastTargetCandidate << " is taken; file skipped");
    // Set anew after the log line, so that targetFailure reports that no name was free.
    errno = EEXIST;
    return TQVString();
}

// Fetches one file in pieces, with a single request under way at a time, and appends each answer
// to the target. The target must therefore be the empty file MakeTargetName made. On failure
// m_failure holds the reason for the user.
bool TFileCopy::FetchFromArchive(const TQVString& reference, const TQVString& target)
{
    QVIODServer* server = GetIODServer("DATA", "");
    if (server == nullptr || server->controlConnection == nullptr || server->dataConnection == nullptr) {
        QV_LOG(QV_LOG_ERROR, "Bilder kopieren: no DATA server to fetch " << reference);
        m_failure = "keine Verbindung zum Bildserver";
        ::unlink(target.c_str());
        return false;
    }
    // The limit is handed to the wait for each piece, so a large file may take longer in total.
    const int32_t limit = TransferCalls.ArchiveWaitLimitMs ? TransferCalls.ArchiveWaitLimitMs() : DefaultArchiveWaitMs;
    int64_t offset = 0;
    int32_t pieces = 0;
    // A file of two and a half pieces takes requests at offsets 0, PieceSize and twice PieceSize,
    // and the short third answer ends it. A file of exactly two pieces has no short answer: its
    // third request is refused, and that refusal counts as the end.
    for (;;) {
        const TQVString request = reference + "|" + std::to_string(PieceSize) + "|" + std::to_string(offset);
        server->controlConnection->addFile(request);
        HGLOBAL answer = nullptr;
        const imagereading::WaitEnd end = imagereading::AwaitArchiveAnswer(
            *server, request, limit, [this] { processMessages(); }, answer, [this] { return stopRequested; });
        if (end != imagereading::WaitEnd::Answer || FileNotComing(answer)) {
            // A refusal after whole pieces ends a file of exactly n pieces.
            if (pieces > 0 && end == imagereading::WaitEnd::Answer)
                return true;
            if (end == imagereading::WaitEnd::TimedOut)
                QV_LOG(QV_LOG_ERROR, "Bilder kopieren: no answer for " << request << " within " << limit << " ms");
            else if (end == imagereading::WaitEnd::ConnectionGone || end == imagereading::WaitEnd::ConnectionLost)
                QV_LOG(QV_LOG_ERROR, "Bilder kopieren: the data connection went while " << request << " was awaited");
            else if (end == imagereading::WaitEnd::Stopped)
                QV_LOG(QV_LOG_ERROR, "Bilder kopieren: the fetch of " << reference << " was stopped");
            else
                QV_LOG(QV_LOG_ERROR, "Bilder kopieren: the archive refused " << request);
            m_failure = end == imagereading::WaitEnd::Stopped ? "abgebrochen" : "vom Bildserver nicht geliefert";
            if (pieces == 0)
                ::unlink(target.c_str());
            return false;
        }
        const size_t size = GlobalSize(answer);
        const auto* bytes = static_cast<const char*>(GlobalLock(answer));
        // Opened again for each piece in append mode. The offset is used for the request alone, so
        // the pieces must be asked for and written in order.
        CopyTargetFile file(openCopyTarget(target, true));
        const bool written = file.fd() >= 0 && bytes != nullptr && WriteAllBytes(file.fd(), bytes, size) && file.close();
        GlobalUnlock(answer);
        // The answer block is released here before the result is looked at, so the early return
        // below does not leak it.
        GlobalFree(answer);
        if (!written) {
            m_failure = targetFailure(errno);
            QV_LOG(QV_LOG_ERROR, "Bilder kopieren: cannot write " << target << ": " << std::strerror(errno));
            ::unlink(target.c_str());
            return false;
        }
        ++pieces;
        // Any size other than a full piece marks the last one.
        if (size != static_cast<size_t>(PieceSize))
            return true;
        offset += PieceSize;
    }
}

// Loads the file as the only image of a free series slot, lets a viewer paint each frame into a
// picture and saves that as BMP for format 1, else as JPEG. Returns how many failures it entered
// through notWritten: 1 when the image could not be prepared, otherwise the number of frames not
// saved, so 0 is success.
int32_t TFileCopy::ConvertImage(const TQVString& source, const TQVString& folder, int32_t format, bool annotations)
{
    const TransferProgramCalls& store = TransferCalls;
    TDataMan* const imageStore = m_context.Store;
    const TQVString name = copySourceName(source);
    if (imageStore == nullptr || !store.FreeSeriesSlot || !store.ReserveSeries || !store.ReadImage ||
        !store.AddImageGeometry || !store.AddOverlayTexts || !store.IsAsymPixelSpacing || !store.ReleaseSeries) {
        notWritten(name, "nicht umwandelbar");
        return 1;
    }
    const int32_t slot = store.FreeSeriesSlot();
    // Usable slots run from 0 to 998; 999 stands for no series in the viewer below.
    if (slot < 0 || slot >= 999) {
        QV_LOG(QV_LOG_ERROR, "Bilder kopieren: no free series slot to convert " << source);
        notWritten(name, "nicht umwandelbar: zu viele Serien geladen");
        return 1;
    }
    // From here on each way out has to call ReleaseSeries, or the slot stays taken.
    store.ReserveSeries(slot, 1);
    // An exception from a step is logged and swallowed so that the slot's release is still
    // reached. Whether reading worked is judged afterwards by IsImageLoaded and the display size;
    // a failure in the geometry or the overlay texts alone does not stop the conversion.
    auto guarded = [&](const char* step, const std::function<void()>& work) {
        try {
            work();
        } catch (const std::exception& error) {
            QV_LOG(QV_LOG_WARN, "Bilder kopieren: " << step << " of " << source << ": " << error.what());
        } catch (...) {
            QV_LOG(QV_LOG_WARN, "Bilder kopieren: " << step << " of " << source << " failed");
        }
    };
    guarded("reading", [&] { store.ReadImage(source, slot, 1); });
    if (SerieBilder* record = imageStore->GetSerieBilder(slot))
        record->ImageCount = 1;
    guarded("geometry", [&] { store.AddImageGeometry(slot, 1); });
    guarded("overlay texts", [&] {
        store.AddOverlayTexts(slot, 1, false);
        store.AddOverlayTexts(slot, 1, true);
    });
    const tagData* data = imageStore->IsImageLoaded(slot, 1) ? imageStore->GetDataStruct(slot, 1) : nullptr;
    if (data == nullptr || data->DisplayWidth <= 0 || data->DisplayHeight <= 0) {
        QV_LOG(QV_LOG_ERROR, "Bilder kopieren: cannot read " << source << " for conversion");
        notWritten(name, "nicht lesbar");
        store.ReleaseSeries(slot);
        return 1;
    }

    DataChange* change = imageStore->GetDataChange(slot, 1);
    if (change == nullptr) {
        notWritten(name, "nicht umwandelbar");
        store.ReleaseSeries(slot);
        return 1;
    }
    // The height is corrected for pixels that are not square: with a column spacing of 0.5 and a
    // row spacing of 1.0, a height of 512 is divided by 0.5 and becomes 1024. The width stays.
    int32_t width = data->DisplayWidth;
    int32_t height = data->DisplayHeight;
    // Keep the physical proportions; a spacing of 0 says nothing about them.
    if (store.IsAsymPixelSpacing(slot, 1) && change->RowSpacing != 0.0f && change->ColumnSpacing != 0.0f)
        height = static_cast<int32_t>(height / (std::fabs(change->ColumnSpacing) / std::fabs(change->RowSpacing)));
    // A chosen size replaces both values by a square of 500, 800 or 1000, whatever the proportions
    // computed above; any other index keeps the image's own size.
    if (sizeIndex >= 1 && sizeIndex <= 3)
        width = height = sizeIndex == 1 ? 500 : sizeIndex == 2 ? 800 : 1000;
    // Odd sizes go up to the next even one: 511 becomes 512, and 512 stays.
    width += width % 2;
    height += height % 2;
    change->ActiveImage = false;
    change->Marked = false;

    // Made for the first converted file and kept for the next ones, so the settings below have to
    // be set on each call.
    if (!renderViewer)
        renderViewer = std::make_unique<TFORM_MAIN>(nullptr, NewViewerContext(), 0, 0, 100, 100, 1, 0);
    TFORM_MAIN& viewer = *renderViewer;
    viewer.SeriesSlot = slot;
    viewer.UpdateScrollRange();
    viewer.LayoutTiles(1);
    viewer.PAN_TEMP_1->resize(width, height);
    // The height is passed before the width here, the reverse of the resize above.
    viewer.FitImageToTile(slot, 1, height, width);
    viewer.SwitchButtonsOn = false;
    viewer.OverlayTextOn = annotations;
    viewer.OrientationLabelsOn = annotations;
    viewer.ScaleOn = annotations;

    int32_t failures = 0;
    // A frame of a file of several frames is named with its number.
    const auto frameName = [&name, change](int32_t frame) {
        // Frames count from 0 inside and from 1 for the user: the first frame of a file "x" with
        // several frames is reported as "x Bild 1".
        return change->FrameCount > 1 ? name + " Bild " + TQVString(std::to_string(frame + 1)) : name;
    };
    QImage picture(width, height, QImage::Format_RGB32);
    for (int32_t frame = 0; frame < change->FrameCount; ++frame) {
        if (BITMAPHANDLE* bitmap = imageStore->GetLeadBitmap(slot, 1, frame)) {
            bitmap->PaintContrast = 0;
            bitmap->PaintIntensity = 0;
        }
        change->CurrentFrame = frame;
        // One picture serves all frames; without the fill, areas that a frame does not cover would
        // still show the one before.
        picture.fill(Qt::black);
        {
            // Has a block of its own so that painting on the picture has ended before it is
            // encoded.
            DeviceContext dc(&picture);
            viewer.ShowLeadREP(&dc, 1, 0);
        }
        const bool bitmapFile = format == 1;
        // Frames share the base name, so MakeTargetName tells them apart: three frames of "x"
        // become "x.jpg", "x0.jpg" and "x1.jpg" when these names are free.
        const TQVString target = MakeTargetName(folder, name, bitmapFile ? ".bmp" : ".jpg");
        if (target.empty()) {
            notWritten(frameName(frame), targetFailure(errno));
            ++failures;
            // A frame that fails does not keep the following ones from being saved.
            continue;
        }
        // The quality index 0 to 9 gives a JPEG quality from 100 down to 10, so 2 gives 80; values
        // outside are clamped.
        const std::string bytes = bitmapFile ? EncodeBmp(picture, colourIndex != 0)
                                             : EncodeJpeg(picture, 100 - 10 * std::clamp(qualityIndex, 0, 9));
        if (bytes.empty() || !writeCopyTarget(target, bytes)) {
            // When the encoder returned nothing no write was tried, so errno says nothing about
            // the cause and a fixed reason is used.
            notWritten(frameName(frame), bytes.empty() ? TQVString("nicht umwandelbar") : targetFailure(errno));
            QV_LOG(QV_LOG_ERROR, "Bilder kopieren: cannot save frame " << frame << " of " << source << " as "
                                                                       << target);
            ::unlink(target.c_str());
            ++failures;
        } else {
            ++m_written;
        }
    }
    // The viewer outlives this call, so it is taken off the slot before the slot is released.
    viewer.SeriesSlot = 999;
    store.ReleaseSeries(slot);
    return failures;
}

// Builds content.inv with the import's own row lists: the folder's files are set as import files,
// each adds its row, and the sorted rows are written. These lists are shared with the import, so
// they are emptied before and after. Only an index that could not be written adds to failures.
void TFileCopy::writeIndex(int32_t& failures)
{
    const TransferProgramCalls& index = TransferCalls;
    if (!index.SetImportFiles || !index.ImportRows || !index.ReportRows || !index.AddIndexRow ||
        !index.WriteContentInv)
        return;
    TQVString folder = targetFolder;
    // The paths below add their own slash, so closing ones are removed; the size test keeps a
    // folder of just "/" intact.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The names come from the folder and not from this run's list, so files that were there before
    // get their rows too.
    std::vector<TQVString> files;
    if (!ListImportEntries(folder, FolderImportEntry::File, true, files))
        QV_LOG(QV_LOG_WARN, "Bilder kopieren: " << folder << " cannot be listed for its index");
    index.SetImportFiles(folder, files);
    Label1->setText(QStringLiteral("Bitte warten, Index wird erstellt ..."));
    TListView& rows = *index.ImportRows();
    TListView& reports = *index.ReportRows();
    rows.Items().Clear();
    // Report rows of an earlier import must not land in this folder's index.
    reports.Items().Clear();
    const int32_t total = static_cast<int32_t>(files.size());
    for (int32_t i = 0; i < total && !stopped(); ++i) {
        const TQVString path = folder + "/" + files[i];
        try {
            const int32_t result = index.AddIndexRow(path);
            // A file without a row is logged and skipped. An older content.inv in the folder is
            // expected to give none, so it causes no log line.
            if (result != 0 && files[i] != "content.inv")
                QV_LOG(QV_LOG_WARN, "Bilder kopieren: no index row for " << path << " (" << result << ")");
        } catch (const std::exception& error) {
            QV_LOG(QV_LOG_WARN, "Bilder kopieren: no index row for " << path << ": " << error.what());
        } catch (...) {
            QV_LOG(QV_LOG_WARN, "Bilder kopieren: no index row for " << path);
        }
        if (!stopped())
            setProgress(" " + std::to_string(i + 1) + " von " + std::to_string(total) + " fertig", i + 1, total);
        processMessages();
    }
    // After a stop the rows may cover just part of the folder, so no index is written from them.
    if (!stopped()) {
        SortScanList(rows);
        try {
            if (index.WriteContentInv(folder) != 0) {
                QV_LOG(QV_LOG_ERROR, "Bilder kopieren: cannot create " << folder << "/content.inv");
                m_indexNotWritten = true;
                ++failures;
            }
        } catch (...) {
            // Whatever the index writer raised, the index is missing: told
            // with the files.
            QV_LOG(QV_LOG_ERROR, "Bilder kopieren: writing " << folder << "/content.inv failed");
            m_indexNotWritten = true;
            ++failures;
        }
    }
    rows.Items().Clear();
    reports.Items().Clear();
    // Reached after a stop or an error too: the import's file list is emptied and set to the
    // program's folder, so nothing of this export stays in it.
    index.SetImportFiles(GetExeDir(), {});
}

// Takes the Requested mark off the images of all loaded series, in slots 0 to 998.
void TFileCopy::clearRequestedFlags()
{
    TDataMan* const store = m_context.Store;
    if (store == nullptr)
        return;
    for (int32_t slot = 0; slot < 999; ++slot) {
        if (!store->IsSeriesLoaded(slot))
            continue;
        const SerieBilder* record = store->GetSerieBilder(slot);
        const int32_t images = record != nullptr ? record->ImageCount : 0;
        // Images are numbered from 1. A series without a record counts as having none, and an
        // image without change data is passed over.
        for (int32_t image = 1; image <= images; ++image) {
            if (DataChange* change = store->GetDataChange(slot, image))
                change->Requested = false;
        }
    }
}
