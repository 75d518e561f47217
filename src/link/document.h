#pragma once
// The document: the one object that owns the link to the device for the whole run. This is
// its link side (session, receiver, receive sink, sending), free of any toolkit; the shell adds
// the framework side (new, open, save).
//
// Threads. The UI thread calls every public operation except ReceiveLoop. The receiver thread,
// one per successful open, runs ReceiveLoop and through it the receive sink. The sender thread,
// started by the first queued line or file, sends what was queued, one job after another. They
// share the link flag (an atomic, only ever loaded and stored whole), the device number (always
// 0), the receive path (published whole under a lock), the two receive-file flags (atomics) and
// the progress counters (atomics; names under a lock). Terminal output from the receiver and the
// sender goes through the hand-off: each append is performed whole on the UI thread while the
// worker waits. The UI thread never waits for a running receiver or sender.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "link/line_sender.h"
#include "link/send_queue.h"
#include "link/terminal_output.h"
#include "platform/file_object.h"
#include "platform/ui_handoff.h"

class COmbrixtp2Doc : public LineSender {
  public:
    // Messages appended to the terminal, each beginning and ending with CR LF.
    static constexpr const char* kMsgOpened = "\r\nUSB Opened\r\n";
    static constexpr const char* kMsgClosed = "\r\nUSB Closed\r\n";
    static constexpr const char* kMsgDisconnected = "\r\nUSB Disconnected\r\n";
    static constexpr const char* kMsgSentOnly = "\r\nUSB Sent only %d bytes of data\r\n";
    static constexpr const char* kMsgTooLong = "\r\nLength of received data is too long\r\n";
    static constexpr const char* kMsgTransferFailed = "\r\nUSB File Transfer Failed\r\n";
    static constexpr const char* kMsgFileOpenFailed = "\r\nUSB File Open Failed\r\n";
    // A received frame whose header cannot be trusted; its bytes are not written anywhere.
    static constexpr const char* kMsgMalformedFrame = "\r\nUSB Received Malformed Data\r\n";
    // Writing to the receive file failed, or the file ended without a name left (its folder was
    // deleted); the rest of that file is dropped.
    static constexpr const char* kMsgFileWriteFailed = "\r\nUSB File Write Failed\r\n";
    // The link was open but no receiver thread could be started, so the device was closed
    // again; said once until an open succeeds.
    static constexpr const char* kMsgReceiverFailed = "\r\nUSB Receiver Start Failed\r\n";
    // The device is there but the user may not open it; said once until an open succeeds.
    static constexpr const char* kMsgAccessDenied =
        "\r\nUSB Access Denied: see DEVICE PERMISSIONS in \"man krdtlusb\"\r\n";
    // A typed line longer than one text frame can carry; nothing is sent.
    static constexpr const char* kMsgLineTooLong = "\r\nUSB Line Too Long\r\n";
    // The user stopped a file under way (or the files queued behind it).
    static constexpr const char* kMsgTransferCancelled = "\r\nUSB File Transfer Cancelled\r\n";

    // `handoff` carries the receiver's terminal output to the UI thread; it must outlive the
    // document. The terminal is set with SetView before the first operation that reports.
    explicit COmbrixtp2Doc(UiHandoff& handoff);

    // Ends the link: cancels a transfer under way, clears the flag, closes the device, closes
    // the hand-off (releasing a worker that waits for an append), joins the sender and the
    // receiver and closes the open files. Returns within about the receiver's longest pause
    // (100 ms) plus one wait of the link library or one frame's send.
    virtual ~COmbrixtp2Doc();

    COmbrixtp2Doc(const COmbrixtp2Doc&) = delete;
    COmbrixtp2Doc& operator=(const COmbrixtp2Doc&) = delete;

    // The document's first view: the terminal every message goes to. Null: messages are dropped.
    void SetView(TerminalOutput* view) { m_view = view; }

    // ---- Link session (UI thread) ----

    // Opens the link unless it is open: cxInit, cxOpen, the wake frame, then the flag, the
    // receiver and "\r\nUSB Opened\r\n". A failed step ends the attempt silently, but for a
    // receiver thread that cannot be started: the device is then closed again and
    // kMsgReceiverFailed said once; until a thread can be started again, later calls touch no
    // device. While the receiver of an earlier open still runs, returns at once: a later call
    // opens the link. A successful open ends the dropping of a file whose write failed.
    void OnUsbOpen();

    // Closes the device whatever the state, appends "\r\nUSB Closed\r\n" and clears the flag.
    // Does not wait for the receiver: it ends after its current iteration.
    void OnUsbClose();

