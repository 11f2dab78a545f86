/*
 * Gives connection code a thread-safe way to reach the server's state and its owner. Protocol
 * lines and user-list changes are queued to the application's thread through post, while users,
 * connections, login attempts and followed reports are each guarded by their own mutex.
 */
#include "remote/uServerCore.h"

#include <QCoreApplication>

#include <algorithm>

#include "common/_functions_string_utils.h"
#include "remote/threadServerConnection.h"

namespace vorsa {

// The owner is looked at only when the queued call runs, so an event that finds its pointer
// cleared is dropped.
void TServerCore::post(std::function<void(TCommandServer&)> f) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app,
      [owner = aOwner, f = std::move(f)] {
        if (owner && owner->p) f(*owner->p);
      },
      Qt::QueuedConnection);
}

void TServerCore::line(TLineColor aColor, std::string sText) {
  post([aColor, text = std::move(sText)](TCommandServer& s) { s.addLine(aColor, text); });
}

void TServerCore::usersChanged() {
  post([](TCommandServer& s) { s.notifyUsersChanged(); });
}

// Refused attempts are not recorded. With a limit of 3 and attempts at 0, 10 and 20 seconds, one
// at 30 is refused and one at 61 passes.
bool TServerCore::allowLoginAttempt(const std::string& sAddress) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> g(aAttemptLock);
  // Forget addresses that have been quiet for a minute, so the map stays small.
  std::erase_if(aLoginAttempts, [&](const auto& e) { return e.second.empty() || now - e.second.back() > std::chrono::minutes(1); });
  std::deque<std::chrono::steady_clock::time_point>& times = aLoginAttempts[sAddress];
  while (!times.empty() && now - times.front() > std::chrono::minutes(1)) times.pop_front();
  if (int(times.size()) >= aLimits.iLoginAttemptsPerMinute) return false;
  times.push_back(now);
  return true;
}

// Codes arriving after the final one are ignored.
void TServerCore::report(int iCode, bool bFinal) {
  {
    std::lock_guard<std::mutex> g(aFollowLock);
    if (!aFollow.bActive || aFollow.bFinished) return;
    aFollow.aReports.push_back(iCode);
    if (bFinal) aFollow.bFinished = true;
  }
  aFollowChanged.notify_all();
}

bool TServerCore::removeUser(int32_t iUserID, TUser* pRemoved) {
  {
    std::lock_guard<std::mutex> g(aUserLock);
    auto it = std::find_if(aUsers.begin(), aUsers.end(), [&](const TUser& u) { return u.iUserID == iUserID; });
    if (it == aUsers.end()) return false;
    if (pRemoved) *pRemoved = *it;
    aUsers.erase(it);
  }
  // Called after aUserLock is released.
  usersChanged();
  return true;
}

size_t TServerCore::userCount() const {
  std::lock_guard<std::mutex> g(aUserLock);
  return aUsers.size();
}

// The returned shared pointer keeps the connection alive after the lock is gone.
std::shared_ptr<TServerConnection> TServerCore::connection(uint64_t iId) {
  std::lock_guard<std::mutex> g(aConnectionLock);
  auto it = aConnections.find(iId);
  return it == aConnections.end() ? nullptr : it->second.aConnection;
}

}  // namespace vorsa
