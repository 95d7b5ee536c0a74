/*
 * Defines the shared form pointer, null until assigned, and a placeholder constructor.
 */
#include "TDirChange.h"

#include "NotYetBuilt.h"

TDirChange* DirChange = nullptr;

TDirChange::TDirChange(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}
