#pragma once
// Settings in memory, read, and the store of the sale handed to the partner
// payment app over them: what the partner payment tests start from.

#include <gtest/gtest.h>

#include <memory>

#include "core/cache/key_value_store.h"
#include "core/partner_payment/partner_payment_record.h"
#include "core/service/cache_service.h"
#include "tests/support/async.h"

namespace oklavo::testing {

class PartnerRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = std::make_shared<CacheService>([]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> {
      co_return std::make_shared<InMemoryKeyValueStore>();
    });
    awaitTask(settings->init());
    records = std::make_shared<PartnerPaymentRecordStore>(settings);
  }

  std::shared_ptr<CacheService> settings;
  std::shared_ptr<PartnerPaymentRecordStore> records;
};

}  // namespace oklavo::testing
