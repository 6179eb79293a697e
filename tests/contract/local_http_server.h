#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test_support {

/// An HTTP server on 127.0.0.1, on a port of the system's choosing and a thread of its own, that
/// answers every request with one scripted reply and closes the connection. It stands in for a
/// web service, as the end-to-end tests' loopback servers do.
class LocalHttpServer {
 public:
  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  /// "http://127.0.0.1:PORT".
  std::string base() const;
  /// The reply to every later request: a JSON body with this HTTP status.
  void answer(int status, std::string body);
  /// The request targets (path and query) received so far.
  std::vector<std::string> targets() const;

 private:
  void serve();
  void reply(int connection);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  mutable std::mutex mutex_;
  int status_ = 200;
  std::string body_;
  std::vector<std::string> targets_;
  std::thread thread_;
};

}  // namespace orvane::test_support
