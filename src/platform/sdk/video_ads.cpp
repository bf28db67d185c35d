/*
 * Simulates the life of an ad placement: asked about, fetched, ready, showing, then fetched again.
 * IsReady starts the cycle, SdkClock timers complete fetches, and ShowPlacement hands a ready
 * placement to AdScreens, whose outcome callback starts the next fetch. All of it shares one
 * VideoState, and results go back to callers through the engine's queue.
 */
#include "platform/sdk/video_ads.h"

#include <cctype>
#include <map>

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/loop/engine.h"
#include "platform/sdk/ad_fill.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/sdk_clock.h"

namespace mb {

using sdk_detail::SdkClock;

namespace {

struct Placement {
  bool ready = false;
  bool fetching = false;
  bool showing = false;
  int queries = 0;
  uint64_t generation = 0;  // bumped by Reset so that old timers do nothing
};

struct VideoState {
  bool initialized = false;
  std::string gameId;
  bool testMode = false;
  AdFill fill{"VideoAds"};
  std::map<std::string, Placement> placements;
  // Timers and screen callbacks capture this number and give up if it has changed, which is how
  // work from before a Reset is recognised.
  uint64_t generation = 1;
};

VideoState& State() {
  static VideoState s;
  return s;
}

void Fetch(const std::string& id) {
  VideoState& s = State();
  Placement& p = s.placements[id];
  // At most one fetch is pending per placement, however often a wait loop polls IsReady.
  if (p.ready || p.fetching || p.showing) return;
  p.fetching = true;
  uint64_t generation = s.generation;
  SdkClock::Get().After(s.fill.LatencySeconds(), [id, generation] {
    VideoState& st = State();
    // Checked before the map is touched, since operator[] would recreate a placement that Reset
    // had cleared.
    if (st.generation != generation) return;
    Placement& pl = st.placements[id];
    pl.fetching = false;
    if (st.fill.NextFilled()) {
      pl.ready = true;
    } else {
      // Not deep recursion: this only files another timer, and it needs fetching cleared above or
      // it would return at once.
      Fetch(id);  // a real SDK keeps trying in the background
    }
  });
}

bool IsRewardedPlacement(const std::string& id) {
  std::string lower;
  // The cast matters: tolower is undefined for negative values, which a plain char can hold for
  // non-ASCII bytes.
  for (char c : id) lower += char(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("rewarded") != std::string::npos;
}

void Report(const std::function<void(ShowResult)>& onFinish, ShowResult result) {
  // Posted rather than called, so the handler never runs inside the show call or the screen's
  // callback.
  if (onFinish) Engine::Get().Post([onFinish, result] { onFinish(result); });
}

void ShowPlacement(const std::string& id, std::function<void(ShowResult)> onFinish) {
  VideoState& s = State();
  // Looked up without creating an entry: an id that was never asked about through IsReady fails
  // here.
  auto it = s.placements.find(id);
  if (!s.initialized || it == s.placements.end() || !it->second.ready ||
      Settings::GetBool("VideoAdsShowFails", false)) {
    Report(onFinish, ShowResult::Failed);
    return;
  }
  AdScreenKind kind =
      IsRewardedPlacement(id) ? AdScreenKind::RewardedVideo : AdScreenKind::Interstitial;
  uint64_t generation = s.generation;
  auto screen = std::make_shared<AdScreen>(
      kind, "video", id, [id, onFinish, generation](AdScreenOutcome outcome) {
        VideoState& st = State();
        if (st.generation != generation) return;
        // Cleared before Fetch, which does nothing while the placement is showing.
        st.placements[id].showing = false;
        Fetch(id);
        Report(onFinish,
               outcome == AdScreenOutcome::Skipped ? ShowResult::Skipped : ShowResult::Finished);
      });
  if (!AdScreens::Show(std::move(screen))) {
    Report(onFinish, ShowResult::Failed);
    return;
  }
  // Changed only once the screen is accepted, so a refused show leaves the ad ready for another
  // try.
  it->second.ready = false;
  it->second.showing = true;
}

}  // namespace

bool PlacementContent::ready() const { return VideoAds::IsReady(placementId_); }

void ShowAdPlacementContent::Show() { ShowPlacement(placementId(), nullptr); }

void ShowAdPlacementContent::Show(std::function<void(ShowResult)> onFinish) {
  ShowPlacement(placementId(), std::move(onFinish));
}

void VideoAds::Initialize(const std::string& gameId, bool testMode) {
  VideoState& s = State();
  s.initialized = true;
  s.gameId = gameId;
  s.testMode = testMode;
  // Only a warning: an id such as "12a4" is logged, but the SDK stays initialised with it.
  if (gameId.empty() || gameId.find_first_not_of("0123456789") != std::string::npos) {
    Log::Warn("video ads: the game id is not a string of decimal digits");
  }
}

bool VideoAds::isInitialized() { return State().initialized; }
const std::string& VideoAds::gameId() { return State().gameId; }
bool VideoAds::testMode() { return State().testMode; }

bool VideoAds::IsReady(const std::string& placementId) {
  VideoState& s = State();
  if (!s.initialized) return false;
  // Creates the placement on first use, which is what lets GetPlacementContent and ShowPlacement
  // find it later. Queries made before Initialize are not counted.
  Placement& p = s.placements[placementId];
  ++p.queries;
  if (!p.ready) Fetch(placementId);
  return p.ready;
}

std::shared_ptr<PlacementContent> VideoAds::GetPlacementContent(const std::string& placementId) {
  VideoState& s = State();
  auto it = s.placements.find(placementId);
  if (!s.initialized || it == s.placements.end() || !it->second.ready) return nullptr;
  // rfind from position 0 tests the prefix only: "promo_shop" gets plain content whose AsShowAd is
  // null, while "shop_promo" gets content that can show.
  if (placementId.rfind("promo", 0) == 0) return std::make_shared<PlacementContent>(placementId);
  return std::make_shared<ShowAdPlacementContent>(placementId);
}

int VideoAds::readyQueries(const std::string& placementId) {
  auto& p = State().placements;
  auto it = p.find(placementId);
  return it == p.end() ? 0 : it->second.queries;
}

void VideoAds::Reset() {
  VideoState& s = State();
  s.initialized = false;
  s.gameId.clear();
  s.testMode = false;
  s.fill.Reset();
  s.placements.clear();
  // Counts on instead of returning to 1, so a callback from any earlier run cannot match the new
  // one.
  ++s.generation;
}

}  // namespace mb
