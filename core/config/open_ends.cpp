/*
 * Keeps the process-wide list of open ends that declare and note fill and that all and unfilled
 * read. Entries are keyed by name, and unfilled runs the stored tests over a sorted copy, so a
 * test that adds an end cannot disturb the loop.
 */
#include "core/config/open_ends.h"

#include <algorithm>

namespace oklavo {

namespace {
// Filled by static initialisers of the layers, before main.
std::vector<OpenEnds::End>& ends() {
  // Built on the first call, so a declaration may run before this source file's own statics are
  // initialised.
  static std::vector<OpenEnds::End> list;
  return list;
}
}  // namespace

bool OpenEnds::declare(const QString& name, std::function<bool()> filled) {
  auto& list = ends();
  const bool known = std::any_of(list.begin(), list.end(), [&](const End& end) { return end.name == name; });
  if (!known) list.push_back(End{name, std::move(filled)});
  return true;
}

void OpenEnds::note(const QString& name, bool filled) {
  auto& list = ends();
  const auto known = std::find_if(list.begin(), list.end(), [&](const End& end) { return end.name == name; });
  std::function<bool()> state = [filled] { return filled; };
  if (known == list.end()) {
    list.push_back(End{name, std::move(state)});
  } else {
    // Unlike declare, the latest state replaces the earlier test.
    known->filled = std::move(state);
  }
}

std::vector<OpenEnds::End> OpenEnds::all() {
  std::vector<End> list = ends();
  std::sort(list.begin(), list.end(), [](const End& a, const End& b) { return a.name < b.name; });
  return list;
}

QStringList OpenEnds::unfilled() {
  QStringList names;
  for (const End& end : all()) {
    bool filled = false;
    try {
      filled = end.filled && end.filled();
    } catch (...) {
      // A test that throws, say on an unregistered type, counts as not filled.
      filled = false;
    }
    if (!filled) names.append(end.name);
  }
  return names;
}

}  // namespace oklavo
