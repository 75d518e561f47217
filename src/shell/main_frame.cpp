#include "shell/main_frame.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QStatusBar>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QToolBar>

#include "resources/images.h"
#include "resources/main_frame.h"
#include "resources/menu.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "resources/toolbar.h"
#include "shell/lock_keys.h"
#include "shell/resource_text.h"

namespace {

// The link pane is at least as wide as its longest usual text, so that it seldom changes width.
const QString kLinkPaneWidest = QStringLiteral("Waiting for USB 1209:000d");

unsigned CommandOf(const QAction* action) {
    return action->data().toUInt();
}

// Menus highlight disabled items too, as the desktop's menus do, so that the pointer and the
// arrow keys reach them and their prompts show; and the menu bar shows its highlighted title
// while no menu is open (in its keyboard mode), which some styles draw only with a menu open.
class MenuStyle : public QProxyStyle {
  public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item != nullptr && (item->state & State_Selected)) {
            QStyleOptionMenuItem highlighted(*item);
            highlighted.state |= State_Sunken;
            QProxyStyle::drawControl(element, &highlighted, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Menu_AllowActiveAndDisabled) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A popup menu that reports, after each event it has handled, which item it highlights: Qt
// says so itself only for enabled items.
class PromptingMenu : public QMenu {
  public:
    PromptingMenu(const QString& title, QWidget* parent, std::function<void(QMenu*)> onEvent)
        : QMenu(title, parent), m_onEvent(std::move(onEvent)) {}

  protected:
    bool event(QEvent* event) override {
        const bool handled = QMenu::event(event);
        if (isVisible()) {
            m_onEvent(this);
        }
        return handled;
    }

  private:
    std::function<void(QMenu*)> m_onEvent;
};

// A sunken pane as wide as the longest of `texts`, so that it keeps its width whatever it
// shows (an indicator pane is empty while its lock is off).
QLabel* MakeFixedPane(QWidget* parent, const QStringList& texts) {
    auto* pane = new QLabel(parent);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    int width = 0;
    for (const QString& text : texts) {
        width = std::max(width, pane->fontMetrics().horizontalAdvance(text));
    }
    pane->setFixedWidth(width + 2 * pane->fontMetrics().averageCharWidth());
    return pane;
}

// A sunken pane at least as wide as `widest`, wider when its text needs it.
QLabel* MakeGrowingPane(QWidget* parent, const QString& widest) {
    QLabel* pane = MakeFixedPane(parent, {widest});
    pane->setMaximumWidth(QWIDGETSIZE_MAX);
    return pane;
}

// A new window takes three quarters of the screen's width and height, as the desktop's
// default placement of a main window does.
QSize DefaultSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableSize() * 3 / 4 : QSize(640, 480);
}

}  // namespace

CMainFrame::CMainFrame(const CommandRouter& router) : m_router(router) {
    m_target.map.OnCommand(ID_VIEW_TOOLBAR, [this] { OnToggleBar(m_wndToolBar); })
        .OnUpdateCommand(ID_VIEW_TOOLBAR,
                         [this](CommandState& state) { CheckBarVisible(state, m_wndToolBar); })
        .OnCommand(ID_VIEW_STATUS_BAR, [this] { OnToggleBar(m_wndStatusBar); })
        .OnUpdateCommand(ID_VIEW_STATUS_BAR,
                         [this](CommandState& state) { CheckBarVisible(state, m_wndStatusBar); });
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::OnCreate(QWidget* view) {
    setCentralWidget(view);
    view->setFocus();
    resize(DefaultSize());
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    setWindowIcon(AppIcon());
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &CMainFrame::OnIdleUpdate);
    OnIdleUpdate();
    UpdateLockPanes();
}

