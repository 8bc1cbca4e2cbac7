// The services of a sandbox host or backend: one object per class, made at first use.
#pragma once

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace vuvodez::sandbox {

template <class Service>
class ServiceSet {
 public:
  // A new service is listed before its `install` runs, so services may use each other.
  template <class T, class Owner>
  T& get(Owner& owner) {
    for (const Slot& slot : slots_) {
      if (slot.type == typeid(T)) return static_cast<T&>(*slot.service);
    }
    T* service = new T(owner);
    slots_.push_back({typeid(T), std::unique_ptr<Service>(service)});
    static_cast<Service*>(service)->install();
    return *service;
  }

  void for_each(void (Service::*method)()) {
    for (size_t i = 0; i < slots_.size(); ++i) (*slots_[i].service.*method)();
  }

 private:
  struct Slot {
    std::type_index type;
    std::unique_ptr<Service> service;
  };
  std::vector<Slot> slots_;
};

}  // namespace vuvodez::sandbox
