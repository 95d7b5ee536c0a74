#include "TOpticalDriveData.h"

#include "NotYetBuilt.h"

TOpticalDriveData::TOpticalDriveData(const TQVString&)
{
    NOT_YET_BUILT();
}
