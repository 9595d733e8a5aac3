#pragma once
// The backend in this process, for a program without a team server whose
// settings name no backend host of their own: its address and a request
// proof of this process become the settings' defaults, its provider keys come
// from <data folder>/backend.json (refused unless only its owner can read
// it), and the program's HTTP client hands it its requests.

#include <filesystem>
#include <memory>

namespace platform::backend {
class InProcessBackendClient;
}
namespace platform::docdb {
class Database;
}
namespace platform::http {
class HttpClient;
}
namespace platform::identity {
class IdentityService;
}

namespace tavrine {

// Whether the embedded backend serves this program: no team server, no backendHost of the settings.
bool usesEmbeddedBackend();

// Also sends the identity service's messages from `outbox` when backend.json
// sets up e-mail or text messages (one sender for the process: the last one started).
void startEmbeddedBackend(platform::backend::InProcessBackendClient& client,
                          std::shared_ptr<platform::identity::IdentityService> identity,
                          std::shared_ptr<platform::docdb::Database> db, std::shared_ptr<platform::http::HttpClient> network,
                          const std::filesystem::path& outbox);

}  // namespace tavrine
