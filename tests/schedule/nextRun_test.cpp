/*
 * Checks how the time of a profile's next run is worked out after a save, after a run and at
 * program start. The first tests pass fixed local times straight to the rules and need no store.
 * The later ones write profiles, let the scheduler spread, label, save or start them, and read the
 * "nextrun" key back. Where a watcher exists, its due time is compared with that key, which may
 * differ by the start-up wait. Zero stands for no planned run throughout.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "common/_functions_time.h"
#include "profiles/uGlobalSettings.h"
#include "text/_functions_format.h"
#include "scheduleTestSupport.h"

using namespace vorsa;

namespace {

// Monday 14 December 2026 (weekday index 0), local clock.
int64_t at(int iDay, int iHour, int iMinute, int iSecond) {
  return localUnixFromParts(2026, 12, iDay, iHour, iMinute, iSecond);
}

// Builds settings with only the fields the planning rules are tested on. Excluded days are weekday
// indexes from 0 for Monday, so {0} excludes the 14th and {1} the 15th.
TProfileSettings profile(TIntervalModes aMode, int iInterval, QTime aOad = QTime(12, 0, 0),
                         std::initializer_list<int> excluded = {}) {
  TProfileSettings s;
  s.aIntervalMode = aMode;
  s.iInterval = iInterval;
  s.aOadTime = aOad;
  for (int d : excluded) s.aExcludeDays[size_t(d)] = true;
  return s;
}

// Qt numbers the weekdays from 1 for Monday, hence the minus one. The hours 0 and 23 test both
// ends of a day. Before 1970 the count of seconds can be negative, where a division rounding
// towards zero would give the wrong day.
TEST(WeekdayTest, MatchesTheCalendarAcrossYearsAndBefore1970) {
  for (const QDate& d : {QDate(1969, 12, 31), QDate(1970, 1, 1), QDate(2026, 12, 14), QDate(2038, 1, 19),
                         QDate(2040, 3, 5), QDate(2041, 2, 28)})
    for (int iHour : {0, 23})
      EXPECT_EQ(weekdayOfLocalUnix(localUnixFromParts(d.year(), d.month(), d.day(), iHour, 59, 59)), d.dayOfWeek() - 1)
          << d.toString().toStdString();
}

// One save: the settings, the moment of saving and the run time expected from them, 0 when the
// mode has no clock.
struct TFirstRunCase {
  const char* sWhat;
  TProfileSettings settings;
  int64_t iNow;
  int64_t iExpected;
};

class TFirstNextRunTest : public ::testing::TestWithParam<TFirstRunCase> {};

TEST_P(TFirstNextRunTest, FirstRunAfterSaving) {
  const TFirstRunCase& c = GetParam();
  EXPECT_EQ(firstNextRun(c.settings, c.iNow), c.iExpected) << c.sWhat;
}

// Interval modes add their length to the moment of saving: 10:00:00 plus 15 minutes is 10:15:00.
// Daily runs are planned one second after the set time T, so saving at 12:00:00 still gets
// 12:00:01 today, while saving at 12:00:01 gets tomorrow. On an excluded day a daily profile moves
// to T tomorrow without the extra second, an hourly one to 00:00:01. Only today's exclusion is
// looked at, so an excluded tomorrow is still returned.
INSTANTIATE_TEST_SUITE_P(
    Save, TFirstNextRunTest,
    ::testing::Values(
        TFirstRunCase{"minutes 15 at 10:00:00", profile(imMinutes, 15), at(14, 10, 0, 0), at(14, 10, 15, 0)},
        TFirstRunCase{"hours 3", profile(imHours, 3), at(14, 10, 0, 0), at(14, 13, 0, 0)},
        TFirstRunCase{"days 2", profile(imDays, 2), at(14, 10, 0, 0), at(16, 10, 0, 0)},
        TFirstRunCase{"daily one second before T", profile(imDaily, 1), at(14, 11, 59, 59), at(14, 12, 0, 1)},
        TFirstRunCase{"daily exactly at T", profile(imDaily, 1), at(14, 12, 0, 0), at(14, 12, 0, 1)},
        TFirstRunCase{"daily one second after T", profile(imDaily, 1), at(14, 12, 0, 1), at(15, 12, 0, 1)},
        TFirstRunCase{"daily ignores its interval", profile(imDaily, 7), at(14, 8, 0, 0), at(14, 12, 0, 1)},
        TFirstRunCase{"daily on an excluded day before T", profile(imDaily, 1, QTime(12, 0), {0}), at(14, 9, 0, 0),
                      at(15, 12, 0, 0)},
        TFirstRunCase{"daily on an excluded day, tomorrow excluded too", profile(imDaily, 1, QTime(12, 0), {0, 1}),
                      at(14, 9, 0, 0), at(15, 12, 0, 0)},
        TFirstRunCase{"hours on an excluded day", profile(imHours, 1, QTime(12, 0), {0}), at(14, 10, 0, 0),
                      at(15, 0, 0, 1)},
        TFirstRunCase{"another excluded day does not matter", profile(imMinutes, 5, QTime(12, 0), {2}),
                      at(14, 10, 0, 0), at(14, 10, 5, 0)},
        TFirstRunCase{"manual has none", profile(imManual, 10), at(14, 10, 0, 0), 0},
        TFirstRunCase{"change-triggered has none", profile(imOnChange, 10), at(14, 10, 0, 0), 0},
        // Past 2038: a 32-bit count of seconds would wrap here.
        TFirstRunCase{"daily in 2040", profile(imDaily, 1, QTime(6, 30)), localUnixFromParts(2040, 3, 5, 23, 0, 0),
                      localUnixFromParts(2040, 3, 6, 6, 30, 1)},
        TFirstRunCase{"minutes in 2040", profile(imMinutes, 1), localUnixFromParts(2040, 3, 5, 23, 59, 30),
                      localUnixFromParts(2040, 3, 6, 0, 0, 30)}),
    [](const auto& info) { return test::caseName(info.param.sWhat); });

// As for the first run, but counted from the end of a run instead of the moment of saving.
struct TAfterRunCase {
  const char* sWhat;
  TProfileSettings settings;
  int64_t iEnd;
  int64_t iExpected;
};

class TAfterRunTest : public ::testing::TestWithParam<TAfterRunCase> {};

TEST_P(TAfterRunTest, NextRunCountsFromTheEndOfTheRun) {
  const TAfterRunCase& c = GetParam();
  EXPECT_EQ(nextRunAfterRun(c.settings, c.iEnd), c.iExpected) << c.sWhat;
}

// Ten minutes after a run that ended at 10:13 is 10:23; the time it was planned for plays no part.
// Daily goes back to its set time: ended at 12:07 gives 12:00:01 tomorrow, ended at 09:00 gives
// 12:00:01 today.
INSTANTIATE_TEST_SUITE_P(
    Run, TAfterRunTest,
    ::testing::Values(
        TAfterRunCase{"10 minutes, ended 3 minutes late", profile(imMinutes, 10), at(14, 10, 13, 0), at(14, 10, 23, 0)},
        TAfterRunCase{"days 1", profile(imDays, 1), at(14, 22, 0, 0), at(15, 22, 0, 0)},
        // A daily run keeps its time of day instead of drifting by the run's length.
        TAfterRunCase{"daily, run took 7 minutes", profile(imDaily, 1), at(14, 12, 7, 0), at(15, 12, 0, 1)},
        TAfterRunCase{"daily, run before today's time", profile(imDaily, 1), at(14, 9, 0, 0), at(14, 12, 0, 1)},
        // An excluded day is enforced by the run's refusal, not here.
        TAfterRunCase{"daily, tomorrow excluded", profile(imDaily, 1, QTime(12, 0), {1}), at(14, 12, 5, 0),
                      at(15, 12, 0, 1)},
        TAfterRunCase{"manual", profile(imManual, 10), at(14, 12, 0, 0), 0}),
    [](const auto& info) { return test::caseName(info.param.sWhat); });

// A stored time that is not in the future is replanned from now: the interval plus one second, so
// 10 minutes give now + 601. The stored value is the due time less the start-up wait, 601 - 120 =
// 481. A future time is kept as it is, without adding the wait.
TEST(DueTimeAtStartTest, AMissedRunIsNotCaughtUpAndTheShownTimeIsTheDueTime) {
  const int64_t now = at(14, 10, 0, 0);
  // iStored is the value found in the profile, iDue the moment the watcher fires, and iNextRun the
  // value to write back.
  struct TCase {
    const char* sWhat;
    TProfileSettings settings;
    int64_t iStored;
    int iWait;
    int64_t iDue;
    bool bRewrite;
    int64_t iNextRun;
  } cases[] = {
      {"future next run kept", profile(imMinutes, 10), now + 30, 120, now + 30, false, 0},
      {"two days missed", profile(imMinutes, 10), now - 2 * 86400, 0, now + 601, true, now + 601},
      {"missed, with a start-up wait", profile(imMinutes, 10), now - 60, 120, now + 601, true, now + 481},
      {"never planned", profile(imHours, 2), 0, 0, now + 7201, true, now + 7201},
      {"daily missed keeps its time", profile(imDaily, 1, QTime(8, 0)), now - 3600, 0, at(15, 8, 0, 1), true,
       at(15, 8, 0, 1)},
      {"due exactly now is missed", profile(imDays, 1), now, 0, now + 86401, true, now + 86401},
      {"change-triggered has no clock", profile(imOnChange, 1), now - 5, 0, 0, false, 0},
  };
  for (const TCase& c : cases) {
    const TStartDueTime d = dueTimeAtStart(c.settings, c.iStored, now, c.iWait);
    EXPECT_EQ(d.iDueTime, c.iDue) << c.sWhat;
    EXPECT_EQ(d.bRewriteNextRun, c.bRewrite) << c.sWhat;
    // Without a rewrite the new stored value has no meaning, so it is not compared.
    if (c.bRewrite) {
      EXPECT_EQ(d.iNextRun, c.iNextRun) << c.sWhat;
    }
  }
}

// Adds nothing to its base; the separate name groups the tests that need profiles on disk.
class TNextRunStoreTest : public test::TScheduleTest {};

TEST_F(TNextRunStoreTest, SpreadingMovesTheSecondProfileToTheNextFreeSecond) {
  const int64_t n = at(14, 12, 0, 0);
  writeProfile("A", {{"intervalmode", "1"}, {"nextrun", std::to_string(n)}});
  // B shares its second with A. The next one, n + 1, belongs to C, so B has to end at n + 2 while
  // A and C stay.
  writeProfile("B", {{"intervalmode", "2"}, {"nextrun", std::to_string(n)}});
  writeProfile("C", {{"intervalmode", "1"}, {"nextrun", std::to_string(n + 1)}});  // N+1 is taken
  writeProfile("D", {{"intervalmode", "1"}, {"nextrun", "0"}});
  writeProfile("E", {{"intervalmode", "1"}, {"nextrun", "0"}});  // 0 takes no part
  writeProfile("M", {{"intervalmode", "0"}, {"nextrun", std::to_string(n)}});  // manual: never moved
  const std::vector<TMovedNextRun> moved = spreadNextRuns();
  // The list names only profiles that were moved. D and E share the value 0 and M shares n with A,
  // yet none of them may appear.
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].sName, "B");
  EXPECT_EQ(storedInt("A", "nextrun"), n);
  EXPECT_EQ(storedInt("B", "nextrun"), n + 2);
  EXPECT_EQ(storedInt("C", "nextrun"), n + 1);
  EXPECT_EQ(storedInt("D", "nextrun"), 0);
  EXPECT_EQ(storedInt("E", "nextrun"), 0);
  EXPECT_EQ(storedInt("M", "nextrun"), n);
  // A second pass must find nothing to do, otherwise the times would creep forward with each call.
  EXPECT_TRUE(spreadNextRuns().empty());  // nothing equal any more
}

TEST_F(TNextRunStoreTest, TheScheduledLabelNamesTheLatestAutomaticProfile) {
  {
    // The inner block closes this store before the profiles are written; the label is then read
    // through a newly opened one.
    TProfileStore store = openStore();
    EXPECT_EQ(scheduledLabelText(store), "");
  }
  const int64_t n = at(14, 12, 0, 0);
  writeProfile("Early", {{"intervalmode", "1"}, {"nextrun", std::to_string(n)}});
  writeProfile("Late", {{"intervalmode", "3"}, {"nextrun", std::to_string(n + 3600)}});
  // Has the latest time of the three, so the label would name it if manual profiles were not left
  // out.
  writeProfile("Manual", {{"intervalmode", "0"}, {"nextrun", std::to_string(n + 7200)}});
  TProfileStore store = openStore();
  EXPECT_EQ(scheduledLabelText(store), "Geplant: Late \xC2\xBB " + formatDateTime(n + 3600));
}

TEST_F(TNextRunStoreTest, SaveWritesTheFirstRunAndTheDontRunBeforeMoment) {
  // Installed before the first save, as the loop expects a watcher to exist right after each one.
  installSchedulerHooks();
  // Read once for all cases. A save takes its own time a little later, which is why the interval
  // cases allow up to 5 seconds more. The first case allows none, because its time comes from the
  // date given and not from the clock.
  const int64_t now = localUnixNow();
  // The later of first run and don't-run-before moment wins. Three days lie beyond now + 600, so
  // that moment becomes the next run and is stored. Five minutes lie before now + 86400, so the
  // moment changes nothing and is not stored.
  struct TCase {
    const char* sName;
    TIntervalModes aMode;
    int iInterval;
    int64_t iDontRunBefore;  // seconds from now, 0 = none
    int64_t iNextRunMin, iNextRunMax;
    bool bStoresDontRunBefore;
  } cases[] = {
      {"Minutes3Days", imMinutes, 10, 3 * 86400, now + 3 * 86400, now + 3 * 86400, true},
      {"Days5Minutes", imDays, 1, 300, now + 86400, now + 86400 + 5, false},
      {"Plain", imMinutes, 10, 0, now + 600, now + 605, false},
  };
  for (const TCase& c : cases) {
    TSaveProfileRequest req;
    req.aSettings.sName = c.sName;
    req.aSettings.sSourceDir = FsSrc;
    req.aSettings.sDestinationDir = FsDst;
    req.aSettings.aIntervalMode = c.aMode;
    req.aSettings.iInterval = c.iInterval;
    // Left unset for 0, so the plain case saves a request without such a date.
    if (c.iDontRunBefore) req.aSettings.aDontRunBeforeDate = now + c.iDontRunBefore;
    ASSERT_TRUE(saveProfile(req).ok()) << c.sName;
    const int64_t next = storedInt(c.sName, "nextrun");
    EXPECT_GE(next, c.iNextRunMin) << c.sName;
    EXPECT_LE(next, c.iNextRunMax) << c.sName;
    // -1 is what the helper returns for a key that is not there.
    EXPECT_EQ(storedInt(c.sName, "dontrunbeforedate") != -1, c.bStoresDontRunBefore) << c.sName;
    // The holder made by the save is due when the store says.
    ASSERT_TRUE(watcherDueTime(c.sName).has_value()) << c.sName;
    EXPECT_EQ(*watcherDueTime(c.sName), next) << c.sName;
  }
}

TEST_F(TNextRunStoreTest, StartSkipsMissedRunsAndRewritesTheStore) {
  const int64_t now = at(14, 10, 0, 0);
  // The clock is held still, so the due times below can be compared to the second. The lambda
  // takes the time by value and does not depend on this local.
  setScheduleClock([now] { return now; });
  ASSERT_TRUE(changeSettingsFile([](TIniFile& ini) { ini.writeInteger("settings", "waitafterstart", 120); }));
  // The wait was written to the file only; it has to be read into the global settings before the
  // watchers start.
  readGlobalSettings(true, false);
  writeProfile("Missed", {{"intervalmode", "1"}, {"interval", "10"}, {"nextrun", std::to_string(now - 2 * 86400)}});
  writeProfile("Future", {{"intervalmode", "2"}, {"interval", "1"}, {"nextrun", std::to_string(now + 50)}});
  // Has no interval key, to show that the start fills in 1 and still keeps the future run time.
  writeProfile("NoInterval", {{"intervalmode", "1"}, {"nextrun", std::to_string(now + 60)}});
  writeProfile("Manual", {{"intervalmode", "0"}, {"nextrun", std::to_string(now - 10)}});
  appState().bStartupFinished = false;  // holders only, no runs
  startWatchers();

  // The manual profile gets no watcher, although its stored time has passed.
  EXPECT_EQ(watcherNames(), (std::vector<std::string>{"Future", "Missed", "NoInterval"}));
  // The missed run is not made up for: 10 minutes from now plus one second gives 601.
  EXPECT_EQ(*watcherDueTime("Missed"), now + 601);
  EXPECT_EQ(storedInt("Missed", "nextrun"), now + 601 - 120);  // shown as stored + wait
  EXPECT_EQ(*watcherDueTime("Future"), now + 50);
  EXPECT_EQ(storedInt("Future", "nextrun"), now + 50);
  EXPECT_EQ(storedInt("NoInterval", "interval"), 1);
  // Left as it was, since only profiles with a watcher are replanned at the start.
  EXPECT_EQ(storedInt("Manual", "nextrun"), now - 10);
  EXPECT_EQ(countOf(systemLog(), "Thread for profile \"Missed\" started"), 1);
  // The global settings outlive this test, so the wait is set back to 0 and read in again for the
  // tests that follow.
  changeSettingsFile([](TIniFile& ini) { ini.writeInteger("settings", "waitafterstart", 0); });
  readGlobalSettings(true, false);
}

}  // namespace
