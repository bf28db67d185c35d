// How hard each level is for a person: every level and bonus level ridden by the human-like
// pilot (motorbike --autopilot PATH --pilot SKILL --seed N), 20 seeds at each of the three
// skills, as parallel headless runs of the program.
//
//   difficulty_bench [--jobs 4] [--seeds 20] [--only level05 ...] [--paths DIR] [--out DIR]
//
// Each run rides with an open clock (the levels' limits raised far past any ride), so that the
// time a pilot needs is known even where today's limit is too short; won and stars are then
// worked out with the real limit of assets/levels.json, by the game's own rules (lost once less
// than a second is left; three stars with more than 60 % of the limit left, two with more than
// 50 %). Prints a table, then one JSON line:
//   {"runs": ..., "wall_seconds": ..., "levels": [{"name": "level01", "limit": 68, "skills":
//    {"casual": {"won": 0.95, "stars": [s1, s2, s3], "medianSeconds": ..., "finished": ...,
//    "losses": [[cause, hazard, metres along the path, runs], ...]}, ...}}, ...], "aims": {...}}
// and writes under --out (default bench/results): difficulty.json (that line and every run's
// time, for tools/course/time_limits.py), difficulty.md (the table) and difficulty.png (the
// curve: share won and share with three stars, per level and skill).
#include <stb_image_write.h>
#include <stb_truetype.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kOpenClockSeconds = 999;  // the limit every run gets: no ride is this long
constexpr int kBonusRunSeconds = 240;   // a bonus run without a bay by then is stuck
// The order matters: Run::skill, the chart's colours and the checks of the aims all use the index
// (0 novice, 1 casual, 2 expert), and the string itself is passed to --pilot.
const char* const kSkills[] = {"novice", "casual", "expert"};
constexpr int kSkillCount = 3;

// One path file to ride, matched to its entry in levels.json. A bonus course keeps limit 0, which
// the table shows as "-".
struct Course {
  std::string name;  // level01 ... bonus03
  std::string path;  // the path file
  bool bonus = false;
  int number = 0;  // from 1
  int limit = 0;   // seconds (levels)
};

// One ride. main() fills in course, skill and seed before the threads start, and RunOne fills in
// the rest. A non-empty error means there is no result to count: main() prints it and leaves the
// run out of every share.
struct Run {
  size_t course = 0;
  int skill = 0;
  int seed = 0;
  bool finished = false;  // reached the bay (open clock)
  double seconds = 0;     // to the bay
  bool won = false;       // within the real limit
  int stars = 0;
  std::string cause, hazard;  // of a loss
  double lostAt = -1;         // metres along the path
  int events = 0;
  std::string error;
};

// Wraps s as one shell word in single quotes. A quote inside closes the word, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The game's star rule, in its 32-bit floats (the boundaries depend on it).
int StarsFor(float timeLeftSeconds, int levelSeconds) {
  // For a limit of 68 s, 41 s left is 60.3 % and gives three stars, 35 s is 51.5 % and gives two,
  // 28 s is 41.2 % and gives one. RunOne calls this only for a won level, so there is no result
  // for a loss here.
  const float p = timeLeftSeconds / float(levelSeconds) * 100.0f;
  if (p > 60.0f) return 3;
  if (p > 50.0f) return 2;
  return 1;
}

// The asset folder with every level's limit opened up: links to the real files, and its own
// levels.json.
bool OpenClockAssets(const fs::path& assets, const fs::path& into, std::string& error) {
  // A file that is absent or malformed gives a discarded value instead of an exception, so both
  // end in the error below.
  std::ifstream in(assets / "levels.json");
  Json list = Json::parse(in, nullptr, false);
  if (list.is_discarded() || !list.contains("levels")) {
    error = (assets / "levels.json").string() + ": not a list of levels";
    return false;
  }
  fs::create_directories(into);
  for (const auto& e : fs::directory_iterator(assets)) {
    // The list must not be linked like the rest: the write below would follow the link and
    // overwrite the real levels.json.
    if (e.path().filename() == "levels.json") continue;
    fs::create_directory_symlink(e.path(), into / e.path().filename());
  }
  // Only the entries under "levels" change. The bonus entries are written back as they were read.
  for (Json& level : list["levels"]) level["timeLimit"] = kOpenClockSeconds;
  std::ofstream(into / "levels.json") << list.dump(2);
  return true;
}

