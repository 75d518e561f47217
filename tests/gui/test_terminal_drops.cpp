// Drags and drops onto the terminal window with real Qt drag events, offscreen.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "gui/terminal_window_fixture.h"

namespace {

// A drag over the terminal as the window system delivers it: enter, moves, then a drop only
// while the terminal accepts the drag, or else a leave when the drag goes (Qt keeps the
// accepting widget as the drag's target until then).
class Drag {
  public:
    Drag(QWidget* viewport, QMimeData* data, Qt::DropActions allowed)
        : m_viewport(viewport), m_data(data), m_allowed(allowed) {}
    ~Drag() {
        if (m_accepted) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(m_viewport, &leave);
        }
    }
    Drag(const Drag&) = delete;
    Drag& operator=(const Drag&) = delete;

    // Returns whether the drag was accepted, and with which action.
    std::pair<bool, Qt::DropAction> Enter(Qt::KeyboardModifiers keys = {}) {
        QDragEnterEvent event(Point(), m_allowed, m_data, Qt::LeftButton, keys);
        QApplication::sendEvent(m_viewport, &event);
        m_accepted = event.isAccepted();
        return {event.isAccepted(), event.dropAction()};
    }
    std::pair<bool, Qt::DropAction> Move(Qt::KeyboardModifiers keys = {}) {
        QDragMoveEvent event(Point(), m_allowed, m_data, Qt::LeftButton, keys);
        QApplication::sendEvent(m_viewport, &event);
        return {event.isAccepted(), event.dropAction()};
    }
    // Returns whether the drop was taken, and the action the source hears of; a drag the
    // terminal refused is never dropped on it.
    std::pair<bool, Qt::DropAction> Drop(Qt::KeyboardModifiers keys = {}) {
        if (!m_accepted) {
            return {false, Qt::IgnoreAction};
        }
        m_accepted = false;
        QDropEvent event(QPointF(Point()), m_allowed, m_data, Qt::LeftButton, keys);
        QApplication::sendEvent(m_viewport, &event);
        return {event.isAccepted(), event.dropAction()};
    }

  private:
    QPoint Point() const { return QPoint(m_viewport->width() / 2, m_viewport->height() / 2); }

    QWidget* m_viewport;
    QMimeData* m_data;
    Qt::DropActions m_allowed;
    bool m_accepted = false;  // the terminal is the drag's target
};

QMimeData* FileList(const std::vector<std::string>& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const std::string& path : paths) {
        urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
    }
    data->setUrls(urls);
    return data;
}

std::string DataFramePayloads() {
    std::string payloads;
    for (const link_double::Bytes& frame : link_double::SentFrames()) {
        if (frame.size() > 4 && frame[2] == 0 && frame[3] == 1) {
            payloads.append(frame.begin() + 4, frame.end()).append("|");
        }
    }
    return payloads;
}

