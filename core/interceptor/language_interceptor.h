#pragma once
// Sends the till's current language with every request.

#include <memory>

#include "core/http/http_client.h"

namespace oklavo {

class TranslationService;

class LanguageInterceptor : public http::Interceptor {
 public:
  explicit LanguageInterceptor(std::shared_ptr<TranslationService> translations);

  // Sets "LanguageCode" to the current language code, replacing an earlier value.
  QCoro::Task<std::optional<http::Response>> onRequest(http::RequestOptions& request,
                                                       http::HttpClient& client) override;

 private:
  std::shared_ptr<TranslationService> translations_;
};

}  // namespace oklavo
