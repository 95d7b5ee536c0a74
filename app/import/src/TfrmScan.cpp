#include "TfrmScan.h"

#include "AttachedImageNames.h"
#include "ControllerGlobals.h"
#include "IQVDataset.h"
#include "ImportProgramCalls.h"
#include "PacedCall.h"
#include "QVLanguage.h"
#include "QVLog.h"
#include "ReleaseBeside.h"
#include "ScanListRows.h"
#include "SeriesImageRow.h"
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
        // No series of one image without data: the import tells such
        // objects by their kind.
        if (!IsListedAsImage(*row))
            continue;

        if (FindBestThumb && !thumbnails.Describes(list))
            thumbnails = SeriesThumbnailIndex(list, [this] { ProcessMessages(); });
        TQVString thumbnail = ImportCalls.FindBestThumbnail ? ImportCalls.FindBestThumbnail(row, thumbnails) : TQVString();
        if (thumbnail.empty())
            thumbnail = ScanValue(*row, ScanColumn::Thumbnail);
        if (thumbnail.empty())
            thumbnail = ImportCalls.DefaultThumbnailPath
                            ? ImportCalls.DefaultThumbnailPath(ScanValue(*row, ScanColumn::File))
                            : TQVString();

        // The entry goes with its series item, the tree takes it over only
        // when it attaches it. It keeps the row's values in its columns, the
        // thumbnail chosen here among them; the dataset the tree reads is
        // made for this call only.
        auto entry = std::make_unique<TListItem>();
        entry->Assign(*row);
        SetScanValue(*entry, ScanColumn::Thumbnail, thumbnail);
        KeepValuesInColumns(*entry);
        const std::unique_ptr<IQVDataset> dataset = ColumnsDataset(*entry);
        IQVDataset* data = dataset.get();
        TInsertOptions options;
        options.AttachListItem = 1;
        options.ExpandPatient = 0;
        options.ExpandStudy = 0;
        options.KeepDuplicates = downloadFolder ? 0 : 1;
        options.ListItem = entry.get();
        options.AttachedNames = &attachedNames;
        ImportCalls.InsertSeriesRow(data, drive->Tree, &options);
        if (options.ListItem == nullptr)
            (void)entry.release();
    }
    // An index naming its files again and again (or a folder downloaded
    // to again and again) is told once, not with each of its entries.
    if (attachedNames.RepeatedNames() > 0)
        QV_LOG(downloadFolder ? QV_LOG_INFO : QV_LOG_WARN,
               "Page " << drive->Name << ": " << attachedNames.RepeatedNames()
                       << " file entries repeat a name already in their series"
                       << (downloadFolder ? ", attached once" : ", kept"));
    // The names and thumbnails of a million files take a second and more to
    // free: beside the window, which answers meanwhile.
    ReleaseBeside([this] { ProcessMessages(); }, std::make_unique<SeriesThumbnailIndex>(std::move(thumbnails)),
                  std::make_unique<AttachedImageNames>(std::move(attachedNames)));
    if (list.Items().Count() == 0)
        SetStatusText(drive, "CURRENT_STATUS",
                      drive->UnreadableFolder.empty() ? GetUiText(657)
                                                      : UnreadableFolderStatus(drive->UnreadableFolder));
}
