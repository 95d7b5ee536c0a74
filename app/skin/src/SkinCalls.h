#pragma once
// What the rest of the program asks of the skin engine (TVistaOptik).

#include <QImage>

#include <vector>

class QWidget;
class TElTree;
class TPanel;
class TVistaOptik;

// The skin's first background picture (the source of every background
// blend), read with the other skin pictures when first asked for.
QImage* SkinBackgroundPicture();

// The skin blends its pictures, so they need an alpha channel: the bitmap
// becomes 32-bit with alpha filled in for each pixel.
void SetSkinBitmapAlpha(QImage& bitmap);

// Makes the skin of a tool form (a TVistaOptik with the arguments 600 and on,
// the rest off; the form owns it), makes the form borderless, lets the skin
// add its resize borders, themes the trees (without the font-size variant)
// and the panels (option on). Null, and the form left unskinned, for a
// widget that is not a form.
TVistaOptik* SkinToolForm(QWidget* form, const std::vector<TElTree*>& trees, const std::vector<TPanel*>& panels);
