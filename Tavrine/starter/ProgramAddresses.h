#pragma once
// The program's own addresses ("tavrine://...", an e-mailed link) as a start
// is given them, how they are handed to a program, and where a later start
// reaches the running one. Nothing of Qt: the starter the desktop entry runs
// (tavrine-start) takes them as the program does. Safe for concurrent use but
// for takeProgramAddresses, which changes the arguments it is given.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

// The longest address the program opens, in bytes.
inline constexpr std::size_t kLongestProgramAddress = 4096;

// Whether `text` begins with the program's scheme, "tavrine://", in any letter case.
bool hasProgramScheme(std::string_view text);
// Whether `text` is one of the program's addresses: its scheme in any letter
// case, one line (no control character), at most kLongestProgramAddress bytes.
bool isProgramAddress(std::string_view text);

// The addresses a start was given: those it opens, their scheme in lower
// case, and the lengths of those of its scheme it refuses (too long, or not
// one line), in the order given.
struct StartAddresses {
  std::vector<std::string> addresses;
  std::vector<std::size_t> refused;
  bool empty() const { return addresses.empty() && refused.empty(); }
};

// Takes every argument of the program's scheme out of a start's arguments,
// the first thing a start does: /proc/<pid>/cmdline, which every local user
// reads, would show an e-mailed link's one-time code for the whole run.
// Their bytes are blanked where the kernel shows them, a refused one's too;
// the other arguments move up and `argc` counts them.
StartAddresses takeProgramAddresses(int& argc, char** argv);

// What a program refused is told as: the reason in words.
std::string whyAddressRefused(std::size_t length);

// The hand-over of a start's addresses, one line each: "open <address>",
// "refused <length>". Read back by readHandOverLine, which adds a line's
// address or refusal to `into`; false for a line that is neither.
std::string handOverLines(const StartAddresses& addresses);
bool readHandOverLine(std::string_view line, StartAddresses& into);

// The environment variable naming the descriptor (a pipe's end) on which a
// program the starter started reads the hand-over lines, and the most of
// them it reads.
inline constexpr const char* kHandOverFdVariable = "TAVRINE_HAND_OVER_FD";
inline constexpr std::size_t kLongestHandOver = 64 << 10;
// The lines handed over on that descriptor, read to its end and closed, the
// variable removed; none where it is unset or names no pipe.
StartAddresses takeHandedOverAddresses();

// Where a later start reaches the program that runs on `dataFolder`: a
// socket in it ("instance.socket", the user's alone), or, where that path is
// too long for a socket, "tavrine-<hash>.socket" in `runtimeFolder` when that
// is a folder of the user's alone; empty where neither serves.
std::string instanceSocketPathFor(const std::string& dataFolder, const char* runtimeFolder);

}  // namespace tavrine
