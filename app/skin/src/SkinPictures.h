#pragma once
// The skin's pictures: the bitmap files of the folder "skin" beside the
// program, read once per process by the first skin object and shared by
// every form until the process ends. GUI thread only (only the reading
// begun ahead runs on worker threads of its own).

#include "TQVString.h"

#include <QImage>

#include <array>
#include <cstddef>
#include <functional>

struct SkinPictureSet
{
    // The first copy of the background is the source of every background
    // blend; the second is the background of the caption-on-sheet forms.
    QImage Aurora;
    QImage AuroraSheet;
    QImage Puzzle;
    QImage KV;
    QImage Home;
    QImage MenuLeft;
    QImage MenuMiddle;
    QImage MenuRight;
    QImage MenuDef;
    QImage MenuOver;
    QImage MenuSel;
    QImage MenuBottom;
    QImage CaptionGlyphs;
    QImage CaptionGlyphsPinned;
    QImage BandGlyphs;
    QImage BandGlyphsPinned;
    QImage CornerGlyphs;
    QImage BackDef;
    QImage BackOver;
    QImage BackClick;
    QImage GripBottom;
    QImage GripLeftRight;
    QImage HintInfo;
};

// The 23 file names in the order they are read (the background file twice).
constexpr std::size_t SkinPictureCount = 23;
const std::array<const char*, SkinPictureCount>& SkinPictureFiles();

// Reads every picture of the set from the folder (with a trailing "/") and
// passes each through SetSkinBitmapAlpha. A file that does not load leaves its
// picture empty (never drawn); except for KV.bmp and Home.bmp, which may be
// missing, each such file is logged at ERROR.
void LoadSkinPictures(SkinPictureSet& set, const TQVString& folder);

// The process-wide set, read from SkinFolder() when first asked for.
SkinPictureSet& SkinPictures();
// Begins reading the process-wide set from SkinFolder() on worker threads,
// for the start to find it read when it first asks. The first SkinPictures()
// waits for what is still being read and takes the set (with the same ERROR
// lines, told then) if the skin folder is still the one read; otherwise it
// reads the set itself. Nothing when the set is read or begun already.
// prepareBackground, when given, runs on the worker that read the background
// (Aurora), with that picture, and what it makes of it is kept for
// TakePreparedSkinBackground.
void ReadSkinPicturesAhead(std::function<QImage(const QImage&)> prepareBackground = {});
// What the preparation made of the background read ahead, once, while the
// process's background is still that very picture unchanged (source is
// compared with it); a null picture otherwise.
QImage TakePreparedSkinBackground(const QImage& source);
// Whether the process-wide set has been read.
bool SkinPicturesLoaded();

// The folder the skin is read from: "skin/" in the program folder
// (GetExeDir) unless set otherwise, with a trailing "/".
TQVString SkinFolder();
// Sets the skin folder (tests); an empty text returns to the default.
void SetSkinFolder(const TQVString& folder);
// The path of one skin file ("aurorabig.bmp") in the skin folder.
TQVString SkinFilePath(const TQVString& name);
