/*
 * Builds one scan record; without a loaded text table the captions are left unset and construction
 * still succeeds.
 */
#include "TOpticalDriveData.h"

#include "QVLanguage.h"
#include "TListView.h"

TOpticalDriveData::TOpticalDriveData(const TQVString& folder)
    : Name(folder), FileSystem("DL"), ScanList(std::make_unique<TListView>())
{
    if (TextTable) {
        Heading = TextTable->GetText(2);
        Label = Heading;
        Kind = Heading;
    }
}

TOpticalDriveData::~TOpticalDriveData() = default;
