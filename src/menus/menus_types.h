// The menus' own component types, for scene files: the program calls RegisterMenusTypes() once at
// start-up, tests in SetUp. The scenes also name the UI's, the toast's and the advertising
// manager's types: those register on their own.
#pragma once

void RegisterMenusTypes();
