/*
 * Sets up a bare titled window whose show handler does nothing.
 */
#include "KVTestFrom.h"

KVTestFrom* VTestFrom = nullptr;

KVTestFrom::KVTestFrom(QWidget* parent) : TForm(parent)
{
    SetCaption("VTestFrom");
    resize(805, 579);
    OnShow = [this] { FormShow(); };
}

void KVTestFrom::FormShow() {}