    bool IsLinkOpen() const { return m_bLinkOpen.load(); }
    // True from an open attempt that the device refused for want of access until an attempt
    // ends otherwise (opened, or no device found).
    bool IsAccessDenied() const { return m_bAccessDenied; }
    // True while the receiver of the latest successful open has not ended.
    bool IsReceiverRunning() const { return m_bReceiverRunning.load(); }

    // ---- Receiver (receiver thread) ----

    // The receiver thread's entry: runs ReceiveLoop of the document `parameter`. Returns 0.
    static unsigned ReceiverThreadProc(void* parameter);

    // Polls the link until it finds the flag clear after an iteration: shows device text,
    // hands file data to the receive sink, reports a lost link and ends. A lost link ends the
    // dropping of a file whose write failed; a receive file that is open stays open, so the
    // file goes on after a reopen.
    void ReceiveLoop();

    // One iteration of the loop: one cxRcv and what its result asks for (the text shown, the
    // data written, the lost link reported, or the idle pause).
    void ReceiveOnce();

    // ---- Received-file sink (receiver thread, but for SetReceivePath) ----

    // Writes `count` bytes of a received payload to the receive file, opening (creating or
    // emptying) it first when none is open. Returns 0 when written, -1 when the payload was
    // dropped: the file could not be opened (reported once until a path is chosen or a file
    // is closed), writing failed (reported, the file closed), or an earlier write of the same
    // file failed (dropped silently until the file's last frame, a lost link, a successful
    // open or a newly chosen receive path, whichever comes first).
    int WriteReceivedData(const void* data, std::uint32_t count);

    // The file's last frame: closes the receive file if one is open, and ends the dropping that
    // a failed write began. A file that has no name left by then (its folder was deleted while
    // it was written) or whose close reports an error is reported as kMsgFileWriteFailed, once.
    void CloseReceivedFile();

    // UI thread: chooses the receive file for the next file the device sends (an open file
    // keeps receiving until its last frame), re-arms the report of a failed open and ends the
    // dropping of a file whose write failed.
    void SetReceivePath(std::string path);
    std::string GetReceivePath() const;

    // ---- Queued sending (UI thread) ----

    // Queues the file at `path` behind everything queued before. At its turn, on the UI thread
    // (through the hand-off): `onUiStart` (the view echoes the path), the path becomes the send
    // path and the link opens if it is closed; then the sender sends the file (OnTransferNow).
    void QueueTransfer(std::string path, std::function<void()> onUiStart);
    // Queues `line` to go as one text frame (SendLine) after everything queued before it.
    void QueueLine(std::string line);
    // The line sender the terminal hands its typed lines to: each is queued (QueueLine).
    LineSender& QueuedLines() { return m_queuedLines; }

    // Stops the file under way after its frame in flight (no end frame; the file is closed and
    // "\r\nUSB File Transfer Cancelled\r\n" said) and drops the files queued; lines still go.
    // Nothing happens while no file is queued or being sent.
    void CancelTransfer();
    // A file is being sent or waits to be.
    bool IsTransferring() const { return m_sender.IsTransferring(); }
    // Nothing is being sent and nothing waits to be.
    bool IsSenderIdle() const { return m_sender.IsIdle(); }

    // Told, on whatever thread it happens, that a file began or ended going or coming: whoever
    // shows progress looks at the progress then. It must not wait. Once this returns, a notice
    // it replaced is no longer running and will not be called again.
    void SetActivityNotice(std::function<void()> notice);

    // What the progress of the file being sent looks like now; `active` false when none goes.
    struct SendProgress {
        bool active = false;
        std::string path;
        std::uint64_t sent = 0;
        std::uint64_t size = 0;
        std::chrono::steady_clock::time_point started{};
    };
    SendProgress GetSendProgress() const;

    // Where the file the device sends stands: none yet, being written, written whole, or
    // arriving while no receive file is chosen.
    enum class ReceiveState { kNone, kReceiving, kReceived, kNoReceiveFile };
    struct ReceiveProgress {
        ReceiveState state = ReceiveState::kNone;
        std::string path;
        std::uint64_t written = 0;
    };
    ReceiveProgress GetReceiveProgress() const;

    // ---- Sending (the sender thread, or any one thread while nothing is queued) ----

    // Sends `line` as one text frame. Returns 0 when cxSend took the whole frame, -1 otherwise;
    // every failure is reported in the terminal. A line too long for one frame is refused
    // before anything is sent.
    int SendLine(const std::string& line) override;

    // Sends the file named by the send path as data frames closed by an end frame. Failures are
    // reported in the terminal; the file is closed in every case.
    void OnTransferNow();

    // Sends the open send file: 0 once its end frame has gone, -1 at the first failure (no end
    // frame is sent then), kSendCancelled when a cancel stopped it before a frame (none sent
    // after the one in flight).
    static constexpr int kSendCancelled = -2;
    int SendFileFrames();

