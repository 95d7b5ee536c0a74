// The region export: the rectangle drawn with the export tool is cut out of
// its tile and written as a BMP or JPEG file named after the moment, in a
// folder named after the patient under the export folder.

#include "TFORM_MAIN.h"

#include "ConnectionStatus.h"
#include "ImageStoreRecords.h"
#include "OutputDebugString.h"
#include "PictureEncoding.h"
#include "QVAnnotationPointList.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TImage.h"
#include "ViewerControllerCalls.h"
#include "ViewerStoreAccess.h"
#include "WinTime.h"
#include "WindowPlacement.h"
#include "WriteFileSafely.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

void replaceAll(TQVString& text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
}

} // namespace

// Index 0 gives quality 100, and each step takes off 10 down to 10 at index 9. An index outside
// that range gives 0.
int32_t TFORM_MAIN::ExportJpegQuality(int32_t index)
{
    return index >= 0 && index <= 9 ? 100 - 10 * index : 0;
}

// Turns the stored name into one usable as a single folder name. Slashes and backslashes must go
// because they would split it into several levels. "DOE^JANE^^" becomes "DOE,JANE,,", loses its
// trailing commas and ends as "DOE, JANE". An empty name stays empty.
TQVString TFORM_MAIN::ExportNameStem(const TQVString& patientName)
{
    IViewerController* controller = ViewerController();
    auto collapse = [controller](const TQVString& text) {
        return controller != nullptr ? controller->RemoveDoubleBlanks(text) : text;
    };
    TQVString stem = patientName;
    replaceAll(stem, '^', ',');
    replaceAll(stem, '\\', ',');
    replaceAll(stem, '/', ',');
    replaceAll(stem, '.', ' ');
    stem = collapse(stem);
    // Dots are already blanks at this point, so a trailing dot is trimmed here as well.
    while (!stem.empty() && (stem.back() == ',' || stem.back() == ' '))
        stem.pop_back();
    TQVString spaced;
    for (const char c : stem) {
        spaced += c;
        if (c == ',')
            spaced += ' ';
    }
    // A comma that already had a blank after it now has two, so the text is collapsed a second
    // time. Without a controller both passes leave it unchanged.
    return collapse(spaced);
}

