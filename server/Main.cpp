// tavrine-server --config <settings.json>: one replica of the team server.
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "server/BackendOnServer.h"
#include "server/Log.h"
#include "server/TeamServer.h"

namespace {
// How long a stop may take before the process ends regardless: the watch
// streams end at once, calls get two seconds.
constexpr auto kShutdownGrace = std::chrono::seconds(10);
}  // namespace

int main(int argc, char** argv) {
  using tavrine::server::logLine;
  tavrine::server::logCrashes();
  std::string config;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--config") == 0) config = argv[i + 1];
  if (config.empty()) {
    std::cerr << "usage: tavrine-server --config <settings.json>\n";
    return 2;
  }
  // Buffers of 1 MB and more (answers, their slices, result sets) get pages
  // of their own, given back when freed. By default the threshold rises
  // after the first such buffer is freed, up to 32 MB, and later ones are
  // cut from the heaps, which a flood of large answers leaves full of holes
  // that malloc_trim does not hand back in full.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // SIGTERM and SIGINT are waited for on a thread of their own, from the
  // start: a stop while the server starts (or waits for its database) ends
  // the process, and a stop that takes too long ends it after the grace time.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Three files a connection of the gRPC port: as many as the system lets
  // this process open (its limit of connections follows).
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  std::atomic<tavrine::server::TeamServer*> serving{nullptr};
  std::promise<void> stopped;
  std::thread([&serving, &stopped, signals] {
    int sig = 0;
    sigwait(&signals, &sig);
    logLine(std::string("stopping on ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT"));
    std::thread([] {
      std::this_thread::sleep_for(kShutdownGrace);
      logLine("not stopped within the grace time; exiting");
      std::_Exit(1);
    }).detach();
    tavrine::server::TeamServer* server = serving.load();
    if (!server) std::_Exit(0);  // nothing served yet
    server->shutdown();
    stopped.set_value();
  }).detach();
  try {
    tavrine::server::ServerConfig settings = tavrine::server::ServerConfig::fromFile(config);
    logLine("starting: listening on " + settings.listen + ", " + std::to_string(settings.databaseConnections) +
            " database connections, data in " + settings.dataFolder.string());
    // The team's backend service, when the settings have one.
    auto backendSettings = tavrine::server::BackendServerConfig::fromFile(config);
    if (backendSettings) {
      backendSettings->certificatePem = settings.certificatePem;
      backendSettings->privateKeyPem = settings.privateKeyPem;
      backendSettings->outboxFolder = settings.dataFolder / "identity" / "outbox";
      backendSettings->filesFolder = settings.dataFolder / "files";
    }
    tavrine::server::TeamServer server(std::move(settings));
    std::unique_ptr<tavrine::server::BackendServer> backend;
    if (backendSettings) {
      backend = std::make_unique<tavrine::server::BackendServer>(*backendSettings, server.identity(), server.documents());
      logLine("backend serving on port " + std::to_string(backend->port()));
    }
    serving = &server;
    logLine("serving on port " + std::to_string(server.port()));
    stopped.get_future().wait();
    logLine("stopped");
  } catch (const std::exception& e) {
    logLine(std::string("cannot start: ") + e.what());
    return 1;
  }
  return 0;
}
