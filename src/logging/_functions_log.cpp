/*
 * Appends lines to log files and escapes texts for them. The system and the exception log each
 * have their own lock and share appendTo() for the writing. A failed system log line is reported
 * in the exception log; a failure there is dropped, which ends the chain.
 */
#include "logging/_functions_log.h"

#include <algorithm>

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "common/_functions_string_utils.h"
#include "common/_global_vars.h"
#include "platform/_functions_files.h"
#include "platform/uFd.h"
#include "text/_functions_format.h"

namespace vorsa {

namespace {
std::mutex gSystemLogLock;
std::mutex gExceptionLogLock;
}  // namespace

namespace {
bool appendTo(const std::string& sPath, std::string_view sText, bool bOwnLine) {
  TFd fd(::open(sPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kDataFileMode));
  if (!fd) return false;
  struct stat st;
  std::string data;
  // The line break joins the text in one buffer, so both normally go out in a single write.
  if (bOwnLine && ::fstat(fd.get(), &st) == 0 && st.st_size > 0) data = "\r\n";
  data.append(sText);
  const char* p = data.data();
  size_t n = data.size();
  while (n > 0) {
    // write() may take only part of the data, so the loop continues with the rest; an interrupted
    // call is repeated.
    ssize_t w = ::write(fd.get(), p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  // Closing can still report a write error, so it counts towards success.
  return fd.close() == 0;
}
}  // namespace

bool appendToLogFile(const std::string& sPath, std::string_view sText) { return appendTo(sPath, sText, true); }

bool appendRawToLogFile(const std::string& sPath, std::string_view sText) { return appendTo(sPath, sText, false); }

const std::string& logTimeStamp() { return formatLogTimeStamp(); }

std::string logHtml(std::string_view s) {
  std::string r;
  appendLogHtml(r, s);
  return r;
}

void appendLogHtml(std::string& sOut, std::string_view s) {
  // Takes unsigned char so that bytes from 0x80 up fail the range test and go through
  // escapeForLog().
  const auto plain = [](unsigned char c) {
    return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
  };
  if (std::all_of(s.begin(), s.end(), plain)) {  // most names: nothing to escape
    sOut.append(s);
    return;
  }
  // Entities come second, so they also cover whatever characters escapeForLog() puts in.
  const std::string safe = escapeForLog(s);
  sOut.reserve(sOut.size() + safe.size() + 16);
  for (char c : safe) {
    switch (c) {
      case '&': sOut += "&amp;"; break;
      case '<': sOut += "&lt;"; break;
      case '>': sOut += "&gt;"; break;
      case '"': sOut += "&quot;"; break;
      case '\'': sOut += "&#39;"; break;
      default: sOut += c;
    }
  }
}

void writeSystemLog(std::string_view sText) {
  const std::string dir = dataDirectory();
  if (dir.empty()) return;
  bool bOk;
  {
    std::lock_guard<std::mutex> g(gSystemLogLock);
    bOk = appendToLogFile(joinPath(dir, "system.log"), logTimeStamp() + "   |   " + escapeForLog(sText));
  }
  // Runs after the block has released the system log's lock, so the two log locks are never held
  // together here.
  if (!bOk) writeExceptionLog("Could not write to system.log", {});
}

void writeExceptionLog(std::string_view sMessage, std::string_view sContext) {
  const std::string message = trim(sMessage), context = trim(sContext);
  if (message.empty() && context.empty()) return;
  const std::string dir = dataDirectory();
  if (dir.empty()) return;
  std::lock_guard<std::mutex> g(gExceptionLogLock);
  ensureDirectory(dir);
  appendToLogFile(joinPath(dir, "exceptions.log"),
                  logTimeStamp() + "   |   " + escapeForLog(context.empty() ? message : context));
}

}  // namespace vorsa
