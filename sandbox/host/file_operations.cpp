/*
 * Carries out file changes and batch queries and answers them with records. The single operations
 * map their paths through the device, check them, and then ask `is_lost` whether the change takes
 * place. The batch forms send each entry of a request through `for_each_file`, which joins the
 * results into one reply. The layout of the md5 and info replies depends on the device's system;
 * the rest is the same for all.
 */
#include "sandbox/host/file_operations.h"

#include <functional>

#include "sandbox/host/disk.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::sandbox {
namespace {

namespace fs = std::filesystem;
using namespace MIVO_LIB_ERROR;  // NOLINT: hosts answer with the same codes.

Value success() { return map({{"succ", true}}); }

Value failure(int code, std::string message) {
  return map({{"succ", false}, {"code", code}, {"msg", std::move(message)}});
}

// Turns a system error into a record: the code is the caller's, the message the system's.
Value outcome(const std::error_code& error, int code) {
  return error ? failure(code, error.message()) : success();
}

// Runs the operation on every entry of the request's `files`. Failures gather in `result_ext` by source path.
Value for_each_file(const Value& request,
                    const std::function<Value(const std::string& src, const std::string& dst)>& operation) {
  // A request of the wrong shape raises an error instead of answering with a failure record.
  require(request["files"].is_table(), "files must be a table");
  Value reply = success();
  const Value failures = map();
  for (const Value::Entry& entry : request["files"].entries()) {
    require(entry.value.is_text(), "a path must be a text");
    // A text key is the source and its value the destination; in a plain list the value is both.
    // So {"a": "b"} runs ("a", "b"), and ["a"] runs ("a", "a").
    const std::string& src = (entry.key.is_text() ? entry.key : entry.value).text();
    const Value result = operation(src, entry.value.text());
    if (result["succ"].truthy()) continue;
    failures.set(src, map({{"code", result["code"]}, {"msg", result["msg"]}}));
    // A failure does not stop the loop. The reply takes code and message from the latest failure,
    // while `result_ext` holds them all: if b and then c fail, the reply carries c's code and
    // lists both.
    reply = result;
    reply.set("result_ext", failures);
  }
  return reply;
}

}  // namespace

Value FileOperations::remove(std::string_view path) const {
  // An empty path, or one that names nothing, maps to an empty path and is refused before anything
  // is removed.
  if (!device_.local(path).lexically_normal().has_relative_path())
    return failure(PARAMETER_INVALID, "path is empty");
  if (is_lost()) return success();
  std::error_code error;
  fs::remove_all(device_.local(path), error);
  return outcome(error, FILE_REMOVE_FILE_FAILED);
}

Value FileOperations::rename(std::string_view src, std::string_view dst) const {
  if (is_lost()) return success();
  const fs::path to = device_.local(dst);
  // A rename does not make the folder it moves into.
  disk::make_dirs(to.parent_path());
  std::error_code error;
  fs::rename(device_.local(src), to, error);
  return outcome(error, FILE_RENAME_FAILED);
}

Value FileOperations::copy(std::string_view src, std::string_view dst, bool need_override) const {
  const fs::path from = device_.local(src), to = device_.local(dst);
  if (!disk::exists(from)) return failure(FILE_OPEN_FAILED, "origin file open failed");
  if (!need_override && disk::exists(to)) return failure(FILE_ALREADY_EXISTS, "dest already exists");
  // The added "" ends both paths in a separator, so the comparison goes by whole names: copying
  // /d/a to /d/a/x or onto itself is refused, and to /d/ab is allowed. A recursive copy into its
  // own source could go on feeding itself.
  if ((to / "").lexically_normal().string().starts_with((from / "").lexically_normal().string())) {
    return failure(PARAMETER_INVALID, "cannot copy into the source");
  }
  // Comes after the checks, so a refused copy does not use up a change.
  if (is_lost()) return success();
  disk::make_dirs(to.parent_path());
  std::error_code error;
  // By now the destination is absent or may be overwritten. A directory is merged into an existing
  // one: files found just in the destination stay.
  if (disk::is_directory(from)) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  } else {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  }
  return outcome(error, FILE_OPEN_FAILED);
}

Value FileOperations::batch_remove(const Value& request) const {
  return for_each_file(request, [this](const std::string& path, const std::string&) { return remove(path); });
}

Value FileOperations::batch_rename(const Value& request) const {
  return for_each_file(request,
                       [this](const std::string& src, const std::string& dst) { return rename(src, dst); });
}

Value FileOperations::batch_copy(const Value& request) const {
  // Checked before the first entry, so that a bad request copies nothing.
  require(request["need_override"].is_bool(), "need_override must be a boolean");
  return for_each_file(request, [&](const std::string& src, const std::string& dst) {
    return copy(src, dst, request["need_override"].truthy());
  });
}

Value FileOperations::batch_md5(const Value& request) const {
  const Value digests = map();
  const Value reply = for_each_file(request, [&](const std::string& path, const std::string&) {
    // A file without a digest leaves no entry behind, which is how the next line tells that it is
    // missing.
    digests.set(path, disk::md5(device_.local(path)));
    return digests.has(path) ? success() : failure(ZIP_FILE_NOT_EXISTS, "file not exists");
  });
  // Must be built before `result_ext` is erased below, since the failures come from there. A PC
  // has both tables at the top of the reply, the phones have them inside `result_ext`.
  const Value results = map({{"succ_data", digests}, {"fail_data", reply["result_ext"]}});
  if (device_.os() == Os::kWindows) {
    reply.erase("result_ext");
    reply.update(results);
  } else {
    reply.set("result_ext", results);
  }
  return reply;
}

Value FileOperations::batch_info(const Value& request) const {
  const Value opts = request["opts"];
  // The base goes into the lookup but not into the answer: with base "/a", "b.txt" is looked up as
  // "/a/b.txt" and reported as "b.txt".
  const std::string base = opts["base_path"].has_text() ? opts["base_path"].text() + "/" : "";
  const Value statuses = map();
  const Value reply = for_each_file(request, [&](const std::string& path, const std::string&) {
    const fs::path local = device_.local(base + path);
    const disk::Look seen = disk::look(local);
    const Value size = opts["check_size"].truthy() ? Value(seen.size) : Value();
    statuses.set(path, map({{"exists", seen.exists}, {"size", size}}));
    // A missing file is an answer here, not a failure, so it shows as `exists` false in a reply
    // that succeeds.
    return success();
  });
  if (device_.os() == Os::kWindows) {
    reply.set("succ_info", statuses);
  } else {
    reply.set("result_ext", device_.os() == Os::kIos ? map({{"succ_data", statuses}}) : statuses);
  }
  return reply;
}

}  // namespace vuvodez::sandbox
