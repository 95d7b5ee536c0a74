#pragma once
// What the viewport selection asks of the study status form. Built with the
// study queries.

// TNEWDATAFORM::UpdateStatusInfoForm: when the study status form is shown,
// fills it from the selected viewer's series.
void UpdateStatusInfoForm();
