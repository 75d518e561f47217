#pragma once
// The main frame: the program's one window, with the menu bar, the toolbar and the status bar
// built from the resource tables around the terminal's window.
//
// It only creates actions and wires them: every menu item and toolbar button hands its command
// to the router (view, document, frame, application), and their states come from the router's
// update handlers, asked when a menu opens and whenever the event loop is about to wait. The
// frame's own commands are the View menu's: showing and hiding the two bars.
//
// The status bar's message pane shows the prompt of the menu item that is highlighted, by the
// pointer or the keys, whatever its state (grayed items are highlighted too), and "Ready" when
// none is: over a separator, off the menu, once the menu closes.

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/command_routing.h"
#include "shell/link_pane.h"

class QLabel;
class QMenu;
class QStyle;
class QToolBar;

class CMainFrame : public QMainWindow {
  public:
    // The File menu's texts of the recent files, newest first ("&1 name", ...).
    using RecentFileTexts = std::function<std::vector<std::string>()>;

    // `router` carries out the commands and must outlive the frame. The window is not shown.
    explicit CMainFrame(const CommandRouter& router);
    ~CMainFrame() override;

    // Puts `view` (the terminal's window, which the frame then owns) in the middle and builds
    // the menu bar, the toolbar (docked at the top, dockable at any edge, floatable) and the
    // status bar around it.
    void OnCreate(QWidget* view);

    // The frame's message map: the View menu's commands.
    const CommandTarget& Target() const { return m_target; }

    // Where the File menu finds its recent files each time it opens; none until set. Entry i
    // issues command ID_FILE_MRU_FILE1 + i; without entries the menu shows one grayed item.
    void SetRecentFileTexts(RecentFileTexts texts) { m_recentFileTexts = std::move(texts); }
    // Where the link pane finds the link's state; the pane is empty until set.
    void SetLinkState(std::function<LinkPaneState()> linkState) {
        m_linkState = std::move(linkState);
    }
    // Asked before the window closes; the window stays open when it answers false.
    void SetCloseQuery(std::function<bool()> canClose) { m_canClose = std::move(canClose); }

    // The caption: `documentTitle`, " - ", then the frame title.
    void SetDocumentTitle(const QString& documentTitle);

    // Shows `text` in the message pane until something else is shown there.
    void ShowMessage(const QString& text) { SetMessage(text); }

    // Brings every item's state up to date from the update handlers: the toolbar's buttons,
    // the menus' items, the link pane. Runs by itself whenever the event loop is about to wait.
    void OnIdleUpdate();
    // Puts the menu bar in its keyboard mode: the first title highlighted, no menu open; a
    // title's underlined letter or Down opens its menu, the arrows move along the titles, Esc
    // leaves.
    void OpenMenuBar();
    // Reads the lock keys' states into the indicator panes. Runs by itself when the window is
    // activated and when a lock key is released in it.
    void UpdateLockPanes();

    // ---- What the window shows, for tests ----
    QString MessageText() const;
    // The texts of the status bar's panes after the message pane: KANA, CAP, NUM, SCRL, link.
    std::vector<QString> IndicatorTexts() const;
    // The action of menu item or toolbar button `id`; null when there is none.
    QAction* CommandAction(unsigned id) const;
    // The popup menus, left to right.
    const std::vector<QMenu*>& Popups() const { return m_popups; }
    QToolBar* ToolBar() const { return m_wndToolBar; }

  protected:
    bool event(QEvent* event) override;
    // The toolbar's buttons: the pointer leaving one puts "Ready" back.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    QAction* MakeAction(unsigned id, const QString& text);
    void UpdateAction(unsigned id, QAction* action) const;
    void UpdateMenu(QMenu* menu);
    void RebuildRecentFiles();
    void ShowPromptOf(const QMenu* menu);
    void SetMessage(const QString& text);
    void OnToggleBar(QWidget* bar);
    void CheckBarVisible(CommandState& state, const QWidget* bar) const;
    void UpdateLinkPane();

    const CommandRouter& m_router;
    CommandTarget m_target{"frame", {}};

    QStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QLabel* m_messagePane = nullptr;
    std::vector<QLabel*> m_lockPanes;  // KANA, CAP, NUM, SCRL
    QLabel* m_linkPane = nullptr;

    QStyle* m_menuStyle = nullptr;  // owned by the frame
    std::vector<QMenu*> m_popups;
    std::map<unsigned, QAction*> m_actions;  // one per command, shared by menu and toolbar
    QMenu* m_fileMenu = nullptr;
    QAction* m_recentFilesEnd = nullptr;  // the separator after the recent files
    std::vector<QAction*> m_recentFileActions;

    QString m_recentFilePlaceholder;
    RecentFileTexts m_recentFileTexts;
    std::function<LinkPaneState()> m_linkState;
    std::function<bool()> m_canClose;
};
