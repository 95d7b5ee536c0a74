#pragma once
// The empty test window of the menu band's "Test - PORTAL" button: framed,
// 805 x 579, caption "VTestFrom", no controls. The process entry makes one
// at start-up into VTestFrom.

#include "TForm.h"

class KVTestFrom : public TForm
{
public:
    explicit KVTestFrom(QWidget* parent = nullptr);

    // Does nothing.
    void FormShow();
};

extern KVTestFrom* VTestFrom;
