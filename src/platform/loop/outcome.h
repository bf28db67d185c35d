// The outcome line of a headless run: one JSON object printed at the end. Subsystems add their
// fields through providers (the bike adds speed, gear...; ads add the promoted games).
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace mb {

class Outcome {
 public:
  // `fill` adds fields to the outcome object; providers run in the order added. Adding a
  // provider under an existing name replaces it.
  static void AddProvider(const std::string& name, std::function<void(nlohmann::json&)> fill);
  static void RemoveProvider(const std::string& name);
  static nlohmann::json Collect();
};

}  // namespace mb
