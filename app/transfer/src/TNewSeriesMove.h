#pragma once
// The send and export dialog: on the left a source (a tab of the navigator)
// and a copy of its study tree whose check marks are the selection; on the
// right a destination: a DICOM node, a removable drive or scan folder of the
// navigator, or any folder. "Senden" moves ticked archive data to the node
// (C-MOVE jobs asked of the archive) or stores ticked local files there (one
// C-STORE job); the jobs run in the transfer monitor. The start-up sequence
// makes the one instance, hidden; the tool bar shows it. GUI thread only.
//
// The copied items share the navigator's TItemData records: the dialog never
// makes or frees them, and the navigator empties the dialog's tree before it
// frees records of the tree the copy was made from (ElTree1->Tag).

#include "TForm.h"
#include "TQVString.h"

#include <cstdint>
#include <functional>

class IQVDataset;
class QCheckBox;
class QComboBox;
class QLabel;
class QLocale;
class QLineEdit;
class TElPageControl;
class TElShellTree;
class TElTree;
class TzColorBtn;
class TElTreeItem;
class TFileCopy;
class TNewEnhancedMove;
class TItemData;
struct ProgramContext;

class TNewSeriesMove : public TForm
{
public:
    // context: handed on to the copy window of an export.
    TNewSeriesMove(QWidget* owner, ProgramContext& context);
    ~TNewSeriesMove() override;

    // Controls.
    QComboBox* TreeSelection = nullptr;
    QComboBox* DestSelection = nullptr;
    // The selection tree; its Tag holds the navigator tree it copies.
    TElTree* ElTree1 = nullptr;
    // The destination tree: the DICOM nodes (DicomNodeList.h).
    TElTree* ElTree2 = nullptr;
    QWidget* panDICOM = nullptr;
    QWidget* panExport = nullptr;
    QWidget* panDirectory = nullptr;
    QCheckBox* cbEnhanced = nullptr;
    // The folder tree of the directory panel and the chosen path.
    TElShellTree* ElShellTree1 = nullptr;
    QLineEdit* edPath = nullptr;
    TElPageControl* ElPageControl1 = nullptr;
    TElPageControl* ElPageControl2 = nullptr;
    TzColorBtn* btnCancel = nullptr;
    TzColorBtn* btnSend = nullptr;
    TzColorBtn* btnAbort = nullptr;
    TzColorBtn* btnCopy = nullptr;
    TzColorBtn* btnCancel2 = nullptr;
    TzColorBtn* btnCopy2 = nullptr;
    // The device panel's labels, and its hidden picture and "Datenträger
    // Löschen" button (whose click does nothing).
    QLabel* labDev = nullptr;
    QLabel* labSize = nullptr;
    QLabel* labFree = nullptr;
    QLabel* labTyp = nullptr;
    QLabel* Image1 = nullptr;
    TzColorBtn* zColorBtn3 = nullptr;
    // The format tabs' boxes; the device panel's twins end in "_2".
    QCheckBox* Subdir_DI = nullptr;
    QCheckBox* Index_DI = nullptr;
    QCheckBox* Subdir_BI = nullptr;
    QCheckBox* Anno_BI = nullptr;
    QCheckBox* Subdir_JP = nullptr;
    QCheckBox* Anno_JP = nullptr;
    QCheckBox* Subdir_DI_2 = nullptr;
    QCheckBox* Index_DI_2 = nullptr;
    QCheckBox* Subdir_BI_2 = nullptr;
    QCheckBox* Anno_BI_2 = nullptr;
    QCheckBox* Subdir_JP_2 = nullptr;
    QCheckBox* Anno_JP_2 = nullptr;
    QComboBox* Color_BI = nullptr;
    QComboBox* Size_BI = nullptr;
    QComboBox* Quality_JP = nullptr;
    QComboBox* Size_JP = nullptr;
    QComboBox* Color_BI_2 = nullptr;
    QComboBox* Size_BI_2 = nullptr;
    QComboBox* Quality_JP_2 = nullptr;
    QComboBox* Size_JP_2 = nullptr;

    // Showing: the remembered node, both lists, the option defaults, and
    // "Anonymisieren" cleared.
    void FormShow();
    void FillSourcesAndDestinations();
    // Copies the chosen source tree into the dialog's tree again.
    void TreeSelectionChange(QObject* sender);
    void DestSelectionChange(QObject* sender);
    void CopyTree(TElTree* source, TElTree* target);
    // Ticks the study the active viewport shows and the studies of its
    // patient with the same study date and time; nothing when none is shown.
    void PreselectCurrentStudy(TElTree* tree);
    // The Study Instance UID of the active viewport's series; empty when no
    // viewport is active or its series has no read image.
    static TQVString ShownStudyUid();
    // The user changed a mark: the subtree follows, and the parents up to
    // two levels are ticked when all their children are, or cleared.
    void ElTree1ItemChecked(TElTree* sender, TElTreeItem* item);
    void ElTree1MouseDown(Qt::MouseButton button);
    void ElTree1ItemDeletion(TElTree* sender, TElTreeItem* item);
    void RestoreNodeSelection();
    void SaveNodeSelection();
    void ElShellTree1AfterSelectionChange();
    void btnCancelClick();

