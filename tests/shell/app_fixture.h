#pragma once
// The whole application on the link-library double, with the shell's dialogs answered by the
// test, its settings and scratch files in a directory of the test's own.

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/document.h"
#include "shell/app.h"
#include "shell/document_shell.h"
#include "shell/main_frame.h"
#include "shell/shell_fakes.h"
#include "support/link_double.h"
#include "terminal/terminal_view.h"

inline const QString kCaptionEnd =
    QStringLiteral(" - KrdtlUsb : Quenor KRD-TL Series USB Terminal.");
inline const QString kUntitled = QStringLiteral("無題");

class AppFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        link_double::Reset();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        app = std::make_unique<COmbrixtp2App>(dialogs);
    }
    void TearDown() override { app.reset(); }

    // Starts the application as the command line `options` would; false when it refused to.
    bool Start(const ProgramOptions& options = {}) { return app->InitInstance(options); }
    bool StartWithFile(const QString& path) {
        ProgramOptions options;
        options.file = path.toStdString();
        return Start(options);
    }
    // Ends the application as closing its window ends the program, and starts another one on
    // the same settings.
    void Restart() {
        app.reset();
        link_double::Reset();
        app = std::make_unique<COmbrixtp2App>(dialogs);
    }

    CMainFrame& Frame() const { return *app->GetMainWnd(); }
    COmbrixtp2Doc& Document() const { return *app->GetDocument(); }
    COmbrixtp2View& View() const { return *app->GetView(); }
    const std::string& Text() const { return View().GetEditCtrl().GetWindowText(); }
    QString Caption() const { return Frame().windowTitle(); }

    // Runs the event loop until `done` holds; false after a few seconds without.
    template <typename Condition>
    static bool WaitFor(Condition done) {
        return QTest::qWaitFor(done, 5000);
    }

    // Shows the window and makes it the active one, which keys need to reach shortcuts.
    void Activate() const {
        Frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
    QString WriteFile(const QString& name, const QByteArray& contents) const {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(contents), contents.size());
        return Path(name);
    }
    QByteArray ReadFile(const QString& path) const {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir dir;
    FakeShellDialogs dialogs;
    std::unique_ptr<COmbrixtp2App> app;
};
