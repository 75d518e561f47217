// The program as a user starts it: the options that need no display, no display at all, a
// wrong command line, and an orderly end on a termination signal.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// The program started with arguments given as raw bytes, which QProcess cannot pass when they
// are not UTF-8. Ends the process, if still running, when it goes.
class RawProcess {
  public:
    RawProcess(const std::vector<std::string>& args, const QProcessEnvironment& environment) {
        std::vector<std::string> argStore = {KRDTL_PROGRAM};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<std::string> envStore;
        for (const QString& entry : environment.toStringList()) {
            envStore.push_back(entry.toStdString());
        }
        std::vector<char*> argv = Pointers(argStore);
        std::vector<char*> envp = Pointers(envStore);
        started_ =
            posix_spawn(&pid_, KRDTL_PROGRAM, nullptr, nullptr, argv.data(), envp.data()) == 0;
    }
    ~RawProcess() {
        if (started_ && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    RawProcess(const RawProcess&) = delete;
    RawProcess& operator=(const RawProcess&) = delete;

    bool Started() const { return started_; }
    pid_t Pid() const { return pid_; }

    // True once the process blocks the termination signals, which it does before anything
    // else: from then on a signal is its to handle. False after a few seconds without.
    bool WaitUntilSignalsBlocked() const {
        return WaitUntil([this] {
            std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("SigBlk:", 0) == 0) {
                    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
                    return (mask & (1ULL << (SIGTERM - 1))) != 0;
                }
            }
            return false;
        });
    }

    // The exit status once the process has ended by itself; none after `seconds` or when a
    // signal killed it.
    std::optional<int> WaitForExit(int seconds = 5) {
        int raw = 0;
        const bool ended = WaitUntil([&] { return waitpid(pid_, &raw, WNOHANG) == pid_; }, seconds);
        if (!ended) {
            return std::nullopt;
        }
        status_ = raw;
        return WIFEXITED(raw) ? std::optional<int>(WEXITSTATUS(raw)) : std::nullopt;
    }

  private:
    static std::vector<char*> Pointers(std::vector<std::string>& strings) {
        std::vector<char*> pointers;
        for (std::string& s : strings) {
            pointers.push_back(s.data());
        }
        pointers.push_back(nullptr);
        return pointers;
    }
    template <typename Condition>
    static bool WaitUntil(Condition done, int seconds = 5) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    pid_t pid_ = -1;
    bool started_ = false;
    std::optional<int> status_;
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
    EXPECT_TRUE(
        help.out.startsWith("Usage: krdtlusb [--link sim|usb] [--device ID] "
                            "[--log FILE [--log-timestamps]]\n"
                            "                [FILE]\n"));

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

// A value the link library would not accept, on the command line or in the environment: one
// line naming it and what is accepted, status 2, and no window.
TEST_F(ProgramTest, AWrongCommandLineOrLinkEnvironmentIsRefusedInOneLine) {
    struct Case {
        QStringList args;
        QString link;   // KRDTL_LINK
        QString usbId;  // KRDTL_USB_ID
        QString err;
    };
    const Case cases[] = {
        {{"--link", "serial"}, "sim", "", "krdtlusb: unknown link 'serial': use sim or usb\n"},
        {{"--link=USB"}, "sim", "", "krdtlusb: unknown link 'USB': use sim or usb\n"},
        {{}, "serial", "", "krdtlusb: unknown KRDTL_LINK 'serial': use sim or usb\n"},
        {{},
         "usb",
         "1209",
         "krdtlusb: malformed KRDTL_USB_ID '1209': use vvvv:pppp, the vendor and product id in "
         "hexadecimal (such as 1209:000d)\n"},
        // --link usb replaces KRDTL_LINK=sim, so the ids count again.
        {{"--link", "usb"},
         "sim",
         "12:3:4",
         "krdtlusb: malformed KRDTL_USB_ID '12:3:4': use vvvv:pppp, the vendor and product id in "
         "hexadecimal (such as 1209:000d)\n"},
    };
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err.toStdString());
        environment.insert("KRDTL_LINK", c.link);
        environment.insert("KRDTL_USB_ID", c.usbId);
        const Outcome run = RunToEnd(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(ProgramTest, HelpSaysHowToTryWithoutADevice) {
    const Outcome help = RunToEnd({"--help"});
    EXPECT_TRUE(help.out.contains("Try --link sim")) << help.out.toStdString();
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
        RawProcess process({"--link", "sim", file.toStdString()}, environment);
        ASSERT_TRUE(process.Started());
        ASSERT_TRUE(process.WaitUntilSignalsBlocked());  // as early as it can be handled
        ASSERT_EQ(kill(process.Pid(), signal), 0);
        EXPECT_EQ(process.WaitForExit(), 0);
    }
    // The settings were written back as at Exit.
    QSettings settings(dir.filePath("Local AppWizard-Generated Applications/KrdtlUsb.ini"),
                       QSettings::IniFormat);
    EXPECT_EQ(settings.value("Recent File List/File1").toString(), file);
}

// The start-up box for a file that cannot be loaded: a signal closes it as its OK would, and
// the program ends with the status of a failed start-up.
TEST_F(ProgramTest, ASignalDuringTheStartUpBoxEndsItLikeTheBoxsOk) {
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const std::string missing = dir.filePath("missing.txt").toStdString();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        RawProcess process({"--link", "sim", missing}, environment);
        ASSERT_TRUE(process.Started());
        ASSERT_TRUE(process.WaitUntilSignalsBlocked());
        ASSERT_EQ(kill(process.Pid(), signal), 0);
        EXPECT_EQ(process.WaitForExit(), 1);
    }
}

// A FIFO given on the command line is refused at once, not waited on for a writer that never
// comes; the refusal's box then ends with a signal as above.
TEST_F(ProgramTest, AFifoOnTheCommandLineIsRefusedWithoutWaiting) {
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const std::string fifo = dir.filePath("fifo").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RawProcess process({"--link", "sim", fifo}, environment);
    ASSERT_TRUE(process.Started());
    ASSERT_TRUE(process.WaitUntilSignalsBlocked());
    ASSERT_EQ(kill(process.Pid(), SIGTERM), 0);
    EXPECT_EQ(process.WaitForExit(), 1);
}

// A name that is not UTF-8 is taken as its bytes: the file loads and the window runs, so the
// signal ends the program as Exit does (status 0), not the box of a file that cannot be loaded.
TEST_F(ProgramTest, AFileNameThatIsNotUtf8IsOpened) {
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    const std::string path = dir.path().toStdString() + "/n\xFF\xFE.txt";
    std::ofstream(path, std::ios::binary) << "saved\r\n";
    RawProcess process({"--link", "sim", path}, environment);
    ASSERT_TRUE(process.Started());
    ASSERT_TRUE(process.WaitUntilSignalsBlocked());
    ASSERT_EQ(kill(process.Pid(), SIGTERM), 0);
    EXPECT_EQ(process.WaitForExit(), 0);
    std::remove(path.c_str());  // a name Qt cannot remove
}

}  // namespace
