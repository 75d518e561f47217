#pragma once
// The message pane while files go to or come from the device: the file being sent (name,
// bytes of the total, percent, rate), the file being received (name, bytes written), and at the
// end of a received file what was written where, which stays until the next prompt replaces it.
//
// The workers only store counters; this reads them on the UI thread every 100 ms while a file
// goes or comes, and not at all otherwise, so an idle program is not woken by it.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

#include "link/document.h"

class TransferPane : public QObject {
  public:
    using Show = std::function<void(const QString& text)>;
    static constexpr int kRefreshMs = 100;

    // Shows its texts through `show`; `idleText` when a file's progress is over. Listens to the
    // document's activity notice; the document must outlive it, and goes first at shut-down.
    TransferPane(COmbrixtp2Doc& document, Show show, QString idleText);
    ~TransferPane() override;

    // Shows the progress now and keeps refreshing it while a file goes or comes. UI thread.
    void Refresh();

  private:
    void Finish(const COmbrixtp2Doc::ReceiveProgress& receive);

    COmbrixtp2Doc& m_document;
    Show m_show;
    QString m_idleText;
    QTimer m_timer;
    bool m_busy = false;  // the pane shows progress
    COmbrixtp2Doc::ReceiveState m_shownReceive = COmbrixtp2Doc::ReceiveState::kNone;
};
