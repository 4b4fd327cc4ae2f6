#include "app/composition/linked_till_road_follower.h"

#include "core/diagnostics/log_categories.h"
#include "core/config/locator.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

LinkedTillRoadFollower::LinkedTillRoadFollower(relay::RelayStream<std::optional<SlaveLinkTransport>>& changes,
                                               Reload reload)
    : reload_(std::move(reload)) {
  subscription_ = changes.listen([this](const std::optional<SlaveLinkTransport>& transport) { onChange(transport); });
}

void LinkedTillRoadFollower::onChange(const std::optional<SlaveLinkTransport>& transport) {
  // A session that ended says none; the road counts once the next one is up.
  if (!transport) return;
  const std::optional<SlaveLinkTransport> before = last_;
  last_ = transport;
  if (!before || *before == *transport || !reload_) return;
  ProjectLogger::info(lcTillLink(), QStringLiteral("SlaveLink: yol değişti ") + slaveLinkTransportName(*before) +
                                        QStringLiteral(" -> ") + slaveLinkTransportName(*transport) +
                                        QStringLiteral(", sepet bu yoldan yeniden yükleniyor"));
  unawaited([](Reload reload) -> QCoro::Task<void> {
    try {
      co_await reload();
    } catch (const std::exception& e) {
      // The basket state says the rest; the line names the error's kind only.
      ProjectLogger::info(lcTillLink(), QStringLiteral("SlaveLink: yol değişiminden sonra sepet yüklenemedi: ") +
                                            demangledTypeName(typeid(e)));
    }
  }(reload_));
}

}  // namespace oklavo
