/*
 * Takes one token file on Windows through its life: made, read back, renewed, filled with junk and
 * replaced. After each change EnsureToken is called again, to show that the new token was really
 * stored and not just returned. Unlike permissions, which aren't looked at here, line ends matter,
 * so the test writes its files in binary mode.
 */
#include "remote/remote_token.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "tests/support/temp_folder.h"

namespace tarvik::remote {
namespace {

using ::tarvik::testing::TempFolder;

// The token's file on Windows: made from BCryptGenRandom once, kept, replaced whole when renewed
// or when it holds junk; a folder in its place is refused, not replaced.
TEST(RemoteTokenTest, ATokenIsMadeOnceKeptRenewedAndJunkIsReplaced) {
  TempFolder folder;
  const std::filesystem::path path = folder.path() / "remote-token";
  const TokenRead made = EnsureToken(path);
  ASSERT_TRUE(made.token.has_value()) << made.error;
  EXPECT_EQ(made.token->size(), 32u);
  EXPECT_EQ(made.token->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(EnsureToken(path).token, made.token);

  const TokenRead renewed = RenewToken(path);
  ASSERT_TRUE(renewed.token.has_value()) << renewed.error;
  EXPECT_NE(renewed.token, made.token);
  EXPECT_EQ(EnsureToken(path).token, renewed.token);

  // The first has the right length but capital digits, the second is too short and the last is
  // empty.
  for (const char* junk : {"0123456789ABCDEF0123456789ABCDEF\r\n", "hello\n", ""}) {
    std::ofstream(path, std::ios::trunc | std::ios::binary) << junk;
    const TokenRead replaced = EnsureToken(path);
    ASSERT_TRUE(replaced.token.has_value()) << replaced.error;
    EXPECT_NE(replaced.notice.find("new token"), std::string::npos) << junk;
    EXPECT_EQ(EnsureToken(path).token, replaced.token) << junk;
  }
  // Binary mode writes "\r\n" as it stands; text mode would turn it into "\r\r\n". The digits are
  // a good token, so it must be read back and not replaced as junk.
  std::ofstream(path, std::ios::trunc | std::ios::binary) << *renewed.token << "\r\n";
  EXPECT_EQ(EnsureToken(path).token, renewed.token) << "a Windows line end is a line end";

  const std::filesystem::path directory = folder.path() / "folder-token";
  std::filesystem::create_directory(directory);
  const TokenRead refused = EnsureToken(directory);
  EXPECT_FALSE(refused.token.has_value());
  EXPECT_NE(refused.error.find("not a regular file"), std::string::npos) << refused.error;

  // Duplicates would merge in the set and leave fewer than 100.
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i)
    seen.insert(NewToken());
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace tarvik::remote
