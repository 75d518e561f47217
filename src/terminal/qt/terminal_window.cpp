/*
 * Hosts the terminal view in a Qt scroll area: it draws the edit control's text, turns Qt key,
 * input-method, mouse, drag and timer events into calls on the view, and serves the view as its
 * host. The view's changes are not drawn at once. Invalidate starts a single-shot frame timer, and
 * DrawFrame then copies the edit control's text, selection and caret into m_layout, m_shownSel and
 * m_shownCaret, scrolls to the caret, tells any reader and repaints. Painting, the mouse and
 * accessibility then work from this copy. View timers are Qt timers that PaceViewTimers stops
 * while the view lets them rest and restarts on their beat.
 */
#include "terminal/qt/terminal_window.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/utf8_text.h"
#include "terminal/qt/drop_data.h"
#include "terminal/qt/key_translation.h"
#include "terminal/qt/qt_terminal_dialogs.h"
#include "terminal/qt/terminal_print.h"
#include "terminal/qt/text_painting.h"

namespace {

constexpr int kMargin = 2;      // pixels between the text and the window's sides
constexpr int kCaretWidth = 2;  // pixels
// The frame interval is the display's refresh period within these limits: 60 Hz gives 1000/60 = 16
// ms, 144 Hz gives 6 ms, and 10 Hz is clamped to 40 ms.
constexpr int kSlowestFrameMs = 40;
constexpr int kFastestFrameMs = 4;
// As desktops do, the caret stops blinking, shown, once nothing has changed for this long, so
// that a window left alone does not wake up twice a second for ever.
constexpr qint64 kBlinkForMs = 10000;

// Only Shift and Ctrl reach the view's drag calls; other modifiers are dropped.
unsigned KeyStateOf(Qt::KeyboardModifiers modifiers) {
    unsigned keyState = 0;
    if (modifiers & Qt::ShiftModifier) {
        keyState |= MK_SHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        keyState |= MK_CONTROL;
    }
    return keyState;
}

// Shows the view's drop effect, or the one the source proposes when it does not allow that.
void ShowDropEffect(QDropEvent& event, unsigned effect) {
    // A link or move effect maps to the matching Qt action, and anything else to copy.
    const Qt::DropAction action = effect == DROPEFFECT_LINK   ? Qt::LinkAction
                                  : effect == DROPEFFECT_MOVE ? Qt::MoveAction
                                                              : Qt::CopyAction;
    // When the source cannot perform that action, the action Qt proposes is shown instead of
    // refusing the drag.
    if (event.possibleActions() & action) {
        event.setDropAction(action);
        event.accept();
    } else {
        event.acceptProposedAction();
    }
}

// A taken drop only reads the files, whatever effect the keys showed: the source hears of a
// copy, or of no action when it offers no copy, so that it never deletes what was just sent
// as it would after a move.
void ReportDropTaken(QDropEvent& event) {
    event.setDropAction(event.possibleActions() & Qt::CopyAction ? Qt::CopyAction
                                                                 : Qt::IgnoreAction);
    event.accept();
}

// Milliseconds from `sinceStart` to the next whole period of a timer started that long ago.
int ToNextBeat(qint64 sinceStart, int periodMs) {
    // A 1000 ms timer started 2300 ms ago is due in 1000 - 300 = 700 ms. Exactly on a beat gives a
    // full period rather than 0.
    return periodMs > 0 ? periodMs - static_cast<int>(sinceStart % periodMs) : 0;
}

bool IsWordCharacter(char32_t ch) {
    return ch == '_' || QChar::isLetterOrNumber(ch);
}

// The word around `position` of `text`, or the one character there when it is no word's.
Selection WordAt(const std::string& text, int position) {
    // Positions are byte offsets into the UTF-8 text, and characters are decoded at each step.
    const auto size = static_cast<int>(text.size());
    const auto isWordAt = [&](int at) {
        return at < size &&
               IsWordCharacter(DecodeChar(text, static_cast<std::size_t>(at)).codePoint);
    };
    const auto previous = [&](int at) {
        // Returns the start of the character before `at`; it is only called with at > 0.
        return static_cast<int>(CharacterStart(text, static_cast<std::size_t>(at - 1)));
    };
    int start = position;
    int end = position;
    // A click just right of a word's last character selects that word.
    if (!isWordAt(position) && position > 0 && isWordAt(previous(position))) {
        start = previous(position);  // just past a word's end: that word
        end = start;
    }
    if (!isWordAt(end)) {
        // Off any word, the single character there is selected, but a line break or the end of the
        // text gives an empty selection at the click.
        const bool lineBreak = end < size && (text[end] == '\r' || text[end] == '\n');
        if (end < size && !lineBreak) {
            end += DecodeChar(text, static_cast<std::size_t>(end)).length;
        }
        return Selection{start, end};
    }
    // For "foo bar" clicked at byte 5, start walks back to 4 and end forward to 7, selecting
    // "bar".
    while (start > 0 && isWordAt(previous(start))) {
        start = previous(start);
    }
    while (isWordAt(end)) {
        end += DecodeChar(text, static_cast<std::size_t>(end)).length;
    }
    return Selection{start, end};
}

}  // namespace

