// The numbered options: every option's number, name, type and default.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qrv {

// Option numbers. The names mirror the options' names in the options file ("optPort" is
// kOptPort); spellings such as "optAdvMouseSroll" are kept because the file uses them.
// 1..78 are the console's options, 1000..1029 the network map's; our own additions start
// at 2000 so that they never collide with numbers of other builds.
enum Option : int {
  kOptRenderViewMode = 1,
  kOptColorFormat = 2,
  kOptConstrainProportions = 3,
  kOptFTPSplitterPerSent = 4,
  kOptFTPSortColumnLocal = 5,
  kOptFTPSortColumnRemote = 6,
  kOptFTPWidth = 7,
  kOptFTPHeight = 8,
  kOptFTPLeft = 9,
  kOptFTPTop = 10,
  kOptMainWidth = 11,
  kOptMainHeight = 12,
  kOptMainLeft = 13,
  kOptMainTop = 14,
  kOptAvatarUpdateInterval = 15,
  kOptActionButton = 16,
  kOptUpdateProcListInterval = 17,
  kOptListStyle = 18,
  kOptCPUUsage = 19,
  kOptPort = 20,
  kOptFlags = 21,
  kOptAdvMouseSroll = 22,
  kOptUpdateKind = 23,
  kOptUpdateLast = 24,
  kOptChacheMode = 25,
  kOptLocalCursorMode = 26,
  kOptRemoteCursorMode = 27,
  kOptAvararUpdateTime = 28,
  kOptUseHintWindow = 29,
  kOptHintWindowShowInterval = 30,
  kOptRemoteUserList = 31,
  kOptRemoteDomainList = 32,
  kOptBlackScreenList = 33,
  kOptFTPSortDirectionLocal = 34,
  kOptFTPSortDirectionRemote = 35,
  kOptSearchThreadCount = 36,
  kOptSearchIPRanges = 37,
  kOptAvatarSize = 38,
  kOptDockGroupWidth = 39,
  kOptDockModesWidth = 40,
  kOptDockGroupVisible = 41,
  kOptDockModesVisible = 42,
  kOptLanguage = 43,
  kOptHintWindowFull = 44,
  kOptFTPLocalColumns = 45,
  kOptFTPRemoteColumns = 46,
  kOptHotkeyCAD = 47,
  kOptHotkeyChangeMode = 48,
  kOptHotkeyShowOptions = 49,
  kOptHotkeyPause = 50,
  kOptUseCallback = 51,
  kOptCallbackPort = 52,
  kOptCallbackPermissionsType = 53,
  kOptCallbackWhiteList = 54,
  kOptCallbackBlackList = 55,
  kOptCallbackAllow = 56,
  kOptFTPCloseAfterOperation = 57,
  kOptShowRemoteScreenToolbar = 58,
  kOptFPS = 59,
  kOptRemoteExecuteList = 60,
  kOptUseTray = 61,
  kOptTrayMenuInvert = 62,
  kOptDevManagerHideSoftware = 63,
  kOptDevManagerWidth = 64,
  kOptDevManagerHeight = 65,
  kOptModePanelButtons = 66,
  kOptGroupView = 67,
  kOptFtpBookmarks = 68,
  kOptLockOnDisconnect = 69,
  kOptChatClientSettings = 70,
  kOptConnectionListColumnsWidth = 71,
  kOptLastGroupId = 72,
  kOptMsiPath = 73,
  kOptRenderPinToolbar = 74,
  kOptMainWindowState = 75,
  kOptFloatPanels = 76,
  kOptConnectionsSortDirection = 77,
  kOptConnectionsSortColumn = 78,
  kOptMapSimpleImages = 1000,
  kOptMapThumbnails = 1001,
  kOptMapInvertMouse = 1002,
  kOptMapAdvancedMouseScroll = 1003,
  kOptMapHoldImage = 1004,
  kOptMapCurSize = 1005,
  kOptMapWidth = 1006,
  kOptMapHeight = 1007,
  kOptMapGrouping = 1008,
  kOptMapColored = 1009,
  kOptMapRectBorderWidth = 1010,
  kOptMapRectBorderColor = 1011,
  kOptMapUseLine = 1012,
  kOptMapLineWidth = 1013,
  kOptMapLineColor = 1014,
  kOptMapCurGroupId = 1015,
  kOptMapCurLevel = 1016,
  kOptMapImageLibSortKind = 1017,
  kOptMapImageLibDrawKind = 1018,
  kOptMapImageLibWidth = 1019,
  kOptMapImageLibHeight = 1020,
  kOptMapOptionsFormLeft = 1021,
  kOptMapOptionsFormTop = 1022,
  kOptMapItemSettingsFormLeft = 1023,
  kOptMapItemSettingsFormTop = 1024,
  kOptMapEditMode = 1025,
  kOptMapImageLibInited = 1026,
  kOptMapGridUse = 1027,
  kOptMapGridShow = 1028,
  kOptMapGridStep = 1029,
  kOptAnsiCodePage = 2000,
  kOptPasswordPassPhrase = 2001,
  kOptRefuseWeakEncryption = 2002,
  kOptHotkeyWindowMenu = 2003,
  kOptUpdateAddress = 2010,
};

enum class OptionType { kInteger, kBoolean, kText, kDate };

struct OptionInfo {
  int number;
  std::string_view name;  // the element name in the options file
  OptionType type;
  std::int32_t integerDefault;   // integer options; boolean options as 1 or 0
  std::string_view textDefault;  // text options
  bool secret;                   // the value is a secret: never written to the log
};

// The option of that number, or null for a number without a name.
const OptionInfo* FindOption(int number) noexcept;

// Every option, in number order.
std::span<const OptionInfo> AllOptions() noexcept;

}  // namespace qrv
