// The send dialog's export to a folder or device. It only prepares the job:
// what the chosen drive or scan folder is (type, size, free space), where to
// write and with which format tab's options, the patient sub-folder. The
// copying itself is the copy window's.

#include "TNewSeriesMove.h"

#include "ConnectionStatus.h"
#include "FormatFloat.h"
#include "QVLog.h"
#include "TApplication.h"
#include "TElPageControl.h"
#include "TFileCopy.h"
#include "TNavigationForm.h"
#include "TOpticalDriveData.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* NoDetails = "Keine Details.";
// The message window's kind with the warning picture.
constexpr int32_t WarningMessageKind = 3;

// The navigator's page, from the third on, whose caption is the text and
// that carries a media record; null when there is none.
TOpticalDriveData* exportDeviceRecord(const TQVString& caption)
{
    // Without a navigator, pages is null and the loop condition ends the search before any access,
    // so callers get null. Page indexes 0 and 1 are skipped even when their caption matches.
    TElPageControl* pages = NavigationForm != nullptr ? NavigationForm->ElPageControl1 : nullptr;
    for (int32_t i = 2; pages != nullptr && i < pages->PageCount(); ++i) {
        if (pages->Pages(i)->Caption() != caption)
            continue;
        // A page with the right caption but no record does not end the search, since a later page
        // with the same caption may still carry one.
        if (TOpticalDriveData* record = TNavigationForm::PageRecord(pages->Pages(i)))
            return record;
    }
    return nullptr;
}

void exportMessage(const TQVString& text, const TQVString& details)
{
    ShowServerMessage(MonitorIndexAtCursor(), 0, text, details);
}

} // namespace

// The unit's position in "bkmgtpe" is the number of divisions by 1024: 'm' stands at index 2, so
// 3145728 bytes become 3.0. Upper and lower case count alike, and a letter outside the list gives
// -1.0, which no real size can produce.
double TNewSeriesMove::SizeInUnit(char unit, uint64_t bytes)
{
    static const std::string Units = "bkmgtpe";
    const size_t steps = Units.find(static_cast<char>(std::tolower(static_cast<unsigned char>(unit))));
    if (unit == '\0' || steps == std::string::npos)
        return -1.0;
    double value = static_cast<double>(bytes);
    for (size_t i = 0; i < steps; ++i)
        value /= 1024.0;
    return value;
}

// Picks the largest unit of which the count holds at least one, starting from terabytes as the
// default for everything from 2^40 up. There is no kilobyte step: 524288 is still shown in bytes,
// while 1572864 becomes 1.5 MB. The locale only affects how the number is written.
TQVString TNewSeriesMove::FormatByteCount(uint64_t bytes, const QLocale& locale)
{
    char unit = 't';
    const char* name = "TB";
    if (bytes < (uint64_t{1} << 20)) {
        unit = 'b';
        name = "Byte";
    } else if (bytes < (uint64_t{1} << 30)) {
        unit = 'm';
        name = "MB";
    } else if (bytes < (uint64_t{1} << 40)) {
        unit = 'g';
        name = "GB";
    }
    return FormatFloat("#,##0.0", SizeInUnit(unit, bytes), locale) + " " + name;
}

