#pragma once
// A list that a value hands out for reading only: it can be iterated,
// indexed and compared, but not changed in place. Replacing the whole list is
// still an assignment, so the values that hold one stay copyable and
// assignable (a `const std::vector` member would make them neither).

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace oklavo {

template <typename T>
class ReadOnlyList {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;

  ReadOnlyList() = default;
  ReadOnlyList(std::vector<T> items) : items_(std::move(items)) {}
  ReadOnlyList(std::initializer_list<T> items) : items_(items) {}

  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const T& operator[](std::size_t i) const { return items_[i]; }
  const T& at(std::size_t i) const { return items_.at(i); }
  const T& front() const { return items_.front(); }
  const T& back() const { return items_.back(); }

  const std::vector<T>& toVector() const { return items_; }
  operator const std::vector<T>&() const { return items_; }

  bool operator==(const ReadOnlyList&) const = default;

 private:
  std::vector<T> items_;
};

}  // namespace oklavo
