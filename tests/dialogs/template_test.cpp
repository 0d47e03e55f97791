// Reading dialog templates back: the options dialog's shape field by field, the
// fields the compile-time encoder never writes, and the refusal of templates that
// end early or are malformed (read from buffers of exactly their size, so that a
// read past the end shows under AddressSanitizer).
#include <gtest/gtest.h>

#include <memory>

#include "dialogs/template_writer.h"

namespace {

using namespace dlgtest;

// A heap copy of exactly `size` bytes: nothing readable lies behind it.
std::unique_ptr<BYTE[]> ExactCopy(const std::vector<BYTE>& bytes, size_t size) {
  auto copy = std::make_unique<BYTE[]>(size == 0 ? 1 : size);
  std::copy(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size), copy.get());
  return copy;
}

TEST(DialogTemplate, TheOptionsDialogReadsBackAsEncoded) {
  std::vector<BYTE> bytes = OptionsTemplate();
  CeDialogTemplate parsed;
  ASSERT_TRUE(CeParseDialogTemplate(bytes.data(), bytes.size(), &parsed));
  EXPECT_EQ(parsed.style, 0x80C80048u);
  EXPECT_EQ(parsed.exStyle, 0u);
  EXPECT_EQ(parsed.x, 0);
  EXPECT_EQ(parsed.y, 0);
  EXPECT_EQ(parsed.cx, 156);
  EXPECT_EQ(parsed.cy, 177);
  EXPECT_EQ(parsed.menu.kind, CeTemplateName::Kind::None);
  EXPECT_EQ(parsed.className.kind, CeTemplateName::Kind::None);
  EXPECT_EQ(parsed.title, u"Options");
  EXPECT_TRUE(parsed.hasFont);
  EXPECT_EQ(parsed.pointSize, 8);
  EXPECT_EQ(parsed.faceName, u"MS Shell Dlg");
  ASSERT_EQ(parsed.items.size(), kOptionsControls.size());
  for (size_t i = 0; i < kOptionsControls.size(); ++i) {
    const ceres::ControlSpec& want = kOptionsControls[i];
    const CeDialogItemTemplate& got = parsed.items[i];
    SCOPED_TRACE("control " + std::to_string(i + 1));
    EXPECT_EQ(got.style, want.style);
    EXPECT_EQ(got.exStyle, want.exStyle);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_EQ(got.cy, want.cy);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.className.kind, CeTemplateName::Kind::Ordinal);
    EXPECT_EQ(got.className.ordinal, want.classAtom);
    // An empty text is a lone 0 word, which is the form of an absent field.
    EXPECT_EQ(got.text.kind, want.text.empty() ? CeTemplateName::Kind::None : CeTemplateName::Kind::String);
    EXPECT_EQ(got.text.text, std::u16string(want.text));
    EXPECT_TRUE(got.creationData.empty());
  }
}

TEST(DialogTemplate, TheStylesOfTheOptionsControlsAreThoseOfTheirRows) {
  // The numbers as the template's table states them, row by row.
  const DWORD styles[] = {0x50020000, 0x50210003, 0x50030009, 0x50000009, 0x50000009, 0x50010000, 0x50020000,
                          0x50020000, 0x50020000, 0x50010003, 0x50020002, 0x50010003, 0x50812080};
  std::vector<BYTE> bytes = OptionsTemplate();
  CeDialogTemplate parsed;
  ASSERT_TRUE(CeParseDialogTemplate(bytes.data(), bytes.size(), &parsed));
  ASSERT_EQ(parsed.items.size(), std::size(styles));
  for (size_t i = 0; i < std::size(styles); ++i) EXPECT_EQ(parsed.items[i].style, styles[i]) << "row " << i + 1;
}

TEST(DialogTemplate, MenusClassNamesOrdinalTextsAndCreationDataAreRead) {
  TemplateWriter writer;
  writer.Header(WS_POPUP, 3, -4, 5, 100, 60).Ordinal(77).String(u"MyDialogClass").String(u"Title");
  // No DS_SETFONT: no font fields follow the title.
  writer.Item(kChildVisible, 1, 2, 3, 4, 10).String(u"MyControl").Ordinal(321).Data({1, 2, 3});
  writer.Item(kChildVisible, 5, 6, 7, 8, 11).Ordinal(DLG_CLASS_EDIT).String(u"").Data({});
  writer.Item(kChildVisible, -1, -2, 9, 9, kNoId).Ordinal(DLG_CLASS_STATIC).String(u"x").Data({9});
  const std::vector<BYTE>& bytes = writer.bytes();
  auto exact = ExactCopy(bytes, bytes.size());
  CeDialogTemplate parsed;
  ASSERT_TRUE(CeParseDialogTemplate(exact.get(), bytes.size(), &parsed));
  EXPECT_EQ(parsed.x, -4);
  EXPECT_EQ(parsed.menu.kind, CeTemplateName::Kind::Ordinal);
  EXPECT_EQ(parsed.menu.ordinal, 77);
  EXPECT_EQ(parsed.className.kind, CeTemplateName::Kind::String);
  EXPECT_EQ(parsed.className.text, u"MyDialogClass");
  EXPECT_EQ(parsed.title, u"Title");
  EXPECT_FALSE(parsed.hasFont);
  ASSERT_EQ(parsed.items.size(), 3u);
  EXPECT_EQ(parsed.items[0].className.kind, CeTemplateName::Kind::String);
  EXPECT_EQ(parsed.items[0].className.text, u"MyControl");
  EXPECT_EQ(parsed.items[0].text.kind, CeTemplateName::Kind::Ordinal);
  EXPECT_EQ(parsed.items[0].text.ordinal, 321);
  EXPECT_EQ(parsed.items[0].creationData, (std::vector<BYTE>{1, 2, 3}));
  // The second control starts on the next 4-byte boundary after the odd-sized data.
  EXPECT_EQ(parsed.items[1].id, 11);
  EXPECT_EQ(parsed.items[1].className.ordinal, DLG_CLASS_EDIT);
  EXPECT_EQ(parsed.items[1].x, 5);
  EXPECT_EQ(parsed.items[2].id, kNoId);
  EXPECT_EQ(parsed.items[2].y, -2);
  EXPECT_EQ(parsed.items[2].creationData, (std::vector<BYTE>{9}));
}

