#pragma once
// The numbers of the program's resources, commands and strings. The program's own commands
// are 32772 to 32779; every other command and string keeps the framework's standard number
// and name, so that the tables read like the framework's own.

// Resources: the main frame's menu, accelerator table, toolbar, toolbar images, icon and
// document string share one number; the About box has its own.
inline constexpr unsigned IDR_MAINFRAME = 128;
inline constexpr unsigned IDD_ABOUTBOX = 100;

// Dialog controls.
inline constexpr int IDOK = 1;
inline constexpr int IDC_STATIC = -1;  // a control nothing refers to

// The program's own commands.
inline constexpr unsigned ID_TOOL_FONT = 32772;
inline constexpr unsigned ID_USB_OPEN = 32773;
inline constexpr unsigned ID_USB_CLOSE = 32774;
inline constexpr unsigned ID_FILE_TRANSFER = 32775;
inline constexpr unsigned ID_RECEIVE_FILE = 32776;
inline constexpr unsigned ID_TRANSFER_NOW = 32777;
inline constexpr unsigned ID_CANCEL_TRANSFER = 32778;
inline constexpr unsigned ID_LOG_TO_FILE = 32779;

// The framework's file commands.
inline constexpr unsigned ID_FILE_NEW = 57600;
inline constexpr unsigned ID_FILE_OPEN = 57601;
inline constexpr unsigned ID_FILE_CLOSE = 57602;
inline constexpr unsigned ID_FILE_SAVE = 57603;
inline constexpr unsigned ID_FILE_SAVE_AS = 57604;
inline constexpr unsigned ID_FILE_PAGE_SETUP = 57605;
inline constexpr unsigned ID_FILE_PRINT_SETUP = 57606;
inline constexpr unsigned ID_FILE_PRINT = 57607;
inline constexpr unsigned ID_FILE_PRINT_DIRECT = 57608;
inline constexpr unsigned ID_FILE_PRINT_PREVIEW = 57609;

// Recent files: the menu shows at most four entries, 57616 upward; the framework reserves
// sixteen ids, each with the same prompt.
inline constexpr unsigned ID_FILE_MRU_FILE1 = 57616;
inline constexpr unsigned ID_FILE_MRU_FILE2 = 57617;
inline constexpr unsigned ID_FILE_MRU_FILE3 = 57618;
inline constexpr unsigned ID_FILE_MRU_FILE4 = 57619;
inline constexpr unsigned ID_FILE_MRU_LAST = 57631;
inline constexpr int kRecentFileCount = 4;

// The framework's edit commands.
inline constexpr unsigned ID_EDIT_CLEAR = 57632;
inline constexpr unsigned ID_EDIT_CLEAR_ALL = 57633;
inline constexpr unsigned ID_EDIT_COPY = 57634;
inline constexpr unsigned ID_EDIT_CUT = 57635;
inline constexpr unsigned ID_EDIT_FIND = 57636;
inline constexpr unsigned ID_EDIT_PASTE = 57637;
inline constexpr unsigned ID_EDIT_REPEAT = 57640;
inline constexpr unsigned ID_EDIT_REPLACE = 57641;
inline constexpr unsigned ID_EDIT_SELECT_ALL = 57642;
inline constexpr unsigned ID_EDIT_UNDO = 57643;
inline constexpr unsigned ID_EDIT_REDO = 57644;

// The framework's window, application and pane commands.
inline constexpr unsigned ID_WINDOW_SPLIT = 57653;
inline constexpr unsigned ID_APP_ABOUT = 57664;
inline constexpr unsigned ID_APP_EXIT = 57665;
inline constexpr unsigned ID_NEXT_PANE = 57680;
inline constexpr unsigned ID_PREV_PANE = 57681;
inline constexpr unsigned ID_VIEW_TOOLBAR = 59392;
inline constexpr unsigned ID_VIEW_STATUS_BAR = 59393;

// Toolbar separators and the status bar's message pane.
inline constexpr unsigned ID_SEPARATOR = 0;

// Status bar indicators; each string holds the pane's text.
inline constexpr unsigned ID_INDICATOR_EXT = 59136;
inline constexpr unsigned ID_INDICATOR_CAPS = 59137;
inline constexpr unsigned ID_INDICATOR_NUM = 59138;
inline constexpr unsigned ID_INDICATOR_SCRL = 59139;
inline constexpr unsigned ID_INDICATOR_OVR = 59140;
inline constexpr unsigned ID_INDICATOR_REC = 59141;
inline constexpr unsigned ID_INDICATOR_KANA = 59142;

// The frame's child bars.
inline constexpr unsigned AFX_IDW_TOOLBAR = 0xE800;
inline constexpr unsigned AFX_IDW_STATUS_BAR = 0xE801;

// The framework's strings that the program's behaviour depends on.
inline constexpr unsigned AFX_IDS_APP_TITLE = 57344;
inline constexpr unsigned AFX_IDS_IDLEMESSAGE = 57345;
inline constexpr unsigned AFX_IDS_UNTITLED = 61443;
inline constexpr unsigned AFX_IDP_FILE_TOO_LARGE = 61701;

// Prompts of the window menu: the string of a system command c (0xF000 upward, in steps of
// 16) is kWindowMenuPromptBase + (c - 0xF000) / 16.
inline constexpr unsigned kWindowMenuPromptBase = 61184;
