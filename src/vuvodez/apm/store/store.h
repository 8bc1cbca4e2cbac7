// Where producers hand in monitoring data and the reporter takes it: one queue per data type.
// Stats wait for the reporter's timer and keep only the newest; events, logs and spans leave early
// once their queue reaches its trigger size.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "vuvodez/apm/common/global.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class ApmStore final : public Module {
 public:
  using Trigger = std::function<void(DataType)>;

  using Module::Module;

  // Creates the store's counters.
  void load() override;
  // Applies the configured trigger sizes. Events and spans are taken only after it.
  void init();
  void set_report_by_bufsize_fn(Trigger trigger) { trigger_ = std::move(trigger); }
  // The whole queue, leaving an empty one; nil when it is empty.
  Value retrieve_data(DataType type);

  void submit_stats(const Value& collection);
  void submit_event(const Value& event);
  void submit_log(const Value& log);
  void submit_trace(const Value& span);
  // An `apm_record`; without attributes, the labeler's are evaluated anew.
  Value pack(std::string_view category, const Value& data, const Value& attributes = {}) const;

  void describe(Exports& exports) override;

 private:
  static constexpr size_t kTypes = 4;
  static constexpr size_t kCapacity = 100;
  static constexpr size_t kDefaultTrigger = 200;

  struct Queue {
    Value records = list();
    size_t trigger = kDefaultTrigger;
  };

  Queue& queue(DataType type) { return queues_[static_cast<size_t>(type) - 1]; }
  void submit(DataType type, const Value& record);

  std::array<Queue, kTypes> queues_;
  Trigger trigger_;
  bool is_inited_ = false;
};

}  // namespace vuvodez
