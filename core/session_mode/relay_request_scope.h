#pragma once
// Marks the code that a master till runs on behalf of a relayed request of a
// linked till: `active` is true while at least one scope is alive. Scopes
// nest; the count is process-wide and touched only on the main thread.

namespace oklavo {

class RelayRequestScope {
 public:
  RelayRequestScope() { ++depth(); }
  ~RelayRequestScope() { --depth(); }
  RelayRequestScope(const RelayRequestScope&) = delete;
  RelayRequestScope& operator=(const RelayRequestScope&) = delete;

  static bool active() { return depth() > 0; }

 private:
  static int& depth() {
    static int value = 0;
    return value;
  }
};

}  // namespace oklavo
