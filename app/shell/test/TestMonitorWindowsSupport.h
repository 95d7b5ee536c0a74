#pragma once
// What the monitor window tests share: the settings the monitor windows read,
// saved and restored around each test, a monitor table to fill, and the
// windows freed again at the end.

#include "TestShellSupport.h"

#include "ControllerGlobals.h"
#include "LayoutMetrics.h"
#include "MonitorLayoutCalls.h"
#include "SettingsGlobals.h"
#include "TFORM_MAIN.h"
#include "TMonitorFormular.h"
#include "TNEWPANELFORM.h"
#include "TNEWTOPFORM_R.h"
#include "TREPORT_FORM.h"
#include "TWebPortalViewer.h"

#include <memory>

namespace monitortest {

inline MonitorRecord MakeRecord(int32_t id, int32_t left, int32_t top, int32_t width, int32_t height, int32_t menu,
                                bool used = true)
{
    MonitorRecord r;
    r.Left = left;
    r.Top = top;
    r.Width = width;
    r.Height = height;
    r.Right = left + width;
    r.Bottom = top + height;
    r.MonitorID = id;
    r.Menu = menu;
    r.Used = used;
    return r;
}

// Frees every monitor window and empties the tables.
inline void FreeMonitorWindows()
{
    for (size_t i = 0; i < MonitorSlots; ++i) {
        delete MonitorFrames[i];
        MonitorFrames[i] = nullptr;
        MenuBands[i] = nullptr;
        SidePanels[i] = nullptr;
        ViewportGrid[i].fill(nullptr);
    }
    // Owned by the first frame, so gone with it (or never made).
    ReportForm = nullptr;
    PortalViewer = nullptr;
}

// Keeps the settings and the monitor table of the test and gives them back.
class MonitorSettingsScope
{
public:
    MonitorSettingsScope()
        : m_count(MonitorCount), m_sidePanelWidth(SidePanelWidth), m_menuBandHeight(MenuBandHeight),
          m_hideTopMenu(HideTopMenu), m_autoHide(SidePanelAutoHide), m_moveable(MoveableMonitors),
          m_vpStart(VPstart), m_allowResize(AllowMonitorResize), m_reportWidth(frmReportBrowserWidth),
          m_reportHeight(frmReportBrowserHeight), m_discMode(DiscMode), m_monitorString(MonitorString),
          m_forceLayout(ForceLayout)
    {
        for (size_t i = 0; i < MonitorTable.size(); ++i)
            m_table[i] = std::move(MonitorTable[i]);
        MonitorCount = 0;
    }
    ~MonitorSettingsScope()
    {
        FreeMonitorWindows();
        for (size_t i = 0; i < MonitorTable.size(); ++i)
            MonitorTable[i] = std::move(m_table[i]);
        MonitorCount = m_count;
        SidePanelWidth = m_sidePanelWidth;
        MenuBandHeight = m_menuBandHeight;
        HideTopMenu = m_hideTopMenu;
        SidePanelAutoHide = m_autoHide;
        MoveableMonitors = m_moveable;
        VPstart = m_vpStart;
        AllowMonitorResize = m_allowResize;
        frmReportBrowserWidth = m_reportWidth;
        frmReportBrowserHeight = m_reportHeight;
        DiscMode = m_discMode;
        MonitorString = m_monitorString;
        ForceLayout = m_forceLayout;
    }
    MonitorSettingsScope(const MonitorSettingsScope&) = delete;
    MonitorSettingsScope& operator=(const MonitorSettingsScope&) = delete;

    // Puts the records into the monitor table in order.
    static void SetMonitors(const std::vector<MonitorRecord>& records)
    {
        for (auto& slot : MonitorTable)
            slot.reset();
        for (size_t i = 0; i < records.size() && i < MonitorTable.size(); ++i)
            MonitorTable[i] = std::make_unique<MonitorRecord>(records[i]);
        MonitorCount = static_cast<int32_t>(std::min(records.size(), MonitorTable.size()));
    }

private:
    std::array<std::unique_ptr<MonitorRecord>, MaxMonitors> m_table;
    int32_t m_count;
    int32_t m_sidePanelWidth;
    int32_t m_menuBandHeight;
    bool m_hideTopMenu;
    bool m_autoHide;
    bool m_moveable;
    int32_t m_vpStart;
    bool m_allowResize;
    int32_t m_reportWidth;
    int32_t m_reportHeight;
    bool m_discMode;
    TQVString m_monitorString;
    bool m_forceLayout;
};

} // namespace monitortest
