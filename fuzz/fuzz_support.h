// What several fuzz programs share: a stream over the input's bytes without a copy per open, the
// choice of the runs that take the slower checks, and base files named from outside.
#pragma once

#include <iconv.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/stream.h"

namespace kv::fuzz {

// A stream over bytes that outlive it. Opening a file used to copy the whole input each time,
// which cost more than reading it.
class TViewStream final : public IReadStream {
 public:
  explicit TViewStream(std::string_view bytes) : FBytes(bytes) {}
  uint64_t Size() const override { return FBytes.size(); }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    if (offset >= FBytes.size()) return 0;
    const size_t n = std::min(count, size_t(FBytes.size() - offset));
    std::memcpy(buffer, FBytes.data() + offset, n);
    return n;
  }

 private:
  std::string_view FBytes;
};

// A stream over a base file with a patch laid over it at `at`; the base is never copied.
class TPatchedStream final : public IReadStream {
 public:
  TPatchedStream(std::string_view base, size_t at, std::string_view patch)
      : FBase(base), FAt(std::min(at, base.size())), FPatch(patch.substr(0, base.size() - FAt)) {}
  uint64_t Size() const override { return FBase.size(); }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    if (offset >= FBase.size()) return 0;
    const size_t n = std::min(count, size_t(FBase.size() - offset));
    auto* out = static_cast<char*>(buffer);
    std::memcpy(out, FBase.data() + offset, n);
    // The part of the patch inside [offset, offset + n).
    const size_t from = std::max<uint64_t>(offset, FAt), to = std::min(offset + n, FAt + FPatch.size());
    if (from < to) std::memcpy(out + (from - offset), FPatch.data() + (from - FAt), to - from);
    return n;
  }

 private:
  std::string_view FBase;
  size_t FAt;
  std::string_view FPatch;
};

// FNV-1a of the input: a choice among checks of equal cost that the same input always makes.
inline uint64_t InputHash(const uint8_t* data, size_t size) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
  return h;
}

// Whether this run of the target takes its slower checks (threads, repeated passes): the first
// run of the program, so that replaying a finding (one input, one run) takes every check, and
// every `every`-th run after it. A share chosen by the input's own bytes does not stay a share:
// the slower checks reach features the others do not, so the inputs that take them gather in
// the corpus and run far more often (45 % of a .dbx corpus after a minute, for one input in 16).
inline bool SlowerChecks(unsigned every) {
  static uint64_t runs = 0;
  return runs++ % every == 0;
}

// The files named by KOLVANE_FUZZ_BASES (paths separated by ':'), read once. libFuzzer cuts
// every input, seeds included, to the campaign's length limit; scripts/fuzz.sh names a target's
// large real files here as well, so that short inputs can patch them whole.
inline const std::vector<std::string>& BaseFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    const char* list = std::getenv("KOLVANE_FUZZ_BASES");
    std::string_view rest = list ? list : "";
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string path(rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
      std::ifstream in(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      if (in && !bytes.str().empty()) out.push_back(bytes.str());
    }
    return out;
  }();
  return files;
}

// Keeps the iconv modules of the charsets that header decoding opens afresh for every text (the
// Unicode forms, whose converters cannot be used twice, and those of our ISO-2022-JP decoder)
// loaded for the life of the program: glibc unloads a module when its last converter closes, and
// loading it again for every input cost more than the rest of the input.
inline void KeepCharsetModulesLoaded() {
  static constexpr const char* kCharsets[] = {"EUC-JP-MS", "CP932", "UTF-7", "UTF-16", "UTF-32",
                                              "UCS-2",     "UCS-4", "UNICODE", "ISO-10646"};
  // Never closed, and held where the leak checker sees them.
  static iconv_t kept[std::size(kCharsets)];
  static const bool opened = [] {
    for (size_t k = 0; k < std::size(kCharsets); ++k) kept[k] = iconv_open("UTF-16LE", kCharsets[k]);
    return true;
  }();
  (void)opened;
}

}  // namespace kv::fuzz
