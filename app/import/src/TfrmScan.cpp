#include "TfrmScan.h"

#include "AttachedImageNames.h"
#include "ControllerGlobals.h"
#include "ImportProgramCalls.h"
#include "PacedCall.h"
#include "QVDicomDataset.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "ReleaseBeside.h"
#include "RowValues.h"
#include "ScanListRows.h"
#include "SeriesThumbnailIndex.h"
#include "SettingsGlobals.h"
#include "TInsertOptions.h"
#include "TListView.h"
#include "TOpticalDriveData.h"

#include <cmath>
#include <memory>

TfrmScan* frmScan = nullptr;

bool ScanStopped(const TOpticalDriveData* drive)
{
    return StopFlag || drive->StopRequested != 0;
}

void TfrmScan::InsertScanResults(TOpticalDriveData* drive)
{
    if (drive == nullptr || drive->ScanList == nullptr || drive->Tree == nullptr || !ImportCalls.InsertSeriesRow) {
        QV_LOG(QV_LOG_ERROR, "InsertScanResults: no page, scan list, study tree or controller form");
        return;
    }
    if (ScanStopped(drive))
        return;
    TListView& list = *drive->ScanList;
    SortScanList(list, [this] { ProcessMessages(); });
    // The text is looked up once: each look-up reads the language file.
    const TQVString inserting = GetUiText(658);
    SetStatusText(drive, "CURRENT_STATUS", inserting);

    // Only the web portal's download folder attaches a file name once: its
    // downloads land there again and again. The downloads page ("DL") is that
    // folder's page.
    const bool downloadFolder =
        drive->Name == "DL" || FolderWithoutSeparator(drive->Name) == FolderWithoutSeparator(BaseDir);

    // The series of the rows, grouped once; made again should the list
    // change while messages are processed.
    SeriesThumbnailIndex thumbnails;
    // A page without status labels (the downloads page) processes no
    // messages with its texts: thousands of rows would keep the windows
    // from answering for seconds.
    PacedCall messages([this] { ProcessMessages(); });
    // The names of the files attached so far, by series: each file is
    // looked up among them, not held against every file of its series.
    AttachedImageNames attachedNames;
    // The percentage is shown as it changes, not again for each of a
    // million rows.
    int32_t shownPercent = -1;
    for (int32_t i = 0; i < list.Items().Count() && !ScanStopped(drive); ++i) {
        messages.Tick();
        const int32_t rows = list.Items().Count();
        const auto percent = static_cast<int32_t>(std::trunc(100.0 / rows * i));
        if (percent != shownPercent) {
            shownPercent = percent;
            SetStatusText(drive, "CURRENT_STATUS", inserting + "(" + TQVString(percent) + "%)");
        }
        TListItem* row = list.Items().Item(i);
        if (row == nullptr)
            break;

        if (FindBestThumb && !thumbnails.Describes(list))
            thumbnails = SeriesThumbnailIndex(list, [this] { ProcessMessages(); });
        TQVString thumbnail = ImportCalls.FindBestThumbnail ? ImportCalls.FindBestThumbnail(row, thumbnails) : TQVString();
        if (thumbnail.empty())
            thumbnail = ScanValue(*row, ScanColumn::Thumbnail);
        if (thumbnail.empty())
            thumbnail = ImportCalls.DefaultThumbnailPath
                            ? ImportCalls.DefaultThumbnailPath(ScanValue(*row, ScanColumn::File))
                            : TQVString();

        // Column 1 is "DD.MM.YYYY" + "§" + study UID where the reader knows
        // both, else a date alone. A file without a study date (many
        // converters write none) gives "§" + UID: its date stays empty and
        // its UID keeps it apart from other studies without a date.
        const TQVString study = ScanValue(*row, ScanColumn::StudyDate);
        static const std::string Section = "§";
        const size_t dateLength = study.compare(0, Section.size(), Section) == 0 ? 0 : 10;
        const bool split = study.size() >= dateLength + Section.size() &&
                           study.compare(dateLength, Section.size(), Section) == 0;
        const TQVString studyDate = split ? TQVString(study.substr(0, dateLength)) : study;
        const TQVString studyUid = split ? TQVString(study.substr(dateLength + Section.size())) : TQVString();

        auto dataset = std::make_unique<QVDicomDataset>();
        IQVDataset* data = dataset.get();
        rowvalues::Put(data, 0x0010, 0x0010, row->Caption);
        rowvalues::Put(data, 0x0010, 0x0030, ScanValue(*row, ScanColumn::BirthDate));
        rowvalues::Put(data, 0x0010, 0x0020, ScanValue(*row, ScanColumn::PatientId));
        rowvalues::Put(data, 0x0010, 0x0040, ScanValue(*row, ScanColumn::Sex));
        rowvalues::Put(data, 0x0008, 0x1030, ScanValue(*row, ScanColumn::StudyDescription));
        rowvalues::Put(data, 0x0008, 0x0020, studyDate);
        // The study's time and accession number as the file has them, or
        // none: a row never shows a midnight the file does not say.
        rowvalues::Put(data, 0x0008, 0x0030, ScanValue(*row, ScanColumn::StudyTime));
        rowvalues::Put(data, 0x0008, 0x0060, ScanValue(*row, ScanColumn::Modality));
        rowvalues::Put(data, 0x0020, 0x000E, ScanValue(*row, ScanColumn::SeriesUid));
        rowvalues::Put(data, 0x0020, 0x0011, ScanValue(*row, ScanColumn::SeriesNumber));
        rowvalues::Put(data, 0x0020, 0x000D, studyUid);
        rowvalues::Put(data, 0x0008, 0x0050, ScanValue(*row, ScanColumn::AccessionNumber));
        rowvalues::Put(data, 0x9911, 0x10AC, ScanValue(*row, ScanColumn::Scout) == "1" ? "1" : "0");
        rowvalues::Put(data, 0x9911, 0x10AD, "1");
        rowvalues::Put(data, 0x9911, 0x10B0, thumbnail);
        rowvalues::Put(data, 0x9911, 0x10B2, ScanValue(*row, ScanColumn::Scout));
        rowvalues::Put(data, 0x0008, 0x103E, ScanValue(*row, ScanColumn::SeriesDescription));
        rowvalues::Put(data, 0x9911, 0x10B8, ScanValue(*row, ScanColumn::Frames));
        rowvalues::Put(data, 0x9911, 0x10BA, ScanValue(*row, ScanColumn::BitsAllocated));
        rowvalues::Put(data, 0x9911, 0x10AE, ScanValue(*row, ScanColumn::ImageColumns));
        rowvalues::Put(data, 0x9911, 0x10AF, ScanValue(*row, ScanColumn::ImageRows));

        // The copy of the row goes with its series item; the tree takes it
        // over only when it attaches it.
        auto entry = std::make_unique<TListItem>();
        entry->Assign(*row);
        entry->Data = data;
        TInsertOptions options;
        options.AttachListItem = 1;
        options.ExpandPatient = 0;
        options.ExpandStudy = 0;
        options.KeepDuplicates = downloadFolder ? 0 : 1;
        options.ListItem = entry.get();
        options.AttachedNames = &attachedNames;
        ImportCalls.InsertSeriesRow(data, drive->Tree, &options);
        if (options.ListItem == nullptr) {
            (void)entry.release();
            (void)dataset.release();
        }
    }
    // The names and thumbnails of a million files take a second and more to
    // free: beside the window, which answers meanwhile.
    ReleaseBeside([this] { ProcessMessages(); }, std::make_unique<SeriesThumbnailIndex>(std::move(thumbnails)),
                  std::make_unique<AttachedImageNames>(std::move(attachedNames)));
    if (list.Items().Count() == 0)
        SetStatusText(drive, "CURRENT_STATUS", GetUiText(657));
}
