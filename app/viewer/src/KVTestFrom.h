#pragma once
// The test form of the viewer windows. The process entry makes one at start-up into
// VTestFrom; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class KVTestFrom : public TForm
{
public:
    explicit KVTestFrom(QWidget* parent = nullptr);
};

extern KVTestFrom* VTestFrom;
