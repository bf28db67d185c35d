// AudioManager and TimeToLive: named sounds, the sound settings, the positional throttle and
// the music object.
#include "audio/audio_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "audio/audio_types.h"
#include "audio/sound_bank.h"
#include "audio/sound_recorder.h"
#include "audio/time_to_live.h"
#include "engine_fixture.h"
#include "platform/audio/audio_mixer_group.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/loop/scene_manager.h"
#include "platform/store/pref_store.h"
#include "state/player_prefs_manager.h"

namespace {

using mb::AudioClip;
using mb::AudioClipPtr;
using mb::AudioSource;
using mb::GameObject;

// A mono 16-bit sine at 44100 frames a second, the rate the loopback is opened with; 0.5 s gives
// 22050 frames. The peak of 12000 is about 0.37 of full scale, which leaves headroom when tones
// are mixed.
AudioClipPtr Tone(const std::string& name, float hz, float seconds) {
  const int frames = int(seconds * 44100.0f);
  std::vector<int16_t> pcm(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    pcm[size_t(i)] = int16_t(12000.0 * std::sin(6.28318530718 * hz * i / 44100.0));
  }
  return std::make_shared<AudioClip>(name, 44100, 1, std::move(pcm));
}

// A manager like the shipped one, on tones made for the test.
const char* const kManager = R"({"objects": [{"name": "Sounds", "tag": "AudioManager",
  "components": [
    {"type": "AudioSource", "outputAudioMixerGroup": "SFX"},
    {"type": "AudioManager", "AudioList": [
      {"name": "DefaultButtonSfx", "volume": 0.8, "clip": [{"clip": "ToneA"}]},
      {"name": "DefaultButtonSfx", "volume": 0.6, "loop": true, "clip": [{"clip": "ToneB"}]},
      {"name": "Three", "clip": [{"clip": "ToneA"}, {"clip": "ToneB"}, {"clip": "ToneC"}]},
      {"name": "Thud", "volume": 0.5, "MinTimeBetweenCall": 0.5, "clip": [{"clip": "LongTone"}]},
      {"name": "Hum", "loop": true, "clip": [{"clip": "ToneC"}]},
      {"name": "Empty", "clip": []},
      {"name": "Music", "volume": 0.3, "clip": [{"clip": "ToneC"}, {"clip": "ToneA"}]},
      {"name": "Music", "volume": 0.45, "loop": true, "clip": [{"clip": "ToneB"}]}
    ]}]}]})";

// Gives each test a fresh preference store, a loopback audio system whose output is pulled with
// RenderFrames, and four registered tones. Settings changed before Manager() are in place when the
// manager loads; changes made later are followed by UpdateAudioStatus().
class AudioManagerTest : public mb::test::EngineTest {
 protected:
  // Types and clips are registered before a test loads anything, because the scene text names
  // both: "AudioManager" as a type, "ToneA" as a clip.
  void SetUp() override {
    EngineTest::SetUp();
    mb::RegisterAudioTypes();
    mb::InitAudio();
    RegisterGameAudioTypes();
    mb::PrefStore::SetMain(nullptr);  // a fresh store: music and effects on
    ASSERT_TRUE(mb::AudioSystem::Get().OpenLoopback(44100));
    for (auto& [name, hz] :
         std::map<std::string, float>{{"ToneA", 441}, {"ToneB", 551}, {"ToneC", 661}}) {
      AudioClip::Register(Tone(name, hz, 0.5f));
    }
    // Longer than Thud's 0.5 s between calls, so a first Thud is still there when the next one is
    // allowed.
    AudioClip::Register(Tone("LongTone", 330, 2.0f));
  }
  // The engine side goes first, while the audio system is open and the clips are still registered.
  // The clips and the main preference store outlive a fixture, so they are cleared by hand for the
  // next test.
  void TearDown() override {
    EngineTest::TearDown();
    mb::AudioSystem::Get().Close();
    for (const char* n : {"ToneA", "ToneB", "ToneC", "LongTone"}) AudioClip::Unregister(n);
    mb::PrefStore::SetMain(nullptr);
  }
  // Loads the test scene and returns the manager found through the static Instance. The null check
  // is an EXPECT because ASSERT can only be used in functions returning void.
  AudioManager& Manager() {
    LoadScene(kManager);
    AudioManager* m = AudioManager::Instance.get();
    EXPECT_NE(m, nullptr);
    return *m;
  }
};

