#pragma once
// Durable storage for the state of persisted state holders: one JSON value
// per key, all kept in one file inside a folder of their own and written
// atomically on every change. One store is opened by start-up and shared by
// every holder of the process.

#include <QString>
#include <memory>
#include <optional>

#include "core/cache/json_object_file.h"

namespace oklavo {

class PersistedStateStore {
 public:
  // Opens the store in `folder`, creating it with its parents when missing.
  // Throws std::runtime_error when the folder cannot be created or the file
  // exists but cannot be read. Problems handled without failing go to `reporter`.
  explicit PersistedStateStore(const QString& folder, ErrorReporter reporter = {});

  // The file that holds the entries.
  const QString& filePath() const { return file_.path(); }

  std::optional<Json> read(const QString& key) const;
  // False when the value could not be written; the old entry then stays.
  bool write(const QString& key, Json value);
  bool remove(const QString& key);
  bool clear();

  // The store of every persisted state holder, set by start-up.
  static void setGlobal(std::shared_ptr<PersistedStateStore> store);
  static std::shared_ptr<PersistedStateStore> global();

 private:
  JsonObjectFile file_;
};

}  // namespace oklavo
