// The address the logo of the getting-started page opens: the project's page when the build
// names one, else the README as installed. Never a file of the source tree, which an installed
// program does not have.
#pragma once

#include <string>

namespace kv {

// `configured` is the build's address; `installedReadme` the address of the README where an
// installation under the build's prefix puts it, and `readmeFromProgram` the README's path
// relative to the installed program's folder. While the build's address is that README, the
// README of the installation the program runs from is opened when there is one: a package
// installs under a prefix of its own (a .deb under /usr), whatever prefix the build was
// configured with (by default /usr/local).
std::string HomepageAddress(const std::string& configured, const std::string& installedReadme,
                            const std::string& readmeFromProgram, const std::string& programFolder);

}  // namespace kv
