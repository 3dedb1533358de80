// PhoneTransport's ordinals: the numbers importers bind to.
#include "device/services/transport/PhoneTransport.h"
#include "platform/core/module.h"

// Ties each exported function to a fixed number from 1 to 37. The number is written beside the
// function and not taken from its place in the list, so the gap at 13 leaves SetDiagCmdVersion at
// 14. A caller bound to a number reaches whatever function stands under it, so a changed or reused
// number would send that caller into another function with other parameters. Functions that
// PhoneTransport.cpp defines without an entry here, such as SetComPortDtr and AddLinkWatcher, get
// no ordinal from this table.
VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(1, SearchDevice), VELMAR_ORDINAL(2, PostCmdToBack), VELMAR_ORDINAL(3, SendCmdToBack),
                     VELMAR_ORDINAL(4, SendCmdToBackEx), VELMAR_ORDINAL(5, SearchAdbDevice),
                     VELMAR_ORDINAL(6, GetDevInfoFromPort), VELMAR_ORDINAL(7, GetPortNameFromRegistry),
                     VELMAR_ORDINAL(8, OpenComPort), VELMAR_ORDINAL(9, CloseComPort),
                     VELMAR_ORDINAL(10, OpenRegKeyCount), VELMAR_ORDINAL(11, QueryRegIndexValue),
                     VELMAR_ORDINAL(12, SetCallBackDeviceFound), VELMAR_ORDINAL(14, SetDiagCmdVersion),
                     VELMAR_ORDINAL(15, ConvertFieldText), VELMAR_ORDINAL(16, ConvertTextByType),
                     VELMAR_ORDINAL(17, SetCallBackMeStateChanged), VELMAR_ORDINAL(18, SetCallBackNewMessage),
                     VELMAR_ORDINAL(19, SetCallBackNewPhone), VELMAR_ORDINAL(20, SetCallBackFieldSizes),
                     VELMAR_ORDINAL(21, SetGlableDevice), VELMAR_ORDINAL(22, StartPcSuiteServer),
                     VELMAR_ORDINAL(23, StopPcSuiteServer), VELMAR_ORDINAL(24, AdbInstallServer),
                     VELMAR_ORDINAL(25, AdbUnInstallServer), VELMAR_ORDINAL(26, AdbQueryRecords),
                     VELMAR_ORDINAL(27, AdbPullFile), VELMAR_ORDINAL(28, AdbReadProperty),
                     VELMAR_ORDINAL(29, StartSocketLink), VELMAR_ORDINAL(30, GetPhoneAppList),
                     VELMAR_ORDINAL(31, SetUsim1Status), VELMAR_ORDINAL(32, SetUsim2Status),
                     VELMAR_ORDINAL(33, RefreshUsimStatus), VELMAR_ORDINAL(34, GetPhoneUpdateInfo),
                     VELMAR_ORDINAL(35, GetPhoneCurModem), VELMAR_ORDINAL(36, SetPhoneCurMmodem),
                     VELMAR_ORDINAL(37, AdbEnableUsbStorage));
