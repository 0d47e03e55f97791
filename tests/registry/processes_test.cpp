// The registry between processes: writers in several processes at once lose
// nothing and wait for one another, and a writer killed in the middle of its
// work leaves a sound database that holds every write it had seen succeed.
#include <ceemu_registry.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <random>
#include <set>

#include "registry/child.h"
#include "registry/registry_fixture.h"

namespace {

using ProcessesTest = RegistryTest;

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string answer = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK) {
      answer.clear();
      while (sqlite3_step(stmt) == SQLITE_ROW) answer += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      sqlite3_finalize(stmt);
    }
  }
  sqlite3_close(db);
  return answer;
}

// Reads the child's acknowledgements ("i\n" lines) until `enough` have come, or
// until the pipe ends when `enough` is 0.
std::set<unsigned> ReadAcknowledgements(int fd, size_t enough, std::string* partial) {
  std::set<unsigned> seen;
  char buffer[4096];
  while (enough == 0 || seen.size() < enough) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    partial->append(buffer, static_cast<size_t>(got));
    size_t end;
    while ((end = partial->find('\n')) != std::string::npos) {
      seen.insert(static_cast<unsigned>(std::stoul(partial->substr(0, end))));
      partial->erase(0, end + 1);
    }
  }
  return seen;
}

// Checks every value a writer of `tag` left: each must hold exactly the bytes of
// its write number. Returns the write numbers found.
std::set<unsigned> CheckWrites(const std::string& tag) {
  std::set<unsigned> found;
  for (unsigned slot = 0; slot < 8; ++slot) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ChildKeyPath(tag, slot).c_str(), 0, 0, &key) != ERROR_SUCCESS) continue;
    for (DWORD index = 0;; ++index) {
      WCHAR name[64];
      DWORD length = 64;
      DWORD type = 0;
      BYTE data[2048];
      DWORD size = sizeof data;
      LONG result = RegEnumValueW(key, index, name, &length, nullptr, &type, data, &size);
      if (result == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(result, ERROR_SUCCESS);
      if (result != ERROR_SUCCESS) break;
      std::string text = CeUtf16ToUtf8(std::u16string(name, length));
      unsigned i = static_cast<unsigned>(std::stoul(text.substr(tag.size() + 1)));
      EXPECT_EQ(type, DWORD(REG_BINARY)) << text;
      EXPECT_EQ(std::vector<BYTE>(data, data + size), ChildData(tag, i)) << text;
      EXPECT_EQ(ChildKeyPath(tag, i), ChildKeyPath(tag, slot)) << text;
      found.insert(i);
    }
    RegCloseKey(key);
  }
  return found;
}

// Two writers and two read-modify-write incrementers start together on a fresh
// device root (so that they also race to lay out the new database). Every write
// is there afterwards, and the counter counts every increment: the transactions
// of different processes did not interleave.
TEST_F(ProcessesTest, WritersInSeveralProcessesAtOnceLoseNothing) {
  constexpr unsigned kWrites = 150;
  constexpr unsigned kIncrements = 100;
  Child children[] = {
      StartChild({"write", root_.path(), "A", std::to_string(kWrites)}),
      StartChild({"write", root_.path(), "B", std::to_string(kWrites)}),
      StartChild({"increment", root_.path(), std::to_string(kIncrements)}),
      StartChild({"increment", root_.path(), std::to_string(kIncrements)}),
  };
  for (Child& child : children) {
    ASSERT_GT(child.pid, 0);
    std::string partial;
    ReadAcknowledgements(child.output, 0, &partial);  // keeps the pipe from filling up
    EXPECT_EQ(WaitChild(child), 0);
  }
  for (const char* tag : {"A", "B"}) {
    SCOPED_TRACE(tag);
    std::set<unsigned> found = CheckWrites(tag);
    EXPECT_EQ(found.size(), kWrites);
    EXPECT_EQ(found.empty() ? 0u : *found.rbegin(), kWrites - 1);
  }
  HKEY counter = Key(u"Counter");
  Stored total = Read(counter, u"value");
  ASSERT_EQ(total.bytes.size(), 4u);
  DWORD value = 0;
  std::memcpy(&value, total.bytes.data(), 4);
  EXPECT_EQ(value, 2 * kIncrements);
  EXPECT_EQ(IntegrityCheck(CeRegistryDatabasePath()), "ok");
}

// A writer is killed with SIGKILL after a random number of acknowledged writes,
// four times over on the same database. After each kill the database passes
// SQLite's integrity check, every acknowledged write is there with its exact
// bytes, and no write is there in part.
TEST_F(ProcessesTest, AWriterKilledMidWriteLosesNoAcknowledgedWrite) {
  constexpr unsigned kSeed = 20261218;
  std::mt19937 random(kSeed);
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  for (int round = 0; round < 4; ++round) {
    std::string tag = "K" + std::to_string(round);
    size_t enough = std::uniform_int_distribution<size_t>(20, 250)(random);
    SCOPED_TRACE(testing::Message() << "round " << round << ", killed after " << enough << " writes");
    Child child = StartChild({"write", root_.path(), tag, "0"});
    ASSERT_GT(child.pid, 0);
    std::string partial;
    std::set<unsigned> acknowledged = ReadAcknowledgements(child.output, enough, &partial);
    ASSERT_GE(acknowledged.size(), enough) << "the writer stopped early";
    kill(child.pid, SIGKILL);
    std::set<unsigned> late = ReadAcknowledgements(child.output, 0, &partial);
    acknowledged.insert(late.begin(), late.end());
    EXPECT_EQ(WaitChild(child), -SIGKILL);

    EXPECT_EQ(IntegrityCheck(CeRegistryDatabasePath()), "ok");
    std::set<unsigned> found = CheckWrites(tag);
    for (unsigned i : acknowledged) EXPECT_TRUE(found.count(i)) << "acknowledged write " << i << " is missing";
    // At most the one write under way when the process died is there unacknowledged.
    EXPECT_LE(found.size(), acknowledged.size() + 1);
  }
}

}  // namespace
