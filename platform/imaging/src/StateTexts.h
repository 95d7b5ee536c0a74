/*
 * Keeps the German wording of the render states in one place, as constants that can be included
 * anywhere without a second definition. The state texts are whole sentences or phrases, while the
 * detail texts are pieces to be joined with values such as numbers or names. Umlauts stand
 * directly in the literals, so the encoding of this source decides the bytes that are shown.
 */
#pragma once
// The state texts the library hands back with a failed render: a first line
// for the tile's state screen and a second line with the detail.

namespace zv_text {

inline constexpr const char* kNoObject = "Kein Bildobjekt vorhanden";
inline constexpr const char* kNotDicom = "Die Bilddaten sind keine lesbare DICOM-Datei";
inline constexpr const char* kNoPixelData = "Das Bild enthält keine Bilddaten";
inline constexpr const char* kIncomplete = "Die Bilddaten sind unvollständig";
inline constexpr const char* kUnsupported = "Das Bildformat wird nicht unterstützt";
inline constexpr const char* kDecodeFailed = "Die komprimierten Bilddaten sind fehlerhaft";
inline constexpr const char* kNoFrame = "Das Bild hat dieses Teilbild nicht";
inline constexpr const char* kNoMemory = "Nicht genügend Speicher für das Bild";
inline constexpr const char* kFileUnreadable = "Die Bilddatei kann nicht gelesen werden";
inline constexpr const char* kNoFileObject = "Für das Teilbild fehlt das Dateiobjekt des Bildes";
inline constexpr const char* kNoBitmap = "Kein Anzeigebild übergeben";
inline constexpr const char* kInternal = "Interner Fehler der Bildbibliothek";
inline constexpr const char* kDamaged = "Die Bilddatei ist beschädigt";

// Detail lines.
inline constexpr const char* kDetailFrame = "Teilbild ";
// The pieces bring their own spaces and punctuation: frame 3 of 10 reads "Teilbild 3 von 10" with
// nothing added in between.
inline constexpr const char* kDetailOf = " von ";
inline constexpr const char* kDetailSyntax = "Übertragungssyntax: ";
inline constexpr const char* kDetailFile = "Datei: ";
inline constexpr const char* kDetailBytes = "Vorhandene Bytes: ";
inline constexpr const char* kDetailNeeded = ", benötigt: ";
inline constexpr const char* kDetailUnreadableFrom = "Keine lesbaren Elemente ab Byte ";

} // namespace zv_text
