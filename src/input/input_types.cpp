/*
 * Registers the on-screen controls by asking for their static type.
 */
#include "input/input_types.h"

#include "input/input_controls.h"

void RegisterInputTypes() { InputControls::StaticType(); }