TEST(DialogTemplate, EveryTemplateCutShortIsRefusedWithoutReadingPastItsEnd) {
  std::vector<BYTE> bytes = OptionsTemplate();
  for (size_t size = 0; size < bytes.size(); ++size) {
    auto exact = ExactCopy(bytes, size);
    CeDialogTemplate parsed;
    parsed.title = u"unchanged";
    SetLastError(kSentinelError);
    EXPECT_FALSE(CeParseDialogTemplate(exact.get(), size, &parsed)) << "size " << size;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << "size " << size;
    EXPECT_EQ(parsed.title, u"unchanged") << "a refused template leaves the output alone";
  }
  auto exact = ExactCopy(bytes, bytes.size());
  CeDialogTemplate parsed;
  EXPECT_TRUE(CeParseDialogTemplate(exact.get(), bytes.size(), &parsed));
}

struct MalformedCase {
  const char* name;
  std::vector<BYTE> bytes;
};

std::vector<MalformedCase> MalformedCases() {
  std::vector<MalformedCase> cases;
  {
    TemplateWriter w;
    w.Header(WS_POPUP, 0, 0, 0, 10, 10).Word(0).Word(0).Word(u'T').Word(u'i');  // title without its 0
    cases.push_back({"title without terminator", w.bytes()});
  }
  {
    TemplateWriter w;
    w.Header(WS_POPUP | DS_SETFONT, 0, 0, 0, 10, 10).Word(0).Word(0).String(u"T").Word(8);  // no face name
    cases.push_back({"font without face name", w.bytes()});
  }
  {
    TemplateWriter w;
    w.Header(WS_POPUP, 2, 0, 0, 10, 10).Word(0).Word(0).String(u"T");
    w.Item(kChildVisible, 0, 0, 1, 1, 1).Ordinal(DLG_CLASS_BUTTON).String(u"a").Data({});
    cases.push_back({"fewer controls than counted", w.bytes()});
  }
  {
    TemplateWriter w;
    w.Header(WS_POPUP, 1, 0, 0, 10, 10).Word(0).Word(0).String(u"T");
    w.Item(kChildVisible, 0, 0, 1, 1, 1).Ordinal(DLG_CLASS_BUTTON).String(u"a").Word(40).Word(0);
    cases.push_back({"creation data longer than the template", w.bytes()});
  }
  {
    TemplateWriter w;
    w.Header(WS_POPUP, 1, 0, 0, 10, 10).Word(0).Word(0).String(u"T");
    w.Item(kChildVisible, 0, 0, 1, 1, 1).Ordinal(DLG_CLASS_BUTTON).Word(u'a').Word(u'b');
    cases.push_back({"control text without terminator", w.bytes()});
  }
  {
    TemplateWriter w;
    w.Header(WS_POPUP, 1, 0, 0, 10, 10).Word(0).Word(0).String(u"T");
    w.Item(kChildVisible, 0, 0, 1, 1, 1).Word(0xFFFF);  // class ordinal missing
    cases.push_back({"class ordinal missing", w.bytes()});
  }
  {
    TemplateWriter w;
    w.Header(WS_POPUP, 65535, 0, 0, 10, 10).Word(0).Word(0).String(u"T");
    cases.push_back({"a count of controls far beyond the bytes", w.bytes()});
  }
  {
    // The extended form: version 1 and signature 0xFFFF where the style would be.
    TemplateWriter w;
    w.Word(1).Word(0xFFFF).Dword(0).Dword(0).Dword(WS_POPUP).Word(0).Word(0).Word(0).Word(10).Word(10);
    w.Word(0).Word(0).String(u"T");
    cases.push_back({"extended template", w.bytes()});
  }
  return cases;
}

TEST(DialogTemplate, MalformedTemplatesAreRefusedWithInvalidParameter) {
  for (const MalformedCase& c : MalformedCases()) {
    auto exact = ExactCopy(c.bytes, c.bytes.size());
    CeDialogTemplate parsed;
    SetLastError(kSentinelError);
    EXPECT_FALSE(CeParseDialogTemplate(exact.get(), c.bytes.size(), &parsed)) << c.name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.name;
  }
}

TEST(DialogTemplate, ANullTemplateOrOutputIsRefused) {
  std::vector<BYTE> bytes = OptionsTemplate();
  CeDialogTemplate parsed;
  SetLastError(kSentinelError);
  EXPECT_FALSE(CeParseDialogTemplate(nullptr, 100, &parsed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  SetLastError(kSentinelError);
  EXPECT_FALSE(CeParseDialogTemplate(bytes.data(), bytes.size(), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