void TNewSeriesMove::ShowDeviceDetails()
{
    // The labels are emptied first because every early return below relies on it; otherwise the
    // figures of the previously chosen device would stay beside the new choice.
    for (QLabel* label : {labDev, labSize, labFree, labTyp})
        label->clear();
    const TQVString destination = DestSelection->currentText().toStdString();
    TOpticalDriveData* record = exportDeviceRecord(destination);
    if (record == nullptr)
        return;
    labDev->setText(QString::fromStdString(destination));
    // A record of another kind keeps the plain caption and an empty type label. Only a directory
    // replaces the caption, by its label followed by the name in brackets.
    if (record->Kind == "USB") {
        labTyp->setText(QStringLiteral("USB"));
    } else if (record->Kind == "DIR") {
        labTyp->setText(QStringLiteral("Verzeichnis"));
        labDev->setText(QString::fromStdString(record->Label + " (" + record->Name + ")"));
    }
    // A drive is measured at its mount point; without one, nothing is shown.
    const TQVString root = NavigationForm->MediaRoot(record);
    struct statvfs disk {};
    if (root.empty() || ::statvfs(root.c_str(), &disk) != 0)
        return;
    // The whole disk, not the part left to this user.
    const QLocale locale = Application != nullptr ? Application->UserLocale() : QLocale::system();
    // Block counts are in units of f_frsize, and the product is formed in 64 bits so that large
    // disks do not overflow. For example, 1000000 blocks of 4096 bytes are 4096000000 bytes, shown
    // as 3.8 GB.
    labSize->setText(QString::fromStdString(FormatByteCount(uint64_t{disk.f_blocks} * disk.f_frsize, locale)));
    labFree->setText(QString::fromStdString(FormatByteCount(uint64_t{disk.f_bfree} * disk.f_frsize, locale)));
}

// The dialog holds two parallel sets of format tabs: the controls ending in _2 belong to the
// device panel, the others to the folder export. The index of the active tab becomes the output
// format, and options that a tab does not offer keep the defaults of ExportOptions unless the case
// sets them.
TNewSeriesMove::ExportOptions TNewSeriesMove::ReadExportOptions(bool devicePanel) const
{
    TElPageControl* tabs = devicePanel ? ElPageControl2 : ElPageControl1;
    ExportOptions options;
    options.outputFormat = tabs->ActivePageIndex();
    switch (options.outputFormat) {
    case 0:
        options.subFolder = (devicePanel ? Subdir_DI_2 : Subdir_DI)->isChecked();
        options.createIndex = (devicePanel ? Index_DI_2 : Index_DI)->isChecked();
        options.withAnnotations = false;
        break;
    case 1:
        options.subFolder = (devicePanel ? Subdir_BI_2 : Subdir_BI)->isChecked();
        options.withAnnotations = (devicePanel ? Anno_BI_2 : Anno_BI)->isChecked();
        // A combo box without a selection reports -1; the lower limit turns that into its first
        // entry, so the copy window never gets a negative index.
        options.sizeIndex = std::max(0, (devicePanel ? Size_BI_2 : Size_BI)->currentIndex());
        options.colourIndex = std::max(0, (devicePanel ? Color_BI_2 : Color_BI)->currentIndex());
        options.createIndex = false;
        break;
    case 2:
        options.subFolder = (devicePanel ? Subdir_JP_2 : Subdir_JP)->isChecked();
        options.withAnnotations = (devicePanel ? Anno_JP_2 : Anno_JP)->isChecked();
        options.sizeIndex = std::max(0, (devicePanel ? Size_JP_2 : Size_JP)->currentIndex());
        options.qualityIndex = std::max(0, (devicePanel ? Quality_JP_2 : Quality_JP)->currentIndex());
        options.createIndex = false;
        break;
    default:
        // No known tab is active, for instance index -1. Format 0 is used then, but its check
        // boxes are not read, so the remaining options stay at their defaults.
        options.outputFormat = 0;
        break;
    }
    return options;
}

