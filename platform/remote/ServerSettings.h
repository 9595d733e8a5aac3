#pragma once
// Which team server this program works with, if any, and the channel to it.
// Without a server the document database, identity and file store run
// embedded, on this machine.
//
// The settings come from the environment (TAVRINE_SERVER: the address,
// TAVRINE_SERVER_CA: the CA certificate's file) or else from
// <data folder>/server.json: {"address": "...", "caCertificate": "<file>",
// "serverName": "..."}; TAVRINE_SERVER_NAME names the certificate's name
// either way.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace grpc {
class Channel;
}

namespace platform::remote {

struct ServerSettings {
  // "host:port"; several replicas as "ipv4:10.0.0.1:7443,10.0.0.2:7443" or a
  // name resolving to several ("dns:///team.example:7443"): calls are spread
  // over them, and fail over when one goes away.
  std::string address;
  std::string caCertificatePem;  // the CA that signed the server's certificate
  // The name the server's certificate carries when it differs from the
  // address's host (an IP address, or a list of them).
  std::string serverName;
};

// The settings, or nothing when none name a server. Throws
// std::runtime_error when they name one but the CA certificate cannot be read.
std::optional<ServerSettings> configuredServer();

// The signed-in user's ID token ("" when nobody is signed in). Calls carry it
// so the server applies its access rules to that user. None while a user is
// signed in whose token cannot be had (the identity service out of reach):
// the call then fails as unavailable and is made again later, never as
// nobody's, which the server would refuse for good.
using IdTokenSupplier = std::function<std::optional<std::string>()>;
// The process's supplier, used by channels made without one of their own.
void setIdTokenSupplier(IdTokenSupplier supplier);

// A TLS channel to the server; every call carries the ID token as
// "authorization: Bearer <token>". A null supplier: the process's one.
// Channels of one `connection` name share their connection to a server;
// another name keeps its calls on a connection of its own.
std::shared_ptr<grpc::Channel> makeChannel(const ServerSettings& settings, IdTokenSupplier supplier = {},
                                           const std::string& connection = {});

}  // namespace platform::remote
