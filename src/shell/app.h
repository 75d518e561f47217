#pragma once
// The application: one document, one main frame and one terminal view for the whole run, the
// command routing between them, and the application's own commands and settings.
//
// Start-up (InitInstance), in this order: the settings are read; the document, the frame and
// the view are made; then either a new document (the terminal emptied and the link opened at
// once) or the named file loaded (the link opened by the view's first tick); the view's initial
// update; the window shown. The end (the destructor): the settings are written back, the
// document goes first, ending the link and joining the receiver, then the hand-off's driver,
// then the frame with the view.

#include <QString>

#include <memory>
#include <optional>

#include "platform/command_routing.h"
#include "platform/ui_handoff.h"
#include "shell/app_settings.h"
#include "shell/command_line.h"
#include "shell/recent_file_list.h"

class CMainFrame;
class COmbrixtp2Doc;
class COmbrixtp2View;
class DocumentShell;
class FrameKeyFilter;
class QtUiHandoffDriver;
class ShellDialogs;
class TerminalWindow;
class TransferPane;

class COmbrixtp2App {
  public:
    // `dialogs` shows the shell's dialogs and message boxes; it must outlive the application.
    // Needs a QApplication.
    explicit COmbrixtp2App(ShellDialogs& dialogs);
    ~COmbrixtp2App();

    COmbrixtp2App(const COmbrixtp2App&) = delete;
    COmbrixtp2App& operator=(const COmbrixtp2App&) = delete;

    // Starts the application for `options` (Action::Run). Returns false when the program must
    // end: the file named on the command line could not be loaded (reported already). Call once.
    bool InitInstance(const ProgramOptions& options);

    // ---- The application's commands ----
    void OnAppAbout();
    // New: the terminal emptied, the link opened unless open, untitled, the initial update.
    void OnFileNew();
    // Open: asks for a file, then loads it as OpenDocumentFile does.
    void OnFileOpen();
    // Print Setup: the choice of printer, and its page and printing options, that printing uses.
    void OnFilePrintSetup();
    // Recent file `index` (0 for the newest): loads it; an entry that cannot be loaded leaves
    // the list.
    void OnOpenRecentFile(std::size_t index);
    // Log to File: while the session is logged, stops the log; otherwise asks for the log's file
    // and its time stamp option and starts logging to it.
    void OnLogToFile();
    // Exit: closes the main window, which asks nothing.
    void OnAppExit();

    // Loads `path` into the terminal. Loaded: the document takes its path (caption, recent
    // files) and the view's initial update runs. Not opened: reported, nothing changes. Read
    // half-way: reported, and the document becomes an untitled new one. Returns true when loaded.
    bool OpenDocumentFile(const QString& path);

    // ---- The parts, for the program and its tests (null before InitInstance) ----
    CMainFrame* GetMainWnd() const { return m_pMainWnd.get(); }
    COmbrixtp2Doc* GetDocument() const { return m_document.get(); }
    DocumentShell* GetDocumentShell() const { return m_docShell.get(); }
    COmbrixtp2View* GetView() const { return m_view.get(); }
    TerminalWindow* GetViewWindow() const { return m_viewWindow; }
    const CommandRouter& GetRouter() const { return m_router; }
    const RecentFileList& GetRecentFiles() const { return m_recentFiles; }

  private:
    void CreateDocumentAndFrame();
    bool ProcessShellCommand(const ProgramOptions& options);
    void InitialUpdateFrame();
    void BuildViewMap();
    void BuildDocumentMap();
    void BuildApplicationMap();
    std::vector<std::string> RecentFileMenuTexts() const;
    std::string OpenDeviceName();

    ShellDialogs& m_dialogs;
    AppSettings m_settings;
    RecentFileList m_recentFiles;

    // Destroyed from the bottom up: the document before the driver, the view and the frame.
    UiHandoff m_handoff;
    CommandTarget m_viewTarget{"view", {}};
    CommandTarget m_documentTarget{"document", {}};
    CommandTarget m_appTarget{"application", {}};
    CommandRouter m_router;
    std::unique_ptr<COmbrixtp2View> m_view;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    TerminalWindow* m_viewWindow = nullptr;  // owned by the frame
    std::unique_ptr<QtUiHandoffDriver> m_driver;
    std::unique_ptr<COmbrixtp2Doc> m_document;
    std::unique_ptr<DocumentShell> m_docShell;
    std::unique_ptr<FrameKeyFilter> m_keyFilter;
    std::unique_ptr<TransferPane> m_transferPane;
    // The open device's id, asked of the link library once per opening; none while closed.
    std::optional<std::string> m_openDeviceName;
};
