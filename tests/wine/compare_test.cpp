// What the cross-built item drew under Wine, against the emulated device: the layer
// buffers must be clvtool render --buffers' bytes at the same time; the screen is
// the emulated AlphaBlend of those buffers over the same plain watermark, and the
// two may differ only where the two platforms round a blend differently; the
// failure panels show their colours and the same numbers; the options dialog
// stores what was picked. tests/wine/run.sh makes the results and runs this with
// ZENTICK_WINE_RESULTS (the host's output folder) and ZENTICK_WINE_WORK (the folder
// with the clock files).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "clvtool/item_session.h"
#include "item/item.h"
#include "item/item_entry.h"
#include "settings/settings.h"

namespace {

std::string Folder(const char* variable) {
  const char* value = std::getenv(variable);
  return value == nullptr ? std::string() : std::string(value);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One line of results.txt: "case NAME key=value ..." or "options NAME key=value ...".
struct Record {
  std::string kind, name;
  std::map<std::string, std::string> fields;
  int Int(const std::string& key) const { return std::stoi(fields.at(key)); }
};

std::vector<Record> ReadResults(const std::string& folder) {
  std::vector<Record> records;
  std::ifstream in(folder + "/results.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Record record;
    words >> record.kind >> record.name;
    std::string word;
    while (words >> word) {
      if (word.rfind("text=", 0) == 0) {
        // The text runs to the end of the line and may hold spaces.
        std::string rest;
        std::getline(words, rest);
        record.fields["text"] = word.substr(5) + rest;
        break;
      }
      size_t equals = word.find('=');
      if (equals != std::string::npos) record.fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    records.push_back(record);
  }
  return records;
}

class WineComparison : public ::testing::Test {
 protected:
  void SetUp() override {
    results_ = Folder("ZENTICK_WINE_RESULTS");
    work_ = Folder("ZENTICK_WINE_WORK");
    ASSERT_FALSE(results_.empty() || work_.empty())
        << "run through tests/wine/run.sh, which sets ZENTICK_WINE_RESULTS and ZENTICK_WINE_WORK";
    records_ = ReadResults(results_);
    ASSERT_FALSE(records_.empty()) << results_ << "/results.txt holds no results";
    ASSERT_EQ(records_[0].kind, "screen");
  }
  std::vector<const Record*> Cases(bool clocks) const {
    std::vector<const Record*> out;
    for (const Record& r : records_) {
      if (r.kind == "case" && (r.Int("blends") > 0) == clocks) out.push_back(&r);
    }
    return out;
  }
  std::string results_, work_;
  std::vector<Record> records_;
};

struct Emulated {
  std::vector<uint8_t> base, seconds;
};

// clvtool render --buffers at the case's time.
Emulated RenderWithClvtool(const std::string& clock, const std::string& time, bool seconds) {
  std::string prefix = ::testing::TempDir() + "/wine_compare_" + std::to_string(::getpid());
  std::string command = std::string(ZENTICK_BIN_DIR) + "/clvtool render '" + clock + "' -t " + time + " -o '" +
                        prefix + ".png' --buffers '" + prefix + "'" + (seconds ? "" : " --no-seconds");
  Emulated out;
  if (std::system(command.c_str()) != 0) return out;
  out.base = ReadBytes(prefix + ".base.bgra");
  out.seconds = ReadBytes(prefix + ".seconds.bgra");
  return out;
}

TEST_F(WineComparison, LayerBuffersAreTheEmulatedDevicesBytesAtTheSameTime) {
  auto cases = Cases(true);
  ASSERT_FALSE(cases.empty());
  for (const Record* c : cases) {
    SCOPED_TRACE(c->name + " at " + c->fields.at("time"));
    const bool seconds = c->Int("seconds") != 0;
    Emulated emulated = RenderWithClvtool(work_ + "/" + c->fields.at("clock") + ".clv", c->fields.at("time"), seconds);
    ASSERT_FALSE(emulated.base.empty()) << "clvtool render failed";
    std::vector<uint8_t> base = ReadBytes(results_ + "/" + c->name + ".base.bgra");
    std::vector<uint8_t> second = ReadBytes(results_ + "/" + c->name + ".seconds.bgra");
    EXPECT_EQ(c->Int("blends"), emulated.seconds.empty() ? 1 : 2);
    EXPECT_TRUE(base == emulated.base) << "the base buffers differ";
    EXPECT_TRUE(second == emulated.seconds) << "the seconds buffers differ";
    EXPECT_EQ(c->Int("changed"), 1);
    // Blended where the emulated item places the clock for this alignment.
    const int width = std::stoi(records_[0].name);
    const int clockWidth = int(emulated.base.size() / 4 / size_t(c->Int("cyp")));
    EXPECT_EQ(c->Int("blendx"), ClockXForPosition(c->Int("xposition"), width, clockWidth, clockWidth));
  }
}

// The emulated device's screen for a case: the watermark in a 16-bit bitmap, the
// buffers blended over it at the item's place, as the item's paint does.
std::vector<WORD> EmulatedScreen(int width, int height, COLORREF watermark, int x, const Emulated& layers,
                                 int clockWidth) {
  HDC back = CreateCompatibleDC(nullptr);
  HBITMAP backBitmap = CreateBitmap(width, height, 1, 16, nullptr);
  HGDIOBJ oldBack = SelectObject(back, backBitmap);
  RECT all = {0, 0, width, height};
  HBRUSH brush = CreateSolidBrush(watermark);
  FillRect(back, &all, brush);
  DeleteObject(brush);
  for (const std::vector<uint8_t>* bytes : {&layers.base, &layers.seconds}) {
    if (bytes->empty()) continue;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = clockWidth;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC source = CreateCompatibleDC(nullptr);
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    memcpy(bits, bytes->data(), bytes->size());
    HGDIOBJ oldSource = SelectObject(source, section);
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(back, x, 0, clockWidth, height, source, 0, 0, clockWidth, height, blend);
    SelectObject(source, oldSource);
    DeleteObject(section);
    DeleteDC(source);
  }
  std::vector<WORD> screen;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      COLORREF c = GetPixel(back, column, row);
      screen.push_back(WORD(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3)));
    }
  }
  SelectObject(back, oldBack);
  DeleteObject(backBitmap);
  DeleteDC(back);
  return screen;
}

