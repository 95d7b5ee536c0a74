#pragma once
// What one copy of an off-screen bitmap holds while it is stretched onto a
// printer page: the bitmap it was taken from and its 24-bit copy. The copy
// is freed with the object.

#include <QImage>

struct PrintDib
{
    // The bitmap the copy was taken from (not owned); null when none.
    const QImage* Bitmap = nullptr;
    // The 24-bit copy; null when no copy could be taken.
    QImage Bits;
};
