// The status page (HTML with the charts inline) and the same figures as JSON.
#pragma once

#include "web/status_figures.h"

#include <string>
#include <string_view>

namespace board::web {

std::string status_html(const StatusFigures& f);
std::string status_json(const StatusFigures& f);

// Text for HTML content and attributes; and for a JSON string's inside.
std::string html_escape(std::string_view text);
std::string json_escape(std::string_view text);

}  // namespace board::web
