// The menus' component types, for scene files: the program calls RegisterMenusTypes() once at
// start-up, tests in SetUp.
#pragma once

void RegisterMenusTypes();
