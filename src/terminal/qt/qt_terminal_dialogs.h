#pragma once
// The file and font dialogs of the terminal on Qt.

#include <QWidget>

#include "terminal/view_host.h"

class QtTerminalDialogs : public TerminalDialogs {
  public:
    // The dialogs open over `parent`, which must outlive this.
    explicit QtTerminalDialogs(QWidget* parent) : m_parent(parent) {}

    // Qt's open dialog: one existing file, all files listed.
    std::optional<std::string> ChooseFileToSend() override;
    // Qt's save dialog: one file; an existing one is chosen once replacing it is confirmed.
    std::optional<std::string> ChooseReceiveFile() override;
    // Qt's font dialog, which offers underline and strike-out; the colour is not offered.
    std::optional<FontChoice> ChooseFont(const LogFont* initial) override;

  private:
    QWidget* m_parent;
};