void CMainFrame::SetDocumentTitle(const QString& documentTitle) {
    QString caption = documentTitle + ToQString(kCaptionSeparator) + ToQString(kFrameTitle);
    // Qt reads "[*]" in a title as the place of its modified marker and shows "[*][*]" as
    // "[*]": a file's name is shown as it is.
    setWindowTitle(caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

void CMainFrame::OnIdleUpdate() {
    for (QAction* action : m_wndToolBar->actions()) {
        if (!action->isSeparator()) {
            UpdateAction(CommandOf(action), action);
        }
    }
    UpdateLinkPane();
}

void CMainFrame::OpenMenuBar() {
    // The bar enters its keyboard mode as when Alt is pressed and released on its own: the
    // first title highlighted, no menu open, the keys the bar's until it is left.
    QWidget* target = focusWidget() != nullptr ? focusWidget() : this;
    QKeyEvent altPressed(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(target, &altPressed);
    QKeyEvent altReleased(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &altReleased);
}

void CMainFrame::UpdateLockPanes() {
    const LockKeyState locks = QueryLockKeys();
    const bool on[] = {locks.kana, locks.caps, locks.num, locks.scroll};
    for (std::size_t i = 0; i < m_lockPanes.size(); ++i) {
        m_lockPanes[i]->setText(on[i] ? StringResource(kStatusIndicators[i + 1]) : QString());
    }
}

QString CMainFrame::MessageText() const {
    return m_messagePane->text();
}

std::vector<QString> CMainFrame::IndicatorTexts() const {
    std::vector<QString> texts;
    for (const QLabel* pane : m_lockPanes) {
        texts.push_back(pane->text());
    }
    texts.push_back(m_linkPane->text());
    return texts;
}

QAction* CMainFrame::CommandAction(unsigned id) const {
    if (const auto found = m_actions.find(id); found != m_actions.end()) {
        return found->second;
    }
    for (QAction* action : m_recentFileActions) {
        if (CommandOf(action) == id) {
            return action;
        }
    }
    return nullptr;
}

bool CMainFrame::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::StatusTip:
            // The message pane shows the prompts itself; Qt's own status tips would cover the
            // panes with a temporary message.
            return true;
        case QEvent::WindowActivate:
            UpdateLockPanes();
            break;
        default:
            break;
    }
    return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Leave) {
        SetMessage(StringResource(AFX_IDS_IDLEMESSAGE));
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (m_canClose && !m_canClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::BuildMenus() {
    m_menuStyle = new MenuStyle;
    m_menuStyle->setParent(this);
    menuBar()->setStyle(m_menuStyle);
    for (const PopupMenu& popup : kMainMenu) {
        QMenu* menu = new PromptingMenu(ToQString(popup.title), this,
                                        [this](QMenu* shown) { ShowPromptOf(shown); });
        menu->setStyle(m_menuStyle);
        menuBar()->addMenu(menu);
        m_popups.push_back(menu);
        bool afterRecentFiles = false;
        for (const MenuItem& item : popup.items) {
            if (item.kind == MenuItemKind::Separator) {
                QAction* separator = menu->addSeparator();
                if (afterRecentFiles) {
                    m_recentFilesEnd = separator;
                    afterRecentFiles = false;
                }
            } else if (item.command == ID_FILE_MRU_FILE1) {
                // The recent files take this item's place each time the menu opens.
                m_fileMenu = menu;
                m_recentFilePlaceholder = ToQString(item.text);
                afterRecentFiles = true;
            } else {
                QAction* action = MakeAction(item.command, ToQString(item.text));
                action->setEnabled(!item.grayed);
                m_actions[item.command] = action;
                menu->addAction(action);
            }
        }
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            if (menu == m_fileMenu) {
                RebuildRecentFiles();
            }
            UpdateMenu(menu);
        });
        connect(menu, &QMenu::aboutToHide, this,
                [this] { SetMessage(StringResource(AFX_IDS_IDLEMESSAGE)); });
    }
    if (m_fileMenu != nullptr) {
        RebuildRecentFiles();
    }
}

void CMainFrame::BuildToolBar() {
    m_wndToolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_wndToolBar->setObjectName(QStringLiteral("toolbar"));
    m_wndToolBar->setIconSize(QSize(kToolbarButtonWidth, kToolbarButtonHeight));
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_wndToolBar->setMovable(true);
    m_wndToolBar->setFloatable(true);
    for (const unsigned slot : kToolbarSlots) {
        if (slot == ID_SEPARATOR) {
            m_wndToolBar->addSeparator();
            continue;
        }
        QAction* action = m_actions.at(slot);
        action->setIcon(ToolbarIcon(slot));
        action->setIconVisibleInMenu(false);
        m_wndToolBar->addAction(action);
        m_wndToolBar->widgetForAction(action)->installEventFilter(this);
    }
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
}

void CMainFrame::BuildStatusBar() {
    m_wndStatusBar = statusBar();
    m_messagePane = new QLabel(StringResource(AFX_IDS_IDLEMESSAGE), m_wndStatusBar);
    m_wndStatusBar->addWidget(m_messagePane, 1);
    for (std::size_t i = 1; i < std::size(kStatusIndicators); ++i) {
        QLabel* pane = MakeFixedPane(m_wndStatusBar, {StringResource(kStatusIndicators[i])});
        m_wndStatusBar->addPermanentWidget(pane);
        m_lockPanes.push_back(pane);
    }
    m_linkPane = MakeGrowingPane(m_wndStatusBar, kLinkPaneWidest);
    m_wndStatusBar->addPermanentWidget(m_linkPane);
}

QAction* CMainFrame::MakeAction(unsigned id, const QString& text) {
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setToolTip(ToQString(ToolTipFor(id)));
    connect(action, &QAction::triggered, this, [this, id] { m_router.OnCommand(id); });
    connect(action, &QAction::hovered, this, [this, id] { SetMessage(ToQString(PromptFor(id))); });
    return action;
}

void CMainFrame::UpdateAction(unsigned id, QAction* action) const {
    const CommandState state = m_router.QueryState(id);
    action->setEnabled(state.enabled);
    if (state.checked) {
        action->setCheckable(true);
        action->setChecked(*state.checked);
    }
}

void CMainFrame::UpdateMenu(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            UpdateAction(CommandOf(action), action);
        }
    }
}

