/*
 * Rewrites chosen header elements in a folder of DICOM copies before they are sent, with a modal
 * window where the user edits the new values. Showing it runs FormShow, which builds one row of
 * controls per settings row and then fills the empty values from the folder's first file. The send
 * button leads to ApplyEdits, which turns the edited rows into a tool run and deletes the backups,
 * and then to ReadPatientName. Rows are tied together by number alone: ReadRows index i belongs to
 * the controls named with i + 1. The caller sets workFolder first and reads the outcome from
 * cancelled and newPatientName.
 */
#include "TNewEnhancedMove.h"

#include "Cp1252.h"
#include "FileDescriptor.h"
#include "GlobalMemory.h"
#include "ImagingEntries.h"
#include "LayoutMetrics.h"
#include "ModalShow.h"
#include "PopupControls.h"
#include "QVDicomFileCharset.h"
#include "QVEnvironment.h"
#include "QVFindFile.h"
#include "QVLog.h"
#include "QVSpawn.h"
#include "SettingsGlobals.h"
#include "TApplication.h"
#include "TDataMan.h"
#include "TIniFile.h"
#include "ToolFormWindow.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "TzColorBtn.h"
#include "ViewerControllerCalls.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

TNewEnhancedMove* NewEnhancedMove = nullptr;

namespace {

constexpr int32_t AnonymiseSkin = 710;
constexpr COLORREF AnonymiseValueColour = 10982219;
// The window is 750 by 490. The bottom band of 50 leaves a body of 440, and the strip of 20 leaves
// 420 for the rows, so ten rows of 40 fit without scrolling.
constexpr int32_t AnonymiseWidth = 750;
constexpr int32_t AnonymiseHeight = 490;
constexpr int32_t AnonymiseMenuHeight = 50;
constexpr int32_t AnonymiseSpacingHeight = 20;
constexpr int32_t AnonymiseRowHeight = 40;
// The header is expected within the first bytes of a file.
constexpr size_t AnonymiseHeaderBytes = 204800;

// Lets pending GUI events run, so handlers can be entered from inside this call. Does nothing
// while no Application object exists.
void anonymiseProcessMessages()
{
    if (Application != nullptr)
        Application->ProcessMessages();
}

// The parent owns the returned label. Its height follows the font but is held between 21 and 36,
// so that with its top at 2 it stays inside a row of 40.
QLabel* anonymiseLabel(QWidget* parent, const TQVString& name, const TQVString& text, int32_t left, int32_t width)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(QString::fromStdString(name));
    label->setGeometry(left, 2, width, std::clamp(label->sizeHint().height(), 21, AnonymiseRowHeight - 4));
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

// A group or element number of the settings: one to four hexadecimal digits.
bool anonymiseTagNumber(const TQVString& text, uint16_t& number)
{
    // The limit of four digits is what makes the later cast lossless: the largest accepted text,
    // "FFFF", is 65535.
    if (text.empty() || text.size() > 4)
        return false;
    unsigned value = 0;
    // The whole text must be consumed. "0010" gives 16, while "0x10" stops at the x and is
    // refused. On refusal the number is left untouched.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    number = static_cast<uint16_t>(value);
    return true;
}

// One draw serves all markers of a text: "A%RANDOM%-%RANDOM%" with draw 7 becomes "A7-7". The
// search goes on behind the inserted digits, so it moves forward until no marker is left.
TQVString anonymiseReplaceRandom(TQVString text, uint32_t draw)
{
    const std::string marker = "%RANDOM%";
    const std::string number = std::to_string(draw);
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + number.size()))
        text.replace(at, marker.size(), number);
    return text;
}

// Adds the slash where the folder lacks one. An empty folder gives the bare name, which is then
// relative to the current directory.
TQVString anonymiseJoin(const TQVString& folder, const std::string& name)
{
    return (!folder.empty() && folder.back() != '/') ? folder + "/" + name : folder + name;
}

