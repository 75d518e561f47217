#include "shell/main_frame.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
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

constexpr std::chrono::milliseconds kProgressPaintInterval{100};

const QString kLinkOpenText = QStringLiteral("USB Open");
const QString kLinkClosedText = QStringLiteral("USB Closed");

unsigned CommandOf(const QAction* action) {
    return action->data().toUInt();
}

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
    setWindowTitle(documentTitle + ToQString(kCaptionSeparator) + ToQString(kFrameTitle));
}

void CMainFrame::ShowTransferProgress(const std::string& path, std::uint64_t sent,
                                      std::uint64_t size) {
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    SetMessage(QStringLiteral("Sending %1: %2 of %3 bytes").arg(name).arg(sent).arg(size));
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastProgressPaint >= kProgressPaintInterval) {
        m_messagePane->repaint();
        m_lastProgressPaint = now;
    }
    if (!m_readyPending) {
        // The transfer runs inside its command; this fires once the event loop runs again.
        m_readyPending = true;
        QTimer::singleShot(0, this, [this] {
            m_readyPending = false;
            SetMessage(StringResource(AFX_IDS_IDLEMESSAGE));
        });
    }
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
    if (!m_popups.empty()) {
        menuBar()->setActiveAction(m_popups.front()->menuAction());
    }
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
    for (const PopupMenu& popup : kMainMenu) {
        QMenu* menu = menuBar()->addMenu(ToQString(popup.title));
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
    m_linkPane = MakeFixedPane(m_wndStatusBar, {kLinkOpenText, kLinkClosedText});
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
    if (!m_isLinkOpen) {
        return;
    }
    QString text = kLinkClosedText;
    if (m_isLinkOpen()) {
        const std::string device = m_openDevice ? m_openDevice() : std::string();
        text = device.empty()
                   ? kLinkOpenText
                   : kLinkOpenText + QStringLiteral(": ") + QString::fromStdString(device);
    }
    if (text != m_linkPane->text()) {
        // The pane grows for a long device id and never shrinks, so the bar does not jitter.
        const QFontMetrics metrics = m_linkPane->fontMetrics();
        const int width = metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth();
        m_linkPane->setFixedWidth(std::max(m_linkPane->width(), width));
        m_linkPane->setText(text);
    }
}