// Wine's screen as this comparison understands its rules, which the stage found:
// a 16-bit bitmap made by CreateBitmap is 5-5-5; AlphaBlend expands each channel by
// bit replication, divides by 255 rounding to nearest, and reduces to 5 bits by
// cutting off the low bits; the copy to the 5-6-5 screen replicates green's top
// bit. Our platform keeps 5-6-5 and rounds the reduction to nearest.
std::vector<WORD> WineRuleScreen(int width, int height, COLORREF watermark, int x, const Emulated& layers,
                                 int clockWidth) {
  struct Pixel {
    unsigned r, g, b;
  };
  const Pixel back = {unsigned(GetRValue(watermark)) >> 3, unsigned(GetGValue(watermark)) >> 3,
                      unsigned(GetBValue(watermark)) >> 3};
  std::vector<Pixel> band(size_t(width) * size_t(height), back);
  auto expand = [](unsigned v) { return (v << 3) | (v >> 2); };
  auto over = [&](unsigned source, unsigned dest5, unsigned keep) {
    unsigned v = source + (expand(dest5) * keep + 127) / 255;
    return (v > 255 ? 255 : v) >> 3;
  };
  for (const std::vector<uint8_t>* bytes : {&layers.base, &layers.seconds}) {
    if (bytes->empty()) continue;
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < clockWidth; ++column) {
        const int screenX = x + column;
        if (screenX < 0 || screenX >= width) continue;
        const uint8_t* s = bytes->data() + (size_t(height - 1 - row) * size_t(clockWidth) + size_t(column)) * 4;
        if (s[3] == 0 && s[0] == 0 && s[1] == 0 && s[2] == 0) continue;
        Pixel& d = band[size_t(row) * size_t(width) + size_t(screenX)];
        const unsigned keep = 255u - s[3];
        d = Pixel{over(s[2], d.r, keep), over(s[1], d.g, keep), over(s[0], d.b, keep)};
      }
    }
  }
  std::vector<WORD> screen;
  for (const Pixel& p : band) screen.push_back(WORD((p.r << 11) | (((p.g << 1) | (p.g >> 4)) << 5) | p.b));
  return screen;
}

TEST_F(WineComparison, ScreensDifferOnlyWhereTheTwoPlatformsRoundABlendDifferently) {
  const int width = std::stoi(records_[0].name);
  long identical = 0, greenBitOnly = 0, oneStep = 0, twoSteps = 0, further = 0, wineRuleMisses = 0, blended = 0;
  for (const Record* c : Cases(true)) {
    SCOPED_TRACE(c->name);
    const int height = c->Int("cyp");
    const bool seconds = c->Int("seconds") != 0;
    Emulated layers = RenderWithClvtool(work_ + "/" + c->fields.at("clock") + ".clv", c->fields.at("time"), seconds);
    ASSERT_FALSE(layers.base.empty());
    const int clockWidth = int(layers.base.size() / 4 / size_t(height));
    const COLORREF watermark = std::stoul(c->fields.at("watermark"), nullptr, 16);
    std::vector<WORD> ours = EmulatedScreen(width, height, watermark, c->Int("blendx"), layers, clockWidth);
    std::vector<WORD> model = WineRuleScreen(width, height, watermark, c->Int("blendx"), layers, clockWidth);
    std::vector<uint8_t> wine = ReadBytes(results_ + "/" + c->name + ".screen565");
    ASSERT_EQ(wine.size(), ours.size() * 2);
    const WORD plain = ours[0] == model[0] ? ours[0] : 0;  // the watermark, where nothing is drawn
    for (size_t i = 0; i < ours.size(); ++i) {
      WORD theirs = WORD(wine[2 * i] | (wine[2 * i + 1] << 8));
      if (theirs != model[i]) ++wineRuleMisses;
      if (ours[i] != plain) ++blended;
      // Compared in 5 bits a channel, as Wine keeps them.
      int dr = std::abs(int(ours[i] >> 11) - int(theirs >> 11));
      int dg = std::abs(int((ours[i] >> 6) & 31) - int((theirs >> 6) & 31));
      int db = std::abs(int(ours[i] & 31) - int(theirs & 31));
      if (ours[i] == theirs) ++identical;
      else if (dr == 0 && dg == 0 && db == 0) ++greenBitOnly;
      else if (dr <= 1 && dg <= 1 && db <= 1) ++oneStep;
      // Two blends (base, then seconds) may each round the other way.
      else if (seconds && dr <= 2 && dg <= 2 && db <= 2) ++twoSteps;
      else ++further;
    }
  }
  printf("screens: %ld pixels identical; %ld apart only in green's lowest bit (5-5-5 under Wine); %ld one step "
         "of 5 bits apart in some channel (rounding); %ld two steps (rounding in both blends); %ld further apart; %ld "
         "drawn over the watermark\n",
         identical, greenBitOnly, oneStep, twoSteps, further, blended);
  EXPECT_EQ(wineRuleMisses, 0) << "Wine's screen is not the blend of the emulated layer bytes by its rounding rule";
  EXPECT_EQ(further, 0);
  EXPECT_GT(blended, 0);
}

