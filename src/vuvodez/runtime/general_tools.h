// The module `vuvodez_utils`. Code inside the SDK uses each tool from its own header.
#pragma once

namespace vuvodez {

class Exports;
class Sdk;

void describe_general_tools(Sdk& sdk, Exports& exports);

}  // namespace vuvodez