TerminalWindow::TerminalWindow(COmbrixtp2View& view, QWidget* parent)
    : QAbstractScrollArea(parent),
      m_view(view),
      m_dialogs(std::make_unique<QtTerminalDialogs>(this)),
      m_printer(QPrinter::HighResolution) {
    // Rows wrap to the width, so only vertical scrolling exists. The bar is always shown, so its
    // appearing never changes the wrap width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute, Qt sends no input-method events or queries.
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent fills every exposed rect itself, so Qt does not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    // A pending frame absorbs further Invalidate calls, so there is at most one frame per
    // interval.
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] { DrawFrame(); });
    if (const QScreen* screen = QGuiApplication::primaryScreen();
        screen != nullptr && screen->refreshRate() > 0) {
        m_frameInterval = std::clamp(static_cast<int>(1000 / screen->refreshRate()),
                                     kFastestFrameMs, kSlowestFrameMs);
    }
    m_sinceFrame.start();
    // The flash time is a whole on/off cycle, so the caret toggles every half. With no flash time,
    // the timer gets no interval and the caret stays steadily on.
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (flashTime > 0) {
        m_blinkTimer.setInterval(flashTime / 2);
        connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
            m_caretOn = !m_caretOn;
            // Blinking stops only on an on-phase, so an idle caret stays visible.
            if (m_caretOn && m_sinceBlinkStart.elapsed() >= kBlinkForMs) {
                m_blinkTimer.stop();
            }
            // Only the caret's box is repainted.
            viewport()->update(CaretRect().toAlignedRect());
        });
    }

    // aboutToBlock fires just before the event loop waits, so a resting view timer can be
    // restarted before the thread sleeps.
    if (const auto* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &TerminalWindow::PaceViewTimers);
    }

    // The font metrics and layout are set before the view is given this host and its OnCreate
    // runs.
    ApplyFont(font());
    QAccessible::installFactory(&TerminalAccessible::Create);
    m_view.SetHost(this);
    m_view.GetEditCtrl().SetRows(this);
    m_view.OnCreate();
}

// Detaches in the reverse order of attaching, so the edit control and the view keep no pointer to
// this window.
TerminalWindow::~TerminalWindow() {
    m_view.GetEditCtrl().SetRows(nullptr);
    m_view.SetHost(nullptr);
}

void TerminalWindow::SetDialogs(std::unique_ptr<TerminalDialogs> dialogs) {
    m_dialogs = std::move(dialogs);
}

// ---- Printing ----

bool TerminalWindow::Print(QPrinter& printer) {
    // Prints the edit control's current text in the undrawn screen font, not the frame's copy.
    return PrintTerminalText(m_view.GetEditCtrl().GetWindowText(), m_font, logicalDpiY(), printer);
}

