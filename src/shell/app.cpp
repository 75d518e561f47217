/*
 * Creates the application's single document, view, main frame and document shell, and wires them
 * together with callbacks. It registers four message-map targets with the router: view, document,
 * frame and application. InitInstance loads the settings and recent files, builds everything, and
 * may start the log. It then opens the command-line file or a new document, and only then shows
 * the frame. New, open and recent-file commands all pass the document shell's SaveModified check
 * and end in InitialUpdateFrame. The destructor removes the key filter and writes the recent-file
 * list back into the settings.
 */
#include "shell/app.h"

#include <QApplication>

#include "link/document.h"
#include "link/link_environment.h"
#include "link/open_device.h"
#include "platform/qt/qt_ui_handoff_driver.h"
#include "resources/images.h"
#include "resources/resource_ids.h"
#include "shell/document_shell.h"
#include "shell/file_name.h"
#include "shell/frame_key_filter.h"
#include "shell/main_frame.h"
#include "shell/resource_text.h"
#include "shell/shell_dialogs.h"
#include "shell/transfer_pane.h"
#include "terminal/qt/terminal_window.h"
#include "terminal/terminal_view.h"

namespace {

// The recent-file count as a size_t, for sizing the list and for the loop over menu ids.
constexpr auto kRecentFiles = static_cast<std::size_t>(kRecentFileCount);

}  // namespace

COmbrixtp2App::COmbrixtp2App(ShellDialogs& dialogs)
    : m_dialogs(dialogs), m_recentFiles(kRecentFiles) {}

COmbrixtp2App::~COmbrixtp2App() {
    // The filter is detached from qApp here, before the member's unique_ptr frees it, so no event
    // reaches a destroyed filter.
    if (m_keyFilter) {
        qApp->removeEventFilter(m_keyFilter.get());
    }
    // The list's current entries are copied back into the settings so that the next start's
    // LoadAppSettings restores them.
    m_settings.recentFiles = m_recentFiles.Entries();
    SaveAppSettings(m_settings);
}

bool COmbrixtp2App::InitInstance(const ProgramOptions& options) {
    // Hosted controls, the drop target's libraries and the dialogs' look come with Qt.
    QCoreApplication::setOrganizationName(kSettingsOrganization);
    // Both names are set before LoadAppSettings runs, so loading sees them.
    QCoreApplication::setApplicationName(kSettingsApplication);
    m_settings = LoadAppSettings(kRecentFileCount);
    m_recentFiles.Assign(m_settings.recentFiles);

    CreateDocumentAndFrame();
    if (options.log) {
        // Before anything enters the terminal, so that the log holds the whole session.
        m_view->StartLog(*options.log, options.logTimestamps);
    }
    // A command-line file that fails to load makes InitInstance return false before the frame is
    // ever shown.
    if (!ProcessShellCommand(options)) {
        return false;
    }
    m_pMainWnd->show();
    m_pMainWnd->setWindowIcon(AppIcon());
    return true;
}

void COmbrixtp2App::OnAppAbout() {
    m_dialogs.ShowAbout(m_pMainWnd.get());
}

void COmbrixtp2App::OnFileNew() {
    // When SaveModified returns false, nothing changes: no new document and no title reset.
    if (!m_docShell->SaveModified()) {
        return;
    }
    m_docShell->OnNewDocument();
    m_docShell->SetDefaultTitle();
    InitialUpdateFrame();
}

void COmbrixtp2App::OnFileOpen() {
    if (const auto path = m_dialogs.AskOpenFileName(m_pMainWnd.get())) {
        OpenDocumentFile(*path);
    }
}

void COmbrixtp2App::OnFilePrintSetup() {
    m_dialogs.ShowPrintSetup(m_pMainWnd.get(), m_viewWindow->Printer());
}

void COmbrixtp2App::OnOpenRecentFile(std::size_t index) {
    // index is the list position, 0 for ID_FILE_MRU_FILE1. An index past the list's end does
    // nothing; the update handler grays such entries.
    if (index >= m_recentFiles.Entries().size()) {
        return;
    }
    const QString path = FileNameFromBytes(m_recentFiles.Entries()[index]);
    // Every false from OpenDocumentFile removes the entry: a failed load, an untouched document,
    // or a SaveModified that returned false.
    if (!OpenDocumentFile(path)) {
        m_recentFiles.Remove(index);
    }
}

void COmbrixtp2App::OnLogToFile() {
    // One command toggles the log. While logging it stops the log; otherwise it starts logging
    // only if the dialog returns a file and timestamp choice.
    if (m_view->IsLogging()) {
        m_view->StopLog();
    } else if (const auto choice = m_dialogs.AskLogFile(m_pMainWnd.get())) {
        m_view->StartLog(choice->path.toStdString(), choice->timestamps);
    }
}

