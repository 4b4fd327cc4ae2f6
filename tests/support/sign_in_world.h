#pragma once
// A small world for the sign-in tests: the simulated back-end on loopback
// with its sign-in endpoints, the session store in memory, and a shared HTTP
// client whose only interceptor puts the bearer token on each call (the
// user's when stored, else the till's), as the authorisation step does.

#include <memory>
#include <vector>

#include "core/http/http_client.h"
#include "core/service/cache_service.h"
#include "feature/point_of_sale_login/public/sign_in_error_reports.h"
#include "tests/feature/support/session_fixture.h"
#include "tests/support/async.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sales_point_endpoints.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::testing {

class BearerFromTokenCache : public http::Interceptor {
 public:
  explicit BearerFromTokenCache(std::shared_ptr<TokenCache> tokens) : tokens_(std::move(tokens)) {}
  QCoro::Task<std::optional<http::Response>> onRequest(http::RequestOptions& request, http::HttpClient&) override {
    if (!request.headers.contains(QStringLiteral("Authorization"))) {
      std::optional<QString> header = tokens_->userAuthorizationHeader();
      if (!header) header = tokens_->posAuthorizationHeader();
      if (header) request.headers.set(QStringLiteral("Authorization"), *header);
    }
    co_return std::nullopt;
  }

 private:
  std::shared_ptr<TokenCache> tokens_;
};

// What the sign-in handed to the error-report facility.
struct RecordedReports {
  struct Record {
    QString message;
    std::optional<QString> errorCode;
    std::optional<QString> serverMessage;
    std::optional<QString> correlationId;
    Json state;
  };
  std::vector<std::pair<QString, Json>> begun;
  int ended = 0;
  std::vector<Record> records;
  std::vector<QString> registered;
  int unregistered = 0;
  std::vector<QString> remembered;
  int forgotten = 0;

  SignInErrorReports hooks() {
    SignInErrorReports out;
    out.beginAction = [this](const QString& action, const Json& context) { begun.emplace_back(action, context); };
    out.endAction = [this] { ++ended; };
    out.record = [this](const QString& message, const std::optional<QString>& code, const std::optional<QString>& server,
                        const std::optional<QString>& correlation,
                        const Json& state) { records.push_back({message, code, server, correlation, state}); };
    out.registerSalesPointState = [this](const QString& number) { registered.push_back(number); };
    out.unregisterSalesPointState = [this] { ++unregistered; };
    out.rememberSalesPoint = [this](const QString& number) { remembered.push_back(number); };
    out.forgetSalesPoint = [this] { ++forgotten; };
    return out;
  }
};

// The session store in memory (SessionFixture) with the simulated back-end.
struct SignInWorld : SessionFixture {
  SignInWorld() {
    if (!server.listen()) throw std::runtime_error("simulated back-end did not start");
    sim::registerLoginEndpoints(server);
    sim::registerSalesPointEndpoints(server);
    client = std::make_shared<http::HttpClient>(server.baseUrl());
    client->addInterceptor(std::make_shared<BearerFromTokenCache>(tokens));
  }

  // Stores a till token the simulated back-end issued for sales point
  // `number`, as a till sign-in does; false when storing it failed.
  bool signInTill(const QString& number = QStringLiteral("4827153")) {
    return awaitTask(tokens->setPosToken(sim::SimSessions::of(server).issueTillToken(number)));
  }

  sim::BackendServer server;
  std::shared_ptr<http::HttpClient> client;
};

}  // namespace oklavo::testing
