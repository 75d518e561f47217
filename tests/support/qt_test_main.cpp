// The main of every test that needs Qt: one QApplication for all tests of a binary, on the
// offscreen platform unless the caller chose another, with a runtime directory of its own (so
// that Qt does not warn) and a configuration directory of its own (so that no test reads or
// writes the user's settings).

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir runtimeDir;
    QTemporaryDir configDir;
    setenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit().constData(), 0);
    setenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit().constData(), 1);

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
