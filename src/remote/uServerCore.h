// What one run of the command server shares between the main thread, the
// receiving thread and the connection threads. Created at start, released at
// stop; threads keep it alive through their shared pointer.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/uTcpSocket.h"
#include "remote/uCommandServer.h"

namespace vorsa {

class TServerConnection;

// The one client-requested run being followed; its reports in order.
struct TRunFollow {
  bool bActive = false;
  bool bRequested = false;  // handed to the run queue (main thread)
  bool bBegun = false;
  bool bFinished = false;   // the final report is queued
  bool bCancelAsked = false;
  uint64_t iConnection = 0;
  std::string sProfile;
  std::string sUser;
  std::deque<int> aReports;
};

// The server object posts are carried out on; cleared when it goes away, so
// a post that arrives later does nothing.
struct TServerOwner {
  TCommandServer* p = nullptr;  // main thread only
};

struct TServerCore {
  TServerLimits aLimits;
  TServerReach aReach = srLocal;
  std::atomic<int> iMode{svNormal};
  std::atomic<int> aAction{saNone};
  std::atomic<bool> bStopping{false};

  std::shared_ptr<TServerOwner> aOwner;
  uint64_t iGeneration = 0;  // which start of the server this is

  mutable std::mutex aUserLock;  // guards the users and the pending kick
  std::vector<TUser> aUsers;
  int32_t iNextUserID = 0;  // only grows: an id is never given twice
  int32_t iKickUserID = -1;
  std::string sKickUserName;

  std::mutex aFollowLock;
  std::condition_variable aFollowChanged;
  TRunFollow aFollow;

  struct TConnectionThread {
    std::shared_ptr<TServerConnection> aConnection;
    std::thread aThread;
    std::shared_ptr<std::atomic<bool>> bDone;
  };
  std::mutex aConnectionLock;
  std::map<uint64_t, TConnectionThread> aConnections;
  uint64_t iNextConnection = 1;

  std::mutex aAttemptLock;
  std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> aLoginAttempts;

  // Carries f out on the main thread with the owning server, if both still exist.
  void post(std::function<void(TCommandServer&)> f);
  // A protocol line from any thread.
  void line(TLineColor aColor, std::string sText);
  void usersChanged();

  // A log-in attempt of this peer within the rate; counts it.
  bool allowLoginAttempt(const std::string& sAddress);
  // Report for the followed run (main thread); wakes its follower.
  void report(int iCode, bool bFinal);
  // Removes the user of that id; false when it was gone already.
  bool removeUser(int32_t iUserID, TUser* pRemoved = nullptr);
  size_t userCount() const;
  std::shared_ptr<TServerConnection> connection(uint64_t iId);
};

}  // namespace vorsa