void TerminalWindow::OnFilePrint() {
    QPrintDialog dialog(&m_printer, this);
    if (dialog.exec() == QDialog::Accepted) {
        Print(m_printer);
    }
}

void TerminalWindow::OnFilePrintDirect() {
    Print(m_printer);
}

void TerminalWindow::OnFilePrintPreview() {
    QPrintPreviewDialog dialog(&m_printer, this);
    // The preview draws through paintRequested whenever it needs its pages.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { Print(*printer); });
    dialog.exec();
}

// ---- ViewHost ----

void TerminalWindow::Invalidate() {
    // The frame waits out what remains of the interval since the last frame: with 16 ms and 5 ms
    // elapsed, 11 ms; after 20 ms, 0. Elapsed is capped at 1000 ms before the int cast.
    if (!m_frameTimer.isActive()) {
        const auto sinceFrame = static_cast<int>(std::min<qint64>(m_sinceFrame.elapsed(), 1000));
        m_frameTimer.start(std::max(0, m_frameInterval - sinceFrame));
    }
}

void TerminalWindow::SetTimer(unsigned id, unsigned elapseMs) {
    // Setting an id again replaces its timer and restarts its beat.
    const auto running = m_timers.find(id);
    if (running != m_timers.end()) {
        if (running->second.qtId != 0) {
            killTimer(running->second.qtId);
        }
        m_timers.erase(running);
    }
    const int periodMs = static_cast<int>(elapseMs);
    // startTimer returns 0 on failure; the id is then left with no entry, so it never ticks.
    if (const int qtId = startTimer(periodMs); qtId != 0) {
        ViewTimer& timer = m_timers[id];
        timer.qtId = qtId;
        timer.periodMs = periodMs;
        timer.sinceStart.start();
    }
}

bool TerminalWindow::RegisterDropTarget() {
    // Until this is called, the drag handlers refuse every drop; the viewport also has to accept
    // drops, because drag events arrive at it.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    m_dropTargetRegistered = true;
    return true;
}

void TerminalWindow::SetFont(const Font* font) {
    // A null font or one that is not a QtFont falls back to the widget's font.
    const auto* qtFont = dynamic_cast<const QtFont*>(font);
    ApplyFont(qtFont != nullptr ? qtFont->GetQFont() : QWidget::font());
}

bool TerminalWindow::IsClipboardTextAvailable() const {
    const QMimeData* clipboardData = QGuiApplication::clipboard()->mimeData();
    return clipboardData != nullptr && clipboardData->hasText();
}

std::string TerminalWindow::GetClipboardText() const {
    return QGuiApplication::clipboard()->text().toUtf8().toStdString();
}

void TerminalWindow::SetClipboardText(const std::string& text) {
    // The text goes through the same decoder the layout reads with, then reaches Qt as UCS-4.
    const std::u32string characters = DecodeText(text);
    QGuiApplication::clipboard()->setText(
        QString::fromUcs4(characters.data(), static_cast<qsizetype>(characters.size())));
}

// ---- Drawing ----

void TerminalWindow::ApplyFont(const QFont& font) {
    // The anchor is taken before the metrics change, while the old rows still match the scroll
    // bar.
    const ScrollAnchor anchor = CurrentScroll();
    m_font = font;
    m_drawingFont = DrawingFont(font);
    const QFontMetricsF metrics(m_drawingFont, viewport());
    // The row height is rounded up to whole pixels and is at least 1, since VisibleRows and
    // PositionAt divide by it.
    m_lineHeight = std::max(1.0, std::ceil(metrics.lineSpacing()));
    m_ascent = metrics.ascent();
    m_layout.SetMetrics(AdvanceOf(metrics), TabWidthOf(metrics));
    Relayout(anchor);
    viewport()->update();
}