TEST_F(TerminalWindowTest, ThreeDroppedFilesAreEchoedAndSentInTheListsOrder) {
    const std::vector<std::string> paths = {WriteFile("one.txt", "first"),
                                            WriteFile("two.txt", "second"),
                                            WriteFile("three.txt", "third")};
    const std::unique_ptr<QMimeData> data(FileList(paths));
    Drag drag(window->viewport(), data.get(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    view.AppendOutput("> ");

    EXPECT_TRUE(drag.Enter().first);
    EXPECT_TRUE(drag.Move().first);
    EXPECT_TRUE(drag.Drop().first);
    ASSERT_TRUE(SenderDone());

    EXPECT_TRUE(Text().ends_with("> " + paths[0] + "\r\n" + paths[1] + "\r\n" + paths[2] + "\r\n"));
    EXPECT_EQ(DataFramePayloads(), "first|second|third|");
}

TEST_F(TerminalWindowTest, ADragShowsTheEffectTheKeysAskFor) {
    const std::unique_ptr<QMimeData> data(FileList({"/tmp/a"}));
    Drag drag(window->viewport(), data.get(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    struct Case {
        Qt::KeyboardModifiers keys;
        Qt::DropAction action;
    };
    const Case cases[] = {
        {{}, Qt::CopyAction},
        {Qt::ControlModifier, Qt::CopyAction},
        {Qt::ShiftModifier, Qt::MoveAction},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::LinkAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.keys));
        EXPECT_EQ(drag.Enter(c.keys), std::make_pair(true, c.action));
        EXPECT_EQ(drag.Move(c.keys), std::make_pair(true, c.action));
    }
    // A source that does not allow linking gets what it proposes.
    Drag copyOnly(window->viewport(), data.get(), Qt::CopyAction);
    EXPECT_EQ(copyOnly.Move(Qt::ControlModifier | Qt::ShiftModifier),
              std::make_pair(true, Qt::CopyAction));
}

// A source that completes a move deletes its original: a taken drop must never report one,
// whatever the keys showed while dragging.
TEST_F(TerminalWindowTest, ATakenDropReportsACopyWhateverTheKeys) {
    const std::string path = WriteFile("kept.txt", "kept");
    const std::unique_ptr<QMimeData> data(FileList({path}));
    struct Case {
        Qt::DropActions allowed;
        Qt::KeyboardModifiers keys;
        Qt::DropAction shown;     // while dragging
        Qt::DropAction reported;  // when the drop completes
    };
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const Case cases[] = {
        {all, Qt::ShiftModifier, Qt::MoveAction, Qt::CopyAction},
        {all, {}, Qt::CopyAction, Qt::CopyAction},
        {all, Qt::ControlModifier | Qt::ShiftModifier, Qt::LinkAction, Qt::CopyAction},
        // A source that offers only a move hears of no action at all.
        {Qt::MoveAction, Qt::ShiftModifier, Qt::MoveAction, Qt::IgnoreAction},
        {Qt::MoveAction, {}, Qt::MoveAction, Qt::IgnoreAction},
    };
    std::string sent;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "allowed " << c.allowed.toInt() << ", keys " << c.keys.toInt());
        Drag drag(window->viewport(), data.get(), c.allowed);
        EXPECT_EQ(drag.Enter(c.keys), std::make_pair(true, c.shown));
        EXPECT_EQ(drag.Move(c.keys), std::make_pair(true, c.shown));
        EXPECT_EQ(drag.Drop(c.keys), std::make_pair(true, c.reported));
        sent += "kept|";
    }
    ASSERT_TRUE(SenderDone());
    EXPECT_EQ(DataFramePayloads(), sent);
}

// Whatever is dragged shows the effect of the keys; only the drop of anything but local files
// is refused.
TEST_F(TerminalWindowTest, AnythingButLocalFilesShowsTheKeysEffectAndIsRefusedAtTheDrop) {
    view.AppendOutput("> ");
    auto* text = new QMimeData;
    text->setText("just text");
    auto* remote = new QMimeData;
    remote->setUrls({QUrl::fromLocalFile("/tmp/a"), QUrl("https://example.org/b")});
    const std::unique_ptr<QMimeData> texts(text);
    const std::unique_ptr<QMimeData> remotes(remote);
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    for (QMimeData* data : {text, remote}) {
        Drag drag(window->viewport(), data, all);
        EXPECT_EQ(drag.Enter(), std::make_pair(true, Qt::CopyAction));
        EXPECT_EQ(drag.Move(Qt::ShiftModifier), std::make_pair(true, Qt::MoveAction));
        EXPECT_EQ(drag.Move(Qt::ControlModifier | Qt::ShiftModifier),
                  std::make_pair(true, Qt::LinkAction));
        EXPECT_FALSE(drag.Drop().first);
    }
    EXPECT_TRUE(Text().ends_with("> "));
    EXPECT_EQ(DataFramePayloads(), "");
}

TEST_F(TerminalWindowTest, NothingIsAcceptedBeforeTheDropTargetIsRegistered) {
    COmbrixtp2View fresh;
    TerminalWindow unregistered(fresh);
    const std::unique_ptr<QMimeData> data(FileList({"/tmp/a"}));
    Drag drag(unregistered.viewport(), data.get(), Qt::CopyAction);
    EXPECT_FALSE(drag.Enter().first);
    EXPECT_FALSE(drag.Drop().first);
    EXPECT_EQ(fresh.GetEditCtrl().GetWindowText(), "");
}

}  // namespace
