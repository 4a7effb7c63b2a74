// make_large_history FILE MESSAGES [FOLDERS]: writes a generated history file (large_history.h).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "large_history.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: make_large_history FILE MESSAGES [FOLDERS]\n");
    return 2;
  }
  kv::test::TLargeHistory shape;
  shape.Messages = size_t(std::strtoull(argv[2], nullptr, 10));
  shape.Folders = argc > 3 ? size_t(std::strtoull(argv[3], nullptr, 10)) : 1;
  try {
    kv::test::WriteLargeHistory(std::filesystem::path(argv[1]).u16string(), shape);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_large_history: %s\n", e.what());
    return 1;
  }
  return 0;
}
