// --export-sounds: every clip and every sound id of the audio manager as a WAV file.
#include "audio/export_sounds.h"

#include <gtest/gtest.h>

#include "audio/audio_types.h"
#include "audio/sound_bank.h"
#include "engine_fixture.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/wav_file.h"
#include "platform/core/paths.h"

namespace {

// Gives each test the engine fixture plus registered audio types and sound clips, so that clips
// can be found by name and exported.
class ExportSoundsTest : public mb::test::EngineTest {
 protected:
  void SetUp() override {
    // The override replaces the base set-up, so it has to be called explicitly.
    EngineTest::SetUp();
    mb::RegisterAudioTypes();
    mb::InitAudio();
    RegisterGameAudioTypes();
    mb::SoundBank::RegisterClips();
  }
};

TEST_F(ExportSoundsTest, WritesEveryClipAndEverySoundIdAsWav) {
  const std::string dir = testing::TempDir() + "mb_export_sounds";
  // An empty string means success; on failure the returned error text is printed and the file
  // checks below are not reached.
  ASSERT_EQ(mb::ExportSounds(dir), "");
  for (const std::string& name : mb::SoundBank::Names()) {
    EXPECT_TRUE(mb::Paths::Exists(dir + "/" + name + ".wav")) << name;
  }
  // An id's file holds its first clip: the coin sound is the "Coin" chime.
  auto bytes = mb::Paths::ReadText(dir + "/CoinCollectedSound.wav");
  ASSERT_TRUE(bytes.has_value());
  std::string error;
  mb::AudioClipPtr coin = mb::DecodeWav(*bytes, "CoinCollectedSound", error);
  ASSERT_NE(coin, nullptr) << error;
  // Compares every sample exactly, so writing to WAV and decoding again must lose nothing.
  EXPECT_EQ(coin->pcm(), mb::AudioClip::Find("Coin")->pcm());
  for (const char* id : {"DefaultButtonSfx", "LevelFailedSfx", "PlayerHurt", "Music"}) {
    EXPECT_TRUE(mb::Paths::Exists(dir + "/" + id + ".wav")) << id;
  }
}

TEST_F(ExportSoundsTest, AFolderThatCannotBeMadeIsNamedInTheError) {
  const std::string file = testing::TempDir() + "mb_export_blocker";
  // A plain file stands where the parent folder would be, so "/sounds" cannot be created beneath
  // it.
  ASSERT_TRUE(mb::Paths::WriteText(file, "not a folder"));
  const std::string error = mb::ExportSounds(file + "/sounds");
  EXPECT_NE(error.find(file + "/sounds"), std::string::npos) << error;
  // An empty path has its own error text.
  EXPECT_NE(mb::ExportSounds("").find("no folder"), std::string::npos);
}

}  // namespace