// Where the window is scrolled to, in terms of the text, before the rows are made anew.
TerminalWindow::ScrollAnchor TerminalWindow::CurrentScroll() const {
    const int top = verticalScrollBar()->value();
    const int caretRow = m_layout.RowOfPosition(CaretPosition());
    // The anchor is the first byte of the top row plus whether the caret's row was among the
    // visible rows.
    return ScrollAnchor{m_layout.GetRow(top).start,
                        caretRow >= top && caretRow < top + VisibleRows()};
}

// Makes the rows anew for the current width and font; the text that was at the top stays
// there, and a caret that was in view stays in view.
void TerminalWindow::Relayout(ScrollAnchor anchor) {
    m_layout.SetWidth(WrapWidth());
    const std::string text = m_layout.Text();
    m_layout.Update(text);
    UpdateScrollBar();
    // The old top byte finds its new row, so the same text stays at the top although the rows
    // rewrap.
    verticalScrollBar()->setValue(m_layout.RowOfPosition(anchor.topStart));
    if (anchor.caretShown) {
        ScrollToRow(m_layout.RowOfPosition(CaretPosition()));
    }
}

void TerminalWindow::DrawFrame() {
    // The clock restarts first, so the next Invalidate measures its wait from this frame.
    m_sinceFrame.restart();
    SyncWithView();
    PaceViewTimers();
}

// Brings the rows up to the view's text and selection; when either changed, the caret is
// scrolled into view.
void TerminalWindow::SyncWithView() {
    const EditControl& edit = m_view.GetEditCtrl();
    // The view's running trim count minus the last count seen gives the bytes trimmed from the
    // front since the previous frame; that difference goes to the layout and to the announcement.
    const long long trimmed = m_view.GetTrimmedTotal() - m_seenTrimmed;
    m_seenTrimmed = m_view.GetTrimmedTotal();
    const bool textChanged = edit.GetWindowText() != m_layout.Text();
    const bool announce = m_reader.Listening();
    std::string shownBefore;
    if (textChanged) {
        // The old text is copied only when a reader listens, since only the announcement uses it.
        if (announce) {
            shownBefore = m_layout.Text();
        }
        m_layout.Update(edit.GetWindowText(), static_cast<std::size_t>(std::max(trimmed, 0LL)));
    }
    // The shown copies are compared before they are overwritten, so a change to either the
    // selection or the caret counts.
    const bool selectionChanged = edit.GetSel() != m_shownSel || edit.GetCaret() != m_shownCaret;
    m_shownSel = edit.GetSel();
    m_shownCaret = edit.GetCaret();
    UpdateScrollBar();
    if (textChanged || selectionChanged) {
        ScrollToRow(m_layout.RowOfPosition(CaretPosition()));
        RestartBlink();
        if (announce) {
            // When only the selection changed, the current text is passed as the earlier text, so
            // no text events go out.
            TerminalAccessible::AnnounceFrame(*this, textChanged ? shownBefore : m_layout.Text(),
                                              trimmed, selectionChanged);
        }
    }
    viewport()->update();
}

void TerminalWindow::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const int visible = VisibleRows();
    bar->setSingleStep(1);
    bar->setPageStep(visible);
    // The range counts rows, not pixels: 100 rows with 20 visible gives 0..80.
    bar->setRange(0, std::max(0, m_layout.RowCount() - visible));
}

void TerminalWindow::ScrollToRow(int row) {
    QScrollBar* bar = verticalScrollBar();
    const int visible = VisibleRows();
    // Scrolls just enough: a row above goes to the top, and a row below goes to the bottom.
    if (row < bar->value()) {
        bar->setValue(row);
    } else if (row >= bar->value() + visible) {
        bar->setValue(row - visible + 1);
    }
}

int TerminalWindow::VisibleRows() const {
    return std::max(1, static_cast<int>(viewport()->height() / m_lineHeight));
}

double TerminalWindow::WrapWidth() const {
    // Room for the caret past a row's last character is kept free along with both margins.
    return std::max(1, viewport()->width() - 2 * kMargin - kCaretWidth);
}

