// The download engine's own work on long lists, beside decoding the JSON that describes them.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_game.h"
#include "bench/heap.h"
#include "bench/measure.h"
#include "sandbox/backend/download_service.h"
#include "sandbox/host/disk.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/res/model/http_file_task.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/res/model/res_src/res_source_adapter.h"
#include "vuvodez/res/model_factory.h"

namespace vuvodez::bench {
namespace {

constexpr std::string_view kBase = "https://cdn.example.com/files";

// `count` one-byte files below "/files/bench/".
Value published_list(BenchGame& game, int64_t count, std::string_view folder) {
  const Value items = list();
  for (int64_t i = 0; i < count; ++i) {
    const std::string name = concat("f", i, ".bin");
    game.world().backend().service<sandbox::DownloadService>().publish("bench/" + name, "b");
    items.push(map({{"path", "bench/" + name}, {"name", name}, {"dest_path", folder}, {"size", 1}}));
  }
  return items;
}

// The calls that an Sdk makes on the disk itself, per file of the lists that the counted work goes through:
// shown beside the ratios, so that a call which a change adds is seen as one.
class FileCalls {
 public:
  explicit FileCalls(Sdk& sdk) : files_(sdk.use<StdFile>()) {}

  template <class Work>
  Seconds counted(Work work) {
    const int64_t before = files_.file_calls();
    const Seconds time = work();
    calls_ += files_.file_calls() - before;
    return time;
  }
  void report(benchmark::State& state) const {
    state.counters["file_calls"] =
        static_cast<double>(calls_) / static_cast<double>(state.iterations() * state.range());
  }

 private:
  const StdFile& files_;
  int64_t calls_ = 0;
};

// Lists of 500, 5,000 and 50,000 files, each run once per repetition: a run downloads into a new folder.
void over_list_lengths(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(500)->Arg(5000)->Arg(50000)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions);
}

// Checks, submits and finishes a list whose transfers the host answers at once, into a new folder each time.
void download_list(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  MVHttpMultiModel& model = game.sdk().use<ResModelFactory>().get_http_res_multi_model("bench");
  FileCalls calls(game.sdk());
  int run = 0;
  measure_own_time(state, [&] {
    const Value items = published_list(game, state.range(), concat("bench_", run++));
    return calls.counted([&] {
      return game.library_time([&] {
        const auto task = model
                              .create_task(items, map({{"base_url", kBase}, {"tag", concat("t", run)}}),
                                           map({{"max_downloading_count", -1}}), {})
                              .task;
        task->start_download();
        game.world().settle();
        if (task->get_download_state()["state"] != "complete") fail("the list did not complete");
      });
    });
  });
  calls.report(state);
}
BENCHMARK(download_list)->Apply(over_list_lengths);

// The JSON text of a list as download_list hands it over, into `folder`.
std::string download_list_text(int64_t count, std::string_view folder) {
  Value items = list();
  for (int64_t i = 0; i < count; ++i) {
    items.push(map({{"path", concat("bench/f", i, ".bin")},
                    {"name", concat("f", i, ".bin")},
                    {"dest_path", folder},
                    {"size", 1}}));
  }
  return *json::encode(items);
}

void decode_download_list(benchmark::State& state) {
  const std::string text = download_list_text(state.range(), "bench_0");
  measure(state, [&] { benchmark::DoNotOptimize(json::decode(text)); });
}
BENCHMARK(decode_download_list)->Arg(5000)->Repetitions(kRepetitions);

// The host's transfer of one file into `folder`: the folder made if need be, the temporary file written
// whole, without waiting for the disk.
void write_temporary(const std::filesystem::path& folder, std::string_view name) {
  sandbox::disk::make_dirs(folder);
  std::ofstream(folder / concat(name, DOWNLOADING_FILE_SUFFIX), std::ios::binary) << "b";
}

// A device whose disk the floors reach through the file layer that the SDK uses.
struct FloorDisk {
  // Where an item of a list is downloaded to.
  std::string dest(const Value& item) const {
    return concat(root, "/", item["dest_path"].text(), "/", item["name"].text());
  }
  // A list of `count` files into a new folder, named after `prefix` and the repetition, and that folder on
  // this machine's disk.
  struct List {
    std::string text;
    std::filesystem::path local;
  };
  List next_list(std::string_view prefix, int64_t count) {
    const std::string folder = concat(prefix, runs++);
    return {download_list_text(count, folder),
            sandbox::disk::local_path(Os::kAndroid, concat(root, "/", folder))};
  }
  // The size check of an item's temporary file and its rename to `dest`: whether it was renamed.
  bool finish(const Value& item, const std::string& dest) {
    const std::string temp = concat(dest, DOWNLOADING_FILE_SUFFIX);
    if (files.size_status(temp).size != item["size"].integer()) fail("the temporary file is not whole");
    return file.rename_fullpath(temp, dest).ok;
  }

