/*
 * Turns a JSON document into a read-only controller, checking types, ranges and names as it goes.
 * Parse works in order of dependency: parameters and poses come first, then the states, whose
 * conditions and pose names are looked up in them, then the limbs. A fault goes through Reader
 * into the error string and Parse returns null, so no half-built controller gets out. Load adds
 * the file read and a cache by path.
 */
#include "platform/anim/anim_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/paths.h"

namespace mb {

namespace {

using Json = nlohmann::json;

// A member name as a JSON pointer token: bone paths hold '/', which would split it.
std::string Token(const std::string& key) {
  // "Hips/Spine" becomes "/Hips~1Spine". The '~' needs its own escape because it introduces the
  // other one.
  std::string out;
  for (char ch : key) {
    if (ch == '~') {
      out += "~0";
    } else if (ch == '/') {
      out += "~1";
    } else {
      out += ch;
    }
  }
  return "/" + out;
}

// Errors are one line: the file, the JSON pointer of the value, what was expected.
struct Reader {
  const std::string& label;
  std::string& error;
  bool Fail(const std::string& where, const std::string& what) {
    // The first fault is the one kept. The result is false throughout, so that callers can fail
    // and return in one statement.
    if (error.empty()) error = label + ": " + where + ": " + what;
    return false;
  }
  // A number that stays finite as a float (1e39 is a fine double but an infinite float), as
  // number fields of scene files read.
  bool Float(const Json& j, const std::string& where, float& out,
             const char* what = "expected a number of magnitude at most 3.4e38") {
    // `what` covers a value of the wrong type; a number out of range gets its own message below.
    if (!j.is_number()) return Fail(where, what);
    const double d = j.get<double>();
    // The range is tested as a double before the cast, because converting a double beyond the
    // float range is undefined.
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) {
      return Fail(where, "expected a number of magnitude at most 3.4e38");
    }
    out = float(d);
    return true;
  }
  bool Vec3(const Json& j, const std::string& where, Vector3& out) {
    // The shape is checked as a whole first, so a wrong type is reported for the array, while a
    // range fault names the element, as in "/poses/ride/Hips/1". On failure `out` may be partly
    // written.
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() ||
        !j[2].is_number()) {
      return Fail(where, "expected [x, y, z]");
    }
    for (int i = 0; i < 3; ++i) {
      if (!Float(j[size_t(i)], where + "/" + std::to_string(i), out[i])) return false;
    }
    return true;
  }
};

// The position in this list is the AvatarIKGoal value and the index into `limbs`, so the order
// must follow that enum.
const char* kLimbNames[kIKGoalCount] = {"leftFoot", "rightFoot", "leftHand", "rightHand"};

}  // namespace