// The caret stands at the selection's moving end; never past the text as last drawn.
int TerminalWindow::CaretPosition() const {
    // The clamp keeps the caret inside the laid-out text.
    return std::min(m_shownCaret, static_cast<int>(m_layout.Text().size()));
}

QRectF TerminalWindow::CaretRect() const {
    const int position = CaretPosition();
    const int row = m_layout.RowOfPosition(position);
    // The caret is held inside the viewport, so a caret at the end of a full row stays visible.
    const double x = std::min(kMargin + m_layout.XOfPosition(position),
                              static_cast<double>(viewport()->width() - kCaretWidth));
    const double top = (row - verticalScrollBar()->value()) * m_lineHeight;
    return QRectF(x, top, kCaretWidth, m_lineHeight);
}

Selection TerminalWindow::ShownSelection() const {
    const int size = static_cast<int>(m_layout.Text().size());
    return Selection{std::min(m_shownSel.start, size), std::min(m_shownSel.end, size)};
}

QRect TerminalWindow::CharacterBox(int position) const {
    const int row = m_layout.RowOfPosition(position);
    // A position with no placed character, such as the end of a row, gets half a line height;
    // otherwise the box takes the width of the character placed there.
    double width = m_lineHeight / 2;  // past the last character: a caret's room
    m_layout.ForEachChar(row, [&](const TextLayout::PlacedChar& placed) {
        if (placed.position == position) {
            width = placed.width;
        }
    });
    const double top = (row - verticalScrollBar()->value()) * m_lineHeight;
    return QRectF(kMargin + m_layout.XOfPosition(position), top, width, m_lineHeight)
        .toAlignedRect();
}

void TerminalWindow::ShowPosition(int position) {
    ScrollToRow(m_layout.RowOfPosition(position));
}

void TerminalWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    // Painting is opaque, so every exposed pixel has to be filled here.
    painter.fillRect(area, palette().color(QPalette::Base));
    painter.setFont(m_drawingFont);
    const RowStyle style{palette().color(QPalette::Text), palette().color(QPalette::Highlight),
                         palette().color(QPalette::HighlightedText), m_lineHeight, m_ascent};
    const Selection selected = ShownSelection();
    const int first = verticalScrollBar()->value();
    // One extra row covers a partly visible row at the bottom.
    const int last = std::min(m_layout.RowCount(), first + VisibleRows() + 1);
    for (int row = first; row < last; ++row) {
        const double top = (row - first) * m_lineHeight;
        // Rows outside the exposed rect are skipped, and the Span limits each drawn row to the
        // exposed x range.
        if (top + m_lineHeight > area.top() && top < area.bottom() + 1) {
            DrawRow(painter, m_layout, row, QPointF(kMargin, top), selected, style,
                    Span{static_cast<double>(area.left()), area.right() + 1.0});
        }
    }
    // Preedit text is drawn underlined at the caret, over whatever the row shows there; it is not
    // part of the layout.
    if (!m_preedit.isEmpty()) {
        QFont underlined = m_drawingFont;
        underlined.setUnderline(true);
        painter.setFont(underlined);
        painter.setPen(style.text);
        const QRectF caret = CaretRect();
        painter.drawText(QPointF(caret.left(), caret.top() + m_ascent), m_preedit);
    }
    // The caret shows only with focus and in its on-phase.
    if (hasFocus() && m_caretOn) {
        painter.fillRect(CaretRect(), style.text);
    }
}

void TerminalWindow::resizeEvent(QResizeEvent* event) {
    // The anchor is taken before the base class resizes the viewport, so it refers to the old
    // rows.
    const ScrollAnchor anchor = CurrentScroll();
    QAbstractScrollArea::resizeEvent(event);
    Relayout(anchor);
}

void TerminalWindow::scrollContentsBy([[maybe_unused]] int dx, [[maybe_unused]] int dy) {
    // Scrolling repaints everything, since paintEvent draws from the scroll bar's value instead of
    // moving pixels.
    viewport()->update();
}

