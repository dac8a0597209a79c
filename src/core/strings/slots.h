#pragma once
// The string-table slots by window: every caption, hint and message a window or check shows is read
// from the string table through one of these names, never through a bare number. The numbers are
// those of the language files, so they never change.
//
// Names follow the control or the message they serve; `*_hint` is a control's tool tip.

namespace qx::slot {

namespace main_window {
inline constexpr int kBegin = 0;
inline constexpr int kNoConfiguration = 9;      // "None Configuration Opened "
inline constexpr int kUseStepOne = 10;          // "Use Step1 to open or create new configuration"
inline constexpr int kOpenedConfiguration = 11; // "Opened Configuration of the Converter : "
inline constexpr int kInfoHint = 12;
inline constexpr int kOptionsHint = 13;
inline constexpr int kCloseHint = 14;
inline constexpr int kNew = 15;
inline constexpr int kOpen = 16;
inline constexpr int kCreateBin = 17; // "Update Device UDP"
inline constexpr int kProjectNotValid = 18;
inline constexpr int kNewVersion = 19;
inline constexpr int kSetCommunication = 20;
inline constexpr int kNewHint = 28;
inline constexpr int kOpenHint = 29;
inline constexpr int kSetCommunicationHint = 30;
inline constexpr int kCreateBinHint = 37;
inline constexpr int kDiagnosis = 44;
inline constexpr int kDiagnosisHint = 45;
} // namespace main_window

namespace new_project {
inline constexpr int kCaption = 100;
inline constexpr int kDescription = 101;
inline constexpr int kNameLabel = 102;
inline constexpr int kOk = 103;
inline constexpr int kCancel = 104;
inline constexpr int kNameRefused = 105; // "Error! Name project is not valid"
inline constexpr int kNameExists = 106;  // "... because directory already exists"
inline constexpr int kNameEmpty = 107;   // "Error! Name Project is not valid"
inline constexpr int kNameHint = 108;
inline constexpr int kOkHint = 109;
inline constexpr int kCancelHint = 110;
// Why a name is refused: the character (followed by it), the name the system keeps for itself
// (followed by it), the length (kNameTooLong, the limit, kNameTooLongEnd), the end.
inline constexpr int kNameCharacter = 132;
inline constexpr int kNameReserved = 133;
inline constexpr int kNameTooLong = 134;
inline constexpr int kNameTooLongEnd = 135;
inline constexpr int kNameEnd = 136;
} // namespace new_project

// Keeping configurations: Save As, Rename and Delete on the main window (the name is asked for in the
// New configuration dialog), and the main window's line about the open configuration.
namespace configurations {
inline constexpr int kSaveAsDescription = 111;
inline constexpr int kRenameDescription = 112;
inline constexpr int kSaveAs = 113;
inline constexpr int kSaveAsHint = 114;
inline constexpr int kRename = 115;
inline constexpr int kRenameHint = 116;
inline constexpr int kDelete = 117;
inline constexpr int kDeleteHint = 118;
inline constexpr int kDeleteQuestion = 119; // then the name, then kDeleteToTrash
inline constexpr int kDeleteToTrash = 120;
inline constexpr int kDeleteForGood = 121;
inline constexpr int kDeleteFailed = 122; // then the reason
inline constexpr int kStatusRead = 123;
inline constexpr int kStatusWrite = 124;
inline constexpr int kStatusDiagnosis = 125;
inline constexpr int kStatusReview = 126; // followed by the counts of errors and warnings
inline constexpr int kStatusUnreadable = 127;
inline constexpr int kSaveAsOk = 128;
inline constexpr int kRenameOk = 129;
// The name of a configuration read from a device.
inline constexpr int kFromDeviceDescription = 130;
inline constexpr int kFromDeviceOk = 131;
// Moving to the trash failed: followed by the system's reason, then kDeleteForGood.
inline constexpr int kTrashFailed = 137;
// The review's counts on the status line: "2" + kStatusErrorsWord + ", 1" + kStatusWarningWord.
inline constexpr int kStatusErrorWord = 138;
inline constexpr int kStatusErrorsWord = 139;
inline constexpr int kStatusWarningWord = 140;
inline constexpr int kStatusWarningsWord = 141;
} // namespace configurations

namespace open_conf {
inline constexpr int kCaption = 200;
inline constexpr int kDescription = 201;
inline constexpr int kListLabel = 202;
inline constexpr int kOk = 203;
inline constexpr int kCancel = 204;
inline constexpr int kListHint = 205;
inline constexpr int kOkHint = 206;
inline constexpr int kCancelHint = 207;
} // namespace open_conf

namespace soft_options {
inline constexpr int kCaption = 300;
inline constexpr int kDescription = 301;
inline constexpr int kLanguageTab = 302;
inline constexpr int kConnectionTab = 303;
inline constexpr int kSelectedLanguage = 304; // "Selected Language : "
inline constexpr int kPage = 305;             // "Page "
inline constexpr int kPageOf = 306;           // " / "
inline constexpr int kPrevious = 307;
inline constexpr int kNext = 308;
inline constexpr int kEnableInternet = 309;
inline constexpr int kCheckUpdateAtStart = 310;
inline constexpr int kCheckUpdate = 311;
inline constexpr int kOk = 312;
inline constexpr int kCancel = 313;
inline constexpr int kNewVersion = 314;
inline constexpr int kNoUpdate = 315;
inline constexpr int kChangeLanguageFrom = 316; // "Do you want to change the Language from "
inline constexpr int kChangeLanguageTo = 317;   // " to "
inline constexpr int kChangeLanguageEnd = 318;  // "?"
inline constexpr int kSoftwareSettingsTab = 319;
inline constexpr int kJumpFieldTables = 320;
inline constexpr int kDoubleClickAutoSize = 321;
inline constexpr int kServerNotAsked = 322; // the manual check could not reach the version server
} // namespace soft_options

namespace set_communication {
inline constexpr int kCaption = 400;
inline constexpr int kDescription = 401;
inline constexpr int kOk = 402;
inline constexpr int kCancel = 403;
// ParGen.xml changed on disk since the window read it: after the file's name.
inline constexpr int kChangedOnDisk = 404;
inline constexpr int kCollapseHint = 418;
inline constexpr int kExpandHint = 419;
inline constexpr int kExitWithoutSaving = 448;
inline constexpr int kOkHint = 486;
inline constexpr int kCancelHint = 487;
inline constexpr int kDeviceNetGroup = 1200;
inline constexpr int kIdDevice = 1201;
inline constexpr int kBaudrate = 1202;
inline constexpr int kNumberByteIn = 1203;
inline constexpr int kNumberByteOut = 1204;
inline constexpr int kModbusGroup = 1208;
inline constexpr int kIpAddress = 1209;
inline constexpr int kIpAddressHint1 = 1210; // ..1213, one per octet
inline constexpr int kSubnetMask = 1214;
inline constexpr int kSubnetMaskHint1 = 1215; // ..1218
inline constexpr int kGateway = 1219;
inline constexpr int kGatewayHint = 1220;
inline constexpr int kGatewayHint1 = 1221; // ..1224
inline constexpr int kTimeOut = 1225;
inline constexpr int kCyclicDelay = 1226;
inline constexpr int kErrorDiagnosis = 1227;
inline constexpr int kEnableCheckError = 1228;
inline constexpr int kStartAddress = 1230;
// The check messages, in check order.
inline constexpr int kErrorIpAddress1 = 1232;  // ..1235
inline constexpr int kErrorSubnetMask1 = 1236; // ..1239
inline constexpr int kErrorGateway1 = 1240;    // ..1243
inline constexpr int kErrorIdDevice = 1244;
inline constexpr int kErrorNumberByteIn = 1245;
inline constexpr int kErrorNumberByteOut = 1246;
inline constexpr int kErrorStartAddress = 1248;
inline constexpr int kErrorTimeOut = 1249;
inline constexpr int kErrorCyclicDelay = 1250;
} // namespace set_communication

namespace update_device {
inline constexpr int kCaption = 1002;
inline constexpr int kDescription = 1003;
inline constexpr int kIpAddress = 1006;
inline constexpr int kUpdateOptions = 1014;
inline constexpr int kFirmwareAndConfiguration = 1015;
inline constexpr int kFirmware = 1016;
inline constexpr int kConfiguration = 1017;
inline constexpr int kReadBack = 1018;
inline constexpr int kCancel = 1019;
inline constexpr int kUpdate = 1020;
inline constexpr int kIpAddressHint1 = 1021; // ..1024, one per octet
// Execute names what the chosen option loads: kUpdate for firmware and configuration (the default
// option, with the dialog's own text), these for the configuration or the firmware alone.
inline constexpr int kUpdateConfiguration = 1025;
inline constexpr int kUpdateFirmwareOnly = 1026;
inline constexpr int kUpdateOptionsHint = 1032;
inline constexpr int kReadBackHint = 1033;
inline constexpr int kCancelHint = 1034;
inline constexpr int kUpdateHint = 1035;
inline constexpr int kDeviceNotFound = 1036;
inline constexpr int kCheckIpAddress = 1037;
// The line under the options that tells how the updater ended, and the message for a computer that
// lets the program send no ICMP echo at all (followed by the system's reason).
inline constexpr int kUpdateFinished = 1040;
inline constexpr int kUpdateFailed = 1041; // followed by the exit code
inline constexpr int kUpdateTimedOut = 1042;
inline constexpr int kUpdateRunning = 1043;
inline constexpr int kIcmpUnavailable = 1044;
// The configuration the dialog loads, and the question when the address typed is not the one its
// communication settings give the device (the two addresses follow the first two texts).
inline constexpr int kConfigurationToLoad = 1045;
inline constexpr int kConfigurationAddress = 1046;
inline constexpr int kTypedAddress = 1047;
inline constexpr int kLoadAtTypedAddress = 1048;
inline constexpr int kFirmwareMissing = 1049; // followed by the firmware file's name
// The result line for the updater's exit codes that say what went wrong.
inline constexpr int kUpdateNoAnswer = 1050;
inline constexpr int kUpdateRefused = 1051;
inline constexpr int kUpdateReadBackDiffers = 1052;
inline constexpr int kUpdateFileMissing = 1053;
inline constexpr int kUpdateCancelled = 1054;
inline constexpr int kUpdateImageRefused = 1093; // the device's own checks refused the configuration
// What a run of the updater left the device in, after the result line of Update Device and of Read
// from Device, and what to do about it.
inline constexpr int kStateBootLoader = 1094;
inline constexpr int kStateConfigurationErased = 1095;
inline constexpr int kStateConfigurationHalfWritten = 1096;
inline constexpr int kStateConfigurationUnchanged = 1097;
inline constexpr int kStateFirmwareErased = 1098;
inline constexpr int kStateFirmwareHalfWritten = 1099;
inline constexpr int kStateLoadConfigurationAgain = 1027;
inline constexpr int kStateLoadFirmwareAgain = 1028;
inline constexpr int kStateRestart = 1029;
} // namespace update_device

namespace set_access {
inline constexpr int kCaption = 1400;
inline constexpr int kDescription = 1401;
inline constexpr int kOk = 1402;
inline constexpr int kCancel = 1403;
inline constexpr int kDeleteRow = 1404;
inline constexpr int kInsertRow = 1405;
inline constexpr int kReadTab = 1406;
inline constexpr int kWriteTab = 1407;
// Column headers: column 0 of each grid; the field columns are in the access field table.
inline constexpr int kReadRowNumber = 1408;
inline constexpr int kWriteRowNumber = 1425;
inline constexpr int kErrorRow = 1443; // "Error row "
// The read list's check messages, in check order; the write list's follow from 1457.
inline constexpr int kReadErrorIpAddress = 1444;
inline constexpr int kReadErrorPort = 1445;
inline constexpr int kReadErrorSlaveId = 1446;
inline constexpr int kReadErrorType = 1447;
inline constexpr int kReadErrorAddress = 1448;
inline constexpr int kReadErrorNPoint = 1449;
inline constexpr int kReadErrorPollTime = 1450;
inline constexpr int kReadErrorMaxError = 1451;
inline constexpr int kReadErrorPosition = 1452;
inline constexpr int kReadErrorBit = 1453;
inline constexpr int kReadErrorSpan = 1454;
inline constexpr int kReadErrorEndian = 1455;
inline constexpr int kReadErrorOperation = 1456;
inline constexpr int kWriteErrorIpAddress = 1457;
inline constexpr int kWriteErrorPort = 1458;
inline constexpr int kWriteErrorSlaveId = 1459;
inline constexpr int kWriteErrorType = 1460;
inline constexpr int kWriteErrorAddress = 1461;
inline constexpr int kWriteErrorNPoint = 1462;
inline constexpr int kWriteErrorPollTime = 1463;
inline constexpr int kWriteErrorMaxError = 1464;
inline constexpr int kWriteErrorPosition = 1465;
inline constexpr int kWriteErrorBit = 1466;
inline constexpr int kWriteErrorSpan = 1467;
inline constexpr int kWriteErrorEndian = 1468;
inline constexpr int kWriteErrorOperation = 1469;
inline constexpr int kConfirmDeleteRow = 1470; // "Are you sure to delete the Row number "
inline constexpr int kTooManyRequests = 1473;
// Texts of the grids: an unreadable or oversized file, rows after a list's end, the context menu.
inline constexpr int kOpenRowsRead = 1474;
inline constexpr int kRowsBeyondGrid = 1475;
inline constexpr int kListEndsBeforeRow = 1476;
inline constexpr int kRowsAfterEndHoldData = 1477;
inline constexpr int kSaveAnyway = 1478;
// Cancel, Escape or the close box while the grids hold changes not saved.
inline constexpr int kCloseWithoutSaving = 1479;
inline constexpr int kMenuCopy = 1480; // then paste, delete, undo, redo
inline constexpr int kPasteCutOff = 1485;
inline constexpr int kEditStep = 1486; // then export CSV, import CSV, the import's undo step
// The Map tab: its caption, the tooltip's words, the area titles, the legend, an empty review.
inline constexpr int kMapTab = 1490;
inline constexpr int kMapByte = 1491;
inline constexpr int kMapErrorReport = 1492;
inline constexpr int kMapPastLimit = 1493;
inline constexpr int kMapInputTitle = 1494;
inline constexpr int kMapOutputTitle = 1495;
inline constexpr int kMapLegend = 1496;
inline constexpr int kMapNoFindings = 1497;
// A text typed or pasted into a check box column that is no flag: after "Error row ", the row and
// the column's header.
inline constexpr int kFlagRefused = 1498;
// A text typed or pasted into a drop-down column that is none of its choices: as kFlagRefused, then
// the refused text and, on a line of its own, the choices.
inline constexpr int kChoiceRefused = 1499;
// ModbusTCPM_SetAccess.xml changed on disk since the window read it: after the file's name. The
// window's first block is full; its second block is 1300 to 1399, which no window of this product
// used.
inline constexpr int kChangedOnDisk = 1300;
} // namespace set_access

namespace diagnosis {
inline constexpr int kCaption = 1500;
inline constexpr int kDescription = 1501;
inline constexpr int kOk = 1502;
inline constexpr int kCancel = 1503;
inline constexpr int kIndexHeader = 1504;
inline constexpr int kAddressHeader = 1505;
inline constexpr int kMnemonicHeader = 1506;
inline constexpr int kByte = 1507; // words of the index text
inline constexpr int kBit = 1508;
inline constexpr int kErrorRow = 1509; // "Error row "
inline constexpr int kErrorAddress = 1510;
// Texts of the grid, as for Set Access.
inline constexpr int kOpenRowsRead = 1511;
inline constexpr int kRowsBeyondGrid = 1512;
inline constexpr int kListEndsBeforeRow = 1513;
inline constexpr int kRowsAfterEndHoldData = 1514;
inline constexpr int kSaveAnyway = 1515;
inline constexpr int kMenuCopy = 1516; // then paste, delete, undo, redo
inline constexpr int kPasteCutOff = 1521;
inline constexpr int kEditStep = 1522; // then export CSV, import CSV, the import's undo step
// Add Polled Slaves: the button (also the undo step), its hint, nothing to add, entries that did not fit.
inline constexpr int kAddPolled = 1527;
inline constexpr int kAddPolledHint = 1528;
inline constexpr int kAllPolledListed = 1529;
inline constexpr int kPolledLeftOut = 1530; // followed by the addresses
// Test: whether each listed slave accepts a TCP connection. The tool tip of a row, one line a port:
// kAccepts + port + " (3 ms)", kRefusedOnPort + port, kNoAnswerOnPort + port + kWithin + "300 ms",
// kNoRouteToPort + port; the summary: "3" + kOf + "4" + kAccepted, then the faults by kind in the
// request test's words.
inline constexpr int kTest = 1531;
inline constexpr int kTestHint = 1532;
inline constexpr int kAccepts = 1533;
inline constexpr int kRefusedOnPort = 1534;
inline constexpr int kNoAnswerOnPort = 1535;
inline constexpr int kWithin = 1536;
inline constexpr int kNoRouteToPort = 1537;
inline constexpr int kOf = 1538;
inline constexpr int kAccepted = 1539;
// Cancel, Escape or the close box while the grid holds changes not saved.
inline constexpr int kCloseWithoutSaving = 1526;
// Diagnosis.xml changed on disk since the window read it: after the file's name.
inline constexpr int kChangedOnDisk = 1540;
} // namespace diagnosis

// The review of the whole configuration before it is saved or loaded into the device; the texts live
// in the main window's block, as the windows that ask all serve the open configuration.
namespace review {
inline constexpr int kErrorsFound = 50;
inline constexpr int kMoreErrors = 51; // followed by the count
inline constexpr int kGoOnAnyway = 52;
// The warnings that concern the file being saved, shown without stopping the save.
inline constexpr int kWarningsFound = 46;
inline constexpr int kMoreWarnings = 47; // followed by the count
} // namespace review

// Trying the access table's requests against the slaves (Set Access) and the texts shared by such
// tests; in the main window's block, as the windows that test all serve the open configuration.
namespace request_test {
inline constexpr int kTest = 53; // the button, the menu entry
inline constexpr int kTestHint = 54;
inline constexpr int kContactQuestion = 55; // followed by the slaves, one a line
inline constexpr int kMoreSlaves = 56;      // followed by the count of those not listed
// The summary: "212" + kOf + "214" + kAnswered + "; 2 illegal data address, 1 time-out".
inline constexpr int kOf = 57;
inline constexpr int kAnswered = 58;
// A row's tool tip.
inline constexpr int kValues = 59;         // followed by the values read
inline constexpr int kRoundTrip = 60;      // followed by "0.4 ms"
inline constexpr int kException = 61;      // followed by "2: illegal data address"
inline constexpr int kNoAnswerWithin = 62; // followed by "300 ms"
// The results by kind, in the summary and (capitalised, followed by the detail) in tool tips.
inline constexpr int kTimeout = 63;
inline constexpr int kRefused = 64;
inline constexpr int kUnreachable = 65;
inline constexpr int kFailed = 66;
inline constexpr int kNotTried = 67;
inline constexpr int kCancelled = 68;
// The Modbus exceptions 1..8 at kExceptionName1 + code - 1, then 10 and 11, then any other code.
inline constexpr int kExceptionName1 = 69;
inline constexpr int kExceptionName10 = 77;
inline constexpr int kExceptionName11 = 78;
inline constexpr int kUnknownException = 79;
// After the summary: the rows after the end of a list that hold data, which are not part of the
// configuration and so were not tested; "3" + kRowsAfterEndMany, "1" + kRowsAfterEndOne.
inline constexpr int kRowsAfterEndOne = 48;
inline constexpr int kRowsAfterEndMany = 49;
} // namespace request_test
// The printed report of the open configuration: the main window's button and the report's own
// headings and words. The lists, captions and column headers come from the windows that edit them.
namespace report {
inline constexpr int kPrintReport = 80; // the button and the save dialog's caption
inline constexpr int kPrintReportHint = 81;
inline constexpr int kTitle = 82;
inline constexpr int kConfiguration = 83; // followed by the name
inline constexpr int kDate = 84;          // followed by the date
inline constexpr int kCommunication = 85;
inline constexpr int kPage = 86; // "Page " n " of " count
inline constexpr int kPageOf = 87;
inline constexpr int kReview = 88;
inline constexpr int kError = 89; // the severities of a finding
inline constexpr int kWarning = 90;
inline constexpr int kHint = 91;
inline constexpr int kSeverityHeader = 92;
inline constexpr int kFindingHeader = 93;
inline constexpr int kEmptyList = 94;
inline constexpr int kAreas = 95;
inline constexpr int kNotWritten = 96; // followed by the reason
inline constexpr int kYes = 97;
inline constexpr int kNo = 98;
inline constexpr int kLegend = 99;
} // namespace report

// Reading the device's configuration: the main window's button and the Read from Device dialog, with
// the window that lists the differences against the open configuration.
namespace read_device {
inline constexpr int kReadFromDevice = 1055; // the main window's button
inline constexpr int kReadFromDeviceHint = 1056;
inline constexpr int kCaption = 1057;
inline constexpr int kDescription = 1058;
inline constexpr int kExchangeStops = 1059;
inline constexpr int kWhatToDo = 1060;
inline constexpr int kSaveAsNew = 1061;
inline constexpr int kCompare = 1062;
inline constexpr int kCancel = 1063;
inline constexpr int kRead = 1064;
inline constexpr int kSaveAsNewHint = 1065;
inline constexpr int kCompareHint = 1066;
inline constexpr int kCancelHint = 1067;
inline constexpr int kReadHint = 1068;
inline constexpr int kReading = 1069;
inline constexpr int kSaved = 1070; // followed by the name
inline constexpr int kNoAnswer = 1071;
inline constexpr int kRefused = 1072;
inline constexpr int kNoConfiguration = 1073;
inline constexpr int kCancelled = 1074;
inline constexpr int kFailed = 1075; // followed by the exit code
inline constexpr int kTimedOut = 1076;
inline constexpr int kNotStarted = 1077;  // followed by the reason
inline constexpr int kNotReadable = 1078; // the file the updater wrote; followed by the reason
inline constexpr int kNotOpenable = 1079; // followed by the reason
inline constexpr int kNotWritten = 1080;  // followed by the reason
inline constexpr int kNotCompiled = 1081; // followed by the reason
inline constexpr int kSame = 1082;
inline constexpr int kDifferences = 1083; // followed by their number
inline constexpr int kDifferencesCaption = 1084;
inline constexpr int kDifferencesDescription = 1085;
inline constexpr int kCopy = 1086;
inline constexpr int kClose = 1087;
inline constexpr int kCopyHint = 1088;
inline constexpr int kCloseHint = 1089;
inline constexpr int kNameCancelled = 1090;
inline constexpr int kStaysStopped = 1091;      // read, but the device did not go back to its application
inline constexpr int kUpdaterCannotRead = 1092; // an updater that stopped at the job's missing file
} // namespace read_device

// The Live View: every request of the open configuration read at its poll time, with the DeviceNet
// input area it makes and a trend; opened from Set Access and from the main window.
namespace live_view {
inline constexpr int kCaption =
    600; // the window's caption and the buttons that open it (Set Access, main window)
inline constexpr int kDescription = 601;
inline constexpr int kHint = 602;     // the buttons' tool tip
inline constexpr int kNotBuilt = 603; // the buttons' tool tip where the prober is not built
inline constexpr int kPause = 604;
inline constexpr int kResume = 605;
inline constexpr int kRecord = 606;
inline constexpr int kStopRecording = 607;
inline constexpr int kClose = 608;
inline constexpr int kPauseHint = 609;
inline constexpr int kRecordHint = 610;
inline constexpr int kCloseHint = 611;
inline constexpr int kColumnList = 612; // the table's column headers
inline constexpr int kColumnRow = 613;
inline constexpr int kColumnMnemonic = 614;
inline constexpr int kColumnSlave = 615;
inline constexpr int kColumnFunction = 616;
inline constexpr int kColumnStart = 617;
inline constexpr int kColumnCount = 618;
inline constexpr int kColumnValue = 619;
inline constexpr int kColumnResult = 620;
inline constexpr int kColumnReplies = 621;
inline constexpr int kColumnFailures = 622;
inline constexpr int kColumnMs = 623;
inline constexpr int kListRead = 624; // the list column
inline constexpr int kListWrite = 625;
inline constexpr int kListDiagnosis = 626;   // a connection check of a diagnosis entry that no request reads
inline constexpr int kRawValues = 627;       // followed by the registers or bits as they came
inline constexpr int kSlavesAnswering = 628; // followed by "3" kOf "4"
inline constexpr int kOf = 629;
inline constexpr int kRequestsPerSecond = 630;
inline constexpr int kPaused = 631;
inline constexpr int kRecordingTo = 632;    // followed by the file
inline constexpr int kRecordCaption = 633;  // the save dialog's caption
inline constexpr int kAppendQuestion = 634; // after the file's name in quotes
inline constexpr int kRecordStopped = 635;  // followed by the reason
inline constexpr int kMapTitle = 636;       // followed by the area's size
inline constexpr int kTrendTitle = 637;
inline constexpr int kTrendEmpty = 638;
inline constexpr int kTrendFull = 639;
inline constexpr int kAddToTrend = 640; // the table's context menu
inline constexpr int kRemoveFromTrend = 641;
inline constexpr int kSpanMinute = 642; // the trend's time spans
inline constexpr int kSpanTenMinutes = 643;
inline constexpr int kSpanHour = 644;
inline constexpr int kByte = 645; // the map's hover: followed by the byte's number
inline constexpr int kErrorReport = 646;
inline constexpr int kUnused = 647;
inline constexpr int kNoImage = 648; // followed by why the rows make no image
inline constexpr int kNothingToWatch = 649;
inline constexpr int kWaiting = 650;         // the result before a request's first try
inline constexpr int kRecordNotOpened = 651; // followed by the reason
inline constexpr int kSeconds = 652;         // after a number of seconds on the trend's time axis
} // namespace live_view

} // namespace qx::slot