  BenchGame game{Os::kAndroid};
  StdFile& files = game.sdk().use<StdFile>();
  File& file = game.sdk().use<File>();
  const std::string root =
      *MivoResModelBase::static_get_storage_path_by_type(game.sdk(), STORAGE_TYPE::INTERNAL_APP_PRIVATE);
  int runs = 0;
};

// The least that download_list must cost, whatever builds it: its list is decoded, and then the three calls
// on the disk that a download into a new folder needs per file, through the file layer that the SDK uses, in
// the order a download makes them: the look for each finished file when the list is created, before any
// transfer has made its folder; then, file by file, the size of the temporary file once the host has written
// it, and its rename to the finished name. The host's writing of the temporary files does not count, as it
// does not in download_list; it happens where a transfer's does, since the disk's caches then meet each
// rename as they meet the SDK's.
void download_list_floor(benchmark::State& state) {
  FloorDisk disk;
  FileCalls calls(disk.game.sdk());
  measure_own_time(state, [&] {
    const FloorDisk::List list = disk.next_list("bench_floor_", state.range());
    Seconds writing{0};
    const Seconds all = calls.counted([&] {
      return disk.game.library_time([&] {
        const Value items = json::decode(list.text);
        std::vector<std::string> dests;
        dests.reserve(items.size());
        for (const Value& item : items.items()) {
          dests.push_back(disk.dest(item));
          if (disk.files.size_status(dests.back())) fail("the file is there before its download");
        }
        int64_t renamed = 0;
        size_t i = 0;
        for (const Value& item : items.items()) {
          const std::string& dest = dests[i++];
          const auto start = std::chrono::steady_clock::now();
          write_temporary(list.local, item["name"].text());
          writing += std::chrono::steady_clock::now() - start;
          renamed += disk.finish(item, dest);
        }
        if (renamed != state.range()) fail("a file was not renamed");
      });
    });
    return all - writing;
  });
  calls.report(state);
}
BENCHMARK(download_list_floor)->Apply(over_list_lengths);

// The floor as it stood before it followed a download's order: the folder made and every temporary file
// written before the looks, so that the rename meets warmer caches than any download leaves it. Kept so that
// earlier runs can be read beside this one.
void download_list_floor_prewritten(benchmark::State& state) {
  FloorDisk disk;
  measure_own_time(state, [&] {
    const FloorDisk::List list = disk.next_list("bench_prewritten_", state.range());
    for (int64_t i = 0; i < state.range(); ++i) write_temporary(list.local, concat("f", i, ".bin"));
    return disk.game.library_time([&] {
      const Value items = json::decode(list.text);
      int64_t renamed = 0;
      for (const Value& item : items.items()) {
        const std::string dest = disk.dest(item);
        if (disk.files.size_status(dest)) fail("the file is there before its download");
        renamed += disk.finish(item, dest);
      }
      if (renamed != state.range()) fail("a file was not renamed");
    });
  });
}
BENCHMARK(download_list_floor_prewritten)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions);

// A second start over a finished list of `count` files: the MD5 history stands in for hashing. A call times
// one start.
class ResumeCheck {
 public:
  explicit ResumeCheck(int64_t count)
      : model_(game_.sdk().use<ResModelFactory>().get_http_res_multi_model("resume")),
        items_(published_list(game_, count, "resume")),
        ext_(map({{"base_url", kBase}, {"tag", "resume"}})) {
    for (const Value& item : items_.items())
      item.set("md5", "92eb5ffee6ae2fec3ad71c777531578f");  // MD5 of "b".
    const auto first = model_.create_task(items_, ext_, map({{"max_downloading_count", -1}}), {}).task;
    first->start_download();
    game_.world().settle();
  }

