// Date-times of the data files: whole seconds since 1970-01-01 00:00:00 of the
// LOCAL clock, the local wall-clock time taken as if it were UTC. Files written
// on one machine therefore show the same wall-clock times after a zone change.
#pragma once

#include <QDateTime>

#include <cstdint>

namespace vorsa {

int64_t localUnixNow();
// Invalid date-times give 0.
int64_t toLocalUnix(const QDateTime& aWhen);
// A local-time QDateTime showing the stored wall-clock time.
QDateTime fromLocalUnix(int64_t iSecs);
// Plain calendar arithmetic: no zone, no range check beyond the calendar's own.
int64_t localUnixFromParts(int iYear, int iMonth, int iDay, int iHour, int iMinute, int iSecond);

}  // namespace vorsa
