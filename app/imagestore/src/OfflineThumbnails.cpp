// The importer's thumbnails: the object of series slot 0, image 0 rendered
// into a 50 x 50 picture, saved as an 8-bit BMP file.

#include "OfflineThumbnails.h"

#include "CTGraphics.h"
#include "DeviceContext.h"
#include "LeadBitmap.h"
#include "PathParts.h"
#include "QVEnvironment.h"
#include "QVException.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "PrivateFolder.h"
#include "WriteFileSafely.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

RECT OfflineThumbnailRect(int32_t w, int32_t h)
{
    const double W = OfflineThumbnailSize;
    const double H = OfflineThumbnailSize;
    const double s = (w > 0 && h > 0) ? std::min(W / w, H / h) : 0.0;
    RECT r{};
    r.left = static_cast<int32_t>(std::trunc((W / 2 + 1) - (w * s - 2) * 0.5));
    r.top = static_cast<int32_t>(std::trunc((H / 2 + 1) - (h * s - 2) * 0.5));
    r.right = static_cast<int32_t>(std::trunc(w * s + r.left - 2));
    r.bottom = static_cast<int32_t>(std::trunc(h * s + r.top - 2));
    return r;
}

TQVString FolderMark(const TQVString& folder)
{
    // FNV-1a over the folder's bytes, as eight hexadecimal digits.
    uint32_t hash = 2166136261u;
    for (const char c : folder) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    char text[9];
    std::snprintf(text, sizeof(text), "%08X", hash);
    return TQVString(text);
}

TQVString OfflineThumbnailPath(const TQVString& fileName, bool toTemp)
{
    const TQVString last = ExtractLastPathPart(fileName);
    // A name without a folder would put the picture into "/Thumb" or give it
    // the bare name ".bmp": refuse it instead.
    if (last.empty())
        throw QVException("Kein Pfad im Dateinamen: " + fileName);
    // One folder under TEMP serves every medium: the name carries a mark of
    // the image's folder, so that IM000001 of one folder never shows the
    // picture of IM000001 of another (possibly another patient).
    if (toTemp)
        return GetTempDir() + "/Devodir/OfflineThumbs/" + last + "-" + FolderMark(ExtractParentPath(fileName)) +
               ".bmp";
    return ExtractParentPath(fileName) + "/Thumb/" + last + ".bmp";
}

namespace {

// Copies the 24-bit bitmap (blue, green, red; bottom row first) into the
// picture at (left, top).
void copyInto(QImage& picture, const BITMAPHANDLE& bitmap, int32_t left, int32_t top)
{
    if (bitmap.BitsPerPixel != 24 || !bitmap.IsAllocated())
        return;
    for (int32_t y = 0; y < bitmap.Height; ++y) {
        const int32_t py = top + y;
        if (py < 0 || py >= picture.height())
            continue;
        const size_t rowStart = static_cast<size_t>(bitmap.Height - 1 - y) * static_cast<size_t>(bitmap.BytesPerLine);
        for (int32_t x = 0; x < bitmap.Width; ++x) {
            const int32_t px = left + x;
            const size_t at = rowStart + static_cast<size_t>(x) * 3;
            if (px < 0 || px >= picture.width() || at + 2 >= bitmap.Data.size())
                continue;
            picture.setPixel(px, py, qRgb(bitmap.Data[at + 2], bitmap.Data[at + 1], bitmap.Data[at]));
        }
    }
}

// A folder of ours below TEMP: made 0700 when missing; a symbolic link or a
// folder of another user is refused, since the pictures show patient images.
void makePrivateFolder(const std::string& folder)
{
    std::string error;
    if (!MakePrivateFolder(folder, error))
        throw QVException("Vorschaubild-Ordner nicht nutzbar: " + error);
}

} // namespace

