// The menus' own component types, for scene files: the program calls RegisterMenusTypes() once at
// start-up, tests in SetUp. The scenes also name the UI's, the toast's and the advertising
// manager's types: those register on their own.
#pragma once

#include <vector>

#include "platform/core/settings.h"

void RegisterMenusTypes();
// The menus' settings: MoreGamesUrl, PrivacyPolicyUrl, LevelSelectionStyle (the level picker:
// "wheel", or "list" for a flat list).
const std::vector<mb::SettingDecl>& MenusSettings();