// The first file of a folder as a DICOM object of the imaging library: its
// first bytes in a movable block registered in the image store at series 0,
// image 0 (an entry no loaded image uses) for as long as the object lives.
class AnonymiseFirstFile
{
public:
    // Any failure on the way leaves m_handle null, which Loaded and Text report as false, and
    // registers nothing. Finding the path processes GUI messages, because FirstFolderFile lists
    // the folder that way.
    AnonymiseFirstFile(TDataMan& store, const TQVString& folder) : m_store(store)
    {
        const TQVString path = TNewEnhancedMove::FirstFolderFile(folder);
        if (path.empty())
            return;
        // FolderFiles has already left links out; O_NOFOLLOW also refuses a link that took the
        // file's place since the listing.
        const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (!file.valid()) {
            QV_LOG(QV_LOG_WARN, "Cannot open " << path << ": " << std::strerror(errno));
            return;
        }
        // A file of 3000 bytes is read whole, one of 5000000 bytes up to 204800. A failed fstat or
        // an empty file gives 0, and then no block is allocated.
        struct stat st {};
        const size_t size = ::fstat(file.get(), &st) == 0
                                ? std::min(static_cast<size_t>(std::max<off_t>(st.st_size, 0)), AnonymiseHeaderBytes)
                                : 0;
        HGLOBAL block = size > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size) : nullptr;
        if (block == nullptr)
            return;
        auto* bytes = static_cast<char*>(GlobalLock(block));
        size_t done = 0;
        // read may deliver less than was asked for, so the loop collects pieces until the size is
        // reached. An interrupted call is repeated; end of file or another error ends the loop.
        while (bytes != nullptr && done < size) {
            const ssize_t n = ::read(file.get(), bytes + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        GlobalUnlock(block);
        // A file that shrank after fstat also ends up here. A partly filled block is dropped,
        // since its tail would be zeros instead of file content.
        if (bytes == nullptr || done != size) {
            GlobalFree(block);
            QV_LOG(QV_LOG_WARN, "Cannot read " << path);
            return;
        }
        // Registered last, so the store does not see a block that is still being filled. From here
        // on the destructor has to undo the registration.
        m_handle = block;
        m_store.SetHDO(0, 0, m_handle, false);
    }
    ~AnonymiseFirstFile()
    {
        // The order matters: the library's dataset for this handle goes first, then the store's
        // entry, and the memory last, so neither is left referring to a freed block.
        if (m_handle == nullptr)
            return;
        const TImagingEntries* entries = ControllerImagingEntries();
        if (entries != nullptr && entries->P_FreeOffisDataset != nullptr)
            entries->P_FreeOffisDataset(m_handle);
        m_store.SetHDO(0, 0, nullptr, false);
        GlobalFree(m_handle);
    }
    // A copy would free the same block and clear the same store entry a second time.
    AnonymiseFirstFile(const AnonymiseFirstFile&) = delete;
    AnonymiseFirstFile& operator=(const AnonymiseFirstFile&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    // The element's value (UTF-8, at most 255 bytes); false when it has none.
    bool Text(uint16_t group, uint16_t element, TQVString& text) const
    {
        const TImagingEntries* entries = ControllerImagingEntries();
        if (m_handle == nullptr || entries == nullptr || entries->P_GetDOString == nullptr)
            return false;
        // The buffer starts zeroed and strnlen stops at its end, so the text stays within bounds
        // even without a terminator. The returned length serves only to tell whether there is a
        // value.
        std::array<char, 256> buffer{};
        const int16_t length = entries->P_GetDOString(m_handle, group, element, buffer.data(), buffer.size());
        if (length <= 0)
            return false;
        text = TQVString(std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size())));
        return true;
    }

private:
    TDataMan& m_store;
    HGLOBAL m_handle = nullptr;
};

} // namespace

