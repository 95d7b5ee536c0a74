// The DICOMDIR of a medium or folder as scan-list rows of a media page,
// without opening any image file.

#include "TfrmScan.h"

#include "DicomDirRows.h"
#include "QVLanguage.h"
#include "ScanListRows.h"
#include "TApplication.h"
#include "TListView.h"
#include "TOpticalDriveData.h"

int32_t TfrmScan::ReadDicomDir(TOpticalDriveData* drive, const TQVString& folder)
{
    if (drive == nullptr)
        return -5;
    SetStatusText(drive, "CURRENT_STATUS", GetUiText(656));
    SetStatusText(drive, "INDEX_USED_VALUE", "DICOMDIR");
    SetStatusText(drive, "FILES_FOUND_VALUE", "0");
    SetStatusText(drive, "FILES_NAME_VALUE", "");

    const TQVString base = FolderWithoutSeparator(folder);
    const TQVString path = ResolveIndexPath(base, "DICOMDIR");
    if (!IndexFileExists(path))
        return -1;
    int32_t found = 0;
    const int32_t result = ReadDicomDirRows(path, base, [&](const TQVString& caption, ScanRowColumns& columns) {
        ++found;
        SetStatusText(drive, "FILES_FOUND_VALUE", TQVString(found));
        SetStatusText(drive, "FILES_NAME_VALUE", columns[4]);
        columns[9] = TQVString(ListRowNumber);
        if (drive->ScanList != nullptr)
            AddScanRow(*drive->ScanList, caption, columns);
        ++ListRowNumber;
    }, [this] { ProcessMessages(); });
    if (result == DicomDirDamaged) {
        // Nothing of it is listed: a medium whose index is damaged is told
        // as such rather than shown without its images.
        if (Application != nullptr)
            Application->MessageBox("Das DICOMDIR in " + base + " ist beschädigt und wurde nicht gelesen.",
                                    "Devodir - Import", MB_OK | MB_ICONWARNING);
        return result;
    }
    if (drive->ScanList != nullptr)
        SortScanList(*drive->ScanList);
    return result;
}