// The failure cases of the plan and the colours their panels must show.
struct FailureCase {
  const char* name;
  const char* clock;  // null: the settings key is missing
  DWORD code;
};
constexpr FailureCase kFailures[] = {
    {"red_missing", "Missing", kErrorSettingsOrOpen}, {"red_nokey", nullptr, kErrorSettingsOrOpen},
    {"magenta", "BadMagic", kErrorBadMagic},          {"orange", "BadFormat", kErrorBadFormat},
    {"yellow", "Short", kErrorReadFailure},
};

WORD As565(COLORREF colour) {
  return WORD(((GetRValue(colour) >> 3) << 11) | ((GetGValue(colour) >> 2) << 5) | (GetBValue(colour) >> 3));
}

TEST_F(WineComparison, FailurePanelsShowTheirColoursAndTheEmulatedDevicesNumbers) {
  const int width = std::stoi(records_[0].name);
  for (const FailureCase& f : kFailures) {
    SCOPED_TRACE(f.name);
    const Record* found = nullptr;
    for (const Record* c : Cases(false)) {
      if (c->name == f.name) found = c;
    }
    ASSERT_NE(found, nullptr) << "no such case in the results";
    const int height = found->Int("cyp");
    std::vector<uint8_t> screen = ReadBytes(results_ + "/" + f.name + ".screen565");
    ASSERT_EQ(screen.size(), size_t(width) * size_t(height) * 2);
    // The panel's colour fills the band; the text is drawn in its opposite.
    std::map<WORD, int> counts;
    for (size_t i = 0; i < screen.size(); i += 2) ++counts[WORD(screen[i] | (screen[i + 1] << 8))];
    EXPECT_GT(counts[As565(f.code)], width * height / 2) << "the panel is not mostly its colour";
    EXPECT_GT(counts[As565(~f.code & 0x00FFFFFF)], 0) << "no text in the panel's opposite colour";

    unsigned systemError = 0;
    int detail = 0;
    const std::string text = found->fields.at("text");
    ASSERT_EQ(sscanf(text.c_str(), "Velmora_HS_PPC v.1.06b\\nerror: %8X(%d)\\n>> ", &systemError, &detail), 2)
        << text;
    if (f.clock == nullptr) {
      EXPECT_EQ(detail, kStageOpenKey);
      EXPECT_EQ(systemError, unsigned(ERROR_FILE_NOT_FOUND));
      continue;
    }
    ItemSession session;
    std::string error;
    ASSERT_TRUE(session.Prepare(work_ + "/" + f.clock + ".clv", &error) || f.code == kErrorSettingsOrOpen) << error;
    if (f.code == kErrorSettingsOrOpen) {
      EXPECT_EQ(systemError, unsigned(ERROR_FILE_NOT_FOUND));
      continue;
    }
    LoadOutcome outcome = session.Load(true);
    EXPECT_EQ(outcome.code, f.code);
    EXPECT_EQ(detail, outcome.detail);
    EXPECT_EQ(systemError, outcome.systemError) << "Wine: " << text;
  }
}

TEST_F(WineComparison, TheOptionsDialogStoresWhatWasPicked) {
  const Record* options = nullptr;
  for (const Record& r : records_) {
    if (r.kind == "options") options = &r;
  }
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->Int("driven"), 1);
  EXPECT_EQ(options->Int("result"), IDOK);
  // The clock the plan asked the host to pick.
  std::ifstream plan(work_ + "/plan.txt");
  std::string line, picked;
  while (std::getline(plan, line)) {
    if (line.rfind("options " + options->name + " ", 0) == 0) picked = line.substr(line.rfind(' ') + 1);
  }
  ASSERT_FALSE(picked.empty()) << "the plan names no clock for the dialog";
  EXPECT_EQ(options->fields.at("ClockFileName"), picked);
  EXPECT_EQ(options->Int("ClockXPosition"), -7);
  EXPECT_EQ(options->Int("ShowSecondHand"), 0);
}

}  // namespace
