#include "TModSelForm.h"

TModSelForm* ModSelForm = nullptr;

// Nothing gives the form controls or shows it: it stays a hidden, empty form.
TModSelForm::TModSelForm(QWidget* parent) : TForm(parent) {}
