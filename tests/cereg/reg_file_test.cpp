// cereg export and import: the .reg text form, a round trip that keeps every type
// and byte, the forms an import accepts, and imports that fail as a whole.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cereg/cereg_fixture.h"

namespace {

using RegFileTest = CeregTest;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A registry with every shape of value the form has to carry.
void Populate(std::vector<HKEY>* keys) {
  auto key = [&](HKEY root, const std::u16string& path) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, 0, nullptr, &k, nullptr), ERROR_SUCCESS);
    keys->push_back(k);
    return k;
  };
  auto set = [](HKEY k, const std::u16string& name, DWORD type, const std::vector<BYTE>& bytes) {
    EXPECT_EQ(RegSetValueExW(k, name.c_str(), 0, type, bytes.data(), DWORD(bytes.size())), ERROR_SUCCESS);
  };
  std::vector<BYTE> long_(300);
  for (size_t i = 0; i < long_.size(); ++i) long_[i] = static_cast<BYTE>(i * 13);
  HKEY clock = key(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Today\\Items\\Orvane Velmora Clock");
  set(clock, u"ClockFileName", REG_SZ, Utf16Bytes(u"Classic"));
  set(clock, u"ClockXPosition", REG_DWORD, Bytes({0xF6, 0xFF, 0xFF, 0xFF}));
  set(clock, u"ShowSecondHand", REG_DWORD, Bytes({1, 0, 0, 0}));
  HKEY odd = key(HKEY_LOCAL_MACHINE, u"Software\\Odd Shapes ÄÖ");
  set(odd, u"", REG_SZ, Utf16Bytes(u"the default"));
  set(odd, u"unterminated", REG_SZ, Utf16Bytes(u"abc", false));
  set(odd, u"odd size", REG_SZ, Bytes({'a', 0, 'b'}));
  set(odd, u"empty string", REG_SZ, {});
  set(odd, u"zero inside", REG_SZ, Utf16Bytes(std::u16string(u"a\0b", 3)));
  set(odd, u"line break", REG_SZ, Utf16Bytes(u"one\ntwo"));
  set(odd, u"quote \" and \\ back", REG_SZ, Utf16Bytes(u"say \"hi\" \\ bye"));
  set(odd, u"Ωμέγα", REG_SZ, Utf16Bytes(u"Кириллица ✓ \U0001F570"));
  set(odd, u"two-byte dword", REG_DWORD, Bytes({0x34, 0x12}));
  set(odd, u"empty dword", REG_DWORD, {});
  set(odd, u"binary", REG_BINARY, Bytes({0, 1, 0xFF}));
  set(odd, u"empty binary", REG_BINARY, {});
  set(odd, u"long binary", REG_BINARY, long_);
  set(odd, u"expand", REG_EXPAND_SZ, Utf16Bytes(u"%windir%\\x"));
  set(odd, u"multi", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0b\0", 4)));
  set(odd, u"qword", REG_QWORD, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  set(odd, u"none", REG_NONE, {});
  set(odd, u"big type", 0xFFFFFFFF, Bytes({9}));
  key(HKEY_LOCAL_MACHINE, u"Software\\Empty Key");
  key(HKEY_LOCAL_MACHINE, u"Software\\Brackets [x] here");
  set(HKEY_CURRENT_USER, u"at the root", REG_BINARY, Bytes({5}));
  set(key(HKEY_USERS, u"Default\\Control Panel"), u"v", REG_DWORD, Bytes({2, 0, 0, 0}));
}

// An export read back into a fresh device root gives the same registry: every key
// (empty ones too), every value with its type, size and bytes, in the same order.
TEST_F(RegFileTest, ExportThenImportIntoAFreshRootKeepsEverything) {
  Populate(&keys_);
  RegistryDump original = DumpRegistry();
  std::string file = root_.path() + "/all.reg";
  ExpectQuietSuccess(Cereg({"export", file}));
  std::string text = FileText(file);
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
  ProcessRun toStdout = Cereg({"export", "-"});
  EXPECT_EQ(toStdout.status, 0);
  EXPECT_EQ(toStdout.out, text);

  TempDeviceRoot fresh;
  ProcessRun import = RunCereg({"--device-root", fresh.path(), "import", file});
  ExpectQuietSuccess(import);
  EXPECT_EQ(DumpRegistry(), original);
  // And the copy exports to the same text.
  ProcessRun again = RunCereg({"--device-root", fresh.path(), "export", "-"});
  EXPECT_EQ(again.out, text);
  CeSetDeviceRoot(root_.path().c_str());
}

// The values whose bytes the quoted form can carry are written in it; the others
// as hex, so nothing is lost.
TEST_F(RegFileTest, ExportWritesTheReadableFormsWhereTheyAreExact) {
  Populate(&keys_);
  ProcessRun run = Cereg({"export", "-", "HKLM\\Software"});
  ASSERT_EQ(run.status, 0) << run.err;
  const char* expectedLines[] = {
      "[HKEY_LOCAL_MACHINE\\Software]\n",
      "[HKEY_LOCAL_MACHINE\\Software\\Brackets [x] here]\n\n",
      "[HKEY_LOCAL_MACHINE\\Software\\Empty Key]\n\n",
      "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items\\Orvane Velmora Clock]\n"
      "\"ClockFileName\"=\"Classic\"\n"
      "\"ClockXPosition\"=dword:fffffff6\n"
      "\"ShowSecondHand\"=dword:00000001\n",
      "@=\"the default\"\n",
      "\"unterminated\"=hex(1):61,00,62,00,63,00\n",
      "\"odd size\"=hex(1):61,00,62\n",
      "\"empty string\"=hex(1):\n",
      "\"zero inside\"=hex(1):61,00,00,00,62,00,00,00\n",
      "\"line break\"=hex(1):6f,00,6e,00,65,00,0a,00,74,00,77,00,6f,00,00,00\n",
      "\"quote \\\" and \\\\ back\"=\"say \\\"hi\\\" \\\\ bye\"\n",
      "\"Ωμέγα\"=\"Кириллица ✓ \xF0\x9F\x95\xB0\"\n",
      "\"two-byte dword\"=hex(4):34,12\n",
      "\"empty dword\"=hex(4):\n",
      "\"binary\"=hex:00,01,ff\n",
      "\"empty binary\"=hex:\n",
      "\"long binary\"=hex:00,0d,1a,",
      ",\\\n  ",
      "\"expand\"=hex(2):25,00,77,00",
      "\"multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n",
      "\"qword\"=hex(b):01,02,03,04,05,06,07,08\n",
      "\"none\"=hex(0):\n",
      "\"big type\"=hex(ffffffff):09\n",
  };
  size_t at = 0;
  for (const char* line : expectedLines) {
    size_t found = run.out.find(line, at);
    EXPECT_NE(found, std::string::npos) << "missing, in order: " << line << "\nin:\n" << run.out;
    if (found != std::string::npos) at = found;
  }
  // Hex lines are wrapped to fit 80 columns.
  size_t start = 0;
  while (start < run.out.size()) {
    size_t end = run.out.find('\n', start);
    EXPECT_LE(end - start, 80u) << run.out.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_EQ(run.out.find("HKEY_CURRENT_USER"), std::string::npos);  // only the key asked for
}

struct ImportCase {
  const char* what;
  std::string text;
};

std::string Utf16LeWithBom(const std::string& utf8) {
  std::u16string units = CeUtf8ToUtf16(utf8);
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// The forms an import takes, each giving the same registry.
TEST_F(RegFileTest, ImportTakesEveryFormOfTheTextFile) {
  const std::string body =
      "\n; a comment\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Imp]\n"
      "\"Text\"=\"Grüße \\\"quoted\\\" \\\\ back\"\n"
      "@=\"default\"\n"
      "\"Number\"=dword:0000001F\n"
      "\"Bytes\"=hex:01,02,\\\n"
      "    03,ff\n"
      "\"Expand\"=hex(2):25,00,00,00\n"
      "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\n"
      "\"Short\"=hex(4):07,00\n"
      "\"Spaces\" = \"around the equals sign\"\n"
      "\n"
      "[HKLM\\Software\\Imp\\Sub]\n";
  std::string crlf;
  for (char c : "Windows Registry Editor Version 5.00\n" + body) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const ImportCase cases[] = {
      {"version 5 header", "Windows Registry Editor Version 5.00\n" + body},
      {"REGEDIT4 header", "REGEDIT4\n" + body},
      {"UTF-8 byte order mark", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n" + body},
      {"UTF-16LE with byte order mark", Utf16LeWithBom("Windows Registry Editor Version 5.00\r\n" + body)},
      {"CRLF line ends", crlf},
  };
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDeviceRoot fresh;
    std::string file = fresh.path() + "/in.reg";
    fresh.WriteFile("in.reg", c.text);
    ExpectQuietSuccess(
        RunCereg({"--device-root", fresh.path(), "import", file}));
    const std::u16string key = u"Software\\Imp";
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, key, u"Text").bytes, Utf16Bytes(u"Grüße \"quoted\" \\ back"));
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, key, u"").bytes, Utf16Bytes(u"default"));
    Stored number = Read(HKEY_LOCAL_MACHINE, key, u"Number");
    EXPECT_EQ(number.type, DWORD(REG_DWORD));
    EXPECT_EQ(number.bytes, Bytes({0x1F, 0, 0, 0}));
    Stored bytes = Read(HKEY_LOCAL_MACHINE, key, u"Bytes");
    EXPECT_EQ(bytes.type, DWORD(REG_BINARY));
    EXPECT_EQ(bytes.bytes, Bytes({1, 2, 3, 0xFF}));
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, key, u"Expand").type, DWORD(REG_EXPAND_SZ));
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, key, u"Qword").type, DWORD(REG_QWORD));
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, key, u"Short").bytes, Bytes({7, 0}));
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, key, u"Spaces").bytes, Utf16Bytes(u"around the equals sign"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Imp\\Sub"));
  }
  CeSetDeviceRoot(root_.path().c_str());
}