// Rides one course once in a child process and turns its outcome line and recorded ride into the
// fields of r. It runs on several threads at once and writes to nothing shared but its own r, so
// it needs no lock. A run that cannot be started or read only sets r.error.
void RunOne(const std::string& program, const fs::path& assets, const fs::path& work,
            const Course& c, Run& r) {
  // Unique for each run, such as level05-casual-7, so parallel runs never share a data folder or a
  // ride file.
  const std::string tag = c.name + "-" + kSkills[r.skill] + "-" + std::to_string(r.seed);
  const fs::path data = work / "data" / tag;
  const fs::path ride = work / "rides" / (tag + ".json");
  // A level gets twice its real limit and 10 s more, so a limit of 68 gives 146 s: long enough to
  // time a pilot who is too slow to win, while a stuck one still ends.
  const int seconds = c.bonus ? kBonusRunSeconds : 2 * c.limit + 10;
  // The command goes through the shell, which is why paths are quoted and the variables can stand
  // in front of the program. --level counts from zero and so gets number - 1, while --bonus-level
  // gets the number as it is. Only stdout reaches the pipe.
  std::string cmd = "MOTORBIKE_ASSET_DIR=" + Quote(assets.string()) +
                    " SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null " + Quote(program) +
                    " --headless --until-decided" +
                    (c.bonus ? " --bonus-level " + std::to_string(c.number)
                             : " --level " + std::to_string(c.number - 1)) +
                    " --autopilot " + Quote(c.path) + " --pilot " + kSkills[r.skill] + " --seed " +
                    std::to_string(r.seed) + " --record-ride " + Quote(ride.string()) +
                    " --max-seconds " + std::to_string(seconds) + " --data-dir " +
                    Quote(data.string()) + " 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) {
    r.error = "cannot start " + program;
    return;
  }
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  // Called only after the output has been read to its end: closing the pipe earlier could break
  // off a child that is still writing.
  const int status = pclose(pipe);
  // The outcome is the last line of the output. The search starts one character before the end to
  // step over the closing newline, so "loading\n{...}\n" yields the object. Output with no earlier
  // newline is parsed whole.
  const size_t last = out.find_last_of('\n', out.size() >= 2 ? out.size() - 2 : 0);
  Json o = Json::parse(last == std::string::npos ? out : out.substr(last + 1), nullptr, false);
  if (status != 0 || o.is_discarded() || !o.is_object()) {
    r.error = tag + ": exit status " + std::to_string(status) + ", no outcome line";
    return;
  }
  // o is not const, so an absent "pilot" becomes null here and the is_object() tests below turn it
  // away.
  const Json& pilot = o["pilot"];
  r.finished = o.value("outcome", "") == "won";
  // Without a ride file, or with one that holds no events, the count stays 0 and the run still
  // stands.
  if (std::ifstream f{ride}) {
    Json doc = Json::parse(f, nullptr, false);
    if (doc.is_object() && doc.contains("events")) r.events = int(doc["events"].size());
  }
  if (r.finished) {
    // A bonus course has no limit to hold the time against: reaching the bay wins, and the stars
    // stay 0.
    if (c.bonus) {
      r.won = true;
      r.seconds = o.value("time", 0.0);
    } else {
      // LevelPlayTime is what is left on the open clock, so 959 left means a ride of 40 s. Against
      // a real limit of 68 that leaves 28 s: won, with one star. A ride of 67.5 s leaves only 0.5
      // s and counts as lost to "time", although finished stays true.
      r.seconds = kOpenClockSeconds - o.value("LevelPlayTime", 0.0);
      const float left = float(c.limit) - float(r.seconds);
      r.won = left >= 1.0f;
      r.stars = r.won ? StarsFor(left, c.limit) : 0;
      if (!r.won) r.cause = "time";
    }
  } else if (pilot.is_object() && pilot["lost"].is_object()) {
    const Json& lost = pilot["lost"];
    r.cause = lost.value("cause", "?");
    // A null hazard becomes an empty string, which the table then leaves out.
    r.hazard = lost["hazard"].is_string() ? lost["hazard"].get<std::string>() : "";
    r.lostAt = lost.value("distance", -1.0);
  } else {
    r.cause = "stuck";  // neither at the bay nor lost when the run ended
    if (pilot.is_object()) r.lostAt = pilot.value("distance", -1.0);
  }
}

