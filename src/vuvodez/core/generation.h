// Timers and requests cannot be cancelled. A Generation lets those of an ended login, role, poll run or
// connection find themselves stale.
#pragma once

#include "vuvodez/core/callback.h"

namespace vuvodez {

class Generation {
 public:
  // Remembers the generation in which it was taken.
  class Mark {
   public:
    // False once the Generation has advanced or is gone.
    bool is_current() const;

   private:
    friend Generation;
    explicit Mark(Value alive) : alive_(std::move(alive)) {}
    Value alive_;
  };

  Generation();
  Generation(const Generation&) = delete;
  Generation& operator=(const Generation&) = delete;
  ~Generation();

  // Makes every earlier mark and guard stale.
  void advance();
  Mark mark() const;
  // A callback that calls `callback` while this generation lasts, and does nothing afterwards.
  Callback guard(Callback callback) const;

 private:
  // Made by the first mark of a generation: one that is never marked costs nothing.
  mutable Value alive_;
};

}  // namespace vuvodez
