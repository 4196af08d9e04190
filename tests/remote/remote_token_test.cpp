/*
 * Checks the token file on a POSIX system, the comparison of tokens, the reading of the bearer
 * header and the rate limiter. EnsureToken reads the token at a path, or makes one if there is
 * none, while RenewToken puts a new one in its place; each gives back a token or an error, and a
 * notice when junk was replaced. The file's mode counts as well as its content, so the tests set
 * it again after writing the file themselves. The limiter runs on a virtual clock, so its refills
 * need no waiting.
 */
#include "remote/remote_token.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "remote/rate_limiter.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_clock.h"

namespace tarvik::remote {
namespace {

using ::tarvik::testing::TempFolder;

// Gives the permission bits without the file type, so the result can be compared with 0600
// directly. If stat fails, the test is marked failed and the zeroed info gives 0.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(RemoteTokenTest, ATokenIsMadeOnceKeptPrivateAndRenewedOnRequest) {
  TempFolder folder;
  const std::filesystem::path path = TokenPathBeside(folder.path() / "Planinfo.ini");
  EXPECT_EQ(path, folder.path() / "remote-token");
  const TokenRead made = EnsureToken(path);
  ASSERT_TRUE(made.token.has_value()) << made.error;
  // 32 lowercase hex digits of 4 bits each make 128 bits.
  EXPECT_EQ(made.token->size(), 32u);
  EXPECT_EQ(made.token->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(ModeOf(path), 0600u);
  // A second call must read the token back, not make another, or clients holding the first would
  // be shut out.
  EXPECT_EQ(EnsureToken(path).token, made.token);

  const TokenRead renewed = RenewToken(path);
  ASSERT_TRUE(renewed.token.has_value()) << renewed.error;
  EXPECT_NE(renewed.token, made.token);
  EXPECT_EQ(EnsureToken(path).token, renewed.token);
  // Checked again because renewing writes the file once more and must not widen its mode.
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(RemoteTokenTest, AFileOthersMayReadIsNoSecretAndADamagedOneIsReplaced) {
  TempFolder folder;
  const std::filesystem::path path = folder.path() / "remote-token";
  ASSERT_TRUE(EnsureToken(path).token.has_value());
  ::chmod(path.c_str(), 0644);
  // With 0644, the group and others can read the file. The token is neither handed out nor quietly
  // replaced; the error points to renewing it.
  const TokenRead exposed = EnsureToken(path);
  EXPECT_FALSE(exposed.token.has_value());
  EXPECT_NE(exposed.error.find("renew"), std::string::npos) << exposed.error;

  // Truncating a file keeps its mode, so without the chmod that follows it would still be 0644,
  // and the test could meet the refusal above and not the replacement it is after.
  std::ofstream(path, std::ios::trunc) << "not a token\n";
  ::chmod(path.c_str(), 0600);
  const TokenRead replaced = EnsureToken(path);
  ASSERT_TRUE(replaced.token.has_value()) << replaced.error;
  EXPECT_EQ(replaced.token->size(), 32u);
}

// The file is opened as the settings file is: never waiting, and only a regular file is read.
// Whatever is in the way is said, and what holds no token is replaced with a word about it.
TEST(RemoteTokenTest, AFifoOrAFolderIsRefusedAtOnceAndJunkIsReplacedWithANotice) {
  TempFolder folder;
  const std::filesystem::path fifo = folder.path() / "fifo-token";
  // Nothing ever writes to this FIFO. An ordinary open for reading would wait for a writer, and
  // the test would hang here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path directory = folder.path() / "folder-token";
  std::filesystem::create_directory(directory);
  for (const std::filesystem::path& path : {fifo, directory}) {
    const TokenRead read = EnsureToken(path);
    EXPECT_FALSE(read.token.has_value()) << path;
    EXPECT_NE(read.error.find("not a regular file"), std::string::npos) << read.error;
  }

  const std::filesystem::path path = folder.path() / "remote-token";
  // Three kinds of junk: the right length but in capitals, too short, and empty.
  for (const char* junk : {"0123456789ABCDEF0123456789ABCDEF\n", "hello\n", ""}) {
    // The first pass creates the file with whatever mode the umask leaves, so it needs the chmod
    // too before its content is what gets judged.
    std::ofstream(path, std::ios::trunc) << junk;
    ::chmod(path.c_str(), 0600);
    const TokenRead replaced = EnsureToken(path);
    ASSERT_TRUE(replaced.token.has_value()) << replaced.error;
    EXPECT_NE(replaced.notice.find("new token"), std::string::npos) << junk;
    // A good token read back says nothing.
    EXPECT_TRUE(EnsureToken(path).notice.empty());
  }
  std::filesystem::remove(path);
  EXPECT_TRUE(EnsureToken(path).notice.empty()) << "a first token is no news";
}

TEST(RemoteTokenTest, TokensDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i)
    seen.insert(NewToken());
  // The set drops duplicates, so 100 entries mean that no two tokens were alike.
  EXPECT_EQ(seen.size(), 100u);
}

TEST(RemoteTokenTest, OnlyTheSameTokenMatchesAndOnlyABearerHeaderCarriesOne) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  EXPECT_TRUE(TokenMatches(token, token));
  // Wrong in the last digit, one digit short, one too long and wrong in the first digit: the whole
  // text and its length must agree, not just a prefix.
  for (std::string_view wrong :
       {"", "0123456789abcdef0123456789abcdee", "0123456789abcdef0123456789abcde",
        "0123456789abcdef0123456789abcdef0", "1123456789abcdef0123456789abcdef"}) {
    EXPECT_FALSE(TokenMatches(token, wrong)) << wrong;
  }
  // Two empty strings are equal but must not match, or a missing token would let in a client that
  // sends none.
  EXPECT_FALSE(TokenMatches("", "")) << "no token opens nothing";

