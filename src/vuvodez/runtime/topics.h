// The topic bus, on which components meet that must not call each other. Handlers run at once, in the order
// of subscription, each under protection. The shared names are in topic_names.h.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/topic_names.h"

namespace vuvodez {

class Topics final : public Module {
 public:
  explicit Topics(Sdk& sdk);
  ~Topics() override;

  // A handler is held once, by identity: keep the Callback if it is subscribed again or removed later. One
  // that is added during a publication runs in it.
  void subscribe(std::string_view topic, Callback handler);
  // The first publication takes the handler off again. Gives the callback to `unsubscribe` before that.
  Callback subscribe_once(std::string_view topic, Callback handler);
  // A publication in progress still runs the handler.
  void unsubscribe(std::string_view topic, const Callback& handler);

  // Whether a publication on the topic reaches anyone: a handler, or a hook on the publications.
  bool is_heard(std::string_view topic) const;

  // Nothing is built for a topic that no one hears.
  template <class... A>
  void publish(std::string_view topic, A&&... args) {
    if (!is_heard(topic)) return;
    const std::array<Value, sizeof...(A)> values{detail::to_value(std::forward<A>(args))...};
    publish_args(topic, Args(values.data(), values.size()));
  }
  Hookable<void(std::string_view, Args)> publish_args;

  void describe(Exports& exports) override;

 private:
  struct Lists;
  void dispatch(std::string_view topic, Args args);
  void remove(std::string_view topic, const void* identity);

  std::unique_ptr<Lists> lists_;
};

}  // namespace vuvodez
