// The music's samples kept between runs: 61 s of synthesis is about 90 ms of start-up, so the
// first run writes them to the user's cache folder ($XDG_CACHE_HOME/motorbike, else
// ~/.cache/motorbike) and later runs read them back. The file is keyed by the recipe (a hash
// of the synthesizer's and the sound set's sources, taken by the build), so a changed recipe
// is synthesized again. A file that does not hold exactly what its header says is ignored and
// rewritten. The browser build keeps no cache. The file is binary and read straight into the
// samples' memory, so it is read and written here rather than through Paths' text helpers. The
// desktop program starts making the music on a worker thread at start-up (PrefetchMusic), so the
// menu does not wait for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mb {

// "" when there is no cache (browser build, or no home folder).
std::string SoundCacheDir();
// The hash of the recipe the cache file is keyed by.
const char* SoundRecipeKey();
// The samples from `dir`'s cache file for `name` when it holds `frames` x `channels` samples of
// this recipe; otherwise made by `make` and written there (best effort: a cache that cannot be
// written is only a slower start). `dir` "" makes them every time.
std::vector<int16_t> CachedSamples(const std::string& dir, const std::string& name, int frames,
                                   int channels, const std::function<std::vector<int16_t>()>& make);

}  // namespace mb
