// tavrine-server --config <settings.json>: one replica of the team server.
#include <csignal>
#include <cstring>
#include <iostream>
#include <thread>

#include "server/TeamServer.h"

int main(int argc, char** argv) {
  std::string config;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--config") == 0) config = argv[i + 1];
  if (config.empty()) {
    std::cerr << "usage: tavrine-server --config <settings.json>\n";
    return 2;
  }
  // SIGTERM and SIGINT stop the server cleanly: waited for on a thread of their own.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    tavrine::server::TeamServer server(tavrine::server::ServerConfig::fromFile(config));
    std::cout << "listening on port " << server.port() << std::endl;
    std::thread stopper([&] {
      int sig = 0;
      sigwait(&signals, &sig);
      server.shutdown();
    });
    server.wait();
    stopper.join();
  } catch (const std::exception& e) {
    std::cerr << "tavrine-server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
