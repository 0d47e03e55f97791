// cereg set, query and delete: what they store, what they show, and how they
// refuse bad input (one line on stderr, a non-zero status, nothing changed).
#include <nlohmann/json.hpp>

#include "cereg/cereg_fixture.h"

namespace {

using EditTest = CeregTest;

// set stores REG_SZ as UTF-16 with its terminator ((length + 1) * 2 bytes, as the
// item's options dialog writes it), REG_DWORD as 4 little-endian bytes from a
// decimal (negative too) or 0x number, REG_BINARY as the hex bytes given.
TEST_F(EditTest, SetStoresTheTypeAndBytesAsTyped) {
  struct Case {
    const char* type;
    const char* data;
    DWORD storedType;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"REG_SZ", "Classic", REG_SZ, Utf16Bytes(u"Classic")},
      {"REG_SZ", "", REG_SZ, Bytes({0, 0})},
      {"REG_SZ", "Ärger ✓ Ωmega", REG_SZ, Utf16Bytes(u"Ärger ✓ Ωmega")},
      {"reg_sz", "any case", REG_SZ, Utf16Bytes(u"any case")},
      {"REG_DWORD", "31", REG_DWORD, Bytes({31, 0, 0, 0})},
      {"REG_DWORD", "0x1f", REG_DWORD, Bytes({31, 0, 0, 0})},
      {"REG_DWORD", "0X0000001F", REG_DWORD, Bytes({31, 0, 0, 0})},
      {"REG_DWORD", "-10", REG_DWORD, Bytes({0xF6, 0xFF, 0xFF, 0xFF})},
      {"REG_DWORD", "4294967295", REG_DWORD, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"REG_DWORD", "-2147483648", REG_DWORD, Bytes({0, 0, 0, 0x80})},
      {"REG_DWORD", "0", REG_DWORD, Bytes({0, 0, 0, 0})},
      {"REG_BINARY", "01,02,ff", REG_BINARY, Bytes({1, 2, 0xFF})},
      {"REG_BINARY", "01 02 FF", REG_BINARY, Bytes({1, 2, 0xFF})},
      {"REG_BINARY", "0102ff", REG_BINARY, Bytes({1, 2, 0xFF})},
      {"REG_BINARY", "0, a", REG_BINARY, Bytes({0, 0x0A})},
      {"REG_BINARY", "", REG_BINARY, {}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " '" << c.data << "'");
    std::string name = "v" + std::to_string(index++);
    ExpectQuietSuccess(Cereg({"set", "HKLM\\Software\\Tool", name, c.type, c.data}));
    Stored stored = Read(HKEY_LOCAL_MACHINE, u"Software\\Tool", CeUtf8ToUtf16(name));
    EXPECT_EQ(stored.result, ERROR_SUCCESS);
    EXPECT_EQ(stored.type, c.storedType);
    EXPECT_EQ(stored.bytes, c.bytes);
  }
}

TEST_F(EditTest, SetMakesTheKeyPathAndTakesEitherRootSpelling) {
  ExpectQuietSuccess(Cereg({"set", "HKEY_CURRENT_USER\\A\\B\\C", "", "REG_SZ", "default"}));
  ExpectQuietSuccess(Cereg({"set", "hkcu\\a\\b\\c\\", "x", "REG_DWORD", "1"}));
  EXPECT_EQ(Read(HKEY_CURRENT_USER, u"A\\B\\C", u"").bytes, Utf16Bytes(u"default"));
  EXPECT_EQ(Read(HKEY_CURRENT_USER, u"A\\B\\C", u"x").bytes, Bytes({1, 0, 0, 0}));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"A"));
}