// Takes its own copy, so sorting does not disturb the caller's list. An even count averages the
// middle two: 40, 44, 50, 60 gives 47. An empty list gives 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "Hurdle3" -> "Hurdle": a hazard's kind, from its piece name.
std::string Kind(const std::string& piece) {
  // Only digits at the very end are cut, so that losses at numbered pieces of one kind are counted
  // together. A name made of digits alone becomes empty. The cast is needed because isdigit is
  // undefined for negative char values.
  size_t end = piece.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(piece[end - 1]))) --end;
  return piece.substr(0, end);
}

// ---- the chart ---------------------------------------------------------------------------

struct Canvas {
  int w, h;
  // Three bytes a pixel, row after row from the top with no padding, white to begin with.
  // stbi_write_png relies on this through its stride of w * 3.
  std::vector<unsigned char> rgb;
  stbtt_fontinfo font{};
  // The font info keeps pointers into these bytes, so they must stay unchanged for as long as font
  // is used. A copied Canvas would still point into the first one's bytes.
  std::string fontData;
  bool hasFont = false;

  Canvas(int width, int height) : w(width), h(height), rgb(size_t(width * height * 3), 255) {
    std::ifstream f("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    fontData.assign(std::istreambuf_iterator<char>(f), {});
    // A machine without this font still gets its chart, only without text, because Text() returns
    // at once.
    hasFont = !fontData.empty() &&
              stbtt_InitFont(&font, reinterpret_cast<const unsigned char*>(fontData.data()), 0);
  }
  // Mixes c into the pixel by the share a, from 0 to 1: 60 over white at 0.5 gives 157. Points
  // outside the image are dropped here, so the shapes that call it need no clipping of their own.
  void Blend(int x, int y, const int c[3], float a) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    unsigned char* p = &rgb[size_t((y * w + x) * 3)];
    for (int k = 0; k < 3; ++k) p[k] = (unsigned char)(p[k] + (c[k] - p[k]) * a);
  }
  void Disc(double cx, double cy, double r, const int c[3]) {
    for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y) {
      for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
        // The distance is taken from the pixel's centre, and coverage falls from 1 to 0 over one
        // pixel around the rim, which smooths the edge. With r = 4.5, a distance of 4 gives 1, 4.5
        // gives 0.5 and 5 gives 0.
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        Blend(x, y, c, float(std::clamp(r + 0.5 - d, 0.0, 1.0)));
      }
    }
  }
  void Line(double x0, double y0, double x1, double y1, double width, const int c[3],
            bool dashed = false) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    // The line is a row of discs half a pixel apart, close enough to merge, with round ends
    // reaching half the width past both points.
    for (double t = 0; t <= len; t += 0.5) {
      // Dashes repeat every 12 pixels: about 7 drawn, then 5 left out.
      if (dashed && std::fmod(t, 12.0) > 7.0) continue;
      Disc(x0 + (x1 - x0) * t / len, y0 + (y1 - y0) * t / len, width / 2, c);
    }
  }
  // Text with its left end (or centre) at x and its baseline at y.
  void Text(double x, double y, const std::string& s, float px, const int c[3],
            bool centre = false) {
    if (!hasFont) return;
    const float scale = stbtt_ScaleForPixelHeight(&font, px);
    // The width is summed first because centred text needs it before its first glyph is placed.
    // Each char is looked up as a code point of its own, so labels have to be plain ASCII.
    double width = 0;
    for (char ch : s) {
      int adv, lsb;
      stbtt_GetCodepointHMetrics(&font, ch, &adv, &lsb);
      width += adv * scale;
    }
    double pen = centre ? x - width / 2 : x;
    for (char ch : s) {
      int adv, lsb, bw, bh, ox, oy;
      stbtt_GetCodepointHMetrics(&font, ch, &adv, &lsb);
      unsigned char* bmp = stbtt_GetCodepointBitmap(&font, 0, scale, ch, &bw, &bh, &ox, &oy);
      for (int j = 0; j < bh; ++j) {
        for (int i = 0; i < bw; ++i) {
          // ox and oy place the bitmap relative to the pen and the baseline. oy is negative for
          // the part above the baseline, since y grows downwards.
          Blend(int(pen) + ox + i, int(y) + oy + j, c, bmp[j * bw + i] / 255.0f);
        }
      }
      // stb allocates a new bitmap for each glyph, and the caller has to free it.
      stbtt_FreeBitmap(bmp, nullptr);
      pen += adv * scale;
    }
  }
};

