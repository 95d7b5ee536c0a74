#include "TImagePrinter.h"

#include "NotYetBuilt.h"

TImagePrinter* ImagePrinter = nullptr;

TImagePrinter::TImagePrinter(QWidget*) : TForm(nullptr)
{
    NOT_YET_BUILT();
}

void TImagePrinter::Initialize()
{
    NOT_YET_BUILT();
}

ITemplateList* TImagePrinter::TemplateList()
{
    NOT_YET_BUILT();
    return nullptr;
}
