#pragma once
// The team road's delivery steps that other road tests take too.

#include <filesystem>
#include <string>

namespace tavrine::e2e {
class DeliveryServices;
class RoadProgram;
}  // namespace tavrine::e2e

namespace tavrine::delivery_road {

// From the project's actions, in `program`: the export templates "Catalog to
// Git" and "Catalog as a zip" (run once into `folder`), and the Git
// integration "Release delivery" over the first, set up against the host.
// Afterwards the project's actions show again.
void setUpGitDelivery(e2e::RoadProgram& program, e2e::DeliveryServices& services, const std::string& backendUrl,
                      const std::filesystem::path& folder);

}  // namespace tavrine::delivery_road