// Target and ticks are checked before anything is created on disk, so a refused export leaves no
// folder behind and the dialog stays open for another choice.
void TNewSeriesMove::btnCopyClick()
{
    // 1. Target and options.
    const bool folderExport = DestSelection->currentIndex() == DestSelection->count() - 1;
    TQVString target;
    // The last entry of the selection stands for a freely typed folder, the others for devices. An
    // empty selection also lands here, because its index -1 equals a count of 0 less one.
    if (folderExport) {
        target = edPath->text().toStdString();
    } else if (TOpticalDriveData* record = exportDeviceRecord(DestSelection->currentText().toStdString())) {
        target = NavigationForm->MediaRoot(record);
    }
    const ExportOptions options = ReadExportOptions(!folderExport);
    // 2., 3.
    if (!target.empty() && target.back() != '/')
        target += "/";
    // This also catches a device whose page has no record or whose media root is empty, not just
    // an empty path field.
    if (target.empty()) {
        exportMessage("Bitte wählen Sie ein Verzeichnis aus.", NoDetails);
        return;
    }
    // 4.
    bool ticked = false;
    // One tick at any level of the tree is enough, and the loop stops at the first.
    for (int32_t i = 0; i < ElTree1->Items().Count() && !ticked; ++i)
        ticked = ElTree1->Items().Item(i)->Checked();
    if (!ticked) {
        exportMessage("Bitte wählen Sie die Daten aus die Sie versenden möchten.", NoDetails);
        return;
    }
    // 5.
    TQVString patientName;
    TQVString studyText;
    const TQVString files = CollectCheckedFiles(patientName, studyText);
    patientName = CleanSendPatientName(patientName);
    // 6. The patient's own sub-folder, numbered when it exists already.
    if (options.subFolder) {
        TQVString name = patientName;
        // A slash in the name would split it into nested folders: "A/B" becomes "A_B" and stays
        // one folder.
        for (char& c : name) {
            if (c == '\\' || c == '/')
                c = '_';
        }
        // The first round uses the bare name, the later ones append 0 to 98: "X", "X0", "X1" and
        // so on. A name already in use is passed over, so images are not mixed into an earlier
        // export's folder.
        for (int32_t k = -1; k < 99; ++k) {
            const TQVString candidate = target + name + (k < 0 ? TQVString() : TQVString(std::to_string(k))) + "/";
            std::error_code error;
            // The overload with an error code does not throw. A failed check counts as "does not
            // exist" and goes on to the creation below, which then reports the problem.
            if (std::filesystem::exists(std::filesystem::path(static_cast<const std::string&>(candidate)), error))
                continue;
            std::filesystem::create_directories(std::filesystem::path(static_cast<const std::string&>(candidate)),
                                                error);
            if (error) {
                QV_LOG(QV_LOG_ERROR, "Export: cannot create " << candidate << ": " << error.message());
                exportMessage("Das Verzeichnis kann nicht angelegt werden.\n", "Exception Meldung:\n " + error.message());
                return;
            }
            // The target only changes once the new folder is really there.
            if (std::filesystem::is_directory(std::filesystem::path(static_cast<const std::string&>(candidate)),
                                              error)) {
                target = candidate;
                break;
            }
        }
    }
    // 7. The copy window runs while it is shown modally.
    RunCopyWindow(files, target, TreeSelection->currentIndex() == 0, options, WorkingMonitor(),
                  CopyEnd::TellWrittenFiles);
}

// Every setting must be in the copy window before it is shown, because it works while it is modal.
// The window lives until this method returns, so its result can still be read after it has closed.
void TNewSeriesMove::RunCopyWindow(const TQVString& files, const TQVString& target, bool archiveSource,
                                   const ExportOptions& options, int32_t monitor, CopyEnd end)
{
    auto copy = std::make_unique<TFileCopy>(nullptr, m_context);
    copy->fileList = files;
    copy->targetFolder = target;
    copy->archiveSource = archiveSource;
    copy->createIndex = options.createIndex;
    copy->outputFormat = options.outputFormat;
    copy->withAnnotations = options.withAnnotations;
    copy->sizeIndex = options.sizeIndex;
    copy->qualityIndex = options.qualityIndex;
    copy->colourIndex = options.colourIndex;
    PlaceOnMonitorFrame(copy.get(), monitor);
    copy->Tag = monitor;
    Close();
    // When this call is set it takes the place of both the modal run and the closing message. The
    // window is destroyed on return, so the call must not keep the reference.
    if (RunCopyWindowCall) {
        RunCopyWindowCall(*copy);
        return;
    }
    copy->ShowModal();
    // The copy window has closed: where the images went and how many, and
    // a warning of what did not.
    if (end == CopyEnd::TellWrittenFiles)
        ShowProgramMessage(monitor, copy->SomethingNotWritten() ? WarningMessageKind : 0, "Export",
                           copy->WrittenFilesText(), NoDetails);
}