// The shipped manager on the game's own sound set: the mix is set when it wakes, the music is
// made when it first plays (its samples let go once the device has them) and is heard, and it
// ducks under the level-clear stinger.
TEST_F(AudioManagerTest, ShippedManagerPlaysTheGamesMusicInItsMixAndDucksItUnderAStinger) {
  // Set before the clips are registered, so whatever is cached under the user's cache folder goes
  // to the test's temporary folder instead.
  setenv("XDG_CACHE_HOME", (testing::TempDir() + "mb_audio_manager_cache").c_str(), 1);
  mb::SoundBank::RegisterClips();
  AudioManager* m = nullptr;
  if (GameObject* asset = mb::Resources::Load("AudioManager")) {
    mb::Instantiate(asset);
    m = AudioManager::Instance.get();
  }
  ASSERT_NE(m, nullptr);
  mb::AudioMixerGroup* music = mb::AudioMixerGroup::Find("Music");
  EXPECT_FLOAT_EQ(music->volume(), 0.64f);
  m->playMusic("Music");
  AudioSource* track = m->musicObject()->GetComponent<AudioSource>();
  const AudioClipPtr clip = track->clip();
  EXPECT_FALSE(clip->samplesLoaded());  // handed to the device
  Tick();
  float peak = 0;
  // One second of output at the loopback's rate; the largest absolute sample shows that something
  // is heard, whatever the tune.
  for (float v : mb::AudioSystem::Get().RenderFrames(44100)) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.05f);
  m->playSFX("LevelClearSound");
  Run(0.3f);
  EXPECT_FLOAT_EQ(music->duck(), 0.5f);
  // TearDown does not touch the mixer groups, which are looked up by name and not owned by this
  // test, so their volumes and the music's ducking are set back here. Left alone, the shipped mix
  // could scale what a later test measures.
  for (const char* g : {"Music", "SFX", "Vehicle"}) mb::AudioMixerGroup::Find(g)->setVolume(1);
  music->setDucking(1, 0.2f);
}

TEST_F(AudioManagerTest, ShippedTemplateProvidesEverySoundIdTheGameAsksFor) {
  GameObject* asset = mb::Resources::Load("AudioManager");
  ASSERT_NE(asset, nullptr);
  GameObject* made = mb::Instantiate(asset);
  EXPECT_EQ(made->tag(), "AudioManager");
  EXPECT_TRUE(made->isPersistent());
  AudioManager* m = AudioManager::Instance.get();
  ASSERT_NE(m, nullptr);
  // The instance must belong to the instantiated copy, not to the asset it was made from.
  EXPECT_EQ(&m->gameObject(), made);
  EXPECT_EQ(m->sharedSource(), made->GetComponent<AudioSource>());
  for (const char* id : {"DefaultButtonSfx", "PlayButtonSfx", "CoinCollectedSound",
                         "LevelClearSound", "LevelClearSfx", "LevelFailSound", "LevelFailedSfx",
                         "PlayerHealthDownSfx", "PlayerHurt", "Music"}) {
    bool found = false;
    // Several entries may share a name, so the search goes on after a match and checks the clips
    // of each one.
    for (const AudioItem& item : m->AudioList) {
      if (item.name != id) continue;
      found = true;
      EXPECT_FALSE(item.clip.empty()) << id;
      for (const AudioClipPtr& c : item.clip) EXPECT_NE(c, nullptr) << id;
    }
    EXPECT_TRUE(found) << id;
  }
}