// Every refusal is one line naming the problem, and the registry stays as it was.
TEST_F(EditTest, BadInputIsRefusedWithOneLineAndChangesNothing) {
  Set(Key(u"Existing"), u"kept", REG_SZ, Utf16Bytes(u"here"));
  Key(u"Existing\\Child");
  struct Case {
    std::vector<std::string> arguments;
    const char* problem;
  } cases[] = {
      {{"set", "HKLM\\New", "v", "REG_FOO", "1"}, "unknown type 'REG_FOO'"},
      {{"set", "HKLM\\New", "v", "REG_DWORD", "12x"}, "bad number '12x'"},
      {{"set", "HKLM\\New", "v", "REG_DWORD", ""}, "bad number ''"},
      {{"set", "HKLM\\New", "v", "REG_DWORD", "0x"}, "bad number '0x'"},
      {{"set", "HKLM\\New", "v", "REG_DWORD", "4294967296"}, "bad number '4294967296'"},
      {{"set", "HKLM\\New", "v", "REG_DWORD", "-2147483649"}, "bad number '-2147483649'"},
      {{"set", "HKLM\\New", "v", "REG_DWORD", "0x100000000"}, "bad number '0x100000000'"},
      {{"set", "HKLM\\New", "v", "REG_DWORD", "1.5"}, "bad number '1.5'"},
      {{"set", "HKLM\\New", "v", "REG_BINARY", "0g"}, "bad hex bytes '0g'"},
      {{"set", "HKLM\\New", "v", "REG_BINARY", "012"}, "bad hex bytes '012'"},
      {{"set", "HKLM\\New", "v", "REG_BINARY", "01,,02"}, "bad hex bytes '01,,02'"},
      {{"set", "HKLM\\New", "v", "REG_BINARY", "01,"}, "bad hex bytes '01,'"},
      {{"set", "HKLM\\New", "v", "REG_BINARY", "100"}, "bad hex bytes '100'"},
      {{"set", "HKXX\\New", "v", "REG_SZ", "x"}, "unknown root 'HKXX'"},
      {{"set", "HKLM\\New\\\\Gap", "v", "REG_SZ", "x"}, "empty key name"},
      {{"set", "HKLM\\New", "v", "REG_SZ"}, "DATA is required"},
      {{"query", "HKLM\\Missing"}, "no such key: HKEY_LOCAL_MACHINE\\Missing"},
      {{"query", "HKLM\\Existing", "gone"}, "no such value: 'gone' in HKEY_LOCAL_MACHINE\\Existing"},
      {{"query", "HKLM\\Existing", ""}, "no such value: (default)"},
      {{"delete", "HKLM\\Missing"}, "no such key: HKEY_LOCAL_MACHINE\\Missing"},
      {{"delete", "HKLM\\Existing", "gone"}, "no such value: 'gone'"},
      {{"delete", "HKLM\\Missing", "kept"}, "no such key: HKEY_LOCAL_MACHINE\\Missing"},
      {{"delete", "HKLM"}, "a root key cannot be deleted"},
      {{"export", "-", "HKLM\\Missing"}, "no such key: HKEY_LOCAL_MACHINE\\Missing"},
      {{"frobnicate"}, "frobnicate"},
      {{}, "a command is needed"},
  };
  RegistryDump before = DumpRegistry();
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "'" + a + "' ";
    SCOPED_TRACE(shown);
    ExpectOneLineFailure(Cereg(c.arguments), c.problem);
    EXPECT_EQ(DumpRegistry(), before);
  }
}

TEST_F(EditTest, ADeviceRootThatIsNoFolderIsRefused) {
  ProcessRun run = RunCereg({"--device-root", root_.path() + "/none", "set", "HKLM\\A", "v", "REG_SZ", "x"});
  ExpectOneLineFailure(run, "the device root " + root_.path() + "/none is not a folder");
}

TEST_F(EditTest, DeleteRemovesAValueOrAKeyWithItsSubtree) {
  HKEY key = Key(u"Gone\\Deep");
  Set(key, u"a", REG_BINARY, Bytes({1}));
  Set(key, u"b", REG_BINARY, Bytes({2}));
  ExpectQuietSuccess(Cereg({"delete", "HKLM\\gone\\deep", "A"}));
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"Gone\\Deep", u"a").result, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"Gone\\Deep", u"b").bytes, Bytes({2}));
  ExpectQuietSuccess(Cereg({"delete", "HKEY_LOCAL_MACHINE\\Gone"}));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Gone"));
}

