// The shipped in-level menu templates (filled in with the templates).
#include <gtest/gtest.h>