void TerminalWindow::RestartBlink() {
    // Any change shows the caret at once and starts the ten-second period anew.
    m_caretOn = true;
    m_sinceBlinkStart.start();
    if (hasFocus() && m_blinkTimer.interval() > 0) {
        m_blinkTimer.start();
    }
}

void TerminalWindow::focusInEvent(QFocusEvent* event) {
    RestartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TerminalWindow::focusOutEvent(QFocusEvent* event) {
    m_blinkTimer.stop();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

// ---- Keys ----

bool TerminalWindow::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab and Backtab are taken here because QWidget would otherwise use them to move focus
        // before keyPressEvent ever sees them.
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !IsSystemKey(*key)) {
            keyPressEvent(key);  // before focus moves on to the next widget
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TerminalWindow::keyPressEvent(QKeyEvent* event) {
    // Ignored keys go on to the parent window, where menus and accelerators take them.
    if (IsSystemKey(*event)) {
        event->ignore();
        return;
    }
    SyncWithView();  // the control moves by the rows of the text as it stands
    m_view.HandleKeyDown(TranslateKey(*event));
    event->accept();
}

void TerminalWindow::keyReleaseEvent(QKeyEvent* event) {
    if (IsSystemKey(*event)) {
        event->ignore();
        return;
    }
    // Auto-repeat produces repeated presses; only a real release reaches the view as a key-up.
    if (!event->isAutoRepeat()) {
        m_view.HandleKeyUp(TranslateKey(*event));
    }
    event->accept();
}

// A whole keystroke: key-down carries the characters and key-up carries none, so the text arrives
// once.
void TerminalWindow::PressKey(unsigned virtualKey, const std::string& chars) {
    KeyEvent key;
    key.nChar = virtualKey;
    key.chars = chars;
    m_view.HandleKeyDown(key);
    key.chars.clear();
    m_view.HandleKeyUp(key);
}

void TerminalWindow::CommitText(const QString& text) {
    if (!text.isEmpty()) {
        // Committed text reaches the view as VK_PROCESSKEY carrying its UTF-8 bytes; an empty
        // commit sends nothing.
        PressKey(VK_PROCESSKEY, text.toUtf8().toStdString());
    }
}

void TerminalWindow::inputMethodEvent(QInputMethodEvent* event) {
    CommitText(event->commitString());
    // The preedit is only drawn, never sent; each event replaces it, so an empty preedit clears
    // it.
    m_preedit = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant TerminalWindow::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
            // The caret rect is in viewport coordinates; adding the viewport's position gives the
            // widget coordinates the input method expects.
            return CaretRect().translated(viewport()->pos()).toAlignedRect();
        case Qt::ImFont:
            return m_font;
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhMultiLine);
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- Mouse ----

int TerminalWindow::PositionAt(QPointF point) const {
    // floor puts points above the viewport on the row above. The row is clamped into the layout,
    // so a drag beyond either edge selects to the first or last row.
    const int row =
        verticalScrollBar()->value() + static_cast<int>(std::floor(point.y() / m_lineHeight));
    return m_layout.PositionAt(std::clamp(row, 0, m_layout.RowCount() - 1), point.x() - kMargin);
}

void TerminalWindow::ScrollRows(int rows) {
    verticalScrollBar()->setValue(verticalScrollBar()->value() + rows);
}

void TerminalWindow::Select(int anchor, int active) {
    m_anchor = anchor;
    m_view.GetEditCtrl().SetSel(anchor, active);
    // m_mouseSel records the control's selection right after the mouse set it, so a later
    // Shift-click can tell whether the selection is still the mouse's.
    m_mouseSel = m_view.GetEditCtrl().GetSel();
    Invalidate();
}

void TerminalWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    SyncWithView();
    const int position = PositionAt(event->position());
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift extends from the mouse's anchor while the shown selection is still the mouse's
        // own, and from the shown selection's start otherwise.
        Select(m_shownSel == m_mouseSel ? m_anchor : m_shownSel.start, position);
    } else {
        Select(position, position);
    }
    m_dragging = true;
}

