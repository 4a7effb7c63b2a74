#include "app/homepage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr char kBuildsReadme[] = "file:///usr/local/share/doc/kolvane/README.md";
constexpr char kFromProgram[] = "../share/doc/kolvane/README.md";

TEST(Homepage, TheLogoOpensTheReadmeOfTheInstallationTheProgramRunsFrom) {
  // A package under /usr, of a build configured for /usr/local.
  const fs::path root =
      fs::temp_directory_path() / ("kolvane-homepage-" + std::to_string(::getpid()));
  const fs::path prefix = root / "usr";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/doc/kolvane");
  std::ofstream(prefix / "share/doc/kolvane/README.md") << "# Kolvane\n";
  const std::string programFolder = (prefix / "bin").string();
  EXPECT_EQ(HomepageAddress(kBuildsReadme, kBuildsReadme, kFromProgram, programFolder),
            "file://" + (prefix / "share/doc/kolvane/README.md").generic_string());

  // A program without an installation around it (one in the build folder) keeps the build's.
  const std::string buildFolder = (root / "build/src/app").string();
  EXPECT_EQ(HomepageAddress(kBuildsReadme, kBuildsReadme, kFromProgram, buildFolder),
            kBuildsReadme);
  // The project's page, when the build names one, wins over every README.
  EXPECT_EQ(
      HomepageAddress("https://example.org/kolvane", kBuildsReadme, kFromProgram, programFolder),
      "https://example.org/kolvane");
  fs::remove_all(root);
}

}  // namespace
}  // namespace kv
