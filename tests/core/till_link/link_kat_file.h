#pragma once
// The known answers that testing/till_link/link_kat.py computed, copied
// next to the test program at configure time.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <nlohmann/json.hpp>
#include <string>

namespace oklavo::testing {

inline nlohmann::json linkKnownAnswerFile() {
  QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/data/core/till_link/link_kat.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  const QByteArray bytes = file.readAll();
  return nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
}

inline std::string bytesFromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// A byte array of fixed size from its hex text.
template <typename Bytes>
Bytes fixedBytesFromHex(const std::string& hex) {
  const std::string bytes = bytesFromHex(hex);
  Bytes out{};
  EXPECT_EQ(bytes.size(), out.size()) << hex;
  std::copy_n(bytes.begin(), std::min(bytes.size(), out.size()), out.begin());
  return out;
}

}  // namespace oklavo::testing
