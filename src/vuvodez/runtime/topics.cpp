#include "vuvodez/runtime/topics.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#topic";

using Handlers = std::vector<Callback>;

}  // namespace

// A publication shares the list it walks: it sees what is appended, but `unsubscribe` swaps in a new list.
// Topics are never taken out of the map, so the entry last found stays where it is: a publication asks
// whether it is heard and then dispatches, and finds its topic once.
struct Topics::Lists {
  using Entry = std::pair<const std::string, std::shared_ptr<Handlers>>;

  Entry* find(std::string_view topic) {
    if (last != nullptr && last->first == topic) return last;
    const auto found = by_topic.find(topic);
    return found == by_topic.end() ? nullptr : (last = &*found);
  }

  TextMap<std::shared_ptr<Handlers>> by_topic;
  Entry* last = nullptr;
};

Topics::Topics(Sdk& sdk)
    : Module(sdk), publish_args(this, &Topics::dispatch), lists_(std::make_unique<Lists>()) {}

Topics::~Topics() = default;

void Topics::subscribe(std::string_view topic, Callback handler) {
  std::shared_ptr<Handlers>& handlers = lists_->by_topic[std::string(topic)];
  if (!handlers) handlers = std::make_shared<Handlers>();
  if (std::find(handlers->begin(), handlers->end(), handler) != handlers->end()) return;
  handlers->push_back(std::move(handler));
}

Callback Topics::subscribe_once(std::string_view topic, Callback handler) {
  // The subscription knows itself by address: holding itself would keep it alive for good.
  const auto identity = std::make_shared<const void*>();
  const Callback once = [this, topic = std::string(topic), handler, identity](Args args) {
    const void* self = std::exchange(*identity, nullptr);
    if (!self) return;
    remove(topic, self);
    handler.apply(args);
  };
  *identity = Value(once).identity();
  subscribe(topic, once);
  return once;
}

void Topics::unsubscribe(std::string_view topic, const Callback& handler) {
  remove(topic, Value(handler).identity());
}

void Topics::remove(std::string_view topic, const void* identity) {
  Lists::Entry* const found = lists_->find(topic);
  if (found == nullptr) return;
  auto others = std::make_shared<Handlers>(*found->second);
  std::erase_if(*others,
                [identity](const Callback& handler) { return Value(handler).identity() == identity; });
  found->second = std::move(others);
}

bool Topics::is_heard(std::string_view topic) const {
  if (publish_args.is_wrapped()) return true;
  const Lists::Entry* const found = lists_->find(topic);
  return found != nullptr && !found->second->empty();
}

void Topics::dispatch(std::string_view topic, Args args) {
  const Lists::Entry* const found = lists_->find(topic);
  if (found == nullptr) return;
  const std::shared_ptr<Handlers> handlers = found->second;
  for (size_t i = 0; i < handlers->size(); ++i) {
    try {
      (*handlers)[i].apply(args);
    } catch (const std::exception& error) {
      use<Log>().plain(kTag, "error topic ", topic, ": ", error.what());
    }
  }
}

void Topics::describe(Exports& exports) {
  exports.function("subscribe", &Topics::subscribe);
  exports.function("unsubscribe", &Topics::unsubscribe);
  exports.function("publish", publish_args);
  topic::describe(exports);
}

}  // namespace vuvodez
