// `web_txt_res`: the built-in texts of the free-data pages, one dialog record per page scene.
#pragma once

#include "vuvodez/core/value.h"

namespace vuvodez {

class Exports;

// {version 1.0, dialog_infos: the nine records}, a new table each time.
Value free_flow_web_txt_res();
void describe_web_txt_res(Exports& exports);

}  // namespace vuvodez