// The owner argument is ignored and the form has no parent, so it is a top-level window. The
// widgets are made first, then themed, and OnShow is set near the end because FormShow needs them
// and Skin.
TNewEnhancedMove::TNewEnhancedMove(QWidget*, TDataMan& store) : TForm(nullptr), m_store(store)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(AnonymiseWidth, AnonymiseHeight);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    SetCaption("Anonymisieren");

    const int32_t bodyHeight = AnonymiseHeight - AnonymiseMenuHeight;
    Panel1 = new TPanel(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 0, AnonymiseWidth, bodyHeight);
    Panel1->SetColor(Qt::gray);
    PanelSpacing = new TPanel(Panel1);
    PanelSpacing->setObjectName("PanelSpacing");
    PanelSpacing->setGeometry(0, 0, AnonymiseWidth, AnonymiseSpacingHeight);
    PanelSpacing->SetColor(Qt::black);
    ScrollBox1 = new QScrollArea(Panel1);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setGeometry(0, AnonymiseSpacingHeight, AnonymiseWidth, bodyHeight - AnonymiseSpacingHeight);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area must not resize its content: BuildRows sets the size of m_rowArea itself,
    // and that size decides whether the rows scroll.
    ScrollBox1->setWidgetResizable(false);
    m_rowArea = new QWidget;
    m_rowArea->setObjectName("ScrollBox1Rows");
    m_rowArea->resize(AnonymiseWidth, ScrollBox1->height());
    // setWidget hands ownership of m_rowArea to the scroll area; m_rowArea stays as a plain
    // pointer to it.
    ScrollBox1->setWidget(m_rowArea);

    panMenu = new TPanel(this);
    panMenu->setObjectName("panMenu");
    panMenu->setGeometry(0, bodyHeight, AnonymiseWidth, AnonymiseMenuHeight);
    panMenu->SetColor(Qt::black);
    labInfo = anonymiseLabel(panMenu, "labInfo", "Bitte warten ...", 24, 300);
    labInfo->move(24, 16);
    labInfo->hide();
    labChanges = new QLabel(panMenu);
    labChanges->setObjectName("labChanges");
    labChanges->setWordWrap(true);
    // The note gets what the buttons leave: 750 - 236 - 24 - 8 = 482 pixels. FitChangesNote keeps
    // this width and changes only the height.
    labChanges->setGeometry(24, 2, AnonymiseWidth - 2 * 118 - 24 - 8, AnonymiseMenuHeight - 4);
    zColorBtn1 = new TzColorBtn(panMenu);
    zColorBtn1->setObjectName("zColorBtn1");
    // Two slots of 118 pixels at the right edge, each a button of 110 and a gap of 8: the buttons
    // start at 514 and 632.
    zColorBtn1->setGeometry(AnonymiseWidth - 2 * 118, 10, 110, 30);
    zColorBtn1->SetCaption("Abbrechen");
    zColorBtn1->OnClick = [this] { zColorBtn1Click(); };
    zColorBtn2 = new TzColorBtn(panMenu);
    zColorBtn2->setObjectName("zColorBtn2");
    zColorBtn2->setGeometry(AnonymiseWidth - 118, 10, 110, 30);
    zColorBtn2->SetCaption("Senden");
    zColorBtn2->OnClick = [this] { zColorBtn2Click(); };

    Skin = new TVistaOptik(this, AnonymiseSkin, false, false, false, false, false, 0, 0);
    for (TPanel* panel : {Panel1, panMenu, PanelSpacing})
        Skin->ThemePanel(panel);
    Skin->ThemeColorButton(zColorBtn1);
    Skin->ThemeColorButton(zColorBtn2);
    OnShow = [this] { FormShow(); };
    RegisterToolFormWindow(this, "TNewEnhancedMove", nullptr);
}

TNewEnhancedMove::~TNewEnhancedMove()
{
    // Undoes the RegisterToolFormWindow call of the constructor.
    ForgetToolFormWindow(this);
}

