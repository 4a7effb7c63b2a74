// Outlook Express folder files held in memory for the readers' tests: opened by name, as the
// platform would open them, and refused like a missing file when absent.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/stream.h"
#include "formats/oe_reader.h"

namespace kv::test {

struct MemoryFiles {
  std::map<std::u16string, std::string> Files;
  TOEFiles Access() {
    return {[this](const std::u16string& path) -> std::unique_ptr<IReadStream> {
              auto it = Files.find(path);
              if (it == Files.end()) throw EKolvaneError(std::string("cannot open file"));
              return std::make_unique<TMemoryReadStream>(it->second);
            },
            [this](const std::u16string& path) { return Files.count(path) > 0; }};
  }
};

}  // namespace kv::test