TEST_F(AudioManagerTest, EveryMatchingEntryPlaysAndTheLastSetsTheSharedSource) {
  AudioManager& m = Manager();
  // Two entries carry this name, volume 0.8 without loop and 0.6 with it. Both play as one-shots
  // on the one shared source, which is left with the second entry's volume and loop flag.
  m.playSFX("DefaultButtonSfx");
  AudioSource* shared = m.sharedSource();
  EXPECT_EQ(shared->oneShotCount(), 2);
  EXPECT_FLOAT_EQ(shared->volume(), 0.6f);
  EXPECT_TRUE(shared->loop());
  EXPECT_FALSE(shared->isPlaying());  // the loop flag is the source's own, not the one-shots'
}

TEST_F(AudioManagerTest, EffectsOffLeaveTheSharedSourceSilentOnEveryCall) {
  // Switched off before the manager is loaded, so the factor of 0 must come from its own start-up,
  // with no UpdateAudioStatus() call.
  PlayerPrefsManager::SetSfxStatus(false);
  AudioManager& m = Manager();
  EXPECT_EQ(m.sfxVolumeFactor(), 0.0f);
  for (const char* id : {"DefaultButtonSfx", "Three", "Thud"}) {
    m.playSFX(id);
    EXPECT_EQ(m.sharedSource()->volume(), 0.0f) << id;
  }
  // The first 1024 frames are rendered and dropped; only the 4096 after them are measured.
  mb::AudioSystem::Get().RenderFrames(1024);
  const std::vector<float> out = mb::AudioSystem::Get().RenderFrames(4096);
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_LT(peak, 1e-4f);

  PlayerPrefsManager::SetSfxStatus(true);
  // This manager started with effects off, so it is told to read the setting again before Thud is
  // expected at its own 0.5.
  m.UpdateAudioStatus();
  m.playSFX("Thud");
  EXPECT_FLOAT_EQ(m.sharedSource()->volume(), 0.5f);
}

TEST_F(AudioManagerTest, ClipsAreChosenUniformlyAtRandom) {
  AudioManager& m = Manager();
  GameObject* holder = GameObject::Create("Holder");
  std::map<std::string, int> picks;
  const int calls = 900;
  for (int i = 0; i < calls; ++i) {
    // Positional plays are used because each one makes an object whose source shows the clip
    // chosen. "Three" has no MinTimeBetweenCall, so 900 calls at one moment of game time all get
    // through.
    m.playSFXAtPosition("Three", {0, 0, 0}, &holder->transform());
    // The newest sound is the last child. No frame runs inside the loop, so none of the earlier
    // ones expires and shifts the order.
    mb::Transform* last = holder->transform().GetChild(holder->transform().childCount() - 1);
    picks[last->gameObject().GetComponent<AudioSource>()->clip()->name()]++;
  }
  // A clip that was never picked would have no entry in the map, and the loop below would not
  // notice it.
  ASSERT_EQ(picks.size(), 3u);
  for (auto& [name, count] : picks) {
    // About 300 picks are expected for each clip, with a standard deviation near 14 (the square
    // root of 900 * 1/3 * 2/3). A margin of 60 is over four deviations, so chance alone rarely
    // fails it.
    EXPECT_GT(count, calls / 3 - 60) << name;
    EXPECT_LT(count, calls / 3 + 60) << name;
  }
}

