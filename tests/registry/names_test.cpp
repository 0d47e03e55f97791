// Key and value names compare without regard to case, beyond ASCII too, and keep
// the case in which they were first written.
#include <algorithm>

#include "registry/registry_fixture.h"

namespace {

using NamesTest = RegistryTest;

struct NamePair {
  const char* what;
  const char16_t* written;
  const char16_t* asked;
  bool same;
};

// Every letter of each block with its lower-case partner, as Unicode's simple
// case folding pairs them, and pairs that only look alike.
const NamePair kPairs[] = {
    {"ASCII", u"Orvane Clock", u"oRVANE cLOCK", true},
    {"Latin-1", u"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ", u"àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ", true},
    {"Latin Extended-A", u"ĀĂĄĆĈĊČĎĐĒĔĖĘĚĜĞĠĢĤĦĨĪĬĮĲĴĶĹĻĽĿŁŃŅŇŊŌŎŐŒŔŖŘŚŜŞŠŢŤŦŨŪŬŮŰŲŴŶŸŹŻŽ",
     u"āăąćĉċčďđēĕėęěĝğġģĥħĩīĭįĳĵķĺļľŀłńņňŋōŏőœŕŗřśŝşšţťŧũūŭůűųŵŷÿźżž", true},
    {"Greek",
     u"ͰͲͶͿΆΈΉΊΌΎΏΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩΪΫϏϘϚϜϞϠϢϤϦϨϪϬϮϴϷϹϺϽϾ"
     u"Ͽ",
     u"ͱͳͷϳάέήίόύώαβγδεζηθικλμνξοπρστυφχψωϊϋϗϙϛϝϟϡϣϥϧϩϫϭϯθϸϲϻͻͼͽ", true},
    {"Cyrillic",
     u"ЀЁЂЃЄЅІЇЈЉЊЋЌЍЎЏАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯѠѢѤѦѨѪѬѮѰѲѴѶѸѺѼѾҀҊҌҎҐҒҔҖҘҚҜҞҠҢҤҦҨҪҬҮҰҲҴҶҸҺҼҾӀӁӃӅӇӉӋӍӐӒӔӖӘӚӜӞӠӢӤӦ"
     u"ӨӪӬӮӰӲӴӶӸӺӼӾԀԂԄԆԈԊԌԎԐԒԔԖԘԚԜԞԠԢԤԦԨԪԬԮ",
     u"ѐёђѓєѕіїјљњћќѝўџабвгдежзийклмнопрстуфхцчшщъыьэюяѡѣѥѧѩѫѭѯѱѳѵѷѹѻѽѿҁҋҍҏґғҕҗҙқҝҟҡңҥҧҩҫҭүұҳҵҷҹһҽҿӏӂӄӆӈӊӌӎӑӓӕӗәӛӝӟӡӣӥӧ"
     u"өӫӭӯӱӳӵӷӹӻӽӿԁԃԅԇԉԋԍԏԑԓԕԗԙԛԝԟԡԣԥԧԩԫԭԯ",
     true},
    {"Armenian", u"ԱԲԳԴԵԶԷԸԹԺԻԼԽԾԿՀՁՂՃՄՅՆՇՈՉՊՋՌՍՎՏՐՑՒՓՔՕՖ", u"աբգդեզէըթժիլխծկհձղճմյնշոչպջռսվտրցւփքօֆ", true},
    {"Latin Extended Additional",
     u"ḀḂḄḆḈḊḌḎḐḒḔḖḘḚḜḞḠḢḤḦḨḪḬḮḰḲḴḶḸḺḼḾṀṂṄṆṈṊṌṎṐṒṔṖṘṚṜṞṠṢṤṦṨṪṬṮṰṲṴṶṸṺṼṾẀẂẄẆẈẊẌẎẐẒẔẠẢẤẦẨẪẬẮẰẲẴẶẸẺẼẾỀỂỄỆỈỊỌỎỐỒỔỖỘỚỜỞỠỢỤỦỨ"
     u"ỪỬỮỰỲỴỶỸỺỼỾ",
     u"ḁḃḅḇḉḋḍḏḑḓḕḗḙḛḝḟḡḣḥḧḩḫḭḯḱḳḵḷḹḻḽḿṁṃṅṇṉṋṍṏṑṓṕṗṙṛṝṟṡṣṥṧṩṫṭṯṱṳṵṷṹṻṽṿẁẃẅẇẉẋẍẏẑẓẕạảấầẩẫậắằẳẵặẹẻẽếềểễệỉịọỏốồổỗộớờởỡợụủứ"
     u"ừửữựỳỵỷỹỻỽỿ",
     true},
    {"fullwidth Latin", u"ＡＢＣＸＹＺ", u"ａｂｃｘｙｚ", true},
    {"final sigma meets capital sigma", u"ΟΔΟΣ", u"οδος", true},
    {"final sigma meets small sigma", u"οδοσ", u"οδος", true},
    {"micro sign meets mu", u"µ-Wert", u"Μ-WERT", true},
    {"long s meets s", u"ſchrift", u"Schrift", true},
    {"capital sharp s meets sharp s", u"Straẞe", u"straße", true},
    {"Greek symbol variants", u"ϐϑϕϖϰϱϵ", u"ΒΘΦΠΚΡΕ", true},
    {"sharp s is not ss", u"Straße", u"Strasse", false},
    {"an accent matters", u"Café", u"Cafe", false},
    {"Cyrillic е is not Latin e", u"Tеst", u"Test", false},
    {"multiplication is not division", u"×", u"÷", false},
    {"Greek omicron is not Latin o", u"Ο", u"O", false},
};

// A key created under one spelling opens under the other exactly when the two
// are the same name, and creating it again under the other opens the first.
TEST_F(NamesTest, KeyNamesCompareWithoutCase) {
  int index = 0;
  for (const NamePair& pair : kPairs) {
    SCOPED_TRACE(pair.what);
    HKEY parent = Key(u"Case\\" + CeUtf8ToUtf16(std::to_string(index++)));
    HKEY first = nullptr;
    ASSERT_EQ(RegCreateKeyExW(parent, pair.written, 0, nullptr, 0, 0, nullptr, &first, nullptr), ERROR_SUCCESS);
    RegCloseKey(first);
    HKEY second = nullptr;
    EXPECT_EQ(RegOpenKeyExW(parent, pair.asked, 0, 0, &second), pair.same ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    if (second) RegCloseKey(second);
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(parent, pair.asked, 0, nullptr, 0, 0, nullptr, &second, &disposition), ERROR_SUCCESS);
    RegCloseKey(second);
    EXPECT_EQ(disposition, pair.same ? DWORD(REG_OPENED_EXISTING_KEY) : DWORD(REG_CREATED_NEW_KEY));
    EXPECT_EQ(SubKeys(parent).size(), pair.same ? 1u : 2u);
    EXPECT_EQ(RegDeleteKeyW(parent, pair.asked), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(parent).size(), pair.same ? 0u : 1u);
  }
}

TEST_F(NamesTest, ValueNamesCompareWithoutCase) {
  HKEY key = Key(u"Values");
  for (const NamePair& pair : kPairs) {
    SCOPED_TRACE(pair.what);
    Set(key, pair.written, REG_BINARY, Bytes({1}));
    EXPECT_EQ(Read(key, pair.asked).result, pair.same ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    Set(key, pair.asked, REG_BINARY, Bytes({2}));
    EXPECT_EQ(Read(key, pair.written).bytes, pair.same ? Bytes({2}) : Bytes({1}));
    EXPECT_EQ(ValueNames(key).size(), pair.same ? 1u : 2u);
    EXPECT_EQ(RegDeleteValueW(key, pair.written), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, pair.asked), pair.same ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS);
  }
}

// The name as first written is the name enumerated, whatever case later calls use.
TEST_F(NamesTest, TheCaseFirstWrittenIsKept) {
  HKEY key = Key(u"Kept\\MiXeD ÄrGeR");
  Set(key, u"ClockFileName", REG_SZ, Utf16Bytes(u"one"));
  Set(key, u"CLOCKFILENAME", REG_SZ, Utf16Bytes(u"two"));
  HKEY again = Key(u"KEPT\\mixed ärger");
  Set(again, u"clockfilename", REG_SZ, Utf16Bytes(u"three"));
  EXPECT_EQ(SubKeys(Key(u"kept")), std::vector<std::u16string>{u"MiXeD ÄrGeR"});
  EXPECT_EQ(ValueNames(key), std::vector<std::u16string>{u"ClockFileName"});
  EXPECT_EQ(Read(key, u"ClockFileName").bytes, Utf16Bytes(u"three"));
  EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE), std::vector<std::u16string>{u"Kept"});
}

// Names are UTF-16 as given: characters outside the BMP and even unpaired
// surrogates come back unit for unit.
TEST_F(NamesTest, NamesKeepEveryCodeUnit) {
  const std::u16string names[] = {u"clock \U0001F570", std::u16string(1, char16_t(0xD800)) + u"lone", u"tab\there",
                                  u"quote\"and\\back"};
  HKEY key = Key(u"Units");
  for (const std::u16string& name : names) {
    HKEY sub = Key(u"Units\\" + name.substr(0, name.find(u'\\')));
    Set(sub, name, REG_BINARY, Bytes({5}));
    EXPECT_EQ(ValueNames(sub), std::vector<std::u16string>{name});
  }
  std::vector<std::u16string> expected;
  for (const std::u16string& name : names) expected.push_back(name.substr(0, name.find(u'\\')));
  std::vector<std::u16string> found = SubKeys(key);
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

}  // namespace
