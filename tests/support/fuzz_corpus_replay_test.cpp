// Replays the inputs that fuzzing campaigns kept through a fuzz target's own entry point, so that
// every build, plain and sanitised, keeps handling them. Built once per target, with
// ORVANE_FUZZ_CORPUS naming the folder of kept inputs and ORVANE_FUZZ_SUITE the test suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A fuzz target may define LLVMFuzzerInitialize; this weak definition stands in for it where it
// does not. A weak definition, not a weak reference left undefined: Mach-O linkers refuse those.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) { return 0; }

namespace orvane::test_support {
namespace {

TEST(ORVANE_FUZZ_SUITE, EveryKeptInputIsHandled) {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(ORVANE_FUZZ_CORPUS)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty()) << ORVANE_FUZZ_CORPUS;
  int argc = 0;
  char** argv = nullptr;
  LLVMFuzzerInitialize(&argc, &argv);
  for (const auto& input : inputs) {
    std::ifstream file(input, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Named before it runs: an input that crashes ends the process before the test can say so.
    std::fprintf(stderr, "%s\n", input.filename().c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

}  // namespace
}  // namespace orvane::test_support