void COmbrixtp2App::OnAppExit() {
    // The frame is closed rather than the program quit directly; CreateDocumentAndFrame gave the
    // frame SaveModified as its close query.
    m_pMainWnd->close();
}

// Returns true only for OpenResult::Opened. In that case the path becomes the document's path name
// and the frame gets its initial update.
bool COmbrixtp2App::OpenDocumentFile(const QString& path) {
    if (!m_docShell->SaveModified()) {
        return false;
    }
    switch (m_docShell->OnOpenDocument(path)) {
        case OpenResult::Opened:
            m_docShell->SetPathName(path);
            InitialUpdateFrame();
            return true;
        case OpenResult::Untouched:
            return false;
        case OpenResult::Abandoned:
            // As after a load that failed half-way: an untitled new document (the terminal
            // emptied), without an initial update.
            m_docShell->SetDefaultTitle();
            m_docShell->OnNewDocument();
            return false;
    }
    return false;
}

void COmbrixtp2App::CreateDocumentAndFrame() {
    // Order matters. The view needs the document, the frame and TerminalWindow need the view, and
    // the shell needs document, view and frame. All must exist before the maps below capture
    // references to them.
    m_document = std::make_unique<COmbrixtp2Doc>(m_handoff);
    m_view = std::make_unique<COmbrixtp2View>();
    m_view->SetDocument(m_document.get());

    m_pMainWnd = std::make_unique<CMainFrame>(m_router);
    m_viewWindow = new TerminalWindow(*m_view);
    m_pMainWnd->OnCreate(m_viewWindow);
    m_driver = std::make_unique<QtUiHandoffDriver>(m_handoff);

    m_docShell = std::make_unique<DocumentShell>(*m_document, *m_view, m_dialogs, m_pMainWnd.get());
    m_docShell->SetTitleChanged([this] { m_pMainWnd->SetDocumentTitle(m_docShell->GetTitle()); });
    m_docShell->SetPathTaken(
        [this](const QString& path) { m_recentFiles.Add(FileNameToBytes(path)); });
    m_transferPane = std::make_unique<TransferPane>(
        *m_document, [this](const QString& text) { m_pMainWnd->ShowMessage(text); },
        StringResource(AFX_IDS_IDLEMESSAGE));

    BuildViewMap();
    BuildDocumentMap();
    BuildApplicationMap();
    // Targets are added view, document, frame, application.
    m_router.AddTarget(m_viewTarget);
    m_router.AddTarget(m_documentTarget);
    m_router.AddTarget(m_pMainWnd->Target());
    m_router.AddTarget(m_appTarget);

    m_pMainWnd->SetRecentFileTexts([this] { return RecentFileMenuTexts(); });
    // The environment was checked before the program got here; it stays as it was for the run.
    const std::string awaitedUsbDevice = ReadLinkEnvironment().usbDeviceId;
    // The awaited device id is captured by value once. Each link-state query reports it together
    // with the document's flags and the cached open-device name.
    m_pMainWnd->SetLinkState([this, awaitedUsbDevice] {
        return LinkPaneState{m_document->IsLinkOpen(), m_document->IsAccessDenied(),
                             awaitedUsbDevice, OpenDeviceName()};
    });
    m_pMainWnd->SetCloseQuery([this] { return m_docShell->SaveModified(); });
    // The filter is installed on the whole application. Keys it handles send commands to the
    // router, open the menu bar, or refresh the lock panes.
    m_keyFilter = std::make_unique<FrameKeyFilter>(
        *m_pMainWnd,
        FrameKeyFilter::Handlers{[this](unsigned command) { m_router.OnCommand(command); },
                                 [this] { m_pMainWnd->OpenMenuBar(); },
                                 [this] { m_pMainWnd->UpdateLockPanes(); }});
    qApp->installEventFilter(m_keyFilter.get());
}

// Caches the open device's id while the link stays open. A closed link clears the cache, so the
// next open asks OpenDeviceId again.
std::string COmbrixtp2App::OpenDeviceName() {
    if (!m_document->IsLinkOpen()) {
        m_openDeviceName.reset();
        return {};
    }
    if (!m_openDeviceName) {
        m_openDeviceName = OpenDeviceId();
    }
    return *m_openDeviceName;
}

bool COmbrixtp2App::ProcessShellCommand(const ProgramOptions& options) {
    if (options.file) {
        // No new document here: the view's first tick opens the link. A file that cannot be
        // loaded ends the program.
        const QString path = FileNameFromBytes(*options.file);
        // The default title is set before the load, so a load that is not Opened leaves an
        // untitled title. On success SetPathName replaces it.
        m_docShell->SetDefaultTitle();
        if (m_docShell->OnOpenDocument(path) != OpenResult::Opened) {
            return false;
        }
        m_docShell->SetPathName(path);
        InitialUpdateFrame();
        return true;
    }
    m_docShell->SetDefaultTitle();
    m_docShell->OnNewDocument();
    InitialUpdateFrame();
    return true;
}

