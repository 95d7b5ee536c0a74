// The choice of the scout image of a series: it compares the planes by the
// viewer's orientation classes (where an image lies in the patient and the
// image checks are the series loader's).

#include "TNEWDATAFORM.h"

#include "ImageReadingSupport.h"
#include "TDataMan.h"

void TNEWDATAFORM::ChooseScoutImage(int32_t series, int32_t companion)
{
    if (Context.Store == nullptr || !IsImageLoaded(series, 1))
        return;
    DataChange* first = Context.Store->HasDataChange(series, 1);
    SerieBilder* record = Context.Store->HasSerieBilder(series);
    // The list is made anew from the companion's images, so a second call
    // neither doubles it nor asks for images the companion does not have.
    first->ScoutCandidates.clear();
    int32_t count = 0;
    if (IsSeriesLoaded(companion)) {
        count = Context.Store->HasSerieBilder(companion)->ImageCount;
        for (int32_t k = 1; k <= count; ++k)
            first->ScoutCandidates.push_back(TQVString(k));
    }
    IQVDataset* firstRow = first->ServerDataset.get();
    int32_t firstCrossing = 0;
    for (int32_t k = 1; k <= count; ++k) {
        if (!IsImageLoaded(companion, k) || !IsDifferentSlicePlane(companion, k, series, 1))
            continue;
        if (firstCrossing == 0)
            firstCrossing = k;
        IQVDataset* scoutRow = Context.Store->HasDataChange(companion, k)->ServerDataset.get();
        if (firstRow != nullptr && scoutRow != nullptr &&
            imagereading::DatasetText(firstRow, 0x0020, 0x0011) == imagereading::DatasetText(scoutRow, 0x0020, 0x0011)) {
            record->ScoutImage = k;
            return;
        }
    }
    if (firstCrossing != 0)
        record->ScoutImage = firstCrossing;
    else if (!first->ScoutCandidates.empty())
        record->ScoutImage = 1;
}

void TNEWDATAFORM::AfterSeriesLoad(int32_t)
{
}