TEST_F(RegFileTest, ImportDeletesWhatTheFileDeletes) {
  HKEY keep = Key(u"Keep");
  Set(keep, u"stay", REG_BINARY, Bytes({1}));
  Set(keep, u"go", REG_BINARY, Bytes({2}));
  Set(Key(u"Doomed\\Deep"), u"x", REG_BINARY, Bytes({3}));
  std::string text =
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_LOCAL_MACHINE\\Keep]\n"
      "\"go\"=-\n"
      "\"never there\"=-\n\n"
      "[-HKEY_LOCAL_MACHINE\\Doomed]\n\n"
      "[-HKEY_LOCAL_MACHINE\\Never\\There]\n";
  ExpectQuietSuccess(Cereg({"import", "-"}, text));
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"Keep", u"stay").bytes, Bytes({1}));
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, u"Keep", u"go").result, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Doomed"));
}

// A file with any bad line is refused whole: one line naming the file, the line
// and the problem, and the registry as it was, also when the bad line comes
// after good ones.
TEST_F(RegFileTest, AMalformedFileIsRefusedWholeWithItsLineNumber) {
  Set(Key(u"Existing"), u"kept", REG_SZ, Utf16Bytes(u"here"));
  const std::string header = "Windows Registry Editor Version 5.00\n";
  const std::string good = "[HKEY_LOCAL_MACHINE\\New]\n\"a\"=\"b\"\n[-HKEY_LOCAL_MACHINE\\Existing]\n";  // lines 2-4
  struct Case {
    const char* what;
    std::string text;
    std::string problem;
  } cases[] = {
      {"no header", "[HKEY_LOCAL_MACHINE\\New]\n", ":1: not a .reg file"},
      {"another header", "REGEDIT5\n" + good, ":1: not a .reg file"},
      {"empty file", "", ":1: not a .reg file"},
      {"a stray line", header + good + "garbage\n", ":5: cannot read this line"},
      {"an open section", header + good + "[HKEY_LOCAL_MACHINE\\X\n", ":5: a section line must end with ']'"},
      {"an unknown root", header + good + "[HKEY_NOWHERE\\X]\n", ":5: bad key 'HKEY_NOWHERE\\X': unknown root"},
      {"an empty key name", header + good + "[HKLM\\A\\\\B]\n", ":5: bad key 'HKLM\\A\\\\B': empty key name"},
      {"a value before any section", header + "\"a\"=\"b\"\n", ":2: value line outside a [KEY] section"},
      {"a value under a deletion", header + "[-HKLM\\Existing]\n\"a\"=\"b\"\n", ":3: value line under a [-KEY]"},
      {"a bad dword", header + good + "[HKLM\\N]\n\"n\"=dword:xyz\n", ":6: bad dword 'xyz'"},
      {"a dword too long", header + good + "[HKLM\\N]\n\"n\"=dword:123456789\n", ":6: bad dword '123456789'"},
      {"an unterminated string", header + good + "[HKLM\\N]\n\"n\"=\"open\n", ":6: the string has no closing quote"},
      {"an unterminated name", header + good + "[HKLM\\N]\n\"open=\"x\"\n", ":6: expected '='"},
      {"an unknown escape", header + good + "[HKLM\\N]\n\"n\"=\"a\\nb\"\n", ":6: unknown escape '\\n'"},
      {"text after a string", header + good + "[HKLM\\N]\n\"n\"=\"a\" x\n",
       ":6: unexpected text after the closing quote"},
      {"a bad hex byte", header + good + "[HKLM\\N]\n\"n\"=hex:01,zz\n", ":6: bad hex byte 'zz'"},
      {"a hex byte too long", header + good + "[HKLM\\N]\n\"n\"=hex:01,123\n", ":6: bad hex byte '123'"},
      {"a trailing comma", header + good + "[HKLM\\N]\n\"n\"=hex:01,\n", ":6: bad hex byte ''"},
      {"a bad hex type", header + good + "[HKLM\\N]\n\"n\"=hex(zz):01\n", ":6: bad type in 'hex(zz):'"},
      {"a continuation at the end", header + good + "[HKLM\\N]\n\"n\"=hex:01,\\\n",
       ":6: the hex data goes on past the end"},
      {"unknown data", header + good + "[HKLM\\N]\n\"n\"=qword:1\n", ":6: unknown value data 'qword:1'"},
      {"no equals sign", header + good + "[HKLM\\N]\n\"n\" \"x\"\n", ":6: expected '=' after the value name"},
      {"deleting a root", header + good + "[-HKEY_LOCAL_MACHINE]\n", ":5: a root key cannot be deleted"},
      {"bad UTF-8", header + good + "[HKLM\\\xC3\x28]\n", ":5: the line is not valid UTF-8"},
      {"a name too long", header + good + "[HKLM\\" + std::string(256, 'k') + "]\n", ":5: bad key"},
      {"a NUL in a key name", header + good + std::string("[HKLM\\Software\\Reg\0Probe]\n", 26),
       ":5: a key name cannot hold a NUL character"},
      {"a NUL in a value name", header + good + "[HKLM\\N]\n" + std::string("\"A\0B\"=\"x\"\n", 10),
       ":6: a value name cannot hold a NUL character"},
  };
  RegistryDump before = DumpRegistry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = root_.path() + "/bad.reg";
    root_.WriteFile("bad.reg", c.text);
    ExpectOneLineFailure(Cereg({"import", file}), file + c.problem);
    EXPECT_EQ(DumpRegistry(), before);
    ExpectOneLineFailure(Cereg({"import", "-"}, c.text), "<stdin>" + c.problem);
    EXPECT_EQ(DumpRegistry(), before);
  }
  ExpectOneLineFailure(Cereg({"import", root_.path() + "/missing.reg"}),
                       "cannot read " + root_.path() + "/missing.reg");
  ExpectOneLineFailure(Cereg({"import", "-"}, std::string("\xFF\xFEW\x00\x00\xD8\n\x00", 8)), "unpaired surrogate");
  EXPECT_EQ(DumpRegistry(), before);
}