TEST_F(AudioManagerTest, PositionalPlaysAreThrottledPerEntry) {
  AudioManager& m = Manager();
  GameObject* holder = GameObject::Create("Holder");
  mb::LogCapture log;
  Tick(100, 0.1f);  // game time 10.0
  std::vector<int> counts;
  for (int i = 0; i < 3; ++i) {  // at 10.0, 10.3 and 10.6
    m.playSFXAtPosition("Thud", {1, 2, 3}, &holder->transform());
    counts.push_back(holder->transform().childCount());
    Tick(3, 0.1f);
  }
  // The call at 10.3 comes 0.3 s after the first, under Thud's 0.5, and adds nothing. The one at
  // 10.6 plays because the wait counts from the last sound played, 0.6 s ago; counted from the
  // refused call it would be 0.3 s and the result 1, 1, 1.
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 2}));
  // A throttled call is normal and leaves no log line, unlike an unknown id.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AudioManagerTest, PositionalSoundIsA3dObjectThatRemovesItselfWhenItsClipEnds) {
  AudioManager& m = Manager();
  Run(1.0f);  // past Thud's MinTimeBetweenCall since the start of game time
  m.playSFXAtPosition("Thud", {4, 5, 6});
  m.playSFXAtPosition("Hum", {0, 0, 9});
  // Without a parent argument the sounds are placed under the root of the manager's own transform.
  mb::Transform& root = m.transform().root();
  ASSERT_EQ(root.childCount(), 2);
  GameObject& thud = root.GetChild(0)->gameObject();
  EXPECT_EQ(thud.name(), "Thud");
  EXPECT_NEAR(thud.transform().position().y, 5.0f, 1e-5f);
  auto* s = thud.GetComponent<AudioSource>();
  EXPECT_EQ(s->spatialBlend(), 1.0f);
  EXPECT_EQ(s->minDistance(), 4.0f);
  EXPECT_FLOAT_EQ(s->volume(), 0.5f);
  EXPECT_FALSE(s->loop());
  EXPECT_EQ(s->outputAudioMixerGroup(), mb::AudioMixerGroup::Find("SFX"));
  EXPECT_TRUE(s->isPlaying());
  ASSERT_NE(thud.GetComponent<TimeToLive>(), nullptr);
  // The lifetime is the length of the clip, 2 s for LongTone. The looping Hum has no end to wait
  // for, so it gets no TimeToLive.
  EXPECT_FLOAT_EQ(thud.GetComponent<TimeToLive>()->LifeTime, 2.0f);
  EXPECT_EQ(root.GetChild(1)->gameObject().GetComponent<TimeToLive>(), nullptr);

  // 1.9 s is just short of the 2 s lifetime and the next 0.2 s goes past it, which pins the
  // removal to the clip's end.
  Run(1.9f);
  EXPECT_EQ(root.childCount(), 2);
  Run(0.2f);
  ASSERT_EQ(root.childCount(), 1);  // the looping one stays with its parent
  EXPECT_EQ(root.GetChild(0)->gameObject().name(), "Hum");
}

TEST_F(AudioManagerTest, TimeToLiveCountsGameTime) {
  GameObject* o = GameObject::Create("Spark");
  o->AddComponent<TimeToLive>()->LifeTime = 0.5f;
  // The handle turns false once the object is destroyed, so it can still be tested when the raw
  // pointer no longer may be used.
  mb::Ref<GameObject> handle(o);
  // At time scale 0 a second of frames, twice the lifetime, uses up none of it. Afterwards 0.4 s
  // is still under 0.5, and 0.2 s more passes it.
  mb::Time::setTimeScale(0);
  Run(1.0f);
  EXPECT_TRUE(handle);
  mb::Time::setTimeScale(1);
  Run(0.4f);
  EXPECT_TRUE(handle);
  Run(0.2f);
  EXPECT_FALSE(handle);
}

TEST_F(AudioManagerTest, MusicButtonDropsAndRestoresTheTrackVolume) {
  AudioManager& m = Manager();
  m.playMusic("Music");
  // The music object is named after the sound id, so it can be found by name as well as through
  // musicObject().
  GameObject* music = GameObject::Find("Music");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music, m.musicObject());
  auto* s = music->GetComponent<AudioSource>();
  EXPECT_EQ(s->clip()->name(), "ToneB");  // the last entry's first clip
  EXPECT_TRUE(s->loop());
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->volume(), 0.45f);

  PlayerPrefsManager::SetMusicStatus(false);
  m.UpdateAudioStatus();
  EXPECT_EQ(s->volume(), 0.0f);
  EXPECT_TRUE(s->isPlaying());  // off is volume 0, not a stop
  PlayerPrefsManager::SetMusicStatus(true);
  m.UpdateAudioStatus();
  EXPECT_FLOAT_EQ(s->volume(), 0.45f);

  // Started while music is off, it plays silently.
  PlayerPrefsManager::SetMusicStatus(false);
  m.UpdateAudioStatus();
  m.playMusic("Music");
  // Asked of musicObject() again, because s was taken from the object of the first play.
  EXPECT_EQ(m.musicObject()->GetComponent<AudioSource>()->volume(), 0.0f);
}