  Seconds operator()() {
    return game_.library_time([&] {
      const auto again = model_.create_task(items_, ext_, map(), {}).task;
      again->start_download();
      game_.world().settle();
      if (again->get_download_state()["state"] != "complete") fail("the list is not complete");
    });
  }
  Sdk& sdk() { return game_.sdk(); }

 private:
  BenchGame game_{Os::kAndroid};
  MVHttpMultiModel& model_;
  Value items_, ext_;
};

// The least that ResumeCheck must cost, whatever builds it: the MD5 history of its list is decoded, and each
// finished file is looked at once, for whether it is there and its size, through the file layer that the SDK
// uses.
class ResumeCheckFloor {
 public:
  explicit ResumeCheckFloor(int64_t count) : count_(count) {
    MVHttpMultiModel& model = game_.sdk().use<ResModelFactory>().get_http_res_multi_model("resume_floor");
    const Value items = published_list(game_, count, "resume_floor");
    for (const Value& item : items.items())
      item.set("md5", "92eb5ffee6ae2fec3ad71c777531578f");  // MD5 of "b".
    const auto task = model
                          .create_task(items, map({{"base_url", kBase}, {"tag", "resume_floor"}}),
                                       map({{"max_downloading_count", -1}}), {})
                          .task;
    task->start_download();
    game_.world().settle();
    if (task->get_download_state()["state"] != "complete") fail("the list did not complete");
    const Value history = map();
    for (const Value& item : items.items()) {
      paths_.push_back(item["_mv_ext"]["ex_complete_path"].text());
      history.set(item["task_id"].text(), item["md5"]);
    }
    text_ = *json::encode(history);
  }

  Seconds operator()() {
    StdFile& files = game_.sdk().use<StdFile>();
    return game_.library_time([&] {
      const Value decoded = json::decode(text_);
      int64_t whole = 0;
      for (const std::string& path : paths_) whole += files.size_status(path).size == 1;
      if (whole != count_ || decoded.size() != paths_.size()) fail("a file is missing");
    });
  }
  Sdk& sdk() { return game_.sdk(); }

 private:
  BenchGame game_{Os::kAndroid};
  int64_t count_;
  std::vector<std::string> paths_;
  std::string text_;
};

// One call of the work per iteration, after one that warms the caches; its calls on the disk are counted.
template <class Work>
void resume_alone(benchmark::State& state) {
  Work work(state.range());
  work();
  FileCalls calls(work.sdk());
  measure_own_time(state, [&] { return calls.counted([&] { return work(); }); });
  calls.report(state);
}

void resume_check(benchmark::State& state) { resume_alone<ResumeCheck>(state); }
BENCHMARK(resume_check)->Arg(10000)->UseManualTime()->Iterations(3)->Repetitions(kRepetitions);

void resume_check_floor(benchmark::State& state) { resume_alone<ResumeCheckFloor>(state); }
BENCHMARK(resume_check_floor)->Arg(10000)->UseManualTime()->Iterations(3)->Repetitions(kRepetitions);

// Both of the above in alternating turns, each on a world of its own; "ratio" is the check's time over its
// floor's.
void resume_check_paired(benchmark::State& state) {
  ResumeCheck check(state.range());
  ResumeCheckFloor floor(state.range());
  state.counters["ratio"] = paired_ratio(state, check, 1, floor, 1);
}
BENCHMARK(resume_check_paired)->Arg(10000)->Iterations(6)->Repetitions(kRepetitions);

void decode_md5_history(benchmark::State& state) {
  Value history = map();
  for (int64_t i = 0; i < state.range(); ++i)
    history.set(to_hex(concat("id", i)), "92eb5ffee6ae2fec3ad71c777531578f");
  const std::string text = *json::encode(history);
  measure(state, [&] { benchmark::DoNotOptimize(json::decode(text)); });
}
BENCHMARK(decode_md5_history)->Arg(10000)->Repetitions(kRepetitions);

Value index_file(int64_t count, int64_t changed) {
  Value entries = list();
  for (int64_t i = 0; i < count; ++i) {
    entries.push(
        map({{"from", concat("assets/level_", i % 97, "/texture_", i, ".ktx")},
             {"md5", to_hex(concat(i % changed == 0 ? 2000000000000000 : 1000000000000000 + i * 7919))},
             {"size", 1000 + i * 37}}));
  }
  return entries;
}

