#include "Tavrine/starter/ProgramAddresses.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crypto/Crypto.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

// Each argument of the scheme, in any letter case, leaves the arguments with
// its bytes blanked: taken (its scheme in lower case) where it is one line of
// at most 4,096 bytes, refused by its length otherwise; the rest keep their order.
TEST(StartAddresses, EveryArgumentOfTheSchemeLeavesTheArgumentsTakenOrRefused) {
  const std::string link = "identity/action?mode=verifyEmail&oobCode=one-time-code";
  const std::string longest = "tavrine://" + std::string(kLongestProgramAddress - 10, 'a');
  const struct {
    const char* name;
    std::vector<std::string> args;  // after the program's name
    std::vector<std::string> kept, taken;
    std::vector<std::size_t> refused;
  } rows[] = {
      {"lower case", {"--quit-after", "tavrine://" + link, "10"}, {"--quit-after", "10"}, {"tavrine://" + link}, {}},
      {"upper case", {"TAVRINE://" + link}, {}, {"tavrine://" + link}, {}},
      {"mixed case", {"TaVrInE://" + link, "tavrine://" + link}, {}, {"tavrine://" + link, "tavrine://" + link}, {}},
      {"the longest", {longest}, {}, {longest}, {}},
      {"one byte too long", {longest + "a"}, {}, {}, {kLongestProgramAddress + 1}},
      {"far too long", {"x", "Tavrine://" + std::string(20000, 'c')}, {"x"}, {}, {20010}},
      {"not one line", {"tavrine://a\nb"}, {}, {}, {13}},
      {"another scheme", {"https://example.com/tavrine://", "tavrine:/x"}, {"https://example.com/tavrine://", "tavrine:/x"},
       {}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> storage{"Tavrine"};
    storage.insert(storage.end(), row.args.begin(), row.args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    int argc = int(storage.size());
    const StartAddresses got = takeProgramAddresses(argc, argv.data());
    EXPECT_EQ(got.addresses, row.taken);
    EXPECT_EQ(got.refused, row.refused);
    std::vector<std::string> kept;
    for (int i = 1; i < argc; ++i) kept.emplace_back(argv[std::size_t(i)]);
    EXPECT_EQ(kept, row.kept);
    EXPECT_EQ(argv[std::size_t(argc)], nullptr);
    for (std::size_t i = 1; i < storage.size(); ++i)
      if (hasProgramScheme(row.args[i - 1])) {
        EXPECT_EQ(storage[i], std::string(storage[i].size(), '\0')) << "not blanked: argument " << i;
      }
  }
}

// What a refusal says, and the hand-over's lines read back as written; a
// line that is neither an address of the program nor a refusal is no line.
TEST(StartAddresses, TheHandOverLinesReadBackAndARefusalSaysWhy) {
  EXPECT_NE(whyAddressRefused(5000).find("5,000 characters long, and Tavrine opens none longer than 4,096"),
            std::string::npos)
      << whyAddressRefused(5000);
  EXPECT_NE(whyAddressRefused(12).find("not one line"), std::string::npos);
  StartAddresses given;
  given.addresses = {"tavrine://identity/action?oobCode=a", "tavrine://b"};
  given.refused = {5000};
  const std::string lines = handOverLines(given);
  EXPECT_EQ(lines, "open tavrine://identity/action?oobCode=a\nopen tavrine://b\nrefused 5000\n");
  StartAddresses read;
  for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_TRUE(readHandOverLine(std::string_view(lines).substr(at, end - at), read));
  EXPECT_EQ(read.addresses, given.addresses);
  EXPECT_EQ(read.refused, given.refused);
  for (const char* line : {"open https://example.com", "open tavrine://a\tb", "refused", "refused 12x", "raise", ""})
    EXPECT_FALSE(readHandOverLine(line, read)) << line;
  EXPECT_EQ(read.addresses.size(), 2u);
}

// The lines a starter handed over a pipe are read once, whole lines only,
// and the variable naming it is gone; a descriptor that is no pipe is not read.
TEST(StartAddresses, TheAddressesHandedOverAPipeAreReadOnceAndNoOtherDescriptor) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string lines = "open tavrine://identity/action?oobCode=a\nrefused 7000\nopen tavrine://cut-sh";
  ASSERT_EQ(::write(ends[1], lines.data(), lines.size()), ssize_t(lines.size()));
  ::close(ends[1]);
  ::setenv(kHandOverFdVariable, std::to_string(ends[0]).c_str(), 1);
  const StartAddresses handed = takeHandedOverAddresses();
  EXPECT_EQ(handed.addresses, std::vector<std::string>{"tavrine://identity/action?oobCode=a"});
  EXPECT_EQ(handed.refused, std::vector<std::size_t>{7000});
  EXPECT_EQ(std::getenv(kHandOverFdVariable), nullptr);
  EXPECT_EQ(::fcntl(ends[0], F_GETFD), -1) << "the pipe was left open";
  EXPECT_TRUE(takeHandedOverAddresses().empty());

  const auto file = test::makeTempDir("hand-over") / "lines";
  test::writeFile(file, "open tavrine://from-a-file\n");
  const int fd = ::open(file.c_str(), O_RDONLY);
  ::setenv(kHandOverFdVariable, std::to_string(fd).c_str(), 1);
  EXPECT_TRUE(takeHandedOverAddresses().empty());
  ::close(fd);
}

// The socket is in the data folder where its path fits a socket's address;
// else in the user's private runtime folder, one name per data folder; else none.
TEST(StartAddresses, TheSocketIsInTheDataFolderOrThePrivateRuntimeFolder) {
  const std::string shortFolder = "/home/someone/.local/share/tavrine";
  EXPECT_EQ(instanceSocketPathFor(shortFolder, nullptr), shortFolder + "/instance.socket");
  const auto runtime = test::makeTempDir("runtime");
  ::chmod(runtime.c_str(), 0700);
  // Named by the first 8 bytes of the folder's SHA-256, whatever its length
  // (the hash's padding differs around 55, 56 and 64 bytes a block).
  for (const std::size_t length : {110, 119, 120, 127, 128, 183, 184, 191, 192, 300}) {
    const std::string folder = "/home/" + std::string(length - 6, 'x');
    const auto digest = platform::crypto::sha256(platform::crypto::asBytes(folder));
    std::string hex;
    for (std::size_t i = 0; i < 8; ++i) hex += "0123456789abcdef"[digest[i] >> 4], hex += "0123456789abcdef"[digest[i] & 15];
    EXPECT_EQ(instanceSocketPathFor(folder, runtime.c_str()), runtime.string() + "/tavrine-" + hex + ".socket")
        << length;
  }
  const std::string longFolder = "/home/" + std::string(120, 'x') + "/tavrine";
  ::chmod(runtime.c_str(), 0755);
  EXPECT_EQ(instanceSocketPathFor(longFolder, runtime.c_str()), "");
  EXPECT_EQ(instanceSocketPathFor(longFolder, nullptr), "");
}

}  // namespace
}  // namespace tavrine
