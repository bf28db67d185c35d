// BestTimeLabel: the level-clear menu's time row. At its start it writes the run's time into
// `runText` and, into `bestText`, "NEW BEST!" when this run became the level's best run, else
// the best time kept ("BEST 0:18.20"); with no level run to show (a bonus level) the row hides.
#pragma once

#include <optional>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace mb {
class Text;
}

class BestTimeLabel : public mb::Component {
  MB_COMPONENT(BestTimeLabel)
 public:
  static void Reflect(mb::Reflector& r);

  mb::Ref<mb::Text> runText;
  mb::Ref<mb::Text> bestText;

  void Start() override;

  // "m:ss.hh", e.g. 0:19.65 and 1:02.00; "-" for nothing.
  static std::string Format(std::optional<float> seconds);
};
