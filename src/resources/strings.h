#pragma once
// The string table: the status-bar prompt and tool tip of each command, the texts of the
// status-bar panes, and the framework's texts the program relies on. Texts are UTF-8; the
// program's own are plain ASCII, the framework's own are its Japanese set.

#include <string_view>

#include "resources/resource_ids.h"

struct StringEntry {
    unsigned id;
    std::string_view text;
};

// A command's string is its prompt, then "\n", then its tool tip. Sorted by id.
inline constexpr StringEntry kStringTable[] = {
    {IDR_MAINFRAME, "ombrixtp2\n\nOmbrix\n\n\nOmbrixtp2.Document\nOmbrix Document"},
    {ID_FILE_TRANSFER, "Transfer file\nTransfer"},
    {ID_RECEIVE_FILE, "Choose the file that receives data from the device\nReceive File"},
    {ID_CANCEL_TRANSFER, "Stop the file being sent and drop the files waiting\nCancel Transfer"},
    {ID_LOG_TO_FILE, "Write the whole session to a file, or stop writing it\nLog to File"},
    {AFX_IDS_APP_TITLE, "KrdtlUsb"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_CLOSE, "Close the active document\nClose"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    {ID_FILE_PAGE_SETUP, "Change the printing options\nPage Setup"},
    {ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPrint Setup"},
    {ID_FILE_PRINT, "Print the active document\nPrint"},
    {ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
    {ID_FILE_MRU_FILE1, "Open this document"},
    {ID_FILE_MRU_FILE2, "Open this document"},
    {ID_FILE_MRU_FILE3, "Open this document"},
    {ID_FILE_MRU_FILE4, "Open this document"},
    {57620, "Open this document"},
    {57621, "Open this document"},
    {57622, "Open this document"},
    {57623, "Open this document"},
    {57624, "Open this document"},
    {57625, "Open this document"},
    {57626, "Open this document"},
    {57627, "Open this document"},
    {57628, "Open this document"},
    {57629, "Open this document"},
    {57630, "Open this document"},
    {ID_FILE_MRU_LAST, "Open this document"},
    {ID_EDIT_CLEAR, "Erase the selection\nErase"},
    {ID_EDIT_CLEAR_ALL, "Erase everything\nErase All"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_FIND, "Find the specified text\nFind"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {ID_EDIT_REPEAT, "Repeat the last action\nRepeat"},
    {ID_EDIT_REPLACE, "Replace specific text with different text\nReplace"},
    {ID_EDIT_SELECT_ALL, "Select the entire document\nSelect All"},
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
    {ID_WINDOW_SPLIT, "Split the active window into panes\nSplit"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},
    {ID_INDICATOR_KANA, "KANA"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    // The window menu: Size, Move, Minimize, Maximize, Next Window, Previous Window, Close,
    // then Restore and Task List.
    {kWindowMenuPromptBase + 0, "Change the window size"},
    {kWindowMenuPromptBase + 1, "Change the window position"},
    {kWindowMenuPromptBase + 2, "Reduce the window to an icon"},
    {kWindowMenuPromptBase + 3, "Enlarge the window to full size"},
    {kWindowMenuPromptBase + 4, "Switch to the next document window"},
    {kWindowMenuPromptBase + 5, "Switch to the previous document window"},
    {kWindowMenuPromptBase + 6, "Close the active window and prompts to save the documents"},
    {kWindowMenuPromptBase + 18, "Restore the window to normal size"},
    {kWindowMenuPromptBase + 19, "Activate Task List"},
    {AFX_IDS_UNTITLED, "無題"},
    {61445, "Close print preview mode\nCancel Preview"},  // the Close button of print preview
    {AFX_IDP_FILE_TOO_LARGE, "ﾌｧｲﾙが大きすぎて開けません。"},
};

// The string numbered `id`, or an empty view when the table has none. The view stays valid
// for the whole run.
std::string_view LoadString(unsigned id);

// The status-bar prompt of command `id`: its string up to the first "\n", or all of it when
// it has no "\n"; empty when the command has no string.
std::string_view PromptFor(unsigned id);

// The tool tip of command `id`: its string after the first "\n"; empty when the string has no
// "\n" or the command has no string.
std::string_view ToolTipFor(unsigned id);
