#include "DownloadPanel.h"

#include "NotYetBuilt.h"

TDOWNPANELFORM* DOWNPANELFORM = nullptr;

bool DownloadPanelVisible()
{
    NOT_YET_BUILT();
    return false;
}

void SetDownloadPanelLabel(DownloadPanelLabel, const TQVString&)
{
    NOT_YET_BUILT();
}

void SetDownloadPanelGauge(DownloadPanelGauge, int32_t, const TQVString&)
{
    NOT_YET_BUILT();
}

void AddDownloadPanelLine(const TQVString&)
{
    NOT_YET_BUILT();
}

void CentreDownloadPanel()
{
    NOT_YET_BUILT();
}

void ShowDownloadPanel()
{
    NOT_YET_BUILT();
}

void HideDownloadPanel()
{
    NOT_YET_BUILT();
}
