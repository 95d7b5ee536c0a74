#include "KVTestFrom.h"

#include "NotYetBuilt.h"

KVTestFrom* VTestFrom = nullptr;

KVTestFrom::KVTestFrom(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}
