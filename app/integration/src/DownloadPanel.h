#pragma once
// What the controller form's hub and the update check ask of the download
// panel (TDOWNPANELFORM), named after its controls. Each does nothing while
// the panel does not exist.

#include "TQVString.h"

#include <cstdint>

class TDOWNPANELFORM;

// The download panel; null until the start-up sequence makes it.
extern TDOWNPANELFORM* DOWNPANELFORM;

enum class DownloadPanelLabel
{
    DOWNLOAD_QUEUE,
    DOWNLOAD_OF,
    DOWNLOAD_REMAIN,
    DOWN_SPEED,
    // Hidden; the portal's index download writes its status texts here.
    DOWNLOAD_STATUS,
};

enum class DownloadPanelGauge
{
    GAU_FILE,
    GAU_COMPL,
};

bool DownloadPanelVisible();
void SetDownloadPanelLabel(DownloadPanelLabel label, const TQVString& text);
// The gauge's progress (percent) and caption (a format pattern: "%%" shows "%").
void SetDownloadPanelGauge(DownloadPanelGauge gauge, int32_t progress, const TQVString& caption);
// Appends a line to the panel's memo.
void AddDownloadPanelLine(const TQVString& line);
// Centres the panel over the first monitor's frame window.
void CentreDownloadPanel();
// Shows the panel and brings it to the front.
void ShowDownloadPanel();
void HideDownloadPanel();
