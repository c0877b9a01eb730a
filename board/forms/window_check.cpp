/*
 * Compares a window with the template's size and words the refusal; a window of exactly that size
 * fits, and one short in either direction does not.
 */
#include "forms/window_check.h"

#include "forms/form_template.h"

namespace board::forms {

bool window_fits(int width, int height) {
    return width >= TEMPLATE_COLUMNS && height >= TEMPLATE_ROWS;
}

std::string window_notice(int width, int height) {
    return "\x1b[0m\x1b[2J\x1b[HThis needs a window of at least " +
           std::to_string(TEMPLATE_COLUMNS) + " x " + std::to_string(TEMPLATE_ROWS) +
           "; yours is " + std::to_string(width) + " x " + std::to_string(height) +
           ".\r\nEnlarge it, or press Q to leave.";
}

}  // namespace board::forms