void RenderOfflineThumbnail(const TImagingEntries& entries, const OfflineThumbnailRecipe& recipe, tagCtrl& ctrl,
                            tagCW& cw, BITMAPHANDLE& frameBitmap, const std::function<void(BITMAPHANDLE&)>& overlay)
{
    // The frame bitmap serves one file after the other: the picture of the
    // file before must never stand in for a render that failed, and the next
    // file starts again at frame 0.
    struct ScratchFrame
    {
        BITMAPHANDLE* bitmap;
        tagCtrl* ctrl;
        ~ScratchFrame()
        {
            L_FreeBitmap(bitmap);
            ctrl->Frame = 0;
        }
    } scratchFrame{&frameBitmap, &ctrl};
    L_FreeBitmap(&frameBitmap);
    ctrl.Frame = 0;

    // Rendered from the file itself (frame 0, or the middle frame if asked).
    // Failures are deliberately ignored: a black or half-drawn thumbnail is
    // still better than none, and it is saved like any other.
    if (entries.P_GenerateLeadBitmap != nullptr) {
        if (recipe.MultiFrameCenter && recipe.Frames > 1)
            ctrl.Frame = recipe.Frames / 2;
        std::string state;
        std::string stateMore;
        entries.P_GenerateLeadBitmap(nullptr, &frameBitmap, &ctrl, &cw, nullptr, nullptr, recipe.FileName.c_str(),
                                     &state, &stateMore, nullptr, nullptr, nullptr, 0, 0, nullptr);
    }

    QImage picture(OfflineThumbnailSize, OfflineThumbnailSize, QImage::Format_RGB32);
    picture.fill(Qt::black);

    const RECT rect = OfflineThumbnailRect(recipe.DisplayWidth, recipe.DisplayHeight);
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    if (frameBitmap.IsAllocated() && width > 0 && height > 0 && !overlay) {
        // The picture takes every pixel it shows from one pixel of the frame
        // (L_ResizeBitmap samples, it does not blend): sampled first and
        // coloured after, it is the same picture for the cost of its own few
        // pixels instead of the whole frame's.
        BITMAPHANDLE scaled;
        if (L_InitBitmap(&scaled, sizeof(BITMAPHANDLE), width, height, frameBitmap.BitsPerPixel) == LEAD_SUCCESS &&
            L_AllocateBitmap(&scaled, 1) == LEAD_SUCCESS &&
            L_CopyBitmapProperties(&scaled, &frameBitmap) == LEAD_SUCCESS &&
            L_ResizeBitmap(&frameBitmap, &scaled, 0) == LEAD_SUCCESS &&
            L_ColorResBitmap(&scaled, &scaled, sizeof(BITMAPHANDLE), 24, 4) == LEAD_SUCCESS)
            copyInto(picture, scaled, rect.left, rect.top);
        L_FreeBitmap(&scaled);
    } else if (frameBitmap.IsAllocated() && width > 0 && height > 0) {
        // The overlay is drawn on the whole frame before it is sampled.
        BITMAPHANDLE work;
        if (L_CopyBitmap(&work, &frameBitmap, sizeof(BITMAPHANDLE)) == LEAD_SUCCESS &&
            L_ColorResBitmap(&work, &work, sizeof(BITMAPHANDLE), 24, 4) == LEAD_SUCCESS) {
            if (overlay)
                overlay(work);
            BITMAPHANDLE scaled;
            if (L_InitBitmap(&scaled, sizeof(BITMAPHANDLE), width, height, 24) == LEAD_SUCCESS &&
                L_AllocateBitmap(&scaled, 1) == LEAD_SUCCESS && L_CopyBitmapProperties(&scaled, &work) == LEAD_SUCCESS &&
                L_ResizeBitmap(&work, &scaled, 0) == LEAD_SUCCESS)
                copyInto(picture, scaled, rect.left, rect.top);
            L_FreeBitmap(&scaled);
        }
        L_FreeBitmap(&work);
    }

    if (recipe.Marker) {
        DeviceContext dc(&picture);
        CTGraphics graphics;
        for (int32_t j = 0; j <= 4; ++j)
            graphics.DrawLine(&dc, 3 + 2 * j, 28 + 3 * j, 38 + 2 * j, 11 + 3 * j, RGB(255, 255, 0));
    }
    QPainter painter(&picture);
    if (recipe.Frames > 1) {
        QFont font;
        font.setPixelSize(10);
        font.setBold(true);
        painter.setFont(font);
        const QString text = QString::number(recipe.Frames);
        const QRect bounds = painter.fontMetrics().boundingRect(text);
        const QRect box(OfflineThumbnailSize - 2 - bounds.width(), 2, bounds.width(), bounds.height());
        painter.fillRect(box, Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignRight | Qt::AlignTop, text);
    }
    painter.end();

    const TQVString& path = recipe.Path;
    const std::filesystem::path target(static_cast<const std::string&>(path));
    if (recipe.ToTemp) {
        makePrivateFolder(recipe.TempDir + "/Devodir");
        makePrivateFolder(recipe.TempDir + "/Devodir/OfflineThumbs");
    } else {
        // A medium made read-only (the pictures' folder or the images'
        // folder) stays as it is, the administrator's writes included: the
        // picture then goes below TEMP.
        const std::filesystem::path pictures = target.parent_path();
        if (IsReadOnlyFile(pictures.parent_path().string()) || IsReadOnlyFile(pictures.string()))
            throw QVException("Vorschaubild-Ordner ist schreibgeschützt: " + TQVString(pictures.string()));
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec)
            throw QVException("Vorschaubild-Ordner nicht anlegbar: " + TQVString(target.parent_path().string()));
        // The pictures' folder beside the images is the medium's own: one
        // that is a link leads elsewhere, where a picture would replace a
        // file of the same name. The picture then goes below TEMP.
        if (std::filesystem::is_symlink(target.parent_path(), ec))
            throw QVException("Vorschaubild-Ordner ist ein Verweis auf einen anderen Ort: " +
                              TQVString(target.parent_path().string()));
    }
    QImage indexed = picture.convertToFormat(QImage::Format_Indexed8);
    // The conversion leaves the bytes that pad each row to four bytes as the
    // allocator gave them, and the BMP file carries them: memory of whatever
    // the program held before would go onto the medium, and the same picture
    // would not give the same file twice.
    for (int32_t y = 0; y < indexed.height(); ++y) {
        uchar* line = indexed.scanLine(y);
        std::fill(line + indexed.width(), line + indexed.bytesPerLine(), uchar(0));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !indexed.save(&buffer, "BMP"))
        throw QVException("Vorschaubild nicht speicherbar: " + path);
    // A reader (the import list, another workstation on the medium) sees the
    // old picture or the new one, never half of one. Below TEMP the pictures
    // are ours alone.
    std::string error;
    if (WriteFileSafely(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                        recipe.ToTemp ? 0600 : 0666, error) != FileWriteEnd::Written)
        throw QVException("Vorschaubild nicht speicherbar: " + error);
}