void TerminalWindow::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        Select(m_anchor, PositionAt(event->position()));
    }
}

void TerminalWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
    }
}

void TerminalWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    SyncWithView();
    // The window syncs first, so the word is found in the current text.
    const Selection word = WordAt(m_layout.Text(), PositionAt(event->position()));
    Select(word.start, word.end);
    // Dragging ends, so moving before the release does not replace the word with a character
    // range.
    m_dragging = false;
}

// ---- Drops ----

void TerminalWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_dropTargetRegistered) {
        event->ignore();
        return;
    }
    // The view learns of the data first; HandleDrag then asks it for the effect.
    m_view.OnDragEnter(DropDataOf(event->mimeData()), KeyStateOf(event->modifiers()));
    HandleDrag(event);
}

void TerminalWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!m_dropTargetRegistered) {
        event->ignore();
        return;
    }
    HandleDrag(event);
}

// Whatever is dragged shows the effect the keys ask for; only the drop looks at the data.
void TerminalWindow::HandleDrag(QDragMoveEvent* event) {
    // The keys' effect is shown for any data.
    ShowDropEffect(
        *event, m_view.OnDragOver(DropDataOf(event->mimeData()), KeyStateOf(event->modifiers())));
}

void TerminalWindow::dragLeaveEvent(QDragLeaveEvent* event) {
    m_view.OnDragLeave();
    event->accept();
}

void TerminalWindow::dropEvent(QDropEvent* event) {
    if (!m_dropTargetRegistered) {
        event->ignore();
        return;
    }
    const DropData dropped = DropDataOf(event->mimeData());
    // The drop asks for the effect once more, as the drag's last move.
    const unsigned effect = m_view.OnDragOver(dropped, KeyStateOf(event->modifiers()));
    // An accepted drop is reported as a copy; a refused one is ignored, so the source sees no
    // drop.
    if (m_view.OnDrop(dropped, effect)) {
        ReportDropTaken(*event);
    } else {
        event->ignore();
    }
}

// ---- Timers ----

void TerminalWindow::timerEvent(QTimerEvent* event) {
    // Qt timers of this widget that belong to no view timer go to the base class.
    for (const auto& [id, timer] : m_timers) {
        if (timer.qtId == event->timerId()) {
            TickViewTimer(id);
            return;
        }
    }
    QAbstractScrollArea::timerEvent(event);
}

void TerminalWindow::TickViewTimer(unsigned id) {
    ViewTimer& timer = m_timers.at(id);
    // A timer restarted off the beat first fires after the rest of its period; at that first tick
    // it is replaced by a regular periodic timer.
    if (timer.backOnBeat) {
        killTimer(timer.qtId);
        timer.qtId = startTimer(timer.periodMs);
        timer.backOnBeat = false;
    }
    m_view.OnTimer(id);
    // A tick may let timers rest or wake others.
    PaceViewTimers();
}

// Stops the Qt timers of the view's timers that may rest, and starts again, on their beat, those
// that may no longer. Runs after each tick, at each display frame (a link lost on the receiver
// thread says so in the terminal) and whenever the event loop is about to wait, so that
// whatever ended a rest is seen before this thread sleeps.
void TerminalWindow::PaceViewTimers() {
    for (auto& [id, timer] : m_timers) {
        const bool rest = m_view.CanTimerRest(id);
        if (rest && timer.qtId != 0) {
            killTimer(timer.qtId);
            timer.qtId = 0;
            timer.backOnBeat = false;
        } else if (!rest && timer.qtId == 0) {
            // A timer woken 2300 ms after its start with a 1000 ms period restarts with 700 ms to
            // go, and TickViewTimer then puts it back on a 1000 ms period.
            timer.qtId = startTimer(ToNextBeat(timer.sinceStart.elapsed(), timer.periodMs));
            timer.backOnBeat = true;
        }
    }
}
