#pragma once
// One TLS connection that speaks HTTP/2 frame by frame, for what no gRPC
// client sends: streams opened and reset at once, as fast as the socket takes them.

#include <openssl/ssl.h>

#include <cstdint>
#include <string>

namespace tavrine::server::test {

class RawHttp2 {
 public:
  // Connects to this loopback port from this loopback address (TLS, ALPN
  // "h2", no certificate check) and sends the preface and its settings;
  // throws std::runtime_error.
  explicit RawHttp2(int port, const std::string& source = "127.0.0.1");
  ~RawHttp2();
  RawHttp2(const RawHttp2&) = delete;
  RawHttp2& operator=(const RawHttp2&) = delete;

  // Opens `pairs` streams, each a call to `path` (HEADERS, no sign-in) reset
  // at once (RST_STREAM CANCEL); stops when the server ends the connection.
  // Returns the pairs sent.
  int64_t resetFlood(int64_t pairs, const std::string& path);
  // Opens `streams` calls to `path` and leaves them open (HEADERS without
  // their end, no message). Returns the streams sent.
  int64_t openStreams(int64_t streams, const std::string& path);
  // One frame, sent as it is; false when the connection is gone.
  bool sendFrame(uint8_t type, uint8_t flags, uint32_t stream, const std::string& payload);
  // A frame's 9 bytes of header and so many bytes of its payload (of
  // `length`), sent; false when the connection is gone.
  bool sendFrameStart(uint32_t length, uint8_t type, uint8_t flags, uint32_t stream, size_t payloadSent);
  // Whether the server sent GOAWAY or closed the connection, waiting up to
  // `waitMs` for it.
  bool ended(int waitMs = 0);
  bool sawGoaway() const { return goaway_; }
  uint32_t goawayCode() const { return goawayCode_; }

 private:
  bool send(const std::string& bytes);
  bool flush();
  bool drain(int waitMs);  // false: the connection is gone
  void frames();
  static std::string callHeaders(const std::string& path);

  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  std::string in_, out_;  // read and not yet taken; to write
  uint32_t nextStream_ = 1;
  uint32_t goawayCode_ = 0;
  bool goaway_ = false, closed_ = false, flushing_ = false;
};

}  // namespace tavrine::server::test
