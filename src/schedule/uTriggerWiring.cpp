/*
 * Starts and stops the triggers as one unit: startTriggers installs the hooks, starts the
 * scheduler and then the drive watch, and stopTriggers ends the drive watch before the watchers.
 */
#include "schedule/uTriggerWiring.h"

#include <memory>

#include "schedule/threadProfileWatcher.h"
#include "schedule/uDirectoryWatch.h"
#include "schedule/uDriveArrival.h"

namespace vorsa {

namespace {
// A watcher holder's change watch: the trigger lives as long as the holder.
class TChangeWatchAdapter : public TChangeWatch {
public:
  // Zero or a negative iDontRunBefore is passed on as no time limit at all.
  explicit TChangeWatchAdapter(const TChangeWatchTarget& target)
      : FaTrigger(target.sProfileName, target.sSourcePath,
                  target.iDontRunBefore > 0 ? std::optional<int64_t>(target.iDontRunBefore) : std::nullopt) {
    FaTrigger.start();
  }
  ~TChangeWatchAdapter() override { FaTrigger.stop(); }

private:
  TChangeTrigger FaTrigger;
};

std::unique_ptr<TDriveArrivalWatch> gDriveWatch;
}  // namespace

void startTriggers() {
  // Installed before startScheduler, so watchers started there can already use it.
  setChangeWatchFactory([](const TChangeWatchTarget& target) -> std::unique_ptr<TChangeWatch> {
    return std::make_unique<TChangeWatchAdapter>(target);
  });
  setWatcherRestartHooks({[] { stopAllWatchers(srRestart); }, [] { startWatchers(); }});
  startScheduler();
  // A second call keeps the drive watch that is already running.
  if (!gDriveWatch) {
    gDriveWatch = std::make_unique<TDriveArrivalWatch>();
    gDriveWatch->start();
  }
}

void stopTriggers() {
  if (gDriveWatch) {
    gDriveWatch->stop();
    gDriveWatch.reset();
  }
  stopAllWatchers(srExit);
}

}  // namespace vorsa