    // Reads up to `count` bytes of the send file into `buffer`: the number read, 0 at the end
    // of the file, -1 when reading failed. Virtual so that tests can make a read fail.
    virtual std::ptrdiff_t ReadSendFile(void* buffer, std::size_t count);

    // Opens the link if it is closed, then transfers the file at the send path either way.
    void OpenAndTransfer();

    void SetSendPath(std::string path) { m_szSendPath = std::move(path); }
    const std::string& GetSendPath() const { return m_szSendPath; }

    // Called on the receiver thread after each file from the device has ended (its last frame
    // handled, the receive file closed). Set it before the link is first opened.
    void SetReceivedFileEnded(std::function<void()> ended) {
        m_receivedFileEnded = std::move(ended);
    }

  protected:
    // What the destructor does, callable earlier: a derived document calls it from its own
    // destructor, so that the receiver (which calls the virtual Pause) has ended before the
    // derived part is gone. Calling it again does no harm.
    void ShutDownLink();

    // Starts the receiver thread running `body`. Throws std::system_error when no thread can
    // be started. Tests override it to make that happen.
    virtual std::thread LaunchReceiver(std::function<void()> body);
    // Starts the sender thread running `body`; the same for the sender.
    virtual std::thread LaunchSender(std::function<void()> body);

    // Pauses the receiver thread. Tests that drive the receiver themselves override it.
    virtual void Pause(std::chrono::milliseconds duration);

  private:
    void AppendOutput(std::string text);  // a link message
    void AppendDeviceText(std::string text);
    void ReportOpenFailure(int result);
    bool StartReceiver();
    bool ReceiverCanStart();
    void FailReceiverStart();
    void JoinEndedReceiver();
    void HandleReceived(int received);
    void HandleTextFrame(int received);
    void HandleDataFrame(int received);
    void HandleLostLink();
    bool OpenReceiveFile();
    void FailReceiveFile();
    int ReportSendResult(int result, int length);
    void RunSendJob(const SendQueue::Job& job);
    int TransferSendFile();
    void BeginSendProgress();
    void EndSendProgress();
    void NoteReceiveStart(const std::string& path);
    void NoteReceiveState(ReceiveState state);
    void NotifyActivity();

    // The terminal's lines, queued for the sender.
    class QueuedLineSender : public LineSender {
      public:
        explicit QueuedLineSender(COmbrixtp2Doc& document) : m_document(document) {}
        int SendLine(const std::string& line) override;

      private:
        COmbrixtp2Doc& m_document;
    };

    // The document's own members, in their established order.
    bool m_bRecvFileOpen = false;                  // receiver thread only
    std::atomic<bool> m_bRecvFailReported{false};  // set by the receiver, cleared by both
    std::string m_szRecvPath;                      // guarded by m_recvPathMutex
    std::string m_szSendPath;                      // UI thread only
    int m_nInitResult = 0;                         // latest cxInit result; nothing reads it
    std::atomic<bool> m_bLinkOpen{false};
    int m_nDevice = 0;  // always 0; set before any receiver starts
    FileObject m_sendFile;
    std::uint32_t m_nSendOpenFlags = 0;
    FileObject m_recvFile;
    std::uint32_t m_nRecvOpenFlags = 0;

    bool m_bAccessDeniedReported = false;  // UI thread only
    bool m_bReceiverStartFailed = false;   // UI thread only: reported, and no open since
    // Drop the rest of the file being received: set by the receiver, cleared by both.
    std::atomic<bool> m_bRecvWriteFailed{false};
    bool m_bAccessDenied = false;  // UI thread only
    mutable std::mutex m_recvPathMutex;
    UiHandoff& m_handoff;
    TerminalOutput* m_view = nullptr;
    std::thread m_receiver;
    std::atomic<bool> m_bReceiverRunning{false};

    // Progress: counters stored by the worker, read by the UI; the rest under the lock.
    mutable std::mutex m_progressMutex;
    std::string m_progressSendPath;
    std::chrono::steady_clock::time_point m_progressSendStart{};
    std::string m_progressRecvPath;
    std::atomic<bool> m_bSending{false};
    std::atomic<std::uint64_t> m_nSendSent{0};
    std::atomic<std::uint64_t> m_nSendSize{0};
    std::atomic<ReceiveState> m_recvState{ReceiveState::kNone};
    std::atomic<std::uint64_t> m_nRecvWritten{0};
    std::mutex m_noticeMutex;  // held while the notice runs, so replacing it waits for that
    std::function<void()> m_activityNotice;

    QueuedLineSender m_queuedLines{*this};
    // Last, so that it is made after everything its jobs use; the destructor stops it first.
    SendQueue m_sender;
    std::function<void()> m_receivedFileEnded;
};
