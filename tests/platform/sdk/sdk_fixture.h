// A clean engine and clean SDK stand-ins per test, with settings chosen by the test.
#pragma once

#include "engine_fixture.h"
#include "platform/core/settings.h"
#include "platform/sdk/sdk.h"

namespace mb::test {

class SdkTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Settings::Clear();
    Sdk::Init();
    Sdk::ResetForTests();
  }
  void TearDown() override {
    Sdk::ResetForTests();
    Settings::Clear();
    EngineTest::TearDown();
  }
};

}  // namespace mb::test
