#include "TMPRConfig.h"

#include "NotYetBuilt.h"

TMPRConfig* MPRConfig = nullptr;

TMPRConfig::TMPRConfig(QWidget* parent) : TForm(parent)
{
    NOT_YET_BUILT();
}
