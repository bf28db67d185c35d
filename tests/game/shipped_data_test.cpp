// Every scene and template the game ships, read and built with every type the program
// registers: each name its data gives (a component type, a field, a reference, a template, a
// button's bound method and its argument) answers, or the file is rejected naming the field.
// A file added under assets/scenes or assets/templates is covered without a new test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/core/paths.h"
#include "platform/loop/resources.h"
#include "platform/scene/scene_file.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> JsonFilesUnder(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

class ShippedDataTest : public game_test::GameTest {};

TEST_F(ShippedDataTest, EverySceneBuildsWithItsNamesChecked) {
  const auto scenes = JsonFilesUnder(mb::Paths::Asset("scenes"));
  ASSERT_FALSE(scenes.empty());
  for (const fs::path& path : scenes) {
    SCOPED_TRACE(path.string());
    std::string text = mb::Paths::ReadText(path.string()).value_or("");
    mb::Json doc;
    std::string error;
    ASSERT_TRUE(mb::SceneFile::Parse(text, path.string(), doc, error)) << error;
    std::vector<mb::GameObject*> roots;
    EXPECT_TRUE(mb::SceneFile::BuildScene(doc, path.string(), roots, error)) << error;
    mb::SceneFile::Discard(roots);
  }
}

TEST_F(ShippedDataTest, EveryTemplateBuildsWithItsNamesChecked) {
  const fs::path root = mb::Paths::Asset("templates");
  const auto templates = JsonFilesUnder(root);
  ASSERT_GT(templates.size(), 10u);
  for (const fs::path& path : templates) {
    // Templates are named by their path under assets/templates, without ".json".
    std::string name = fs::relative(path, root).replace_extension().generic_string();
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_NE(mb::Resources::LoadTemplate(name, error), nullptr) << error;
  }
}

}  // namespace
