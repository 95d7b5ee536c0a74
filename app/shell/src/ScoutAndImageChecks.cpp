// The choice of the scout image of a series and the image checks the
// loaders share (where an image lies in the patient is the series loader's).

#include "TNEWDATAFORM.h"

#include "ImageReadingSupport.h"
#include "QVTextHelpers.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"

namespace {

TQVString modalityOf(int32_t series, int32_t image)
{
    if (DataMan == nullptr || DataMan->HasDataChange(series, image) == nullptr)
        return {};
    return AnsiUpperCase(DataMan->GetDataStruct(series, image)->Modality);
}

bool identityOrientation(const DataChange& change)
{
    for (int slot = 1; slot <= 8; ++slot)
        if (change.Orientation[slot] != slot)
            return false;
    return true;
}

} // namespace

void TNEWDATAFORM::ChooseScoutImage(int32_t series, int32_t companion)
{
    if (DataMan == nullptr || !IsImageLoaded(series, 1))
        return;
    DataChange* first = DataMan->HasDataChange(series, 1);
    SerieBilder* record = DataMan->HasSerieBilder(series);
    // The list is made anew from the companion's images, so a second call
    // neither doubles it nor asks for images the companion does not have.
    first->ScoutCandidates.clear();
    int32_t count = 0;
    if (IsSeriesLoaded(companion)) {
        count = DataMan->HasSerieBilder(companion)->ImageCount;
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
        IQVDataset* scoutRow = DataMan->HasDataChange(companion, k)->ServerDataset.get();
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

bool TNEWDATAFORM::CopyIdenticalDecodedImage(const TQVString& fileName, int32_t& series, int32_t& image,
                                             int32_t frame, BITMAPHANDLE* destination)
{
    if (DataMan == nullptr || destination == nullptr)
        return false;
    const TQVString wanted = AnsiUpperCase(fileName);
    for (int32_t s = 0; s < MAX_SERIES; ++s) {
        for (int32_t i = 1; IsImageLoaded(s, i); ++i) {
            const DataChange* change = DataMan->HasDataChange(s, i);
            // Frames the image does not have are not looked up (that would make records).
            if (frame < 0 || frame >= change->FrameCount || !identityOrientation(*change))
                continue;
            if (AnsiUpperCase(DataMan->GetDATA(s, i)->Name()) != wanted)
                continue;
            const BITMAPHANDLE* bitmap = DataMan->GetLeadBitmap(s, i, frame);
            if (bitmap->Width <= 0 || bitmap->Height <= 0 || bitmap == destination)
                continue;
            series = s;
            image = i;
            L_CopyBitmap(destination, bitmap, sizeof(BITMAPHANDLE));
            return true;
        }
    }
    return false;
}

void TNEWDATAFORM::MarkTwoToneImage(int32_t series, int32_t image)
{
    if (!UseHistogramForPatientProtocol || DataMan == nullptr)
        return;
    const SerieBilder* record = DataMan->HasSerieBilder(series);
    DataChange* change = DataMan->HasDataChange(series, image);
    if (record == nullptr || change == nullptr || record->ImageCount >= MaxPatProtocolImagesInSeries ||
        modalityOf(series, image) != "CT")
        return;
    uint32_t counts[256] = {};
    if (L_GetBitmapHistogram(DataMan->GetLeadBitmap(series, image, 0), counts, 256, 0) != LEAD_SUCCESS)
        return;
    int bins = 0;
    for (const uint32_t count : counts)
        bins += count > 2 ? 1 : 0;
    if (bins == 2)
        change->DoseReport = true;
}

bool TNEWDATAFORM::IsMRCTorPT(int32_t series, int32_t image)
{
    const TQVString modality = modalityOf(series, image);
    return modality == "MR" || modality == "CT" || modality == "PT";
}

void TNEWDATAFORM::AfterSeriesLoad(int32_t)
{
}
