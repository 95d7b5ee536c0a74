#include "StartScreen.h"

#include "QVEnvironment.h"
#include "SettingsGlobals.h"
#include "TNEWDATAFORM.h"

#include <QLabel>

TStartScreen::TStartScreen(QWidget* parent) : TForm(parent), ProgramFolder(GetExeDir())
{
    FillGreyPalettes = [] {
        TNEWDATAFORM::BuildGreyPalette(static_cast<int32_t>(GreyPalette.size()), GreyPalette.data());
        TNEWDATAFORM::BuildInverseGreyPalette(static_cast<int32_t>(InverseGreyPalette.size()),
                                              InverseGreyPalette.data());
    };
    setWindowFlag(Qt::FramelessWindowHint);
    lblMemory = new QLabel(this);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    lblMemory->hide();
}

TStartScreen::~TStartScreen() = default;
