#pragma once
// The file copy form. The process entry makes one at start-up into
// FileCopy; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class TFileCopy : public TForm
{
public:
    explicit TFileCopy(QWidget* parent = nullptr);
};

extern TFileCopy* FileCopy;