TQVString MakeOfflineThumbnail(TDataMan* store, const TImagingEntries& entries, const TQVString& fileName,
                               bool marker, bool toTemp, bool multiFrameCenter,
                               const std::function<void(HGLOBAL hdo, BITMAPHANDLE& bitmap)>& overlay)
{
    if (store == nullptr)
        throw QVException("Kein Bildspeicher für das Vorschaubild");
    OfflineThumbnailRecipe recipe;
    recipe.FileName = fileName;
    recipe.Path = OfflineThumbnailPath(fileName, toTemp);
    recipe.Marker = marker;
    recipe.ToTemp = toTemp;
    recipe.TempDir = GetTempDir();
    recipe.MultiFrameCenter = multiFrameCenter;

    HGLOBAL hdo = store->PeekHDO(0, 0);
    tagCtrl* ctrl = store->GetControlStruct(0, 0);
    tagCW* cw = store->GetCWStruct(0, 0);
    const tagData* header = store->GetDataStruct(0, 0);
    BITMAPHANDLE* frameBitmap = store->GetLeadBitmap(0, 0, 0);
    if (ctrl == nullptr || cw == nullptr || header == nullptr || frameBitmap == nullptr)
        throw QVException("Kein Bild in der Arbeitsablage für das Vorschaubild");

    if (entries.P_GetDOInt != nullptr && entries.P_GetDOInt(hdo, 0x0028, 0x0008, &recipe.Frames) < 0)
        recipe.Frames = 0;
    recipe.DisplayWidth = header->DisplayWidth;
    recipe.DisplayHeight = header->DisplayHeight;

    RenderOfflineThumbnail(entries, recipe, *ctrl, *cw, *frameBitmap, [&overlay, hdo](BITMAPHANDLE& bitmap) {
        if (overlay)
            overlay(hdo, bitmap);
    });
    return recipe.Path;
}
