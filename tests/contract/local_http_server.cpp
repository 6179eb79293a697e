// A loopback HTTP server with one scripted reply, for contract tests of back ends that speak HTTP.
#include "tests/contract/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace orvane::test_support {

namespace {

// Only 200 is called "OK"; every other status gets the phrase "Error", and clients are expected to
// go by the number.
const char* reasonPhrase(int status) { return status == 200 ? "OK" : "Error"; }

}  // namespace

LocalHttpServer::LocalHttpServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed port asks bind for any free port; getsockname below writes the chosen one back into
  // address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the local HTTP server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // The thread starts last, once the socket listens and port_ is set, so base() is usable as soon
  // as the constructor returns.
  thread_ = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer() {
  // The flag is set before the shutdown, so the accept that fails because of it ends the serve
  // loop instead of being retried.
  stopping_ = true;
  shutdown(listener_, SHUT_RDWR);  // ends the blocked accept
  thread_.join();
  close(listener_);
}

std::string LocalHttpServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LocalHttpServer::answer(int status, std::string body) {
  const std::lock_guard lock(mutex_);
  status_ = status;
  body_ = std::move(body);
}

std::vector<std::string> LocalHttpServer::targets() const {
  const std::lock_guard lock(mutex_);
  return targets_;
}

void LocalHttpServer::serve() {
  while (!stopping_) {
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is retried until stopping_ is seen.
    if (connection < 0) continue;
    reply(connection);
    close(connection);
  }
}

void LocalHttpServer::reply(int connection) {
  // The request's head; a GET has no body.
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the head, or until 64 KiB have arrived; a peer that
  // closes first gets no reply and adds no target.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  // The target lies between the first two spaces, e.g. "GET /search?q=x HTTP/1.1" gives
  // "/search?q=x".
  const std::size_t targetStart = request.find(' ') + 1;
  std::string response;
  {
    // One lock both records the target and copies the reply, so a concurrent answer() cannot split
    // them.
    const std::lock_guard lock(mutex_);
    targets_.push_back(request.substr(targetStart, request.find(' ', targetStart) - targetStart));
    response = "HTTP/1.1 " + std::to_string(status_) + " " + reasonPhrase(status_) +
               "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body_.size()) +
               "\r\nConnection: close\r\n\r\n" + body_;
  }
  for (std::size_t sent = 0; sent < response.size();) {
    // send may write only part of the reply, hence the loop; MSG_NOSIGNAL makes a vanished peer
    // return an error rather than raise SIGPIPE.
    const ssize_t wrote = send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) return;
    sent += static_cast<std::size_t>(wrote);
  }
}

}  // namespace orvane::test_support