void TFORM_MAIN::ExportRegion(BQVAnnotation* rectangle)
{
    // When the hook is set it receives the message in place of the window on the monitor under the
    // cursor.
    auto message = [this](const TQVString& text, const TQVString& detail) {
        if (ExportMessageCall)
            ExportMessageCall(0, text, detail);
        else
            ShowServerMessage(MonitorIndexAtCursor(), 0, text, detail);
    };
    if (SCExportPath.empty()) {
        message("Bitte stellen Sie einen gültigen Export Pfad ein.",
                "Einstellung unter:  Hauptmenü / Einstellungen / Export");
        return;
    }
    if (Store() == nullptr || rectangle == nullptr)
        return;

    // The rectangle never stays as an annotation.
    int32_t image = -1;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    const SerieBilder* record = Store()->HasSerieBilder(SeriesSlot);
    const int32_t count = record != nullptr ? std::min(record->ImageCount, MAX_IMAGE_NUMBER) : 0;
    for (int32_t i = 1; i <= count && image == -1; ++i) {
        std::vector<std::unique_ptr<BQVAnnotation>>* list = FrameAnnotationList(SeriesSlot, i);
        if (list == nullptr)
            continue;
        // The search compares addresses only, so the pointer is not dereferenced until one of the
        // lists proves to own it.
        auto found = std::find_if(list->begin(), list->end(),
                                  [rectangle](const std::unique_ptr<BQVAnnotation>& a) { return a.get() == rectangle; });
        if (found == list->end())
            continue;
        image = i;
        const auto* points = dynamic_cast<const QVAnnotationPointList*>(rectangle);
        if (points != nullptr && points->GetPointCount() >= 2) {
            const QVAnnotationPoint* a = points->GetPoint(0);
            const QVAnnotationPoint* b = points->GetPoint(1);
            // The two points may be any opposite corners. A drag from (200, 150) to (80, 90) gives
            // left 80, top 90, width 120 and height 60.
            left = std::min(a->x, b->x);
            top = std::min(a->y, b->y);
            width = std::abs(a->x - b->x);
            height = std::abs(a->y - b->y);
        }
        // The list owns the annotation, so this destroys it and the caller's pointer dangles from
        // here on. The corners had to be copied out first.
        list->erase(found);
    }
    ScoutRedrawFlag = true;
    // The repaint has to come after the erase and before the copy below, because the export takes
    // its pixels from the tile's picture and would otherwise contain the rectangle's own outline.
    RepaintTiles(0, true);
    if (image == -1)
        return;
    TImage* tile = FindTile(TileOfImage(image));
    if (tile == nullptr || tile->Picture().isNull())
        return;
    // A rectangle under 10 pixels in either direction counts as a click and exports the whole
    // tile, so 300 x 6 does too. An annotation with fewer than two points arrives here with size 0
    // and is treated the same way.
    if (width < 10 || height < 10) {
        left = 0;
        top = 0;
        width = tile->width();
        height = tile->height();
    }
    // The annotation's coordinates are used directly as pixels of the tile's picture, so the file
    // has screen resolution and shows what is painted on the tile.
    const QImage region = tile->Picture().copy(left, top, width, height).convertToFormat(QImage::Format_RGB32);

    const tagData* header = Store()->GetDataStruct(SeriesSlot, image);
    const TQVString stem = ExportNameStem(header != nullptr ? TQVString(header->PatientName) : TQVString());
    const QString base = QString::fromStdString(SCExportPath);
    QString folder = base;
    if (SCExportSubdir) {
        QString candidate = base + "/" + QString::fromStdString(stem) + "/";
        bool taken = false;
        for (int32_t attempt = 0; attempt < 100 && !taken; ++attempt) {
            const QFileInfo info(candidate);
            // An existing folder is reused, so repeated exports under one name collect in the same
            // place.
            if (info.isDir()) {
                taken = true;
                break;
            }
            // A folder that cannot be created ends the export with a message; the picture does not
            // fall back to the export folder.
            if (!info.exists() && !QDir().mkpath(candidate)) {
                message("Export Verzeichnis kann nicht angelegt werden.",
                        "Verzeichnis:  " + candidate.toStdString());
                return;
            }
            if (QFileInfo(candidate).isDir()) {
                taken = true;
                break;
            }
            // A file stands under the name: the next numbered folder.
            candidate = base + "/" + QString::fromStdString(stem) + QString::number(attempt) + "/";
        }
        // Only a candidate confirmed as a folder is taken. If all 100 attempts fail to find one,
        // the file goes into the export folder itself.
        if (taken)
            folder = candidate;
    }
    // The file name is appended directly, so the separator has to be there.
    if (!folder.endsWith('/'))
        folder += '/';

    std::string extension;
    std::string bytes;
    // Type 1 writes BMP and type 2 JPEG; with any other value nothing is written and no message
    // appears.
    if (SCExportType == 1) {
        extension = ".bmp";
        bytes = EncodeBmp(region, SCExportColorIn != 0);
    } else if (SCExportType == 2) {
        extension = ".jpg";
        bytes = EncodeJpeg(region, ExportJpegQuality(SCExportQualityIn));
    } else {
        return;
    }
    // A file never replaces another: a name in use takes the next tick.
    uint32_t tick = GetTickCount();
    // The extension is part of the test: with 5000.jpg present a JPEG becomes 5001.jpg, while a
    // BMP can still be 5000.bmp.
    std::string stemPath = folder.toStdString() + std::to_string(tick);
    while (QFileInfo::exists(QString::fromStdString(stemPath + extension)))
        stemPath = folder.toStdString() + std::to_string(++tick);
    OutputDebugStringA(stemPath.c_str());
    const std::string path = stemPath + extension;
    std::string error;
    // Empty bytes mean the encoder failed, and testing them first keeps an empty file from being
    // written. Either failure goes to the log only, not to the user.
    if (bytes.empty() || WriteFileSafely(path, bytes, 0644, error) != FileWriteEnd::Written)
        QV_LOG(QV_LOG_ERROR, "The exported region could not be written to " << path << ": "
                                                                            << (bytes.empty() ? "encoding failed" : error));
}
