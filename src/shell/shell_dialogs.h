#pragma once
// The dialogs and message boxes the shell itself shows, behind one seam so that tests answer
// them without showing anything. (The terminal's own dialogs are the terminal window's.)

#include <QString>

#include <optional>

class QPrinter;
class QWidget;

// What the log dialog chose: the file the session is appended to, and whether each of its
// lines starts with a time stamp.
struct LogChoice {
    QString path;
    bool timestamps = false;
};

class ShellDialogs {
  public:
    virtual ~ShellDialogs() = default;

    // The existing file the user chose in an open dialog; none when cancelled.
    virtual std::optional<QString> AskOpenFileName(QWidget* parent) = 0;
    // The file the user chose in a save dialog that proposes `proposed` and confirms replacing
    // an existing file; none when cancelled.
    virtual std::optional<QString> AskSaveFileName(QWidget* parent, const QString& proposed) = 0;
    // A modal warning box with the program's name as its caption and an OK button.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // The About box, modal.
    virtual void ShowAbout(QWidget* parent) = 0;
    // The choice of printer, with its printing and page options, kept in `printer` for the print
    // commands; modal. A cancelled dialog leaves `printer` as it was.
    virtual void ShowPrintSetup(QWidget* parent, QPrinter& printer) = 0;
    // The session log's file (new or existing: it is appended to, never replaced) and its time
    // stamp option, in a save dialog with a check box; none when cancelled.
    virtual std::optional<LogChoice> AskLogFile(QWidget* parent) = 0;
};

// The real dialogs.
class QtShellDialogs : public ShellDialogs {
  public:
    std::optional<QString> AskOpenFileName(QWidget* parent) override;
    std::optional<QString> AskSaveFileName(QWidget* parent, const QString& proposed) override;
    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowAbout(QWidget* parent) override;
    void ShowPrintSetup(QWidget* parent, QPrinter& printer) override;
    std::optional<LogChoice> AskLogFile(QWidget* parent) override;
};

// The text of the log dialog's check box.
inline constexpr const char* kLogTimestampsText = "&Time stamp each line";