std::shared_ptr<const AnimController> AnimController::Parse(const std::string& text,
                                                            const std::string& label,
                                                            std::string& error) {
  error.clear();
  Reader r{label, error};
  // With exceptions off, a syntax error gives a discarded value, which the next test catches
  // together with documents that are not objects.
  Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    r.Fail("/", "not a JSON object");
    return nullptr;
  }
  auto c = std::make_shared<AnimController>();
  if (doc.contains("fadeSeconds")) {
    float fade = 0;
    if (!r.Float(doc["fadeSeconds"], "/fadeSeconds", fade, "expected a number of seconds >= 0")) {
      return nullptr;
    }
    if (fade < 0) {
      r.Fail("/fadeSeconds", "expected a number of seconds >= 0");
      return nullptr;
    }
    c->fadeSeconds = fade;
  }
  if (doc.contains("parameters")) {
    if (!doc["parameters"].is_object()) {
      r.Fail("/parameters", "expected an object of name: number or bool");
      return nullptr;
    }
    for (auto& [name, v] : doc["parameters"].items()) {
      if (v.is_boolean()) {
        // A bool is stored as 1 or 0 beside the floats; the flag keeps its kind, so that `param`
        // can refuse a condition of the wrong sort.
        c->parameters[name] = {true, v.get<bool>() ? 1.0f : 0.0f};
      } else if (v.is_number()) {
        float value = 0;
        if (!r.Float(v, "/parameters" + Token(name), value)) return nullptr;
        c->parameters[name] = {false, value};
      } else {
        r.Fail("/parameters" + Token(name), "expected a number or true/false");
        return nullptr;
      }
    }
  }
  // The reference keeps the temporary result alive. A document without poses passes here but fails
  // at its first state, which must name one.
  const Json& poses = doc.contains("poses") ? doc["poses"] : Json::object();
  if (!poses.is_object()) {
    r.Fail("/poses", "expected an object of pose name: {bone: key}");
    return nullptr;
  }
  for (auto& [poseName, bones] : poses.items()) {
    std::string where = "/poses" + Token(poseName);
    if (!bones.is_object()) {
      r.Fail(where, "expected an object of bone path: key");
      return nullptr;
    }
    AnimPose pose;
    for (auto& [bone, key] : bones.items()) {
      AnimBoneKey k;
      Vector3 euler(0);
      std::string at = where + Token(bone);
      // The array form is short for a rotation alone: hasPosition stays false, and the bone keeps
      // its bind position.
      if (key.is_array()) {
        if (!r.Vec3(key, at, euler)) return nullptr;
      } else if (key.is_object()) {
        for (auto& [field, v] : key.items()) {
          if (field == "rotation") {
            if (!r.Vec3(v, at + "/rotation", euler)) return nullptr;
          } else if (field == "position") {
            if (!r.Vec3(v, at + "/position", k.position)) return nullptr;
            k.hasPosition = true;
          } else {
            r.Fail(at + Token(field), "unknown field (expected rotation or position)");
            return nullptr;
          }
        }
      } else {
        r.Fail(at, "expected [x, y, z] Euler degrees or {rotation, position}");
        return nullptr;
      }
      // An object with only "position" leaves euler at zero, so the key then holds the identity
      // rotation, not the bind rotation.
      k.rotation = math::Euler(euler);
      pose.bones[bone] = k;
    }
    // Names and poses are pushed together, so one index serves both vectors; poseIndex searches
    // the names and returns an index into the poses.
    c->poseNames.push_back(poseName);
    c->poses.push_back(std::move(pose));
  }
  auto poseIndex = [&](const Json& j, const std::string& where, int& out) {
    if (j.is_string()) {
      auto it = std::find(c->poseNames.begin(), c->poseNames.end(), j.get<std::string>());
      if (it != c->poseNames.end()) {
        out = int(it - c->poseNames.begin());
        return true;
      }
    }
    return r.Fail(where, "expected the name of a pose in /poses");
  };
  // Conditions and blends both pass through this check, so a parsed state cannot refer to a
  // parameter that is missing or of the other kind.
  auto param = [&](const std::string& name, bool wantBool, const std::string& where) {
    auto it = c->parameters.find(name);
    if (it == c->parameters.end()) return r.Fail(where, "unknown parameter '" + name + "'");
    if (it->second.isBool != wantBool) {
      return r.Fail(
          where, std::string("parameter '") + name + "' is not a " + (wantBool ? "bool" : "float"));
    }
    return true;
  };
  // At least one state is needed because the animator falls back on the last one when no state's
  // conditions hold.
  if (!doc.contains("states") || !doc["states"].is_array() || doc["states"].empty()) {
    r.Fail("/states", "expected a list of at least one state");
    return nullptr;
  }
  for (size_t i = 0; i < doc["states"].size(); ++i) {
    const Json& js = doc["states"][i];
    std::string where = "/states/" + std::to_string(i);
    if (!js.is_object()) {
      r.Fail(where, "expected an object");
      return nullptr;
    }
    AnimState s;
    s.name = "state" + std::to_string(i);
    if (js.contains("name")) {
      if (!js["name"].is_string()) {
        r.Fail(where + "/name", "expected a string");
        return nullptr;
      }
      s.name = js["name"].get<std::string>();
    }
    if (js.contains("when")) {
      if (!js["when"].is_object()) {
        r.Fail(where + "/when", "expected an object of parameter: condition");
        return nullptr;
      }
      for (auto& [name, test] : js["when"].items()) {
        std::string at = where + "/when" + Token(name);
        AnimCondition cond;
        cond.parameter = name;
        if (test.is_boolean()) {
          if (!param(name, true, at)) return nullptr;
          cond.test = test.get<bool>() ? AnimCondition::Test::IsTrue : AnimCondition::Test::IsFalse;
          s.when.push_back(cond);
          continue;
        }
        if (!test.is_object() || test.empty()) {
          r.Fail(at, "expected true/false or {\"above\": x} / {\"below\": x}");
          return nullptr;
        }
        if (!param(name, false, at)) return nullptr;
        // Each bound becomes a condition of its own, and all must hold: {"above": 10, "below": 30}
        // adds two and matches values strictly between 10 and 30.
        for (auto& [op, v] : test.items()) {
          if ((op != "above" && op != "below") || !v.is_number()) {
            r.Fail(at + Token(op), "expected \"above\" or \"below\" with a number");
            return nullptr;
          }
          cond.test = op == "above" ? AnimCondition::Test::Above : AnimCondition::Test::Below;
          if (!r.Float(v, at + Token(op), cond.value)) return nullptr;
          s.when.push_back(cond);
        }
      }
    }
    // "pose" wins when both keys are present. It is stored as a one-entry table at value 0 with
    // blendBy left empty, so players read both kinds of state from the same list.
    if (js.contains("pose")) {
      int p = 0;
      if (!poseIndex(js["pose"], where + "/pose", p)) return nullptr;
      s.poses.push_back({0.0f, p});
    } else if (js.contains("blend") && js["blend"].is_object()) {
      const Json& b = js["blend"];
      if (!b.contains("by") || !b["by"].is_string()) {
        r.Fail(where + "/blend/by", "expected a float parameter name");
        return nullptr;
      }
      s.blendBy = b["by"].get<std::string>();
      if (!param(s.blendBy, false, where + "/blend/by")) return nullptr;
      if (!b.contains("poses") || !b["poses"].is_array() || b["poses"].empty()) {
        r.Fail(where + "/blend/poses", "expected [[value, pose], ...]");
        return nullptr;
      }
      for (size_t k = 0; k < b["poses"].size(); ++k) {
        const Json& e = b["poses"][k];
        std::string at = where + "/blend/poses/" + std::to_string(k);
        int p = 0;
        if (!e.is_array() || e.size() != 2 || !e[0].is_number()) {
          r.Fail(at, "expected [value, pose name]");
          return nullptr;
        }
        float value = 0;
        if (!r.Float(e[0], at + "/0", value)) return nullptr;
        if (!poseIndex(e[1], at + "/1", p)) return nullptr;
        // Equal values are refused as well as descending ones, since blending divides by the gap
        // between neighbours.
        if (!s.poses.empty() && value <= s.poses.back().first) {
          r.Fail(at + "/0", "expected values in ascending order");
          return nullptr;
        }
        s.poses.push_back({value, p});
      }
    } else {
      r.Fail(where, "expected \"pose\" or \"blend\"");
      return nullptr;
    }
    c->states.push_back(std::move(s));
  }
  if (doc.contains("limbs")) {
    const Json& limbs = doc["limbs"];
    if (!limbs.is_object()) {
      r.Fail("/limbs", "expected an object of limb: {upper, lower, end}");
      return nullptr;
    }
    for (auto& [name, l] : limbs.items()) {
      std::string where = "/limbs" + Token(name);
      int goal = -1;
      for (int g = 0; g < kIKGoalCount; ++g) {
        if (name == kLimbNames[g]) goal = g;
      }
      if (goal < 0) {
        r.Fail(where, "unknown limb (expected leftFoot, rightFoot, leftHand or rightHand)");
        return nullptr;
      }
      AnimLimb& limb = c->limbs[goal];
      for (const char* part : {"upper", "lower", "end"}) {
        // The presence test comes before l[part], because reading a missing key of a const object
        // is undefined.
        if (!l.is_object() || !l.contains(part) || !l[part].is_string()) {
          r.Fail(where + "/" + part, "expected a bone path");
          return nullptr;
        }
      }
      limb.upper = l["upper"].get<std::string>();
      limb.lower = l["lower"].get<std::string>();
      limb.end = l["end"].get<std::string>();
      // Without "bend" the limb keeps the default direction (0, 0, -1) from AnimLimb.
      if (l.contains("bend") && !r.Vec3(l["bend"], where + "/bend", limb.bend)) return nullptr;
      limb.present = true;
    }
  }
  return c;
}

std::shared_ptr<const AnimController> AnimController::Load(const std::string& path,
                                                           std::string& error) {
  // Controllers are read-only data: one parse per process serves every animator.
  static std::map<std::string, std::shared_ptr<const AnimController>> cache;
  auto it = cache.find(path);
  // A hit returns the shared controller and leaves `error` as the caller passed it.
  if (it != cache.end()) return it->second;
  std::string file = Paths::Asset(path + ".json");
  std::optional<std::string> text = Paths::ReadText(file);
  if (!text) {
    error = file + ": cannot be read";
    return nullptr;
  }
  auto c = Parse(*text, file, error);
  // Failures are not cached, so the next Load of that path reads the file again.
  if (c) cache[path] = c;
  return c;
}

}  // namespace mb