TQVString TNewEnhancedMove::ChangesText(const std::vector<AnonymiseRow>& rows)
{
    // A site that adds no rows sends the patient's ID, birth date and UIDs
    // as they are: the window says so rather than let "Anonymisieren" claim
    // more than it does.
    TQVString text = "Geändert wird nur: ";
    // With the built-in row alone the list reads "Patienten Name (0010,0010)". Further rows are
    // joined by a comma, and a row without a name shows just its tag.
    for (size_t i = 0; i < rows.size(); ++i) {
        const AnonymiseRow& row = rows[i];
        text += (i == 0 ? "" : ", ") + (row.Name.empty() ? TQVString() : row.Name + " ") + "(" + row.Group + "," +
                row.Element + ")";
    }
    text += ". Alle anderen Angaben werden unverändert gesendet; weitere Felder in RAZUzoruv.ini, [AnonymizeTags].";
    return text;
}

std::vector<TNewEnhancedMove::AnonymiseRow> TNewEnhancedMove::ReadRows()
{
    // The settings are read again on each call, nothing is cached. Callers pair the result with
    // the row controls by position, so the order here must stay the order of the field numbers.
    const TIniFile ini(GetConfigDir() + "RAZUzoruv.ini");
    std::vector<AnonymiseRow> rows;
    for (int32_t n = 1;; ++n) {
        const TQVString key = "Field" + std::to_string(n);
        AnonymiseRow row{ini.ReadString("AnonymizeTags", key + "Group", ""),
                         ini.ReadString("AnonymizeTags", key + "Element", ""),
                         ini.ReadString("AnonymizeTags", key + "Default", ""),
                         ini.ReadString("AnonymizeTags", key + "Name", "")};
        // Example: Field1 incomplete, Field2 complete and Field3 without Element give two rows,
        // the built-in one and Field2; Field4 is not looked at. The result therefore holds at
        // least one row.
        if (row.Group.empty() || row.Element.empty()) {
            if (n != 1)
                break;
            row = {"0010", "0010", "Anonym", "Patienten Name"};
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void TNewEnhancedMove::ShowModal()
{
    ShowModalUntilHidden(this);
}

// Runs on each showing and brings back the state that zColorBtn2Click changed. The strip's height
// is set before BuildRows, because FitChangesNote computes from it, and FillCurrentValues comes
// last because it needs the finished edit fields.
void TNewEnhancedMove::FormShow()
{
    // The black strip lies under the skin's caption: as high as the caption
    // (20 pixels at the default font size), the rows below it.
    const int32_t spacing = std::max(AnonymiseSpacingHeight, SkinTitleSize);
    if (PanelSpacing->height() != spacing) {
        PanelSpacing->setGeometry(0, 0, AnonymiseWidth, spacing);
        Skin->ThemePanel(PanelSpacing);
        ScrollBox1->setGeometry(0, spacing, AnonymiseWidth, Panel1->height() - spacing);
    }
    zColorBtn1->setEnabled(true);
    zColorBtn2->setEnabled(true);
    labInfo->hide();
    labChanges->show();
    BuildRows();
    FillCurrentValues();
}

void TNewEnhancedMove::zColorBtn1Click()
{
    cancelled = true;
    Close();
}

void TNewEnhancedMove::zColorBtn2Click()
{
    // Both buttons are disabled before messages are processed, so a second click cannot start
    // another run or cancel this one. Processing them now lets the waiting text be painted before
    // the work begins.
    zColorBtn1->setEnabled(false);
    zColorBtn2->setEnabled(false);
    labChanges->hide();
    labInfo->show();
    anonymiseProcessMessages();
    // Override cursors are stacked, so this one needs exactly one restoreOverrideCursor. Catching
    // everything below makes sure that it is reached.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    anonymiseProcessMessages();
    // A name of an earlier send must never label this one.
    newPatientName.clear();
    bool applied = false;
    // An exception from ReadPatientName also counts as a failure, even though the edits are done
    // by then: the send is given up.
    try {
        applied = ApplyEdits();
        if (applied)
            ReadPatientName();
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Anonymisation failed, nothing is sent: " << e.what());
        applied = false;
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Anonymisation failed, nothing is sent.");
        applied = false;
    }
    QApplication::restoreOverrideCursor();
    // Files whose edits failed still hold the patient's data.
    cancelled = !applied;
    Close();
}

void TNewEnhancedMove::FitChangesNote()
{
    // heightForWidth gives the height of the wrapped text. It can be -1 when a label has no such
    // height, so one line of the font is the minimum.
    const int32_t width = labChanges->width();
    const int32_t needed = std::max(labChanges->heightForWidth(width), labChanges->fontMetrics().height());
    // The band keeps at least its designed height, and leaves the rows'
    // area room for two rows at least.
    const int32_t spacing = PanelSpacing->height();
    // With a strip of 20 the band lies between 50 and 490 - 20 - 80 = 390. A text needing 30 keeps
    // the band at 50; one needing 70 makes it 74 and leaves a body of 416.
    const int32_t band = std::clamp(needed + 4, AnonymiseMenuHeight,
                                    AnonymiseHeight - spacing - 2 * AnonymiseRowHeight);
    const int32_t body = AnonymiseHeight - band;
    Panel1->setGeometry(0, 0, AnonymiseWidth, body);
    ScrollBox1->setGeometry(0, spacing, AnonymiseWidth, body - spacing);
    panMenu->setGeometry(0, body, AnonymiseWidth, band);
    labChanges->setGeometry(24, 2, width, band - 4);
}

void TNewEnhancedMove::BuildRows()
{
    // The old rows are deleted at once, not later: the new ones take the same object names, and
    // RowPanel would otherwise find an old one. The list is a copy, so deleting during the loop is
    // fine.
    for (QWidget* child : m_rowArea->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    const std::vector<AnonymiseRow> rows = ReadRows();
    labChanges->setText(QString::fromStdString(ChangesText(rows)));
    labChanges->setToolTip(labChanges->text());
    // Must come before the height of the scroll box is read, because a longer note makes that box
    // smaller.
    FitChangesNote();
    const int32_t viewHeight = ScrollBox1->height();
    int32_t width = AnonymiseWidth;
    // Room for the vertical scroll bar is taken off only when it will appear. With 420 pixels of
    // height, 10 rows need 400 and keep the full width; 11 need 440 and become narrower.
    if (static_cast<int32_t>(rows.size()) * AnonymiseRowHeight > viewHeight)
        width -= ScrollBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int32_t top = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const AnonymiseRow& row = rows[i];
        const TQVString n = std::to_string(i + 1);
        // Each row takes its own draw, even when its Default has no marker. 32768 is a power of
        // two, so the remainder of the 32-bit draw favours no value.
        const TQVString value = anonymiseReplaceRandom(row.Default, static_cast<uint32_t>(RandomSource() % 32768u));
        auto* panel = new TPanel(m_rowArea);
        panel->setObjectName(QString::fromStdString("Anonym_Back_" + n));
        panel->setGeometry(0, top, width, AnonymiseRowHeight);
        panel->SetCaption(row.Name);
        Skin->ThemePanel(panel);
        anonymiseLabel(panel, "Anonym_Name_" + n, row.Name, 40, 205);
        anonymiseLabel(panel, "Anonym_GrEl_" + n, "0x" + row.Group + "  0x" + row.Element, 250, 195);
        // An empty Default leaves the field empty, and that is the sign for FillCurrentValues to
        // look up the file's own value.
        auto* edit = new QLineEdit(QString::fromStdString(value), panel);
        edit->setObjectName(QString::fromStdString("Anonym_Value_" + n));
        edit->setGeometry(450, 2, 250, std::clamp(edit->sizeHint().height(), 21, AnonymiseRowHeight - 4));
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, ColourOfRef(AnonymiseValueColour));
        palette.setColor(QPalette::Text, Qt::white);
        edit->setPalette(palette);
        // Needed because the row area may already be visible: Qt keeps a child added to a visible
        // parent hidden until it is shown.
        panel->show();
        top += AnonymiseRowHeight;
    }
    // The filler takes the rest of the box below the rows.
    auto* filler = new TPanel(m_rowArea);
    filler->setObjectName("Anonym_Filler");
    // Three rows in a box of 420 end at 120 and leave a filler of 300. When the rows overflow the
    // box the filler's height is 0.
    filler->setGeometry(0, top, width, std::max(0, viewHeight - top));
    Skin->ThemePanel(filler);
    filler->show();
    m_rowArea->resize(width, std::max(top, viewHeight));
}

// The object names given in BuildRows are the only link from a row number to its controls. Numbers
// start at 1 without gaps, so the first null marks the end of the rows.
TPanel* TNewEnhancedMove::RowPanel(int32_t n) const
{
    return m_rowArea->findChild<TPanel*>(QString::fromStdString("Anonym_Back_" + std::to_string(n)),
                                         Qt::FindDirectChildrenOnly);
}

QLineEdit* TNewEnhancedMove::RowValue(int32_t n) const
{
    TPanel* panel = RowPanel(n);
    return panel != nullptr ? panel->findChild<QLineEdit*>(QString::fromStdString("Anonym_Value_" + std::to_string(n)))
                            : nullptr;
}

std::vector<std::string> TNewEnhancedMove::FolderFiles(const TQVString& folder, bool processMessages)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, just like an empty folder; callers
    // cannot tell the two apart. The smart pointer closes the directory on each way out.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        struct stat st {};
        // The type comes from fstatat without following links, so a link to a regular file is left
        // out too. An entry that vanished since readdir fails the call and is skipped.
        if (name != "." && name != ".." &&
            ::fstatat(::dirfd(dir.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
        if (processMessages)
            anonymiseProcessMessages();
    }
    return names;
}

// First means first in the folder's own listing order, not by name, and any regular file counts,
// whatever its extension. The whole folder is listed to find it.
TQVString TNewEnhancedMove::FirstFolderFile(const TQVString& folder)
{
    const std::vector<std::string> names = FolderFiles(folder, true);
    return names.empty() ? TQVString() : anonymiseJoin(folder, names.front());
}

void TNewEnhancedMove::FillCurrentValues()
{
    // The object stays registered until this method returns, so one read of the file serves all
    // rows.
    const AnonymiseFirstFile first(m_store, workFolder);
    if (!first.Loaded())
        return;
    const std::vector<AnonymiseRow> rows = ReadRows();
    for (int32_t n = 1; RowPanel(n) != nullptr; ++n) {
        QLineEdit* edit = RowValue(n);
        // A value that is already there, from the settings, is kept. The last test guards the
        // index into the rows, which were read anew from the settings.
        if (edit == nullptr || !edit->text().isEmpty() || n > static_cast<int32_t>(rows.size()))
            continue;
        const AnonymiseRow& row = rows[static_cast<size_t>(n - 1)];
        uint16_t group = 0;
        uint16_t element = 0;
        if (!anonymiseTagNumber(row.Group, group) || !anonymiseTagNumber(row.Element, element)) {
            QV_LOG(QV_LOG_WARN, "AnonymizeTags row " << n << ": no hexadecimal tag (" << row.Group << ","
                                                     << row.Element << ")");
            continue;
        }
        TQVString value;
        // An element without a value leaves the field empty.
        if (first.Text(group, element, value))
            edit->setText(QString::fromStdString(value));
    }
}

// Builds two forms side by side: Arguments is the list of separate words, Text a readable line
// with quotes and the file mask for the log.
QVToolCommand TNewEnhancedMove::BuildModifyCommand(const TQVString& charset) const
{
    QVToolCommand command;
    command.Arguments.push_back(ModifyTool);
    for (std::string& word : SplitWindowsArguments(ModifyParams))
        command.Arguments.push_back(std::move(word));
    command.Text = ModifyTool + " " + ModifyParams + " ";
    const std::vector<AnonymiseRow> rows = ReadRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const QLineEdit* edit = RowValue(static_cast<int32_t>(i + 1));
        if (edit == nullptr)
            continue;
        // For the built-in row the argument is "(0010, 0010)=Anonym". A field the user emptied is
        // still passed, with nothing after the equals sign. Text keeps the value as typed, while
        // the argument is converted to the files' character set.
        const std::string value = edit->text().toStdString();
        const std::string tag = "(" + rows[i].Group + ", " + rows[i].Element + ")=";
        // One argument whatever the value holds: no quote or blank in it can
        // add an option or a file.
        command.Arguments.push_back("-i");
        command.Arguments.push_back(tag + ValueInCharacterSet(value, charset));
        command.Text += " -i \"" + tag + value + "\" ";
    }
    const TQVString mask = workFolder + "*.dcm";
    command.Text += "\"" + mask + "\"";
    // The mask is expanded here (and only the mask): the tool gets the files.
    std::vector<std::string> files;
    for (const std::string& name : FolderFiles(workFolder, false)) {
        if (QVWildcardMatch("*.dcm", name))
            files.push_back(anonymiseJoin(workFolder, name));
    }
    // The folder lists its entries in no particular order; sorting makes the argument order
    // repeatable.
    std::sort(files.begin(), files.end());
    // Without a matching file the mask itself becomes the file argument, so the list never ends
    // without one.
    if (files.empty())
        files.push_back(mask);
    command.Arguments.insert(command.Arguments.end(), files.begin(), files.end());
    return command;
}

// The character set is read before the command is built, since the typed values are encoded with
// it. It comes from one file and is applied to the values for the whole folder.
bool TNewEnhancedMove::ApplyEdits()
{
    // The imaging library hands values out as UTF-8 and names that set for
    // every object: the file's own Specific Character Set is read here.
    const TQVString first = FirstFolderFile(workFolder);
    const TQVString charset = first.empty() ? TQVString() : TQVString(QVReadFileCharacterSet(first));
    TQVString output;
    TQVString status;
    // The status text decides: anything but "Fertig" is a failure, including a status that was
    // left empty.
    RunToolCommand(std::make_unique<QVSingleMoveHandler>("", 0, "", "", "", "", 0, "", "", false, "",
                                                         BuildModifyCommand(charset)),
                   &output, &status);
    if (status != "Fertig") {
        QV_LOG(QV_LOG_ERROR, "The header modify tool failed, the copies are not sent: " << output);
        return false;
    }
    // The tool's backups hold the original values.
    for (const std::string& name : FolderFiles(workFolder, false)) {
        // The names were collected before the first deletion, so removing files does not disturb
        // the listing. The first backup that cannot be deleted ends the run with false; those
        // before it are already gone.
        if (!QVWildcardMatch("*.bak", name))
            continue;
        const TQVString path = anonymiseJoin(workFolder, name);
        if (::unlink(path.c_str()) != 0) {
            QV_LOG(QV_LOG_ERROR, "Cannot delete the backup " << path << ", the copies are not sent: "
                                                             << std::strerror(errno));
            return false;
        }
    }
    return true;
}

// Must run after ApplyEdits has removed the backups: the first file may have any extension, so a
// leftover backup could supply the original name. Without a value newPatientName keeps its
// content, which is why zColorBtn2Click clears it beforehand.
void TNewEnhancedMove::ReadPatientName()
{
    const AnonymiseFirstFile first(m_store, workFolder);
    TQVString name;
    if (first.Text(0x0010, 0x0010, name))
        newPatientName = name;
}
