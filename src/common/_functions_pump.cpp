/*
 * Two blocking waits tied to the shared terminating flag: pumpWait sleeps in slices, dispatching
 * events on the application's own thread, and pumpUntil repeats it between checks of a condition.
 */
#include "common/_functions_pump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include "common/_global_vars.h"

namespace vorsa {

void pumpWait(int iMs, bool bProcessMessages) {
  QDeadlineTimer deadline(std::max(iMs, 0));
  const bool mainThread = QCoreApplication::instance() &&
                          QThread::currentThread() == QCoreApplication::instance()->thread();
  do {
    if (appState().bTerminating) return;
    if (bProcessMessages && mainThread) {
      // The floor of 1 ms still gives iMs 0 one round of events.
      QCoreApplication::processEvents(QEventLoop::AllEvents, int(std::max<qint64>(1, deadline.remainingTime())));
      if (!deadline.hasExpired()) QThread::msleep(std::min<qint64>(1, deadline.remainingTime()));
    } else {
      // Slices of at most 25 ms keep the terminating flag checked: 60 ms sleeps about 25, 25 and
      // 10.
      QThread::msleep(std::max<qint64>(0, std::min<qint64>(deadline.remainingTime(), 25)));
    }
  } while (!deadline.hasExpired());
}

bool pumpUntil(const std::function<bool()>& done, int iTimeoutMs, int iStepMs) {
  QDeadlineTimer deadline = iTimeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(iTimeoutMs);
  while (!done()) {
    if (appState().bTerminating || deadline.hasExpired()) return done();
    pumpWait(iStepMs);
  }
  return true;
}

}  // namespace vorsa
