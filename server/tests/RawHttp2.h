#pragma once
// One TLS connection that speaks HTTP/2 frame by frame, for what no gRPC
// client sends: streams opened and reset at once, as fast as the socket takes them.

#include <openssl/ssl.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavrine::server::test {

class RawHttp2 {
 public:
  // Connects to this loopback port from this loopback address (TLS, ALPN
  // "h2", no certificate check) and sends the preface and its settings;
  // throws std::runtime_error.
  explicit RawHttp2(int port, const std::string& source = "127.0.0.1");
  // The same, its settings giving each stream a window of `streamWindow`
  // bytes (SETTINGS_INITIAL_WINDOW_SIZE): a reader as slow as it likes.
  RawHttp2(int port, uint32_t streamWindow, const std::string& source);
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

  // Opens `calls` calls to `path`, each sending `request` (a message's bytes)
  // whole, signed in with `idToken` when there is one. Their streams.
  std::vector<uint32_t> call(int calls, const std::string& path, const std::string& request,
                             const std::string& idToken = {});
  // Grants each of `streams` `bytes` more of its window, and the connection as many.
  bool grant(const std::vector<uint32_t>& streams, uint32_t bytes);
  // Reads what the server sends for `waitMs`.
  void read(int waitMs);
  // A stream's DATA bytes received so far, and whether it ended (its
  // trailers or a reset came).
  int64_t received(uint32_t stream) const { return received_.count(stream) ? received_.at(stream) : 0; }
  bool streamEnded(uint32_t stream) const { return ended_.count(stream) > 0; }
  // The DATA frames received for a stream.
  int64_t dataFrames(uint32_t stream) const { return dataFrames_.count(stream) ? dataFrames_.at(stream) : 0; }

 private:
  bool send(const std::string& bytes);
  bool flush();
  bool drain(int waitMs);  // false: the connection is gone
  void frames();
  static std::string callHeaders(const std::string& path);
  void open(int port, const std::string& source, const std::string& settings);
  std::map<uint32_t, int64_t> received_, dataFrames_;
  std::map<uint32_t, bool> ended_;

  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  std::string in_, out_;  // read and not yet taken; to write
  uint32_t nextStream_ = 1;
  uint32_t goawayCode_ = 0;
  bool goaway_ = false, closed_ = false, flushing_ = false;
};

}  // namespace tavrine::server::test
