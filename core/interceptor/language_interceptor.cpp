/*
 * Reads the language code afresh for each request that passes through, so a change of language
 * takes effect from the next request on without building a new interceptor.
 */
#include "core/interceptor/language_interceptor.h"

#include "core/service/translation_service.h"

namespace oklavo {

LanguageInterceptor::LanguageInterceptor(std::shared_ptr<TranslationService> translations)
    : translations_(std::move(translations)) {}

QCoro::Task<std::optional<http::Response>> LanguageInterceptor::onRequest(http::RequestOptions& request,
                                                                          http::HttpClient&) {
  request.headers.set(QStringLiteral("LanguageCode"), translations_->languageCode());
  co_return std::nullopt;
}

}  // namespace oklavo
