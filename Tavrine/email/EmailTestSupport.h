#pragma once
// What the e-mail and SMS service tests share: the shared queues, a logger
// that keeps its lines, form and JSON helpers and an address nobody answers.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "Tavrine/shared/TavrineLogger.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"

namespace tavrine::email_testing {

struct Environment {
  std::shared_ptr<platform::rx::DispatchQueue> queue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
  std::shared_ptr<platform::rx::Scheduler> scheduler = platform::rx::SerialDispatchQueueScheduler::make(queue);
  std::shared_ptr<platform::http::HttpClient> client = std::make_shared<platform::http::HttpClientImpl>();
  std::shared_ptr<platform::cloud::CrashReporterRecorder> recorder =
      std::make_shared<platform::cloud::CrashReporterRecorder>();
  std::shared_ptr<const TavrineLogger> logger = std::make_shared<TavrineLogger>(recorder);

  // Every logged line and recorded error, one per line.
  std::string loggedText() const {
    std::string all;
    for (const auto& line : recorder->lines()) all += line + "\n";
    for (const auto& error : recorder->errors()) {
      all += error.description + "\n";
      for (const auto& [key, value] : error.userInfo) all += key + "=" + value + "\n";
    }
    return all;
  }
};

// The fields of an application/x-www-form-urlencoded body.
inline std::map<std::string, std::string> formFields(const std::string& body) {
  std::map<std::string, std::string> fields;
  const auto decode = [](std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size()) {
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
      } else {
        out += text[i] == '+' ? ' ' : text[i];
      }
    }
    return out;
  };
  size_t start = 0;
  while (start <= body.size()) {
    const size_t end = std::min(body.find('&', start), body.size());
    const std::string_view pair = std::string_view(body).substr(start, end - start);
    const size_t eq = pair.find('=');
    if (eq != std::string_view::npos) fields[decode(pair.substr(0, eq))] = decode(pair.substr(eq + 1));
    start = end + 1;
  }
  return fields;
}

// An address on which nothing listens any more.
inline std::string deadAddress() {
  platform::http::test::FakeServer server;
  return server.url();
}

}  // namespace tavrine::email_testing
