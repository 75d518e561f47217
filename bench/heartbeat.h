#pragma once
// The UI heartbeat of the whole-program benchmarks: a 10 ms timer on the UI thread.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <vector>

inline constexpr int kHeartbeatMs = 10;

// Records how late each tick of a periodic timer comes, measured from the tick before.
class Heartbeat {
  public:
    Heartbeat() {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = m_clock.nsecsElapsed() / 1e6;
            lateness.push_back(std::max(0.0, now - m_last - kHeartbeatMs));
            m_last = now;
        });
    }
    void Start() {
        m_clock.start();
        m_last = 0;
        m_timer.start(kHeartbeatMs);
    }
    void Stop() { m_timer.stop(); }

    double Worst() const {
        return lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end());
    }
    double Percentile(double share) const {
        if (lateness.empty()) {
            return 0;
        }
        std::vector<double> sorted = lateness;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(share * (sorted.size() - 1))];
    }

    std::vector<double> lateness;  // ms, one per tick

  private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
};
