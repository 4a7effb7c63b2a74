#include "app/homepage.h"

#include <filesystem>

namespace kv {

std::string HomepageAddress(const std::string& configured, const std::string& installedReadme,
                            const std::string& readmeFromProgram,
                            const std::string& programFolder) {
  if (configured != installedReadme || readmeFromProgram.empty() || programFolder.empty())
    return configured;
  namespace fs = std::filesystem;
  const fs::path readme = (fs::path(programFolder) / readmeFromProgram).lexically_normal();
  std::error_code ec;
  if (!readme.is_absolute() || !fs::is_regular_file(readme, ec)) return configured;
  return "file://" + readme.generic_string();
}

}  // namespace kv
