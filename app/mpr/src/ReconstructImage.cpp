/*
 * Picks the engine's reconstruction by the kind of the series and stops exceptions here, so a
 * failure reaches the log but not the caller. Nothing is returned: whoever needs the image must
 * look in the store for it.
 */
#include "ReconstructImage.h"

#include "QVException.h"
#include "QVLog.h"
#include "TDataMan.h"
#include "Tmprf.h"

#include <exception>

void ReconstructImage(int32_t series, int32_t image)
{
    QV_LOG(QV_LOG_TRACE, "ReconstructImage (serie:" << series << ", image: " << image << ")");
    try {
        const TDataMan* store = mprf != nullptr ? mprf->Store() : nullptr;
        const SerieBilder* record = store != nullptr ? store->HasSerieBilder(series) : nullptr;
        if (record == nullptr)
            return;
        // Kind 10 is coronal, 11 sagittal and 12 oblique, the values the view updates write into
        // the record. Another kind computes nothing and logs nothing.
        switch (record->SeriesKind) {
        case 10:
            mprf->ReconstructFromRows(series, image, false);
            break;
        case 11:
            mprf->ReconstructFromColumns(series, image, false);
            break;
        case 12:
            mprf->ReconstructOblique(series, image, false);
            break;
        default:
            break;
        }
    } catch (const QVException& e) {
        QV_LOG(QV_LOG_ERROR, "ReconstructImage qv exception: " << e.what());
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "ReconstructImage bo exception: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "ReconstructImage unknown exception");
    }
}
