/*
 * Converts between QDateTime and seconds that count the local wall clock as if it were UTC. The
 * current time goes through toLocalUnix, which splits a date-time into local parts and hands them
 * to the calendar arithmetic; fromLocalUnix goes the other way.
 */
#include "common/_functions_time.h"

#include <QTimeZone>

#include <chrono>

namespace vorsa {

int64_t localUnixNow() { return toLocalUnix(QDateTime::currentDateTime()); }

int64_t toLocalUnix(const QDateTime& aWhen) {
  if (!aWhen.isValid()) return 0;
  const QDateTime local = aWhen.toLocalTime();
  const QDate d = local.date();
  const QTime t = local.time();
  return localUnixFromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

QDateTime fromLocalUnix(int64_t iSecs) {
  const QDateTime utc = QDateTime::fromSecsSinceEpoch(iSecs, QTimeZone::utc());
  // The UTC fields are relabelled as local time, not converted, so the stored hour is the hour
  // shown.
  return QDateTime(utc.date(), utc.time(), Qt::LocalTime);
}

int64_t localUnixFromParts(int iYear, int iMonth, int iDay, int iHour, int iMinute, int iSecond) {
  using namespace std::chrono;
  const sys_days days{year{iYear} / month{unsigned(iMonth)} / day{unsigned(iDay)}};
  // For example, 1970-01-02 01:00:00 gives 86400 + 3600 = 90000.
  return int64_t(days.time_since_epoch().count()) * 86400 + int64_t(iHour) * 3600 + int64_t(iMinute) * 60 + iSecond;
}

}  // namespace vorsa