void CMainFrame::RebuildRecentFiles() {
    for (QAction* action : m_recentFileActions) {
        m_fileMenu->removeAction(action);
        action->deleteLater();
    }
    m_recentFileActions.clear();
    const std::vector<std::string> texts =
        m_recentFileTexts ? m_recentFileTexts() : std::vector<std::string>{};
    if (texts.empty()) {
        QAction* placeholder = MakeAction(ID_FILE_MRU_FILE1, m_recentFilePlaceholder);
        placeholder->setEnabled(false);
        m_recentFileActions.push_back(placeholder);
    }
    for (std::size_t i = 0; i < texts.size() && i < std::size_t{kRecentFileCount}; ++i) {
        m_recentFileActions.push_back(
            MakeAction(ID_FILE_MRU_FILE1 + static_cast<unsigned>(i), ToQString(texts[i])));
    }
    m_fileMenu->insertActions(m_recentFilesEnd,
                              {m_recentFileActions.begin(), m_recentFileActions.end()});
}

void CMainFrame::ShowPromptOf(const QMenu* menu) {
    const QAction* item = menu->activeAction();
    const bool prompted = item != nullptr && !item->isSeparator() && item->menu() == nullptr;
    SetMessage(prompted ? ToQString(PromptFor(CommandOf(item)))
                        : StringResource(AFX_IDS_IDLEMESSAGE));
}

void CMainFrame::SetMessage(const QString& text) {
    if (m_messagePane != nullptr) {
        m_messagePane->setText(text);
    }
}

void CMainFrame::OnToggleBar(QWidget* bar) {
    if (bar != nullptr) {
        bar->setVisible(bar->isHidden());
    }
}

void CMainFrame::CheckBarVisible(CommandState& state, const QWidget* bar) const {
    state.enabled = bar != nullptr;
    state.checked = bar != nullptr && !bar->isHidden();
}

void CMainFrame::UpdateLinkPane() {
    if (m_linkState) {
        m_linkPane->setText(QString::fromStdString(LinkPaneText(m_linkState())));
    }
}
