// Measures the program's start-up: runs krdtlusb exactly as main does, on the link library
// and the command line given, and prints the time from the process's start to the main
// window's first exposure, then its resident memory a second later, and closes the window.
// Not a test: it asserts nothing. Typical use (the budget is 0.5 s and 80 MB):
//
//   QT_QPA_PLATFORM=offscreen bench_startup_probe --link sim

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "shell/program.h"

namespace {

// Seconds since boot, on the clock that the process's start time is counted on.
double SecondsSinceBoot() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The process's start, in seconds since boot (to the kernel's clock tick).
double ProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    return std::stod(field) / double(sysconf(_SC_CLK_TCK));
}

std::string ResidentMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return line.substr(6);
        }
    }
    return "unknown";
}

class FirstExpose : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!seen_ && event->type() == QEvent::Expose && window != nullptr && window->isExposed() &&
            window->title().contains("KrdtlUsb")) {
            seen_ = true;
            std::cout << "start to window shown: " << (SecondsSinceBoot() - ProcessStart()) << " s"
                      << std::endl;
            QTimer::singleShot(1000, [] {
                std::cout << "resident memory after start:" << ResidentMemory() << std::endl;
                QApplication::closeAllWindows();
                QCoreApplication::quit();
            });
        }
        return false;
    }

  private:
    bool seen_ = false;
};

void InstallProbe() {
    qApp->installEventFilter(new FirstExpose);
}
Q_COREAPP_STARTUP_FUNCTION(InstallProbe)

}  // namespace

int main(int argc, char** argv) {
    return RunProgram(argc, argv);
}
