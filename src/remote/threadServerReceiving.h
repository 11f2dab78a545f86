// The receiving thread: owns the listening sockets, takes connections within
// the limits and serves each on its own thread; finished ones are joined here.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/uTcpSocket.h"

namespace vorsa {

struct TServerCore;

class TReceivingThread {
public:
  TReceivingThread(std::shared_ptr<TServerCore> core, std::unique_ptr<TTcpListener> listener);
  ~TReceivingThread();
  TReceivingThread(const TReceivingThread&) = delete;
  TReceivingThread& operator=(const TReceivingThread&) = delete;

  void start();
  // Stops accepting and joins the thread (the core's stop flag is set first).
  void stop();
  int port() const { return FaListener->port(); }

private:
  void run();
  void accept(TTcpConnection connection);
  void reapFinished();

  std::shared_ptr<TServerCore> FaCore;
  std::unique_ptr<TTcpListener> FaListener;
  std::thread FaThread;
};

}  // namespace vorsa
