// The level props' component types, registered so that scene and template files can name them.
#pragma once

void RegisterPropsTypes();
