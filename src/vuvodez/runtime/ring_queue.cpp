#include "vuvodez/runtime/ring_queue.h"

#include <exception>

#include "vuvodez/runtime/log.h"

namespace vuvodez::detail {

void run_traversal_step(Sdk& sdk, const Callback& step) {
  bool succeeded = true;
  Value result;
  try {
    result = step().first();
  } catch (const std::exception& error) {
    succeeded = false;
    result = error.what();
  }
  sdk.use<Log>().plain("base#queue", Value(step), " succ >> ", succeeded, ", msg >> ", result);
}

}  // namespace vuvodez::detail