// A change that the registry refuses while the file is applied undoes the changes
// made before it.
TEST_F(RegFileTest, AFailureWhileApplyingUndoesTheWholeImport) {
  std::string text =
      "Windows Registry Editor Version 5.00\n"
      "[HKEY_LOCAL_MACHINE\\First]\n"
      "\"a\"=\"b\"\n"
      "[HKEY_LOCAL_MACHINE\\Second]\n"
      "\"" +
      std::string(16384, 'n') + "\"=\"too long a name\"\n";
  RegistryDump before = DumpRegistry();
  ExpectOneLineFailure(Cereg({"import", "-"}, text), "<stdin>:5: cannot set a value of HKEY_LOCAL_MACHINE\\Second");
  EXPECT_EQ(DumpRegistry(), before);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"First"));
}

TEST_F(RegFileTest, EveryCommandHasHelp) {
  for (const char* command : {"query", "set", "delete", "export", "import"}) {
    SCOPED_TRACE(command);
    ProcessRun run = Cereg({command, "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(std::string("Usage: cereg ") + command), std::string::npos) << run.out;
  }
  ProcessRun top = Cereg({"--help"});
  EXPECT_EQ(top.status, 0);
  EXPECT_NE(top.out.find("--device-root"), std::string::npos);
}

}  // namespace
