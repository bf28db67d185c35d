/*
 * Holds one process-wide table of 32 layer names that the lookups, the mask builder and the JSON
 * loader all share. The table gets its built-in names on first use, and LoadFile then writes over
 * single slots through Define. GetMask resolves names at the time of the call, so names from a
 * file must be loaded before masks are built from them.
 */
#include "platform/scene/layers.h"

#include <array>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace mb {
namespace {

std::array<std::string, Layers::kCount>& Names() {
  static std::array<std::string, Layers::kCount> names = [] {
    std::array<std::string, Layers::kCount> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}

}  // namespace

int Layers::NameToLayer(std::string_view name) {
  const auto& n = Names();
  for (int i = 0; i < kCount; ++i) {
    // Unnamed slots hold empty strings; without the first test an empty name would match slot 3. A
    // name given to two layers yields the lower one.
    if (!n[size_t(i)].empty() && n[size_t(i)] == name) return i;
  }
  return -1;
}

const std::string& Layers::LayerToName(int layer) {
  // Static, so the returned reference stays valid after the call.
  static const std::string none;
  if (layer < 0 || layer >= kCount) return none;
  return Names()[size_t(layer)];
}

void Layers::Define(int layer, std::string name) {
  if (layer < 0 || layer >= kCount) return;
  Names()[size_t(layer)] = std::move(name);
}

uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (std::string_view n : names) {
    int l = NameToLayer(n);
    if (l < 0) {
      Log::Error("unknown layer '" + std::string(n) + "'");
      continue;
    }
    // "Ignore Raycast" and "UI" give 1<<2 | 1<<5 = 36.
    mask |= 1u << l;
  }
  return mask;
}

std::string Layers::LoadFile(const std::string& path) {
  auto text = Paths::ReadText(path);
  if (!text) return path + ": cannot be read";
  // With exceptions off, malformed text comes back as a discarded value.
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return path + ": expected a JSON object";
  for (auto& [key, value] : j.items()) {
    char* end = nullptr;
    long index = std::strtol(key.c_str(), &end, 10);
    if (*end != '\0' || index < 0 || index >= kCount) {
      return path + ": /" + key + ": expected a layer number 0 ... 31";
    }
    if (!value.is_string()) return path + ": /" + key + ": expected a layer name";
    // Applied entry by entry: names read before a faulty entry stay defined.
    Define(int(index), value.get<std::string>());
  }
  return {};
}

}  // namespace mb
