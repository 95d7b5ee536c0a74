// The store half of each image step of a series load: the image read into
// the store, its file name and the display flags of the series on its
// records, with the read-ahead of the load's files around the steps. The
// controller form's LoadSerie runs the steps and does the viewer's half.

#include "SeriesLoader.h"

#include "FileReadAhead.h"
#include "GuardedCall.h"
#include "ImageStoreRecords.h"
#include "QVLog.h"
#include "SeriesLoadState.h"
#include "TDataMan.h"

#include <string>
#include <string_view>
#include <vector>

namespace
{

// Workers reading a series' files ahead of its load, and the bytes they may
// hold read and not yet taken.
constexpr int32_t ReadAheadThreads = 3;
constexpr int64_t ReadAheadBytes = int64_t{64} << 20;

// The load ends: handlers that ran while messages were processed released
// the slot; its records are gone and must not be made again.
SerieImageRead ReleasedWhileLoading(SeriesLoadState& load)
{
    QV_LOG(QV_LOG_WARN, "LoadSerie: series " << load.series << " was released while it was loading");
    load.next = load.count;
    return SerieImageRead{true, nullptr, nullptr};
}

} // namespace

SerieImageRead SeriesLoader::ReadSerieImage(SeriesLoadState& load, int32_t i)
{
    const int32_t series = load.series;
    const int32_t image = i + 1;
    const TQVString& name = load.names[static_cast<size_t>(i)];

    SerieBilder* record = m_store->HasSerieBilder(series);
    if (record == nullptr || image > record->ImageCount)
        return ReleasedWhileLoading(load);

    if (load.navigator)
        GuardedCall("AddScanlineInfoToStruct", [&] {
            ReadGeometryTags(m_store->GetDataChange(series, image)->ServerDataset.get(), series, image);
        });
    if ((load.loadAll || i == 0) && !load.navigator) {
        GuardedCall("BildInSpeicher", [&] { BildInSpeicher(name, false, series, image, true); });
        GuardedCall("AddScanlineInfoToStruct", [&] { AddScanlineInfoToStruct(series, image); });
        if (Calls.AddOverlayInfo) {
            GuardedCall("AddOverlayInfoToStruct", [&] { Calls.AddOverlayInfo(series, image, false); });
            GuardedCall("AddOverlayInfoToStruct", [&] { Calls.AddOverlayInfo(series, image, true); });
        }
        m_store->OutsourceImage(series, image, 0);
    }
    m_store->GetDATA(series, image)->SetName(std::string_view(name));
    processMessages();

    record = m_store->HasSerieBilder(series);
    DataChange* change = m_store->HasDataChange(series, image);
    if (record == nullptr || change == nullptr)
        return ReleasedWhileLoading(load);
    return SerieImageRead{false, record, change};
}

bool SeriesLoader::SetSerieDisplayFlags(SerieBilder& record, DataChange& change, int32_t series,
                                        bool firstImage)
{
    bool scoutInset = false;
    if (IsMRCTorPT(series, 1)) {
        change.FollowsSeriesChanges = true;
        if (firstImage) {
            record.ShowAllScoutLines = m_settings.ScoutAllLines;
            scoutInset = true;
            record.ShareChanges = true;
            record.ShowScoutLines = m_settings.ScoutScanlinesAllImages;
        }
    }
    record.ShowAnnotationLegend = m_settings.AnnoLegend;
    record.ShowOverlayPlanes = true;
    record.ShowPRGraphics = true;
    return scoutInset;
}

SeriesLoader::SerieReadAhead::SerieReadAhead(SeriesLoader& loader, const SeriesLoadState& load, int32_t end)
    : m_loader(loader), m_outer(loader.SeriesReadAhead)
{
    if (load.loadAll && !load.navigator && end - load.next > 1 && loader.m_settings.DICOMHeaderReadSize > 0) {
        m_readAhead = std::make_unique<FileReadAhead>(
            std::vector<std::string>(load.names.begin() + load.next, load.names.begin() + end),
            loader.m_settings.DICOMHeaderReadSize, ReadAheadThreads, ReadAheadBytes);
    }
    if (m_readAhead != nullptr)
        loader.SeriesReadAhead = m_readAhead.get();
}

SeriesLoader::SerieReadAhead::~SerieReadAhead()
{
    // The outer load's read-ahead back before this one's workers are joined.
    m_loader.SeriesReadAhead = m_outer;
}
