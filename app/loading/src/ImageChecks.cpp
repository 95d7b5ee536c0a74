// The image checks a series load and a viewer's display share: a decoded
// twin of an image's file, the dose-report mark of a two-valued CT page that
// is no picture of the patient, and the cross-sectional modalities.

#include "SeriesLoader.h"

#include "ImageReadingSupport.h"
#include "QVTextHelpers.h"
#include "TDataMan.h"

namespace {

bool identityOrientation(const DataChange& change)
{
    for (int slot = 1; slot <= 8; ++slot)
        if (change.Orientation[slot] != slot)
            return false;
    return true;
}

TQVString modalityOf(TDataMan* store, int32_t series, int32_t image)
{
    if (store == nullptr || store->HasDataChange(series, image) == nullptr)
        return {};
    return AnsiUpperCase(store->GetDataStruct(series, image)->Modality);
}

bool hasDirection(const float (&cosines)[3])
{
    return cosines[0] != 0.0f || cosines[1] != 0.0f || cosines[2] != 0.0f;
}

// A page a scanner writes with its own text on it (a dose page, a screen
// capture) lies nowhere in the patient and is no acquisition of its own. An
// image that has a place in the patient, or that says it is an original
// acquisition, is a picture of the patient however few grey values it shows
// (a phantom, a scout at a narrow window, a thresholded slice), and keeps
// its texts.
bool isPictureOfThePatient(const TImagingEntries& lib, HGLOBAL handle, const DataChange& change)
{
    if (hasDirection(change.RowCosines) || hasDirection(change.ColumnCosines))
        return true;
    if (handle == nullptr || lib.P_GetDOString == nullptr)
        return false;
    // The element's text without its blanks, empty when the object lacks it.
    const auto value = [&](uint16_t group, uint16_t element) {
        char text[129] = {};
        TQVString found = lib.P_GetDOString(handle, group, element, text, 128) >= 0 ? TQVString(text) : TQVString();
        return found.trim(" ");
    };
    // Image Position and Orientation (Patient), and their retired forms.
    for (const auto& [group, element] : {std::pair<uint16_t, uint16_t>{0x0020, 0x0032}, {0x0020, 0x0037},
                                         {0x0020, 0x0030}, {0x0020, 0x0035}})
        if (!value(group, element).empty())
            return true;
    TQVString firstType = value(0x0008, 0x0008);
    firstType = firstType.substr(0, firstType.find('\\'));
    return AnsiUpperCase(firstType.trim(" ")) == "ORIGINAL";
}

} // namespace

bool SeriesLoader::CopyIdenticalDecodedImage(const TQVString& fileName, int32_t& series, int32_t& image,
                                             int32_t frame, BITMAPHANDLE* destination)
{
    if (m_store == nullptr || destination == nullptr)
        return false;
    const TQVString wanted = AnsiUpperCase(fileName);
    for (int32_t s = 0; s < MAX_SERIES; ++s) {
        for (int32_t i = 1; m_store->IsImageLoaded(s, i); ++i) {
            const DataChange* change = m_store->HasDataChange(s, i);
            // Frames the image does not have are not looked up (that would make records).
            if (frame < 0 || frame >= change->FrameCount || !identityOrientation(*change))
                continue;
            if (AnsiUpperCase(m_store->GetDATA(s, i)->Name()) != wanted)
                continue;
            const BITMAPHANDLE* bitmap = m_store->GetLeadBitmap(s, i, frame);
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

void SeriesLoader::MarkTwoToneImage(int32_t series, int32_t image)
{
    if (!m_settings.UseHistogramForPatientProtocol || m_store == nullptr)
        return;
    const SerieBilder* record = m_store->HasSerieBilder(series);
    DataChange* change = m_store->HasDataChange(series, image);
    if (record == nullptr || change == nullptr || record->ImageCount >= m_settings.MaxPatProtocolImagesInSeries ||
        modalityOf(m_store, series, image) != "CT" ||
        isPictureOfThePatient(m_entries, imagereading::RealHandle(*m_store, series, image), *change))
        return;
    uint32_t counts[256] = {};
    if (L_GetBitmapHistogram(m_store->GetLeadBitmap(series, image, 0), counts, 256, 0) != LEAD_SUCCESS)
        return;
    int bins = 0;
    for (const uint32_t count : counts)
        bins += count > 2 ? 1 : 0;
    if (bins == 2)
        change->DoseReport = true;
}

bool SeriesLoader::IsMRCTorPT(int32_t series, int32_t image)
{
    const TQVString modality = modalityOf(m_store, series, image);
    return modality == "MR" || modality == "CT" || modality == "PT";
}