// won and three are indexed by skill, then by course, in the same order as courses. That list must
// not be empty and must hold the levels before the bonus levels, or the lines would break in the
// wrong places.
void DrawChart(const std::vector<Course>& courses, const std::vector<std::vector<double>>& won,
               const std::vector<std::vector<double>>& three, int seeds, const fs::path& file) {
  Canvas cv(1100, 520);
  const int colours[kSkillCount][3] = {{214, 96, 77}, {67, 147, 195}, {90, 170, 90}};
  const int grey[3] = {200, 200, 200}, dark[3] = {60, 60, 60};
  const double left = 70, right = 1080, top = 60, bottom = 450;
  const auto X = [&](size_t i) {
    // Each course sits in the middle of an equal slot: with 12 courses a slot is about 84 pixels
    // wide and the first point lies at x = 112.
    return left + (right - left) * (double(i) + 0.5) / double(courses.size());
  };
  // Turns a share into a height, upside down because y grows downwards: 0 is at 450, 0.5 at 255
  // and 1 at 60.
  const auto Y = [&](double share) { return bottom - (bottom - top) * share; };
  for (int pct = 0; pct <= 100; pct += 25) {
    cv.Line(left, Y(pct / 100.0), right, Y(pct / 100.0), 1, grey);
    cv.Text(left - 8, Y(pct / 100.0) + 5, std::to_string(pct) + " %", 14, dark, false);
  }
  for (size_t i = 0; i < courses.size(); ++i) {
    const std::string label = (courses[i].bonus ? "B" : "") + std::to_string(courses[i].number);
    cv.Text(X(i), bottom + 22, label, 15, dark, true);
  }
  for (int k = 0; k < kSkillCount; ++k) {
    for (size_t i = 0; i < courses.size(); ++i) {
      // Neighbours are joined only when they are of the same sort, which leaves a gap between the
      // last level and the first bonus level.
      if (i + 1 < courses.size() && courses[i].bonus == courses[i + 1].bonus) {
        cv.Line(X(i), Y(won[size_t(k)][i]), X(i + 1), Y(won[size_t(k)][i + 1]), 3, colours[k]);
        // Bonus runs earn no stars, so a dashed line there would only lie flat at zero.
        if (!courses[i].bonus) {
          cv.Line(X(i), Y(three[size_t(k)][i]), X(i + 1), Y(three[size_t(k)][i + 1]), 1.5,
                  colours[k], true);
        }
      }
      // Drawn for every course, so one with no neighbour to join still shows.
      cv.Disc(X(i), Y(won[size_t(k)][i]), 4.5, colours[k]);
    }
    cv.Line(90 + 260 * k, 30, 120 + 260 * k, 30, 3, colours[k]);
    cv.Text(128 + 260 * k, 35, std::string(kSkills[k]) + ": won (dashed: 3 stars)", 15, dark);
  }
  cv.Text(left + (right - left) / 2, bottom + 50,
          "level (B: bonus level), human-like pilot, " + std::to_string(seeds) + " seeds each", 15,
          dark, true);
  stbi_write_png(file.string().c_str(), cv.w, cv.h, 3, cv.rgb.data(), cv.w * 3);
}

}  // namespace