TEST_F(EditTest, QueryShowsAKeyItsValueAndTheWholeRegistry) {
  HKEY key = Key(u"Software\\Clock");
  Set(key, u"ClockFileName", REG_SZ, Utf16Bytes(u"Classic"));
  Set(key, u"ClockXPosition", REG_DWORD, Bytes({0xF6, 0xFF, 0xFF, 0xFF}));
  Set(key, u"Odd", REG_DWORD, Bytes({7, 0}));
  Key(u"Software\\Clock\\Skins");
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;  // each must appear, in this order
  } cases[] = {
      {{"query", "HKLM\\Software\\Clock"},
       {"HKEY_LOCAL_MACHINE\\Software\\Clock\n", "ClockFileName", "REG_SZ", "Classic\n", "ClockXPosition", "REG_DWORD",
        "0xfffffff6 (-10)\n", "Odd", "07 00 (2 bytes)\n", "HKEY_LOCAL_MACHINE\\Software\\Clock\\Skins\n"}},
      {{"query", "HKLM\\Software\\Clock", "ClockFileName"},
       {"HKEY_LOCAL_MACHINE\\Software\\Clock\n", "ClockFileName", "Classic\n"}},
      {{"query"},
       {"HKEY_LOCAL_MACHINE\\Software\\Clock\n", "Classic", "HKEY_LOCAL_MACHINE\\Software\\Clock\\Skins\n",
        "HKEY_CURRENT_USER\n", "HKEY_CLASSES_ROOT\n", "HKEY_USERS\n"}},
      {{"query", "HKLM"}, {"HKEY_LOCAL_MACHINE\\Software\\Clock\n", "HKEY_LOCAL_MACHINE\\Software\\Clock\\Skins\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "(whole registry)");
    ProcessRun run = Cereg(c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    size_t at = 0;
    for (const std::string& line : c.lines) {
      size_t found = run.out.find(line, at);
      EXPECT_NE(found, std::string::npos) << "'" << line << "' after position " << at << " in:\n" << run.out;
      if (found != std::string::npos) at = found + line.size();
    }
  }
  // A listing of a root leaves out the keys that are only on the way to others.
  ProcessRun root = Cereg({"query", "HKLM"});
  EXPECT_EQ(root.out.find("HKEY_LOCAL_MACHINE\\Software\n"), std::string::npos) << root.out;
  ProcessRun one = Cereg({"query", "HKLM\\Software\\Clock", "ClockFileName"});
  EXPECT_EQ(one.out.find("ClockXPosition"), std::string::npos);
}

TEST_F(EditTest, QueryJsonCarriesTypesSizesDataAndBytes) {
  HKEY key = Key(u"J");
  Set(key, u"Name", REG_SZ, Utf16Bytes(u"Ωx"));
  Set(key, u"Number", REG_DWORD, Bytes({1, 2, 0, 0}));
  Set(key, u"Short", REG_DWORD, Bytes({1, 2}));
  Set(key, u"", REG_BINARY, Bytes({0xAB}));
  Set(key, u"Multi", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0b\0", 4)));
  // A list without its closing 0 is no list: its bytes are shown, not a part of it.
  Set(key, u"Cut multi", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0b", 3), false));
  Key(u"J\\Sub");
  ProcessRun run = Cereg({"query", "HKLM\\J", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json["keys"].size(), 1u);
  const nlohmann::json& values = json["keys"][0]["values"];
  EXPECT_EQ(json["keys"][0]["key"], "HKEY_LOCAL_MACHINE\\J");
  EXPECT_EQ(json["keys"][0]["subkeys"], nlohmann::json::array({"Sub"}));
  ASSERT_EQ(values.size(), 6u);
  auto expected = [](const char* name, const char* type, int number, int size, const char* hex, nlohmann::json data) {
    return nlohmann::json{{"name", name}, {"type", type}, {"typeNumber", number},
                          {"size", size}, {"hex", hex},   {"data", data}};
  };
  EXPECT_EQ(values[0], expected("Name", "REG_SZ", 1, 6, "a90378000000", "Ωx"));
  EXPECT_EQ(values[1], expected("Number", "REG_DWORD", 4, 4, "01020000", 513));
  EXPECT_EQ(values[2], expected("Short", "REG_DWORD", 4, 2, "0102", nullptr));
  EXPECT_EQ(values[3], expected("", "REG_BINARY", 3, 1, "ab", nullptr));
  EXPECT_EQ(values[4], expected("Multi", "REG_MULTI_SZ", 7, 10, "61000000620000000000", nlohmann::json{"a", "b"}));
  EXPECT_EQ(values[5], expected("Cut multi", "REG_MULTI_SZ", 7, 6, "610000006200", nullptr));
  ProcessRun one = Cereg({"query", "HKLM\\J", "Number", "--json"});
  ASSERT_EQ(one.status, 0) << one.err;
  nlohmann::json value = expected("Number", "REG_DWORD", 4, 4, "01020000", 513);
  value["key"] = "HKEY_LOCAL_MACHINE\\J";
  EXPECT_EQ(nlohmann::json::parse(one.out), value);
}

}  // namespace
