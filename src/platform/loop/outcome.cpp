/*
 * Builds one JSON object by handing it in turn to named callbacks kept in a process-wide list, in
 * list order.
 */
#include "platform/loop/outcome.h"

#include <utility>
#include <vector>

namespace mb {
namespace {
std::vector<std::pair<std::string, std::function<void(nlohmann::json&)>>>& Providers() {
  static std::vector<std::pair<std::string, std::function<void(nlohmann::json&)>>> p;
  return p;
}
}  // namespace

void Outcome::AddProvider(const std::string& name, std::function<void(nlohmann::json&)> fill) {
  for (auto& [n, f] : Providers()) {
    if (n == name) {
      // Replaced in place, so the provider keeps its turn; removing it and adding it again would
      // move it to the end.
      f = std::move(fill);
      return;
    }
  }
  Providers().emplace_back(name, std::move(fill));
}

void Outcome::RemoveProvider(const std::string& name) {
  auto& p = Providers();
  for (auto it = p.begin(); it != p.end(); ++it) {
    if (it->first == name) {
      p.erase(it);
      return;
    }
  }
}

nlohmann::json Outcome::Collect() {
  nlohmann::json out = nlohmann::json::object();
  for (auto& [name, fill] : Providers()) fill(out);
  return out;
}

}  // namespace mb
