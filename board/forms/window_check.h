// Whether a caller's window can hold a form, and what a caller whose window
// cannot is told instead of a form drawn over itself.
#pragma once

#include <string>

namespace board::forms {

bool window_fits(int width, int height);
// The whole screen of the notice: the size needed, the caller's, and Q.
std::string window_notice(int width, int height);

}  // namespace board::forms
