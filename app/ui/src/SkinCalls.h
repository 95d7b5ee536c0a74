#pragma once
// What the application shell asks of the skin engine (TVistaOptik). Built
// with the viewer shell.

#include <QImage>

#include <vector>

class QWidget;
class TElTree;
class TPanel;
class TVistaOptik;

// The picture of the skin's background image control; null while the skin
// engine has not made it.
QImage* SkinBackgroundPicture();

// Converts the bitmap to 32 bits per pixel and sets the alpha byte of every
// pixel for the skin's blending.
void SetSkinBitmapAlpha(QImage& bitmap);

// Makes the skin of a tool form (a TVistaOptik with the arguments 600 and on,
// the rest off), lets it add its resize borders, themes the trees (without
// the font-size variant) and the panels (option on); null, and the form left
// unskinned, while the skin engine is not built.
TVistaOptik* SkinToolForm(QWidget* form, const std::vector<TElTree*>& trees, const std::vector<TPanel*>& panels);
