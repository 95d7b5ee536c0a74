#pragma once
// What one copy of an off-screen bitmap holds while it is stretched onto a
// printer page or handed to the imaging library: the bitmap it was taken
// from, its 24-bit copy, and the 8-bit grey copy of a film page (a 1068-byte
// bitmap header with its grey palette and the pixel rows, in movable memory).
// Everything the copy holds is freed with the object.

#include "GlobalMemory.h"

#include <QImage>

struct PrintDib
{
    PrintDib() = default;
    ~PrintDib() { FreeGrey(); }
    PrintDib(const PrintDib&) = delete;
    PrintDib& operator=(const PrintDib&) = delete;

    // Frees the grey copy's blocks (the library has read them).
    void FreeGrey()
    {
        if (Header != nullptr)
            GlobalFree(Header);
        if (GreyBits != nullptr)
            GlobalFree(GreyBits);
        Header = nullptr;
        GreyBits = nullptr;
    }

    // The bitmap the copy was taken from (not owned); null when none.
    const QImage* Bitmap = nullptr;
    // The 24-bit copy; null when no copy could be taken.
    QImage Bits;
    // The grey copy: BITMAPINFOHEADER and 256 palette entries, then W x H
    // bytes, rows bottom-up without padding; null when not made.
    HGLOBAL Header = nullptr;
    HGLOBAL GreyBits = nullptr;
};
