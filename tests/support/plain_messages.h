// A message file for tests: the installation's options, and every text as
// "<N a|b|c>" so that a test sees exactly which message went out with which
// arguments.
#pragma once

#include <string>

namespace testing_support {

std::string plain_messages();
// The source with one option's value replaced, e.g. set_option(src, 16, "NO").
std::string set_option(std::string source, int option, const std::string& value);

}  // namespace testing_support
