// Clips by name (registered clips, clips made on first request) and their WAV form.
#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>

#include "platform/audio/wav_file.h"

namespace mb {
namespace {

// A name is looked up among registered clips first, then among clips already made, and only then
// is its maker run.
TEST(AudioClipTest, AMakerRunsOnTheFirstRequestOnlyAndARegisteredClipComesFirst) {
  int made = 0;
  AudioClip::RegisterMaker("MadeOnce", [&made] {
    ++made;
    return std::make_shared<AudioClip>("MadeOnce", 22050, 1, std::vector<int16_t>{1, 2, 3});
  });
  EXPECT_EQ(made, 0);  // registering makes nothing
  AudioClipPtr first = AudioClip::Find("MadeOnce");
  ASSERT_NE(first, nullptr);
  // The same pointer comes back, so the made clip is kept and shared.
  EXPECT_EQ(AudioClip::Find("MadeOnce"), first);
  EXPECT_EQ(made, 1);

  auto own = std::make_shared<AudioClip>("MadeOnce", 22050, 1, std::vector<int16_t>{9});
  AudioClip::Register(own);
  EXPECT_EQ(AudioClip::Find("MadeOnce"), own);
  AudioClip::Unregister("MadeOnce");
  // Unregistering uncovers the clip made earlier; the maker isn't needed again.
  EXPECT_EQ(AudioClip::Find("MadeOnce"), first);

  // A maker that makes nothing leaves the name unknown, and asks again next time.
  int failed = 0;
  AudioClip::RegisterMaker("MadeNever", [&failed] {
    ++failed;
    return AudioClipPtr();
  });
  EXPECT_EQ(AudioClip::Find("MadeNever"), nullptr);
  EXPECT_EQ(AudioClip::Find("MadeNever"), nullptr);
  // An empty result is not remembered, so each Find runs the maker anew.
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(AudioClip::Find("NoSuchClip"), nullptr);
}

TEST(WavFileTest, RoundTripsAndRejectsBrokenFiles) {
  auto clip =
      std::make_shared<AudioClip>("Pair", 22050, 2, std::vector<int16_t>{1, -2, 300, -32768});
  const std::string bytes = EncodeWav(*clip);
  // A 44-byte header and four 16-bit samples.
  ASSERT_EQ(bytes.size(), 44u + 8u);
  std::string error;
  AudioClipPtr back = DecodeWav(bytes, "Pair", error);
  ASSERT_NE(back, nullptr) << error;
  EXPECT_EQ(back->pcm(), clip->pcm());
  EXPECT_EQ(back->channels(), 2);
  EXPECT_EQ(back->frequency(), 22050);

  std::string eightBit = bytes;
  // Byte 34 is the low byte of the bits-per-sample field, so 16 becomes 8.
  eightBit[34] = 8;
  // Cutting at 40 keeps the header up to the data size, which is then replaced by 0x7fffffff with
  // no samples behind it. Cutting at 36 stops just before the data chunk.
  struct Case {
    std::string bytes;
    const char* error;
  } cases[] = {{"", "not a RIFF WAVE"},
               {bytes.substr(0, 40) + std::string("\xff\xff\xff\x7f", 4), "runs past the end"},
               {bytes.substr(0, 36), "no data chunk"},
               {eightBit, "16-bit PCM"}};
  for (const Case& c : cases) {
    // Cleared so that the previous case's message can't pass for this one.
    error.clear();
    EXPECT_EQ(DecodeWav(c.bytes, "Bad", error), nullptr) << c.error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace mb