// The common ending of startup, new and open: first the view's initial update, then the frame
// takes the shell's title.
void COmbrixtp2App::InitialUpdateFrame() {
    m_view->OnInitialUpdate();
    m_pMainWnd->SetDocumentTitle(m_docShell->GetTitle());
}

void COmbrixtp2App::BuildViewMap() {
    COmbrixtp2View& view = *m_view;
    MessageMap& map = m_viewTarget.map;
    // The lambdas capture the view and window by reference, so both must outlive this map.
    map.OnCommand(ID_TOOL_FONT, [&view] { view.OnToolFont(); })
        .OnCommand(ID_FILE_TRANSFER, [&view] { view.OnFileTransfer(); })
        .OnCommand(ID_RECEIVE_FILE, [&view] { view.OnReceiveFile(); })
        .OnCommand(ID_EDIT_UNDO, [&view] { view.OnEditUndo(); })
        .OnUpdateCommand(ID_EDIT_UNDO, [&view](CommandState& s) { s.enabled = view.CanUndo(); })
        .OnCommand(ID_EDIT_CUT, [&view] { view.OnEditCut(); })
        .OnUpdateCommand(ID_EDIT_CUT, [&view](CommandState& s) { s.enabled = view.CanCut(); })
        .OnCommand(ID_EDIT_COPY, [&view] { view.OnEditCopy(); })
        .OnUpdateCommand(ID_EDIT_COPY, [&view](CommandState& s) { s.enabled = view.CanCopy(); })
        .OnCommand(ID_EDIT_PASTE, [&view] { view.OnEditPaste(); })
        .OnUpdateCommand(ID_EDIT_PASTE, [&view](CommandState& s) { s.enabled = view.CanPaste(); });
    // Printing is the window's: the terminal text on the printer, by Qt's means.
    TerminalWindow& window = *m_viewWindow;
    map.OnCommand(ID_FILE_PRINT, [&window] { window.OnFilePrint(); })
        .OnCommand(ID_FILE_PRINT_DIRECT, [&window] { window.OnFilePrintDirect(); })
        .OnCommand(ID_FILE_PRINT_PREVIEW, [&window] { window.OnFilePrintPreview(); });
}

void COmbrixtp2App::BuildDocumentMap() {
    COmbrixtp2Doc& document = *m_document;
    DocumentShell& shell = *m_docShell;
    m_documentTarget.map.OnCommand(ID_USB_OPEN, [&document] { document.OnUsbOpen(); })
        .OnCommand(ID_USB_CLOSE, [&document] { document.OnUsbClose(); })
        .OnCommand(ID_TRANSFER_NOW,
                   [&document] { document.QueueTransfer(document.GetSendPath(), {}); })
        .OnCommand(ID_CANCEL_TRANSFER, [&document] { document.CancelTransfer(); })
        .OnUpdateCommand(ID_CANCEL_TRANSFER,
                         [&document](CommandState& s) { s.enabled = document.IsTransferring(); })
        .OnCommand(ID_FILE_SAVE, [&shell] { shell.OnFileSave(); })
        .OnCommand(ID_FILE_SAVE_AS, [&shell] { shell.OnFileSaveAs(); });
}

void COmbrixtp2App::BuildApplicationMap() {
    MessageMap& map = m_appTarget.map;
    map.OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); })
        .OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); })
        .OnCommand(ID_FILE_NEW, [this] { OnFileNew(); })
        .OnCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); })
        .OnCommand(ID_LOG_TO_FILE, [this] { OnLogToFile(); })
        .OnUpdateCommand(ID_LOG_TO_FILE,
                         [this](CommandState& state) { state.checked = m_view->IsLogging(); })
        .OnCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    // Adds one command and one update handler per recent-file slot. For example, ID_FILE_MRU_FILE3
    // (57618) gives i = 2 and is enabled only while the list holds at least three entries.
    for (std::size_t i = 0; i < kRecentFiles; ++i) {
        const unsigned id = ID_FILE_MRU_FILE1 + static_cast<unsigned>(i);
        map.OnCommand(id, [this, i] { OnOpenRecentFile(i); })
            .OnUpdateCommand(id, [this, i](CommandState& state) {
                state.enabled = i < m_recentFiles.Entries().size();
            });
    }
}

// Returns one menu text per recent-file entry, in list order, and an empty vector when the list is
// empty. The frame obtains these through SetRecentFileTexts.
std::vector<std::string> COmbrixtp2App::RecentFileMenuTexts() const {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < m_recentFiles.Entries().size(); ++i) {
        texts.push_back(m_recentFiles.MenuText(i));
    }
    return texts;
}