// The same version again against its previous list: which files changed, and which are still to check.
void file_list_diff(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  MivoResSource source(game.sdk(), "bench", "ns", "key", map());
  // The diff is given index files as they are read: decoded from their text.
  const Value previous = json::decode(*json::encode(index_file(state.range(), state.range() + 1)));
  const Value next = json::decode(*json::encode(index_file(state.range(), 50)));
  const Value update = map({{"version", "2"}, {"total_size", 1}, {"update_body", map()}});
  const Value last = map({{"version", "2"}, {"state", "stopped"}});
  measure_own_time(state, [&] {
    return game.library_time([&] {
      source._process_pending_download_file_list(next, previous, update, last, false, {}, [](Args) {});
      game.world().settle();
    });
  });
}
BENCHMARK(file_list_diff)->Arg(500)->Arg(50000)->UseManualTime()->Iterations(3)->Repetitions(kRepetitions);

void decode_two_index_files(benchmark::State& state) {
  const std::string previous = *json::encode(index_file(state.range(), state.range() + 1));
  const std::string next = *json::encode(index_file(state.range(), 50));
  measure(state, [&] {
    benchmark::DoNotOptimize(json::decode(previous));
    benchmark::DoNotOptimize(json::decode(next));
  });
}
BENCHMARK(decode_two_index_files)->Arg(50000)->Repetitions(kRepetitions);

// A PC host whose transfer of 1 GiB is a sparse file and a progress event for each MiB, so that the disk
// holds next to nothing; the SDK checks the file's MD5 itself there, which reads every byte.
void download_heap(benchmark::State& state) {
  constexpr int64_t kMebibyte = 1 << 20, kSize = int64_t(1) << 30;
  constexpr std::string_view kZerosMd5 = "cd573cfaace07e7949bc0c46028904ff";  // MD5 of 1 GiB of zeros.
  BenchGame game(Os::kWindows);
  struct Transfer {
    sandbox::Reply reply;
    Value params;
  };
  std::optional<Transfer> transfer;
  for (const std::string_view name : {"http_get", "http_get_file"}) {
    game.host().async_function(
        name, [&](sandbox::Reply reply, std::string_view, const Value&, const Value& params) {
          transfer.emplace(Transfer{reply, params});
        });
  }
  const auto post = [&](const Value& event) {
    game.host().post("HTTP_EVENT", {transfer->reply.id(), *json::encode(event), ""});
    game.world().settle();
  };
  MivoHttpDownloadModel& model = game.sdk().use<ResModelFactory>().get_http_res_model("bench");
  for (auto _ : state) {
    const auto task =
        model
            .create_task(
                std::string(kBase) + "/huge.bin",
                map({{"name", "huge.bin"}, {"dest_path", "huge"}, {"md5", kZerosMd5}, {"size", kSize}}),
                map(), {}, {})
            .task;
    require(task != nullptr, "the task was refused");
    task->start_download();
    game.world().settle();
    require(transfer.has_value(), "the SDK asked for no transfer");
    const std::filesystem::path temp =
        sandbox::disk::local_path(Os::kWindows, transfer->params["file"].text());
    sandbox::disk::make_dirs(temp.parent_path());
    std::ofstream(temp, std::ios::binary).close();
    std::filesystem::resize_file(temp, kSize);

    const int64_t before = bytes_in_use();
    reset_peak_bytes();
    post(map({{"type", "header"},
              {"ext", map({{"headers", map({{"content-length", kSize}})}})},
              {"received", 0},
              {"total", 0}}));
    for (int64_t received = kMebibyte; received <= kSize; received += kMebibyte)
      post(map({{"type", "progress"}, {"received", received}, {"total", kSize}}));
    post(map({{"type", "finish"}, {"received", -1}, {"total", kSize}}));
    transfer->reply.json(map({{"status", 200}, {"headers", map()}}));
    game.world().settle();
    state.counters["bytes"] = static_cast<double>(peak_bytes_in_use() - before);

    const Value done = task->get_download_state();
    std::filesystem::remove(sandbox::disk::local_path(Os::kWindows, done["file_path"].text()));
    std::filesystem::remove(temp);
    if (done["state"] != "complete") fail("the download did not complete");
  }
}
BENCHMARK(download_heap)->Iterations(1);

}  // namespace
}  // namespace vuvodez::bench
