// The table of numbered options.
#include "core/addressbook/option_table.h"

#include <algorithm>
#include <iterator>

namespace qrv {
namespace {

// Sorted by number, so a look-up is a binary search. Option 24 has no fixed default: its
// default, a date, is computed when it is read (see OptionsStore).
constexpr OptionInfo kOptions[] = {
    // clang-format off
    {1, "optRenderViewMode", OptionType::kInteger, 1, "", false},
    {2, "optColorFormat", OptionType::kInteger, 16, "", false},
    {3, "optConstrainProportions", OptionType::kBoolean, 1, "", false},
    {4, "optFTPSplitterPerSent", OptionType::kInteger, 50, "", false},
    {5, "optFTPSortColumnLocal", OptionType::kInteger, 0, "", false},
    {6, "optFTPSortColumnRemote", OptionType::kInteger, 0, "", false},
    {7, "optFTPWidth", OptionType::kInteger, 640, "", false},
    {8, "optFTPHeight", OptionType::kInteger, 480, "", false},
    {9, "optFTPLeft", OptionType::kInteger, 100, "", false},
    {10, "optFTPTop", OptionType::kInteger, 100, "", false},
    {11, "optMainWidth", OptionType::kInteger, 600, "", false},
    {12, "optMainHeight", OptionType::kInteger, 480, "", false},
    {13, "optMainLeft", OptionType::kInteger, 100, "", false},
    {14, "optMainTop", OptionType::kInteger, 100, "", false},
    {15, "optAvatarUpdateInterval", OptionType::kInteger, 60, "", false},
    {16, "optActionButton", OptionType::kInteger, 0, "", false},
    {17, "optUpdateProcListInterval", OptionType::kInteger, 20, "", false},
    {18, "optListStyle", OptionType::kInteger, 0, "", false},
    {19, "optCPUUsage", OptionType::kInteger, 1, "", false},
    {20, "optPort", OptionType::kInteger, 5650, "", false},
    {21, "optFlags", OptionType::kInteger, 0, "", false},
    {22, "optAdvMouseSroll", OptionType::kBoolean, 1, "", false},
    {23, "optUpdateKind", OptionType::kInteger, 3, "", false},
    {24, "optUpdateLast", OptionType::kDate, 0, "", false},
    {25, "optChacheMode", OptionType::kInteger, 0, "", false},
    {26, "optLocalCursorMode", OptionType::kInteger, 0, "", false},
    {27, "optRemoteCursorMode", OptionType::kInteger, 0, "", false},
    {28, "optAvararUpdateTime", OptionType::kInteger, 15, "", false},
    {29, "optUseHintWindow", OptionType::kBoolean, 1, "", false},
    {30, "optHintWindowShowInterval", OptionType::kInteger, 2, "", false},
    {31, "optRemoteUserList", OptionType::kText, 0, "", false},
    {32, "optRemoteDomainList", OptionType::kText, 0, "", false},
    {33, "optBlackScreenList", OptionType::kText, 0, "", false},
    {34, "optFTPSortDirectionLocal", OptionType::kBoolean, 1, "", false},
    {35, "optFTPSortDirectionRemote", OptionType::kBoolean, 1, "", false},
    {36, "optSearchThreadCount", OptionType::kInteger, 32, "", false},
    {37, "optSearchIPRanges", OptionType::kText, 0, "", false},
    {38, "optAvatarSize", OptionType::kInteger, 95, "", false},
    {39, "optDockGroupWidth", OptionType::kInteger, 150, "", false},
    {40, "optDockModesWidth", OptionType::kInteger, 150, "", false},
    {41, "optDockGroupVisible", OptionType::kBoolean, 1, "", false},
    {42, "optDockModesVisible", OptionType::kBoolean, 1, "", false},
    {43, "optLanguage", OptionType::kText, 0, "", false},
    {44, "optHintWindowFull", OptionType::kBoolean, 1, "", false},
    {45, "optFTPLocalColumns", OptionType::kText, 0, "", false},
    {46, "optFTPRemoteColumns", OptionType::kText, 0, "", false},
    {47, "optHotkeyCAD", OptionType::kText, 0, "Ctrl+Alt+F12", false},
    {48, "optHotkeyChangeMode", OptionType::kText, 0, "F12", false},
    {49, "optHotkeyShowOptions", OptionType::kText, 0, "Ctrl+F12", false},
    {50, "optHotkeyPause", OptionType::kText, 0, "Alt+Pause", false},
    {51, "optUseCallback", OptionType::kBoolean, 0, "", false},
    {52, "optCallbackPort", OptionType::kInteger, 5651, "", false},
    {53, "optCallbackPermissionsType", OptionType::kInteger, 2, "", false},
    {54, "optCallbackWhiteList", OptionType::kText, 0, "", false},
    {55, "optCallbackBlackList", OptionType::kText, 0, "", false},
    {56, "optCallbackAllow", OptionType::kBoolean, 0, "", false},
    {57, "optFTPCloseAfterOperation", OptionType::kBoolean, 0, "", false},
    {58, "optShowRemoteScreenToolbar", OptionType::kBoolean, 1, "", false},
    {59, "optFPS", OptionType::kInteger, 15, "", false},
    {60, "optRemoteExecuteList", OptionType::kText, 0, "", false},
    {61, "optUseTray", OptionType::kBoolean, 1, "", false},
    {62, "optTrayMenuInvert", OptionType::kBoolean, 1, "", false},
    {63, "optDevManagerHideSoftware", OptionType::kBoolean, 0, "", false},
    {64, "optDevManagerWidth", OptionType::kInteger, 800, "", false},
    {65, "optDevManagerHeight", OptionType::kInteger, 600, "", false},
    {66, "optModePanelButtons", OptionType::kText, 0, "1=1,2=1,3=1,4=0,5=1,6=1,7=0,8=1,9=1,10=1,11=1,12=1,13=0", false},
    {67, "optGroupView", OptionType::kBoolean, 1, "", false},
    {68, "optFtpBookmarks", OptionType::kText, 0, "", false},
    {69, "optLockOnDisconnect", OptionType::kBoolean, 0, "", false},
    {70, "optChatClientSettings", OptionType::kText, 0, "", false},
    {71, "optConnectionListColumnsWidth", OptionType::kText, 0, "", false},
    {72, "optLastGroupId", OptionType::kText, 0, "", false},
    {73, "optMsiPath", OptionType::kText, 0, "", false},
    {74, "optRenderPinToolbar", OptionType::kBoolean, 0, "", false},
    {75, "optMainWindowState", OptionType::kInteger, 0, "", false},
    {76, "optFloatPanels", OptionType::kText, 0, "", false},
    {77, "optConnectionsSortDirection", OptionType::kBoolean, 1, "", false},
    {78, "optConnectionsSortColumn", OptionType::kInteger, 0, "", false},
    {1000, "optMapSimpleImages", OptionType::kBoolean, 0, "", false},
    {1001, "optMapThumbnails", OptionType::kBoolean, 0, "", false},
    {1002, "optMapInvertMouse", OptionType::kBoolean, 0, "", false},
    {1003, "optMapAdvancedMouseScroll", OptionType::kBoolean, 0, "", false},
    {1004, "optMapHoldImage", OptionType::kBoolean, 0, "", false},
    {1005, "optMapCurSize", OptionType::kInteger, 95, "", false},
    {1006, "optMapWidth", OptionType::kInteger, 1000, "", false},
    {1007, "optMapHeight", OptionType::kInteger, 1000, "", false},
    {1008, "optMapGrouping", OptionType::kBoolean, 0, "", false},
    {1009, "optMapColored", OptionType::kBoolean, 0, "", false},
    {1010, "optMapRectBorderWidth", OptionType::kInteger, 1, "", false},
    {1011, "optMapRectBorderColor", OptionType::kInteger, 0, "", false},
    {1012, "optMapUseLine", OptionType::kBoolean, 1, "", false},
    {1013, "optMapLineWidth", OptionType::kInteger, 1, "", false},
    {1014, "optMapLineColor", OptionType::kInteger, 8421504, "", false},
    {1015, "optMapCurGroupId", OptionType::kText, 0, "", false},
    {1016, "optMapCurLevel", OptionType::kText, 0, "0", false},
    {1017, "optMapImageLibSortKind", OptionType::kInteger, 0, "", false},
    {1018, "optMapImageLibDrawKind", OptionType::kInteger, 0, "", false},
    {1019, "optMapImageLibWidth", OptionType::kInteger, 640, "", false},
    {1020, "optMapImageLibHeight", OptionType::kInteger, 400, "", false},
    {1021, "optMapOptionsFormLeft", OptionType::kInteger, -1, "", false},
    {1022, "optMapOptionsFormTop", OptionType::kInteger, -1, "", false},
    {1023, "optMapItemSettingsFormLeft", OptionType::kInteger, -1, "", false},
    {1024, "optMapItemSettingsFormTop", OptionType::kInteger, -1, "", false},
    {1025, "optMapEditMode", OptionType::kBoolean, 0, "", false},
    {1026, "optMapImageLibInited", OptionType::kBoolean, 0, "", false},
    {1027, "optMapGridUse", OptionType::kBoolean, 1, "", false},
    {1028, "optMapGridShow", OptionType::kBoolean, 0, "", false},
    {1029, "optMapGridStep", OptionType::kInteger, 10, "", false},
    // Our own options. 2000: the code page of ANSI texts sent to servers. 2001: the pass
    // phrase of the saved-password cipher, which earlier builds had built in; its default is
    // that same phrase, so passwords saved before it became an option still read.
    {2000, "optAnsiCodePage", OptionType::kText, 0, "WINDOWS-1252", false},
    {2001, "optPasswordPassPhrase", OptionType::kText, 0, "KEV-7", true},
    // 2002: answer 0 to a server that demands security level 1 or 2, whose RC4-40 keys
    // restart their key stream with every block (two recorded blocks give away plain
    // text). Off by default, because older servers know no other level.
    {2002, "optRefuseWeakEncryption", OptionType::kBoolean, 0, "", false},
    // 2003: the hot key that opens the remote screen window's menu where the pointer cannot
    // reach it (full screen with the toolbar hidden).
    {2003, "optHotkeyWindowMenu", OptionType::kText, 0, "Ctrl+Alt+Home", false},
    // 2010: the address of the three-line version text of the update check. Empty, the
    // default, turns the check off: the console asks no server unless one is configured.
    {2010, "optUpdateAddress", OptionType::kText, 0, "", false},
    // clang-format on
};

// FindOption's lower_bound only finds rows when the table is in ascending number order, so this
// check runs at compile time over the constexpr array. A row inserted out of place, such as a new
// 2004 placed before 2003, stops the build instead of making look-ups of nearby numbers return
// null. The comparison is strict, so two rows with equal numbers pass the check; FindOption would
// then return the first of them, since lower_bound stops at the first element not less than the
// number sought.
static_assert(std::is_sorted(std::begin(kOptions), std::end(kOptions),
                             [](const OptionInfo& a, const OptionInfo& b) {
                               // The comparison is the same strict "less by number" that
                               // FindOption's lower_bound uses. The static_assert and the search
                               // must agree on the ordering, or a table that passes the check
                               // could still be searched wrongly.
                               return a.number < b.number;
                             }),
              "the option table must stay sorted by number");

}  // namespace

// This is a binary search over the sorted table, so a look-up takes a handful of comparisons among
// the roughly 120 rows. Numbers that fall between rows and numbers past every row both give null.
// For example, 79 lands on the 1000 row, whose number differs, and 3000 lands past the end. The
// returned pointer points into a static array and stays valid for the life of the program.
const OptionInfo* FindOption(int number) noexcept {
  // lower_bound is called with an int rather than an OptionInfo, so the lambda takes the table
  // element as its first argument and the number as its second, as lower_bound requires. It
  // returns the first row whose number is not less than the one sought.
  const auto it =
      std::lower_bound(std::begin(kOptions), std::end(kOptions), number,
                       [](const OptionInfo& option, int value) { return option.number < value; });
  // The end test comes before the dereference, because a number above the last row, 2010, makes
  // lower_bound return the end iterator. A row that is found but carries a different number means
  // the number has no option.
  return it != std::end(kOptions) && it->number == number ? &*it : nullptr;
}

// The span views the static array itself, with no copy, so its elements are in ascending number
// order and stay valid for the life of the program. Options with computed defaults, such as the
// date option, still show only their fixed fields here: the integer default of 0 and an empty text
// default.
std::span<const OptionInfo> AllOptions() noexcept {
  return kOptions;
}

}  // namespace qrv
