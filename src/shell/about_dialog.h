#pragma once
// The About box: dialog 100 of the tables, with icon 128, its text and an OK button that
// closes it. It has no data and no handlers of its own.

#include <QDialog>

class CAboutDlg : public QDialog {
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