  struct HeaderCase {
    std::string_view header;
    std::optional<std::string_view> token;
  };
  // The scheme's name matches in any case and blanks around the token are dropped, but a blank
  // must follow the name and something must follow the blank: "Bearer " and "Bearerabc" carry no
  // token.
  const HeaderCase cases[] = {
      {"Bearer abc", "abc"},     {"bearer abc", "abc"},       {"Bearer   abc ", "abc"},
      {"Bearer ", std::nullopt}, {"Basic abc", std::nullopt}, {"abc", std::nullopt},
      {"", std::nullopt},        {"Bearerabc", std::nullopt},
  };
  for (const HeaderCase& c : cases)
    EXPECT_EQ(BearerToken(c.header), c.token) << c.header;
}

TEST(RateLimiterTest, AClientPastItsBurstWaitsUntilItsBucketRefills) {
  ::tarvik::testing::VirtualClock clock;
  // Ten calls a second with a burst of five: a full bucket admits five at once, then gains one
  // every 100 ms.
  RateLimiter limiter(clock, 10, 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(limiter.Admit("127.0.0.1")) << i;
  EXPECT_FALSE(limiter.Admit("127.0.0.1"));
  // The next call fits in 100 ms, which is rounded up to a whole second, so the client isn't told
  // to wait 0.
  EXPECT_EQ(limiter.RetryAfterSeconds("127.0.0.1"), 1);
  EXPECT_TRUE(limiter.Admit("10.0.0.2")) << "another client has its own bucket";
  // 100 ms at ten a second is exactly one call, so the second attempt is refused again.
  clock.Advance(100);
  EXPECT_TRUE(limiter.Admit("127.0.0.1"));
  EXPECT_FALSE(limiter.Admit("127.0.0.1"));
  // Ten seconds would bring 100 calls, but the bucket holds no more than five.
  clock.Advance(10'000);
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(limiter.Admit("127.0.0.1")) << "refilled to its burst, not beyond: " << i;
  EXPECT_FALSE(limiter.Admit("127.0.0.1"));
}

}  // namespace
}  // namespace tarvik::remote
