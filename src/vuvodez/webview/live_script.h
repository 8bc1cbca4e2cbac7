// The script that the host injects into a live-stream page. It defines the five page functions that Live
// calls, hides the outside player's own controls, and reports views and errors to the monitoring address of
// the settings, if there is one.
#pragma once

#include <string>

namespace vuvodez {

struct Settings;

std::string default_live_script(const Settings& settings);

}  // namespace vuvodez
