// A real HTTP server on 127.0.0.1 and an ephemeral port, for tests of the client and the feed.
// Handlers run on the server's threads; the server stops (and joins) when the object goes away.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace mb::test {

class LoopbackServer {
 public:
  LoopbackServer() {
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // listen_after_bind() may not have started yet: wait (bounded) until it runs.
    for (int i = 0; i < 400 && !server_.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~LoopbackServer() {
    stopping_ = true;
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return server_; }
  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Serves `body` at `path` with `status`, after `delayMs` milliseconds (cut short when the
  // server stops, so a test never waits on a sleeping handler).
  void Serve(const std::string& path, std::string body, int status = 200,
             std::string type = "application/json", int delayMs = 0) {
    server_.Get(
        path, [this, body, status, type, delayMs](const httplib::Request&, httplib::Response& res) {
          Sleep(delayMs);
          res.status = status;
          res.set_content(body, type.c_str());
        });
  }

  // Streams `totalBytes` of 'x' without a length header (chunked), so only the client's own
  // count can stop it.
  void ServeChunked(const std::string& path, size_t totalBytes) {
    server_.Get(path, [this, totalBytes](const httplib::Request&, httplib::Response& res) {
      auto sent = std::make_shared<size_t>(0);
      res.set_chunked_content_provider("text/plain",
                                       [this, sent, totalBytes](size_t, httplib::DataSink& sink) {
                                         if (stopping_ || *sent >= totalBytes) {
                                           sink.done();
                                           return true;
                                         }
                                         std::string chunk(16384, 'x');
                                         *sent += chunk.size();
                                         return sink.write(chunk.data(), chunk.size());
                                       });
    });
  }

  void Sleep(int ms) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
};

// A loopback port that nothing listens on (bound, then released): connecting is refused.
inline int ClosedLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

}  // namespace mb::test
