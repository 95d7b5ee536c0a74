#include "TzComboBox.h"

TzComboBox::TzComboBox(QWidget* parent) : QComboBox(parent)
{
    setFrame(false);
    setEditable(false);
    // `activated` comes only from the user's choice.
    QObject::connect(this, &QComboBox::activated, this, [this](int) {
        if (OnChange)
            OnChange();
    });
}
