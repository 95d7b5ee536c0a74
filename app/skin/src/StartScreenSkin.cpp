#include "StartScreenSkin.h"

#include "TForm.h"
#include "TVistaOptik.h"

#include <QAbstractButton>

void ApplyStartScreenSkin(TForm* form, QWidget* exitButton, QWidget* statusButton)
{
    if (form == nullptr)
        return;
    // Drop shadow and the caption on the sheet: the start screen carries its
    // own texts.
    auto* skin = new TVistaOptik(form, 0, false, true, false, true, false, 0, 0);
    skin->ThemeSheet(form, false, 0, 0);
    for (QWidget* button : {exitButton, statusButton}) {
        if (auto* pushButton = dynamic_cast<QAbstractButton*>(button))
            skin->ThemeColorButton(pushButton);
    }
}
