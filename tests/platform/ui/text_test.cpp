// Text: measurement from the font's metrics, wrapping, alignment, best fit and truncation.
#include "platform/ui/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/ui_core.h"
#include "ui_fixture.h"

namespace mb {
namespace {

class TextTest : public test::UITest {
 protected:
  Text* MakeLabel(const std::string& s, Vector2 size, float fontSize = 36) {
    LoadScene(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
      {"name": "L", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]})");
    Text* t = Obj("C/L")->GetComponent<Text>();
    t->text = s;
    t->fontSize = fontSize;
    RT("C/L")->setSizeDelta(size);
    return t;
  }
  // Screen x extent of everything drawn.
  static std::pair<float, float> DrawnX() {
    detail::UIMesh mesh;
    detail::UICore::Get().BuildMesh(mesh);
    float lo = 1e9f, hi = -1e9f;
    for (const auto& v : mesh.vertices()) {
      lo = std::min(lo, v.x);
      hi = std::max(hi, v.x);
    }
    return {lo, hi};
  }
};

float Width(const std::string& s, float size = 36, FontStyle style = FontStyle::Bold) {
  return LayoutText(s, style, size, 0).width;
}

TEST_F(TextTest, MeasuresFromTheFontsMetrics) {
  EXPECT_GT(Width("WWW"), Width("iii") * 2);
  EXPECT_NEAR(Width("Level 10", 72), 2 * Width("Level 10", 36), 0.01f);
  EXPECT_GT(Width("Level 10", 36, FontStyle::Bold), Width("Level 10", 36, FontStyle::Normal));
  EXPECT_NEAR(Width("Play   "), Width("Play"), 1e-4f);  // trailing spaces do not count
  EXPECT_EQ(Width(""), 0);
  TextLayout l = LayoutText("x", FontStyle::Normal, 100, 0);
  // DejaVu Sans: ascent about 0.93 em, descent about 0.24 em, no line gap.
  EXPECT_NEAR(l.ascent, 93, 1.0f);
  EXPECT_NEAR(l.descent, 24, 1.0f);
  EXPECT_NEAR(l.lineHeight, l.ascent + l.descent, 0.01f);
  // Broken UTF-8 still measures (as replacement marks), never crashes.
  EXPECT_GT(Width("\xC3"), 0);
  EXPECT_NEAR(Width("caf\xC3\xA9"), Width("cafe") + Width("\xC3\xA9") - Width("e"), 2.0f);
}

TEST_F(TextTest, WrapsAtTheRectangleWidth) {
  struct Case {
    const char* text;
    float width;
    size_t lines;
  } cases[] = {
      {"Please let me use the External Storage.", 10000, 1},
      {"one\ntwo\n\nfour", 10000, 4},
      {"Supercalifragilistic", 150, 3},  // one long word breaks between letters
      {"", 300, 1},
  };
  for (const Case& c : cases) {
    TextLayout l = LayoutText(c.text, FontStyle::Bold, 36, c.width);
    EXPECT_EQ(l.lines.size(), c.lines) << c.text << " at " << c.width;
    for (const auto& line : l.lines) EXPECT_LE(line.width, c.width + 0.01f) << c.text;
    EXPECT_NEAR(l.height(), float(c.lines) * l.lineHeight, 1e-3f);
  }
  // Greedy: every line is as long as it can be; the next line's first word would not fit.
  const std::string sentence = "Please let me use the External Storage.";
  TextLayout l = LayoutText(sentence, FontStyle::Bold, 36, 300);
  ASSERT_GE(l.lines.size(), 3u);
  std::vector<std::string> words;
  for (const auto& line : l.lines) {
    std::string w;
    for (const auto& g : line.glyphs) w += char(g.codepoint);
    words.push_back(w);
  }
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    std::string first = words[i + 1].substr(0, words[i + 1].find(' '));
    std::string line = words[i].substr(0, words[i].find_last_not_of(' ') + 1);
    EXPECT_GT(Width(line + " " + first), 300) << line << " | " << first;
  }
  Text* t = MakeLabel(sentence, {300, 500});
  EXPECT_EQ(t->Layout().lines.size(), l.lines.size());
  EXPECT_NEAR(t->preferredHeight(), l.height(), 1e-3f);
  EXPECT_NEAR(t->preferredWidth(), Width(t->text), 1e-3f);
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_EQ(t->Layout().lines.size(), 1u);
}

TEST_F(TextTest, AlignmentPlacesLinesInTheRectangle) {
  Text* t = MakeLabel("00:00:00", {800, 100}, 48);  // rect x from 560 to 1360 on screen
  const float w = Width("00:00:00", 48);
  struct Case {
    TextAnchor a;
    float left;
  } cases[] = {{TextAnchor::MiddleLeft, 560},
               {TextAnchor::MiddleCenter, 960 - w / 2},
               {TextAnchor::LowerRight, 1360 - w}};
  for (const Case& c : cases) {
    t->alignment = c.a;
    auto [lo, hi] = DrawnX();
    // Glyph boxes carry their distance margin (a few pixels) around the ink.
    EXPECT_NEAR(lo, c.left, 8.0f) << int(c.a);
    EXPECT_NEAR(hi, c.left + w, 8.0f) << int(c.a);
  }
}

TEST_F(TextTest, BestFitPicksTheLargestWholeSizeThatFits) {
  Text* t = MakeLabel("Not Enough Credit!!", {400, 60});
  t->resizeTextForBestFit = true;
  t->resizeTextMinSize = 10;
  t->resizeTextMaxSize = 80;
  const float size = t->ResolvedFontSize();
  EXPECT_EQ(size, std::floor(size));
  TextLayout fits = LayoutText(t->text, t->fontStyle, size, 400);
  TextLayout over = LayoutText(t->text, t->fontStyle, size + 1, 400);
  EXPECT_TRUE(fits.width <= 400 && fits.height() <= 60);
  EXPECT_FALSE(over.width <= 400 && over.height() <= 60);
  // Room to spare: it grows, but not past the maximum.
  t->text = "Go";
  EXPECT_GT(t->ResolvedFontSize(), 36);
  EXPECT_LE(t->ResolvedFontSize(), 80);
  // Nothing fits: the minimum.
  RT("C/L")->setSizeDelta({2, 2});
  EXPECT_EQ(t->ResolvedFontSize(), 10);
}

TEST_F(TextTest, TruncateDropsTheLinesThatDoNotFit) {
  Text* t = MakeLabel("a\nb\nc\nd", {300, 100}, 36);
  EXPECT_EQ(t->Layout().lines.size(), 4u);
  t->verticalOverflow = VerticalWrapMode::Truncate;
  EXPECT_EQ(t->Layout().lines.size(), size_t(100 / t->Layout().lineHeight));
}

}  // namespace
}  // namespace mb