TEST_F(AudioManagerTest, ManagerSurvivesASceneLoadItsMusicDoesNot) {
  AudioManager& m = Manager();
  m.playMusic("Music");
  // Any other scene will do; the shipped ones need every game type registered.
  const std::string other = testing::TempDir() + "audio_test_other_scene.json";
  ASSERT_TRUE(mb::Paths::WriteText(other, R"({"name": "Other", "objects": []})"));
  ASSERT_EQ(mb::SceneManager::LoadSceneNow(other, 0), "");
  // The other scene has no objects, so a manager found now can only be the one that was carried
  // over.
  EXPECT_EQ(AudioManager::Instance.get(), &m);
  EXPECT_EQ(GameObject::Find("Music"), nullptr);
  // The manager outlives its music object, so musicObject() can be null after a scene load and
  // callers must check it.
  EXPECT_EQ(m.musicObject(), nullptr);
}

TEST_F(AudioManagerTest, UnknownIdsAndEmptyEntriesAreLoggedAndPlayNothing) {
  AudioManager& m = Manager();
  mb::LogCapture log;
  m.playSFX("NoSuchSound");
  EXPECT_TRUE(log.Contains("no sfx found with name: NoSuchSound"));
  m.playSFXAtPosition("Missing", {0, 0, 0});
  EXPECT_TRUE(log.Contains("no sfx found with name: Missing"));
  EXPECT_EQ(m.sharedSource()->oneShotCount(), 0);
  EXPECT_EQ(m.transform().root().childCount(), 0);

  // The earlier "no sfx found" lines would otherwise make the check for their absence fail.
  log.Clear();
  m.playSFX("Empty");
  // An entry that exists without clips gets its own message, at error level, so it is not mistaken
  // for a misspelt id.
  EXPECT_TRUE(log.Contains(mb::LogLevel::Error, "'Empty' has no clips"));
  EXPECT_FALSE(log.Contains("no sfx found"));
  EXPECT_EQ(m.sharedSource()->oneShotCount(), 0);
}

// The recording double tests use: every request by id, in order, known or not, and the sound
// still plays.
TEST_F(AudioManagerTest, ARecorderNotesEveryRequestInOrderAndRecordersNest) {
  // While the inner recorder lives, both note the requests; once its block ends, only the outer
  // one goes on.
  AudioManager& m = Manager();
  SoundRecorder outer;
  m.playSFX("DefaultButtonSfx");
  {
    SoundRecorder inner;
    m.playSFX("NoSuchSound");
    m.playSFXAtPosition("Thud", {0, 0, 0});
    m.playMusic("Music");
    EXPECT_EQ(inner.ids(), (std::vector<std::string>{"NoSuchSound", "Thud", "Music"}));
  }
  m.playSFX("DefaultButtonSfx");
  EXPECT_EQ(outer.Count("DefaultButtonSfx"), 2);
  EXPECT_EQ(outer.Count("Thud"), 1);
  // One request before the inner block, three inside it and one after.
  EXPECT_EQ(outer.ids().size(), 5u);
  // Only the two DefaultButtonSfx calls count here: the unknown id plays nothing, and the
  // positional sound and the music use sources of their own.
  EXPECT_EQ(m.sharedSource()->oneShotCount(), 4);  // both entries, twice
  outer.Clear();
  EXPECT_EQ(outer.Count("DefaultButtonSfx"), 0);
}

}  // namespace
