#pragma once
// Template, control and message numbers of the dial-up profile window and
// its five pages. Template numbers are process-wide in a host (the main
// program and the dial-up program hold several windows' templates), so the
// profile window keeps to a range of its own; control ids are the system's.
#include "platform/core/types.h"
#include "ui/toolkit/HostMessages.h"

namespace profile {

inline constexpr UINT kTemplateWindow = 23200;
inline constexpr UINT kTemplateConnPage = 23201;
inline constexpr UINT kTemplateModemPage = 23202;
inline constexpr UINT kTemplateRatePage = 23203;
inline constexpr UINT kTemplateTcpIpPage = 23204;
inline constexpr UINT kTemplateProtocolPage = 23205;

// The window.
inline constexpr int kIdMinimize = 1000;
inline constexpr int kIdClose = 1001;
inline constexpr int kIdApply = 1002;
inline constexpr int kIdConnButton = 1003;
inline constexpr int kIdModemButton = 1004;
inline constexpr int kIdPagePlace = 1005;
inline constexpr int kIdOk = 1006;
inline constexpr int kIdCancel = 1007;
inline constexpr int kIdLogo = 1021;
inline constexpr int kIdRateButton = 1035;
inline constexpr int kIdIcon = 1039;
inline constexpr int kIdTitle = 1040;
inline constexpr int kIdTcpIpButton = 1067;
inline constexpr int kIdProtocolButton = 1068;
inline constexpr int kIdRestore = 1069;
inline constexpr int kIdSim1 = 1070;
inline constexpr int kIdSim2 = 1071;

// The pages by index, and each page's child id in the window.
enum Page { PAGE_CONN = 0, PAGE_MODEM = 1, PAGE_RATE = 2, PAGE_TCPIP = 3, PAGE_PROTOCOL = 4, PAGE_COUNT = 5 };
inline constexpr int kPageChildIds[PAGE_COUNT] = {101, 1001, 1002, 1003, 1004};

// The connection page.
inline constexpr int kIdApnLabel = 1042;
inline constexpr int kIdApnEdit = 1015;
inline constexpr int kIdUserLabel = 1011;
inline constexpr int kIdUserEdit = 1008;
inline constexpr int kIdPasswordLabel = 1012;
inline constexpr int kIdPasswordEdit = 1009;
inline constexpr int kIdNumberLabel = 1013;
inline constexpr int kIdNumberEdit = 1010;

// The modem page.
inline constexpr int kIdProfileLabel = 1017;
inline constexpr int kIdProfileList = 1019;
inline constexpr int kIdAuthLabel = 1011;
inline constexpr int kIdAuthList = 1016;
inline constexpr int kIdModemApnLabel = 1018;
inline constexpr int kIdModemApnList = 1020;
inline constexpr int kIdModemProfileEdit = 1014;
inline constexpr int kIdModemApnEdit = 1015;

// The rate page: the two labels, then the uplink and downlink radios.
inline constexpr int kIdUplinkLabel = 1033;
inline constexpr int kIdDownlinkLabel = 1034;
inline constexpr int kIdUplinkAdaptive = 1032;
inline constexpr int kIdUplink64 = 1024;
inline constexpr int kIdUplink128 = 1025;
inline constexpr int kIdUplink384 = 1026;
inline constexpr int kIdDownlinkAdaptive = 1027;
inline constexpr int kIdDownlink64 = 1028;
inline constexpr int kIdDownlink128 = 1029;
inline constexpr int kIdDownlink384 = 1030;
inline constexpr int kIdDownlink2048 = 1031;

// The TCP/IP page.
inline constexpr int kIdNetworkAddress = 1043;
inline constexpr int kIdFixedAddress = 1044;
inline constexpr int kIdAddress = 1047;
inline constexpr int kIdNetworkDns = 1045;
inline constexpr int kIdFixedDns = 1046;
inline constexpr int kIdMainDnsLabel = 1065;
inline constexpr int kIdMainDns = 1048;
inline constexpr int kIdStandbyDnsLabel = 1066;
inline constexpr int kIdStandbyDns = 1049;

// The protocol page.
inline constexpr int kIdQosLabel = 1056;
inline constexpr int kIdNetworkQos = 1057;
inline constexpr int kIdCustomQos = 1058;
inline constexpr int kIdUplinkListLabel = 1059;
inline constexpr int kIdUplinkList = 1055;
inline constexpr int kIdDownlinkListLabel = 1060;
inline constexpr int kIdDownlinkList = 1020;
inline constexpr int kIdPacketLabel = 1061;
inline constexpr int kIdPdpIp = 1062;
inline constexpr int kIdPdpPpp = 1063;
inline constexpr int kIdAuthProtocolLabel = 1064;
inline constexpr int kIdPap = 1052;
inline constexpr int kIdChap = 1053;

// Messages of the hosts: the dial-up program's language, no APN and match
// messages, and both hosts' show message.
inline constexpr UINT kMsgLanguage = hostmsg::kMsgProfileLanguage;
inline constexpr UINT kMsgPluginShow = hostmsg::kMsgProfileShow;
inline constexpr UINT kMsgNoApn = hostmsg::kMsgProfileNoApn;
inline constexpr UINT kMsgMatchApn = hostmsg::kMsgProfileMatchApn;
inline constexpr UINT kMsgMatchEnded = hostmsg::kMsgProfileMatchEnded;

}  // namespace profile
