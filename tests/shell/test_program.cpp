// The program as a user starts it: the options that need no display, no display at all, a
// wrong command line, and an orderly end on a termination signal.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        environment.insert("XDG_CONFIG_HOME", dir.path());
        environment.insert("XDG_RUNTIME_DIR", dir.path());
        environment.insert("KRDTL_LINK", "sim");
    }

    // Starts the program with `args`; the caller ends it.
    void Start(QProcess& process, const QStringList& args) const {
        process.setProcessEnvironment(environment);
        process.start(KRDTL_PROGRAM, args);
        ASSERT_TRUE(process.waitForStarted());
    }
    Outcome RunToEnd(const QStringList& args) const {
        QProcess process;
        Start(process, args);
        EXPECT_TRUE(process.waitForFinished(10000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(ProgramTest, HelpAndVersionNeedNoDisplay) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    const Outcome help = RunToEnd({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: krdtlusb [--link sim|usb] [--device ID] [FILE]\n"));

    const Outcome version = RunToEnd({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "krdtlusb 1.0.1.0\n");
}

TEST_F(ProgramTest, WithoutADisplayItSaysSoInOneLine) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    const Outcome run = RunToEnd({});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith("krdtlusb: no display")) << run.err.toStdString();
    EXPECT_EQ(run.err.count('\n'), 1);

    environment.insert("DISPLAY", ":99999");
    const Outcome unreachable = RunToEnd({});
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_EQ(unreachable.err, "krdtlusb: cannot connect to the X display ':99999'\n");
}

TEST_F(ProgramTest, AWrongCommandLineIsRefused) {
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const Outcome run = RunToEnd({"--link", "serial"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains("krdtlusb: unknown link 'serial': use sim or usb\n"))
        << run.err.toStdString();
}

TEST_F(ProgramTest, TerminationSignalEndsItLikeExit) {
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const QString file = dir.filePath("session.txt");
    {
        QFile session(file);
        ASSERT_TRUE(session.open(QIODevice::WriteOnly));
        session.write("saved\r\n");
    }
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess process;
        Start(process, {"--link", "sim", file});
        QThread::msleep(500);  // started and waiting in its event loop
        ASSERT_EQ(kill(static_cast<pid_t>(process.processId()), signal), 0);
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
    // The settings were written back as at Exit.
    QSettings settings(dir.filePath("Local AppWizard-Generated Applications/KrdtlUsb.ini"),
                       QSettings::IniFormat);
    EXPECT_EQ(settings.value("Recent File List/File1").toString(), file);
}

}  // namespace
