#pragma once
// A JSON object kept in one file on disk. Every save goes to a temporary file
// in the same folder, is flushed to disk and then renamed over the old file,
// so a crash in the middle of a save leaves either the old or the new content,
// never a mix. A file that cannot be decoded is moved aside as
// "<name>.corrupt" and the object starts empty.

#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/utils/json_fwd.h"

namespace oklavo {

// Receives a description of a problem that is handled without failing
// (a damaged file set aside, a save that did not reach the disk). Without
// one, such problems go to the Qt warning output.
using ErrorReporter = std::function<void(const QString&)>;

// The compact JSON text of `value`, or none when JSON cannot carry it
// (a text that is not valid UTF-8, a NaN or infinite number).
std::optional<std::string> encodeJson(const Json& value);

class JsonObjectFile {
 public:
  // Reads the file at `path`; a missing file gives an empty object. Creates the
  // folder of the file when it is missing. Throws std::runtime_error when the
  // folder cannot be created or the file exists but cannot be read: starting
  // empty then would overwrite data that is still there.
  JsonObjectFile(QString path, ErrorReporter reporter);

  const QString& path() const { return path_; }
  const Json& values() const { return values_; }

  // Writes `next` to disk and, only when that succeeded, makes it the current
  // content. False (reported) when the disk write failed or `next` cannot be encoded.
  bool save(Json next);
  // To the reporter given, else the error log.
  void report(const QString& message) const;

 private:

  QString path_;
  ErrorReporter reporter_;
  Json values_ = Json::object();
};

}  // namespace oklavo
