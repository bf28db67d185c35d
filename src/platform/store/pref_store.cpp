// The store's one front, the same on every platform: a write-through cache of what was read and
// written, the writes kept while the backend is held up (retried on later frames and at exit),
// and the process-wide main store. Where the integers live is the backend's business
// (pref_backend.h).
#include "platform/store/pref_store.h"

#include <cstdio>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/store/pref_backend.h"

namespace mb {

namespace detail {

std::string QuotedKey(const std::string& key) {
  std::string out = "\"";
  for (unsigned char c : key) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

namespace {
class MemoryBackend final : public PrefBackend {
 public:
  Read Get(const std::string& key) override {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    return {it->second, true};
  }
  Saved Put(const std::map<std::string, int32_t>& values, std::string&) override {
    for (const auto& [key, value] : values) values_[key] = value;
    return Saved::kOk;
  }
  std::string BusyText() const override { return "memory store held up"; }  // never
  bool memoryOnly() const override { return true; }

 private:
  std::unordered_map<std::string, int32_t> values_;
};
}  // namespace

std::unique_ptr<PrefBackend> MakeMemoryBackend() { return std::make_unique<MemoryBackend>(); }

}  // namespace detail

namespace {
constexpr const char* kMemoryPath = ":memory:";
using detail::PrefBackend;
using detail::QuotedKey;
}  // namespace

struct PrefStore::Impl {
  std::unique_ptr<PrefBackend> backend;
  // Known state of each key read or written so far; nullopt = absent (or unreadable).
  mutable std::unordered_map<std::string, std::optional<int32_t>> cache;
  // Values not yet saved because the backend was held up, by key (in key order).
  std::map<std::string, int32_t> pending;
  bool busyReported = false;

  std::optional<int32_t> Lookup(const std::string& key) const {
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    PrefBackend::Read r = backend->Get(key);
    if (r.lasting) cache.emplace(key, r.value);
    return r.value;
  }

  // Saves every kept value in one transaction. Held up: they stay kept (and read back as
  // written) for a later try. Failed: they are dropped with one error line, and reads go back to
  // what the backend holds, so they never claim more than was saved.
  void Flush(const std::string& path) {
    if (pending.empty()) return;
    std::string why;
    switch (backend->Put(pending, why)) {
      case PrefBackend::Saved::kOk:
        for (const auto& [key, value] : pending) cache[key] = value;
        if (busyReported) {
          Log::Info("prefs: " + path + " is free again; saved " + std::to_string(pending.size()) +
                    " kept value(s)");
        }
        pending.clear();
        busyReported = false;
        return;
      case PrefBackend::Saved::kBusy:
        for (const auto& [key, value] : pending) cache[key] = value;
        if (!busyReported) Log::Warn("prefs: " + backend->BusyText());
        busyReported = true;
        return;
      case PrefBackend::Saved::kFailed: {
        std::string what;
        for (const auto& [key, value] : pending) {
          cache.erase(key);
          if (what.size() < 200) {
            what += (what.empty() ? "" : ", ") + QuotedKey(key) + " = " + std::to_string(value);
          }
        }
        Log::Error("prefs: cannot save " + what + " to " + path + ": " + why);
        pending.clear();
        return;
      }
    }
  }
};

PrefStore::PrefStore(std::unique_ptr<Impl> impl, std::string path)
    : impl_(std::move(impl)), path_(std::move(path)) {}

PrefStore::~PrefStore() {
  if (impl_->pending.empty()) return;
  impl_->backend->Closing();
  impl_->Flush(path_);
  if (!impl_->pending.empty()) {
    Log::Error("prefs: " + path_ + " stayed held up; " + std::to_string(impl_->pending.size()) +
               " value(s) could not be saved");
  }
}

std::unique_ptr<PrefStore> PrefStore::OverBackend(std::unique_ptr<PrefBackend> backend,
                                                  std::string path) {
  if (!backend) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->backend = std::move(backend);
  return std::unique_ptr<PrefStore>(new PrefStore(std::move(impl), std::move(path)));
}

std::unique_ptr<PrefStore> PrefStore::Open(const std::string& path) {
  if (path.empty()) {
    Log::Error("prefs: no path given for the preference store");
    return nullptr;
  }
  std::unique_ptr<PrefBackend> backend =
      path == kMemoryPath ? detail::MakeMemoryBackend() : detail::OpenBackend(path);
  // A file that cannot be written gives a store in memory, and says so by its path.
  const bool memory = backend && backend->memoryOnly();
  return OverBackend(std::move(backend), memory ? kMemoryPath : path);
}

int32_t PrefStore::GetInt(const std::string& key, int32_t fallback) const {
  std::optional<int32_t> value = impl_->Lookup(key);
  return value ? *value : fallback;
}

void PrefStore::SetInt(const std::string& key, int32_t value) { SetInts({{key, value}}); }

void PrefStore::SetInts(const std::vector<std::pair<std::string, int32_t>>& values) {
  for (const auto& [key, value] : values) impl_->pending[key] = value;
  impl_->Flush(path_);
}

void PrefStore::RetryPending() { impl_->Flush(path_); }

size_t PrefStore::pendingCount() const { return impl_->pending.size(); }

bool PrefStore::HasKey(const std::string& key) const { return impl_->Lookup(key).has_value(); }

namespace {
std::unique_ptr<PrefStore>& MainSlot() {
  static std::unique_ptr<PrefStore> main;
  return main;
}
}  // namespace

PrefStore& PrefStore::Main() {
  std::unique_ptr<PrefStore>& main = MainSlot();
  if (!main) main = Open(kMemoryPath);
  return *main;
}

void PrefStore::SetMain(std::unique_ptr<PrefStore> store) { MainSlot() = std::move(store); }

// In the browser the store's name in local storage is this same data path.
bool PrefStore::OpenMainInDataDir() {
  std::unique_ptr<PrefStore> store = Open(Paths::Data("prefs.sqlite"));
  if (!store) return false;  // Open logged why; Main() keeps whatever it had
  SetMain(std::move(store));
  return true;
}

}  // namespace mb
