/*
 * Forwards JsonUtility's parsing to the scene file parser, so record text and scene files follow
 * one JSON grammar.
 */
#include "platform/net/json_utility.h"

#include "platform/scene/scene_file.h"

namespace mb {

bool JsonUtility::Parse(const std::string& text, const std::string& label, Json& out,
                        std::string& error) {
  return SceneFile::Parse(text, label, out, error);
}

}  // namespace mb
