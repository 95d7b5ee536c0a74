#pragma once
// The skin of the start screen.

class QWidget;
class TForm;

// Attaches a skin object to the start screen (no caption icon, drop shadow,
// caption on the sheet) and gives the form the sheet look and the two
// buttons the button look.
void ApplyStartScreenSkin(TForm* form, QWidget* exitButton, QWidget* statusButton);
