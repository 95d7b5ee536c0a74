#pragma once
// The text overlay of an image: choosing the layout of its modality and
// turning header values into the lines the tile painter draws. The steps of
// the composition are kept apart so that each rule can be checked on its own.

#include "OverlayLayout.h"
#include "TQVString.h"

#include "ImagingEntries.h"

#include <cstdint>
#include <functional>
#include <string_view>

class QLocale;
class TDataMan;
class TItemData;

// The longest composed line kept in a layout copy, in characters.
constexpr size_t OverlayLineCharacters = 62;

// The first layout in use (table order; the first record with Cols or Rows 0
// ends the walk) that serves the modality with the suffix ("_S" screen, "_P"
// print), ignoring case: its name contains modality + suffix, or its name
// contains the suffix and one of the blank-separated words in front of it is
// the modality, so that "MR CT_S" serves MR and CT. An empty modality takes
// the first layout whose name holds the suffix. Null when none serves.
const OverlayLayout* FindOverlayLayout(const OverlayLayoutTable& table, std::string_view modality,
                                       std::string_view suffix);

// "DD.MM.YYYY": a date YYYYMMDD, or YYYY.MM.DD as ACR-NEMA files write it,
// becomes DD.MM.YYYY; any other text stays as it is.
TQVString FormatOverlayDate(const TQVString& text);
// "HH:MM:SS": characters 1-2, ":", 3-4, ":", 5-6 of a DICOM time such as
// "143005.123"; a text shorter than six characters or already holding ":"
// (an empty one included) stays as it is.
TQVString FormatOverlayTime(const TQVString& text);
// A number entry without format: the leading number of the text in single
// precision (0 without one; the composition passes no empty text here); a whole number as it is, else "#,##0.0" in the
// user's regional settings.
TQVString FormatOverlayNumber(const TQVString& text);
TQVString FormatOverlayNumber(const TQVString& text, const QLocale& locale);
// Label, one blank and the value (the value alone without a label).
TQVString OverlayLine(std::string_view label, const TQVString& value);

// The display form of a DICOM date ("DD.MM.YYYY", an already dotted date
// kept).
using DicomDateFormat = std::function<TQVString(const TQVString& text)>;

// What the composition reads beside the image store.
struct TextOverlaySources
{
    const OverlayLayoutTable& Layouts;
    const TImagingEntries& Entries;
    // Whether the series' study item is a mammography study ("MAMMO"
    // layouts).
    std::function<bool(TItemData* item)> IsMammography;
    DicomDateFormat FormatDate;
};

// Composes the image's ScreenOverlay (print false) or PrintOverlay (print
// true) from the layout of its modality ("MAMMO" for a mammography series)
// and its header values; nothing when no layout fits or without a store. With
// PatchPatientInformationFromDB on, the patient and study values of the
// image's ServerDataset are put in afterwards.
void ComposeTextOverlay(TDataMan* store, const TextOverlaySources& sources, int32_t series, int32_t image,
                        bool print);
// Puts the patient and study values of the image's ServerDataset into the
// composed copy's lines of those elements.
void PatchOverlayPatientValues(TDataMan* store, const DicomDateFormat& formatDate, int32_t series,
                               int32_t image, bool print);
