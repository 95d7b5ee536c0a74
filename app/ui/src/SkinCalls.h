#pragma once
// What the application shell asks of the skin engine (TVistaOptik). Built
// with the viewer shell.

#include <QImage>

// The picture of the skin's background image control; null while the skin
// engine has not made it.
QImage* SkinBackgroundPicture();

// Converts the bitmap to 32 bits per pixel and sets the alpha byte of every
// pixel for the skin's blending.
void SetSkinBitmapAlpha(QImage& bitmap);
