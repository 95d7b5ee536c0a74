// The menu band command behind each built-in tool id of the navigation
// window's tool catalogue and favourites.

#include "MenuBandToolCommands.h"

#include "TNEWTOPFORM_R.h"

#include <algorithm>
#include <array>

namespace {

// One row of the table below. FindMenuBandToolCommand searches that table by halving, so the rows
// must stay in strictly ascending order of tool: a row out of place can hide its own id and
// others, and of two rows with one id only the first can be returned. A new row also needs the
// array size raised; more rows than the size do not compile, while fewer leave zero-filled rows at
// the end, whose id 0 breaks the order.
struct ToolCommand
{
    // The search key. The ids have gaps, so 230 or 240 finds nothing. Two ids may share one
    // handler: 920 and 970 both lead to SpeedButton91Click and differ only in reselect, true for
    // 920 and false for 970.
    int32_t tool;
    // Points to a member function of TNEWTOPFORM_R, so whoever calls it supplies the band and the
    // sender. The sender matters to SpeedButton58Click under id 270, which climbs from it through
    // its parents to a band, uses that band's monitor, and falls back to monitor 0 when it meets
    // none.
    MenuBandHandler handler;
    // The active viewport is selected again afterwards.
    bool reselect;
};

// Sorted by tool id.
constexpr std::array<ToolCommand, 110> ToolCommands{{
    {100, &TNEWTOPFORM_R::SpeedButton7Click, true},
    {110, &TNEWTOPFORM_R::SpeedButton55Click, true},
    {120, &TNEWTOPFORM_R::SpeedButton53Click, true},
    {130, &TNEWTOPFORM_R::SpeedButton48Click, true},
    {140, &TNEWTOPFORM_R::SpeedButton51Click, true},
    {150, &TNEWTOPFORM_R::SpeedButton56Click, true},
    {160, &TNEWTOPFORM_R::SpeedButton50Click, true},
    {170, &TNEWTOPFORM_R::SpeedButton47Click, true},
    {180, &TNEWTOPFORM_R::SpeedButton49Click, true},
    {190, &TNEWTOPFORM_R::SpeedButton54Click, true},
    {200, &TNEWTOPFORM_R::SpeedButton52Click, true},
    {210, &TNEWTOPFORM_R::BlendClick, false},
    {220, &TNEWTOPFORM_R::SpeedButton21Click, true},
    {250, &TNEWTOPFORM_R::SpeedButton17Click, false},
    {260, &TNEWTOPFORM_R::SpeedButton59Click, true},
    {270, &TNEWTOPFORM_R::SpeedButton58Click, false},
    {280, &TNEWTOPFORM_R::SpeedButton15Click, false},
    {300, &TNEWTOPFORM_R::SpeedButton12Click, true},
    {310, &TNEWTOPFORM_R::SpeedButton20Click, false},
    {320, &TNEWTOPFORM_R::SpeedButton31Click, true},
    {340, &TNEWTOPFORM_R::SpeedButton13Click, false},
    {350, &TNEWTOPFORM_R::MainButLUT2Click, true},
    {370, &TNEWTOPFORM_R::SpeedButton25Click, false},
    {380, &TNEWTOPFORM_R::SpeedButton24Click, false},
    {390, &TNEWTOPFORM_R::SpeedButton10Click, false},
    {400, &TNEWTOPFORM_R::SpeedButton44Click, true},
    {410, &TNEWTOPFORM_R::SpeedButton32Click, true},
    {420, &TNEWTOPFORM_R::SpeedButton27Click, false},
    {430, &TNEWTOPFORM_R::SpeedButton26Click, false},
    {460, &TNEWTOPFORM_R::SpeedButton33Click, true},
    {470, &TNEWTOPFORM_R::SpeedButton3Click, true},
    {480, &TNEWTOPFORM_R::SpeedButton45Click, false},
    {490, &TNEWTOPFORM_R::SpeedButton11Click, false},
    {500, &TNEWTOPFORM_R::SpeedButton61Click, true},
    {510, &TNEWTOPFORM_R::SpeedButton22Click, false},
    {520, &TNEWTOPFORM_R::SpeedButton35Click, true},
    {530, &TNEWTOPFORM_R::SpeedButton75Click, false},
    {550, &TNEWTOPFORM_R::SpeedButton41Click, true},
    {560, &TNEWTOPFORM_R::SpeedButton40Click, true},
    {570, &TNEWTOPFORM_R::SpeedButton42Click, true},
    {590, &TNEWTOPFORM_R::SpeedButton43Click, true},
    {610, &TNEWTOPFORM_R::SpeedButton89Click, true},
    {620, &TNEWTOPFORM_R::SpeedButton90Click, false},
    {650, &TNEWTOPFORM_R::SpeedButton78Click, true},
    {680, &TNEWTOPFORM_R::SpeedButton79Click, true},
    {700, &TNEWTOPFORM_R::SpeedButton82Click, false},
    {710, &TNEWTOPFORM_R::SpeedButton83Click, false},
    {720, &TNEWTOPFORM_R::SpeedButton76Click, false},
    {730, &TNEWTOPFORM_R::SpeedButton84Click, true},
    {740, &TNEWTOPFORM_R::SpeedButton85Click, true},
    {760, &TNEWTOPFORM_R::SpeedButton116Click, false},
    {770, &TNEWTOPFORM_R::SpeedButton18Click, true},
    {780, &TNEWTOPFORM_R::SpeedButton66Click, true},
    {810, &TNEWTOPFORM_R::SpeedButton71Click, true},
    {880, &TNEWTOPFORM_R::SpeedButton87Click, false},
    {900, &TNEWTOPFORM_R::SpeedButton92Click, false},
    {910, &TNEWTOPFORM_R::SpeedButton93Click, false},
    {920, &TNEWTOPFORM_R::SpeedButton91Click, true},
    {930, &TNEWTOPFORM_R::SpeedButton94Click, false},
    {950, &TNEWTOPFORM_R::SpeedButton95Click, false},
    {960, &TNEWTOPFORM_R::SpeedButton96Click, false},
    {970, &TNEWTOPFORM_R::SpeedButton91Click, false},
    {980, &TNEWTOPFORM_R::SpeedButton97Click, false},
    {990, &TNEWTOPFORM_R::Mammo4Click, false},
    {1000, &TNEWTOPFORM_R::MammoCCClick, false},
    {1010, &TNEWTOPFORM_R::MammoMLOClick, false},
    {1020, &TNEWTOPFORM_R::MammoNextClick, false},
    {1030, &TNEWTOPFORM_R::MammoCC100Click, false},
    {1040, &TNEWTOPFORM_R::MammoMLO100Click, false},
    {1050, &TNEWTOPFORM_R::Hangung_SaveClick, false},
    {1060, &TNEWTOPFORM_R::Hangung_ShowClick, false},
    {1070, &TNEWTOPFORM_R::Mammo_VAAV_CC_MLOClick, false},
    {1080, &TNEWTOPFORM_R::MammoPrevClick, false},
    {1090, &TNEWTOPFORM_R::SpeedButton113Click, false},
    {1100, &TNEWTOPFORM_R::SpeedButton112Click, false},
    {1140, &TNEWTOPFORM_R::SpeedButton98Click, false},
    {1150, &TNEWTOPFORM_R::SpeedButton99Click, false},
    {1160, &TNEWTOPFORM_R::SpeedButton101Click, false},
    {1170, &TNEWTOPFORM_R::SpeedButton100Click, false},
    {1180, &TNEWTOPFORM_R::SpeedButton110Click, false},
    {1200, &TNEWTOPFORM_R::SpeedButton115Click, false},
    {1260, &TNEWTOPFORM_R::SpeedButton117Click, false},
    {1270, &TNEWTOPFORM_R::SpeedButton118Click, false},
    {1280, &TNEWTOPFORM_R::SpeedButton119Click, false},
    {1290, &TNEWTOPFORM_R::SpeedButton120Click, true},
    {1300, &TNEWTOPFORM_R::SpeedButton121Click, false},
    {1310, &TNEWTOPFORM_R::SpeedButton122Click, false},
    {1320, &TNEWTOPFORM_R::SpeedButton123Click, false},
    {1330, &TNEWTOPFORM_R::Mammo_VA_CC_RClick, false},
    {1340, &TNEWTOPFORM_R::Mammo_VA_CC_LClick, false},
    {1350, &TNEWTOPFORM_R::Mammo_VA_MLO_RClick, false},
    {1360, &TNEWTOPFORM_R::Mammo_VA_MLO_LClick, false},
    {1370, &TNEWTOPFORM_R::SpeedButton124Click, false},
    {1380, &TNEWTOPFORM_R::SpeedButton125Click, false},
    {1390, &TNEWTOPFORM_R::SpeedButton126Click, false},
    {1410, &TNEWTOPFORM_R::SpeedButton127Click, false},
    {1420, &TNEWTOPFORM_R::SpeedButton128Click, false},
    {1430, &TNEWTOPFORM_R::SpeedButton129Click, false},
    {1440, &TNEWTOPFORM_R::SpeedButton130Click, true},
    {1450, &TNEWTOPFORM_R::SpeedButton131Click, false},
    {1460, &TNEWTOPFORM_R::SpeedButton133Click, false},
    {1470, &TNEWTOPFORM_R::SpeedButton132Click, false},
    {1480, &TNEWTOPFORM_R::SpeedButton134Click, false},
    {1490, &TNEWTOPFORM_R::SpeedButton135Click, false},
    {1500, &TNEWTOPFORM_R::MammoMLOCCRClick, false},
    {1510, &TNEWTOPFORM_R::MammoMLOCCLClick, false},
    {1520, &TNEWTOPFORM_R::SpeedButton138Click, false},
    {1530, &TNEWTOPFORM_R::SpeedButton139Click, false},
    {1540, &TNEWTOPFORM_R::SpeedButton140Click, false},
    {1550, &TNEWTOPFORM_R::SpeedButton141Click, true},
}};

} // namespace

// Only looks the command up; running the handler and selecting the viewport again are left to the
// caller. A result does not promise a visible effect: ids 100, 210, 760, 770 and 780 lead to
// handlers with empty bodies.
std::optional<BandToolCommand> FindMenuBandToolCommand(int32_t tool)
{
    // Finds the first row whose tool is not below the id. For 220 that is its own row, for 225 the
    // row of 250, for 50 the row of 100. For 8001, an id LoadButtonIcon takes as user button 1, it
    // is the end.
    const auto it = std::lower_bound(ToolCommands.begin(), ToolCommands.end(), tool,
                                     [](const ToolCommand& command, int32_t id) { return command.tool < id; });
    // The end is tested first because it must not be dereferenced. The second test turns away a
    // near miss such as 225, which stopped at 250 and would otherwise return SpeedButton17Click.
    if (it == ToolCommands.end() || it->tool != tool)
        return std::nullopt;
    // The flag is passed on as it stands, even where the handler selects the viewport itself, as
    // SpeedButton21Click does under id 220 through redrawAndSelect.
    return BandToolCommand{it->handler, it->reselect};
}