    // "Senden".
    void btnSendClick();
    // What "Senden" says when no file of this machine is ticked.
    static constexpr const char* NothingChosenText =
        "Es ist nichts zum Senden ausgewählt. Bitte kreuzen Sie die Serien oder Studien an, deren Bilder gesendet "
        "werden sollen.";
    TQVString CollectCheckedFiles(TQVString& patientName, TQVString& studyText);
    TQVString CollectItemFiles(TElTreeItem* item, TQVString& patientName, TQVString& studyText);
    TQVString GetSeriesFileList(TElTreeItem* item, TQVString& patientName, TQVString& studyText);
    // True when the job was made (false, logged, without a node row or a
    // list file).
    bool StartStoreJob(const TQVString& fileList, const TQVString& patientText, const TQVString& cleanupFolder,
                       bool removeFolder, const TQVString& studyText);
    void StartMoveJobs();
    void StartMoveForItem(TElTreeItem* item);
    void MovePatient(TElTreeItem* item);
    void MoveStudy(TElTreeItem* item);
    void MoveSeries(TElTreeItem* item);
    void StartMoveJob(IQVDataset& dataset, const TQVString& patientText, const TQVString& studyText);
    // The next free identifier file name (made empty, 0600), its number in
    // jobNumber; empty when no number is left.
    static TQVString NextMoveDatasetName(int32_t& jobNumber);
    // The monitor of the active viewport, 0 without one.
    static int32_t WorkingMonitor();

    // "Kopieren" (both panels): the ticked data into the chosen folder or
    // device, through the copy window (TFileCopy), which it shows modally
    // after closing the dialog. Messages for a missing folder, a missing
    // selection or a sub-folder that cannot be made; the dialog then stays.
    void btnCopyClick();
    // The device panel's labels for the chosen drive or scan folder: name,
    // type, and size and free space of its whole disk (empty when it cannot
    // be measured or a drive is not mounted).
    void ShowDeviceDetails();
    // The byte count in the unit (b, k, m, g, t, p, e in either case: 1024 to
    // the power 0 to 6); -1 for any other letter.
    static double SizeInUnit(char unit, uint64_t bytes);
    // "#,##0.0" with the locale's separators and " Byte" below 1 MiB, " MB"
    // below 1 GiB, " GB" below 1 TiB, else " TB".
    static TQVString FormatByteCount(uint64_t bytes, const QLocale& locale);

    // The options of the active format tab of a panel, as the copy window
    // takes them, and whether a patient sub-folder is made.
    struct ExportOptions
    {
        bool subFolder = true;
        bool createIndex = true;
        int32_t outputFormat = 0;
        bool withAnnotations = true;
        int32_t sizeIndex = 0;
        int32_t qualityIndex = 0;
        int32_t colourIndex = 0;
    };
    ExportOptions ReadExportOptions(bool devicePanel) const;
    // Runs the copy window the export made; empty: shows it modally.
    std::function<void(TFileCopy& window)> RunCopyWindowCall;
    // Whether the end of a copy is told: an export says where the images went;
    // the copy into an anonymised send's work folder is a step of the send,
    // whose folder is gone when the send has ended.
    enum class CopyEnd
    {
        TellWrittenFiles,
        Silent
    };
    // Closes the dialog and runs the copy window of the files into the
    // target folder (ending in "/"), placed on the working monitor.
    void RunCopyWindow(const TQVString& files, const TQVString& target, bool archiveSource,
                       const ExportOptions& options, int32_t monitor, CopyEnd end);
    // Shows the transfer monitor, placed on the monitor when it was hidden.
    static void ShowTransferMonitor(int32_t monitor);

    // "Senden" with "Anonymisieren": the ticked files copied into a work
    // folder of their own (TMPDIR/Devodir/<patient>[k]/, 0700), anonymised
    // there in the anonymise window (TNewEnhancedMove), and stored by one job
    // that removes the folder when it ends. Cancelled or failed: the folder
    // is deleted and no job is made; no usable folder: a message, nothing
    // copied.
    void StartAnonymisedSend();
    // folder + name + line feed for each regular file of the folder, in the
    // order the folder lists them.
    static TQVString ListFolderFiles(const TQVString& folder);
    // Runs the anonymise window; empty: shows it modally.
    std::function<void(TNewEnhancedMove& window)> RunAnonymiseWindowCall;

    // Empties a temporary folder and removes it: every file directly in it
    // (a link itself, never what it points to), then the folder. What cannot
    // be removed stays, with a WARN line.
    static void DeleteFolder(const TQVString& folder);

    // The job number counter of the dialog's identifier and list files.
    static int32_t MoveDatasetCounter;

protected:
    // A grown dialog places its panels and their skin pictures anew.
    void resizeEvent(QResizeEvent* event) override;

private:
    // The study tree as wide as the navigator's, whose row drawing it uses,
    // and as its rows' texts need; the dialog grows for it within its screen.
    void fitStudyTreeToRows();

    ProgramContext& m_context;
    bool m_sortFlagBefore = false;
};

// The instance; null until the start-up sequence makes it.
extern TNewSeriesMove* NewSeriesMove;

// Table A of the patient texts of local data: ' " ! ? become "_".
TQVString CleanSendPatientName(const TQVString& name);