// Gathers the courses, rides every course, skill and seed on a pool of threads, then reduces the
// runs to shares, medians and aims and writes them out. Returns 2 for a bad argument, 1 when the
// setup fails or a run gave no outcome, and 0 otherwise. An aim that is not met does not change
// the exit code.
int main(int argc, char** argv) {
  int jobs = 4, seeds = 20;
  std::vector<std::string> only;
  fs::path paths = fs::path(MB_SOURCE_DIR) / "tools" / "course" / "paths";
  fs::path out = fs::path(MB_SOURCE_DIR) / "bench" / "results";
  std::string program = MB_PROGRAM;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that lacks its value matches none of the branches below and is reported as
    // unknown.
    const bool more = i + 1 < argc;
    if (a == "--jobs" && more) {
      // atoi gives 0 for text that is not a number, which becomes one job here. With no worker at
      // all, no run would be ridden.
      jobs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--seeds" && more) {
      seeds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--only" && more) {
      only.push_back(argv[++i]);
    } else if (a == "--paths" && more) {
      paths = argv[++i];
    } else if (a == "--out" && more) {
      out = argv[++i];
    } else if (a == "--program" && more) {
      program = argv[++i];
    } else {
      std::fprintf(stderr,
                   "difficulty_bench: unknown argument '%s' (--jobs N, --seeds N, --only NAME, "
                   "--paths DIR, --out DIR, --program FILE)\n",
                   a.c_str());
      return 2;
    }
  }
  const fs::path assets = MB_ASSET_DIR;
  std::ifstream listFile(assets / "levels.json");
  const Json list = Json::parse(listFile, nullptr, false);
  if (list.is_discarded() || !list.contains("levels")) {
    std::fprintf(stderr, "difficulty_bench: %s: not a list of levels\n",
                 (assets / "levels.json").c_str());
    return 1;
  }
  // The courses: every path file named levelNN.json or bonusNN.json, levels first.
  std::vector<Course> courses;
  const std::regex name("(level|bonus)([0-9][0-9])\\.json");
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(paths, ec)) {
    std::smatch m;
    const std::string file = e.path().filename().string();
    // The whole name has to match, so a file such as level05-3stars.json is passed over.
    if (!std::regex_match(file, m, name)) continue;
    Course c;
    c.name = file.substr(0, file.size() - 5);
    c.path = e.path().string();
    c.bonus = m[1] == "bonus";
    c.number = std::stoi(m[2]);
    const Json& entries = list[c.bonus ? "bonus" : "levels"];
    // A path whose number has no entry in the list is left out, which also keeps the index below
    // in range.
    if (c.number < 1 || c.number > int(entries.size())) continue;
    if (!c.bonus) c.limit = entries[size_t(c.number - 1)].value("timeLimit", 0);
    if (!only.empty() && std::find(only.begin(), only.end(), c.name) == only.end()) continue;
    courses.push_back(c);
  }
  if (courses.empty()) {
    std::fprintf(stderr, "difficulty_bench: no level paths in %s\n", paths.c_str());
    return 1;
  }
  // A folder is listed in no fixed order. The chart's gap and the check of neighbouring levels
  // below both need levels first, each group by number.
  std::sort(courses.begin(), courses.end(), [](const Course& a, const Course& b) {
    return a.bonus != b.bonus ? !a.bonus : a.number < b.number;
  });

  // mkdtemp writes the folder's real name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/difficulty-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::fprintf(stderr, "difficulty_bench: cannot make a scratch folder\n");
    return 1;
  }
  const fs::path work = pattern;
  std::string error;
  if (!OpenClockAssets(assets, work / "assets", error)) {
    std::fprintf(stderr, "difficulty_bench: %s\n", error.c_str());
    return 1;
  }
  fs::create_directories(work / "rides");
  // Filled completely before a thread starts: the workers hold references into it, which growth
  // would invalidate. With 12 courses and 20 seeds it holds 12 * 3 * 20 = 720 runs.
  std::vector<Run> runs;
  for (size_t c = 0; c < courses.size(); ++c) {
    for (int k = 0; k < kSkillCount; ++k) {
      for (int s = 1; s <= seeds; ++s) {
        Run r;
        r.course = c;
        r.skill = k;
        r.seed = s;
        runs.push_back(r);
      }
    }
  }
  const auto start = std::chrono::steady_clock::now();
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int j = 0; j < jobs; ++j) {
    workers.emplace_back([&] {
      // The atomic counter hands each index to exactly one worker, so no two threads touch the
      // same Run, and a worker that draws short rides simply takes more of them.
      for (size_t i = next++; i < runs.size(); i = next++) {
        RunOne(program, work / "assets", work, courses[runs[i].course], runs[i]);
      }
    });
  }
  // The results may be read only after this: joining makes the workers' writes visible to this
  // thread.
  for (auto& w : workers) w.join();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // All that is needed from the ride files is already in runs. remove_all deletes the links to the
  // assets, not what they point to.
  fs::remove_all(work, ec);

  // Figures per course and skill.
  Json levels = Json::array(), perRun = Json::array();
  // Indexed by skill first. The loop below appends one share per course, so the second index is
  // the position in courses.
  std::vector<std::vector<double>> wonShare(kSkillCount), threeShare(kSkillCount);
  std::ostringstream table;
  table << "| course | limit | skill | won | 1 / 2 / 3 stars | median s | events/s | losses "
           "(cause hazard at metres: runs) |\n|---|---|---|---|---|---|---|---|\n";
  int errors = 0;
  for (size_t c = 0; c < courses.size(); ++c) {
    Json skills = Json::object();
    for (int k = 0; k < kSkillCount; ++k) {
      int n = 0, won = 0, finished = 0, stars[4] = {};
      std::vector<double> times, rates;
      std::map<std::tuple<std::string, std::string, int>, int> losses;
      for (const Run& r : runs) {
        if (r.course != c || r.skill != k) continue;
        // A failed run is not added to n, so shares are taken over the rides that gave a result.
        // Any such run makes the program return 1.
        if (!r.error.empty()) {
          std::fprintf(stderr, "difficulty_bench: %s\n", r.error.c_str());
          ++errors;
          continue;
        }
        ++n;
        won += r.won;
        ++stars[r.stars];
        // Counts every ride that reached the bay, also past the real limit, so the median can be
        // longer than the limit. That is the figure which shows how much time a pilot needs.
        if (r.finished) {
          ++finished;
          times.push_back(r.seconds);
          if (r.seconds > 0) rates.push_back(r.events / r.seconds);
        }
        if (!r.won) {
          // Losses to the nearest 10 m along the path.
          const int at = r.lostAt < 0 ? -1 : int(std::lround(r.lostAt / 10.0) * 10);
          ++losses[{r.cause, Kind(r.hazard), at}];
        }
        perRun.push_back({{"course", courses[c].name},
                          {"skill", kSkills[k]},
                          {"seed", r.seed},
                          {"finished", r.finished},
                          {"seconds", r.seconds},
                          {"won", r.won},
                          {"stars", r.stars},
                          {"cause", r.cause},
                          {"hazard", r.hazard},
                          {"lostAt", r.lostAt},
                          {"events", r.events}});
      }
      // At least 1, so a course whose runs all failed gives zeros instead of a division by zero.
      // Being a double, it also keeps the shares below from being integer divisions.
      const double total = std::max(1, n);
      Json lossList = Json::array();
      std::vector<std::pair<int, std::string>> lossText;
      for (const auto& [key, count] : losses) {
        const auto& [cause, hazard, at] = key;
        lossList.push_back({cause, hazard, at, count});
        lossText.emplace_back(count, cause + (hazard.empty() ? "" : " " + hazard) +
                                         (at < 0 ? "" : " at " + std::to_string(at)) + ": " +
                                         std::to_string(count));
      }
      // Sorting backwards puts the most frequent loss first. The table shows the first three,
      // while the JSON list keeps them all.
      std::sort(lossText.rbegin(), lossText.rend());
      std::string lossCell;
      for (size_t i = 0; i < lossText.size() && i < 3; ++i) {
        lossCell += (i ? "; " : "") + lossText[i].second;
      }
      const double median = Median(times);
      skills[kSkills[k]] = {{"won", won / total},
                            {"stars", {stars[1] / total, stars[2] / total, stars[3] / total}},
                            {"medianSeconds", std::round(median * 100) / 100},
                            {"finished", finished / total},
                            {"eventsPerSecond", std::round(Median(rates) * 100) / 100},
                            {"losses", lossList}};
      wonShare[size_t(k)].push_back(won / total);
      threeShare[size_t(k)].push_back(stars[3] / total);
      char row[512];
      std::snprintf(row, sizeof row,
                    "| %s | %s | %s | %.0f %% | %.0f / %.0f / %.0f %% | %.1f | %.1f | %s |\n",
                    courses[c].name.c_str(),
                    courses[c].bonus ? "-" : std::to_string(courses[c].limit).c_str(), kSkills[k],
                    100 * won / total, 100 * stars[1] / total, 100 * stars[2] / total,
                    100 * stars[3] / total, median, Median(rates), lossCell.c_str());
      table << row;
    }
    levels.push_back({{"name", courses[c].name}, {"limit", courses[c].limit}, {"skills", skills}});
  }

  // The aims of the curve, checked on what was measured (levels only where a level is named).
  const auto share = [&](int k, size_t c) { return wonShare[size_t(k)][c]; };
  // Each aim starts as met and a single course can clear it. With --only, courses that were not
  // ridden cannot fail an aim, so true then speaks only for those ridden.
  bool casualWins = true, noviceEarly = true, expertStars = true, casualStars = true,
       noSpike = true;
  for (size_t c = 0; c < courses.size(); ++c) {
    const Course& co = courses[c];
    if (share(1, c) < (co.bonus ? 0.9 : 0.7)) casualWins = false;
    if (co.bonus) continue;
    if (co.number <= 3 && share(0, c) < 0.8) noviceEarly = false;
    if (threeShare[2][c] < 0.5) expertStars = false;
    if (co.number <= 3 && threeShare[1][c] < 0.4) casualStars = false;
    // No drop of more than 25 points to the next level, and no later level easier than an
    // earlier one by more than 25.
    for (size_t e = 0; e < c; ++e) {
      if (courses[e].bonus) continue;
      // A casual share of 0.5 on an earlier level and 0.8 on any later one breaks the aim.
      if (share(1, c) - share(1, e) > 0.25) noSpike = false;
      // Only neighbours in the sorted list count for a drop: 0.95 followed by 0.65 breaks the aim,
      // while the same fall spread over several levels does not.
      if (e + 1 == c && share(1, e) - share(1, c) > 0.25) noSpike = false;
    }
  }
  Json aims = {{"casualWins70Bonus90", casualWins},
               {"noviceWinsLevels1to3_80", noviceEarly},
               {"expertThreeStars50", expertStars},
               {"casualThreeStarsLevels1to3_40", casualStars},
               {"noSpike25", noSpike}};
  Json line = {{"runs", runs.size()}, {"seeds", seeds},
               {"jobs", jobs},        {"wall_seconds", std::round(wall * 10) / 10},
               {"errors", errors},    {"levels", levels},
               {"aims", aims}};
  std::printf("%s\n", table.str().c_str());
  fs::create_directories(out, ec);
  std::ofstream(out / "difficulty.md") << table.str();
  // The per-run records go only into the file, which keeps the line on stdout short.
  Json full = line;
  full["runs_detail"] = perRun;
  std::ofstream(out / "difficulty.json") << full.dump(1) << "\n";
  DrawChart(courses, wonShare, threeShare, seeds, out / "difficulty.png");
  // Printed after the table and the files, so a tool can take the last line of stdout as the
  // result.
  std::printf("%s\n", line.dump().c_str());
  return errors ? 1 : 0;
}
