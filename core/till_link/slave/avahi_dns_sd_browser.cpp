/*
 * Turns Avahi's browse and resolve callbacks into a list that can be read at any moment. Each
 * `start` builds one `AvahiBrowse` with a client of its own, while all of them share the browser's
 * poll object. A service that appears gets a resolver, whose answer becomes an entry in `found_`;
 * a removal event drops that entry, and `services()` copies out what is there. Nothing here locks,
 * so the callbacks, `services()` and `stop()` have to run on one thread.
 */
#include "core/till_link/slave/avahi_dns_sd_browser.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include <stdexcept>
#include <tuple>

#include "core/diagnostics/log_categories.h"
#include "core/local_network/avahi_qt_poll.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// Shared by every browser in the process and never reset, so repeated failed starts leave a single
// log line.
bool gNoDaemonLogged = false;

// One browse: its client, its browser, the resolvers it started and what
// they found, keyed by (interface, protocol, name, type, domain).
class AvahiBrowse final : public DnsSdBrowse {
 public:
  using Key = std::tuple<int, int, QByteArray, QByteArray, QByteArray>;

  // Without the no-fail flag, client creation fails at once when no daemon runs, which is what
  // lets `start` report it.
  AvahiBrowse(std::shared_ptr<AvahiQtPoll> poll, const QByteArray& type) : poll_(std::move(poll)) {
    int error = 0;
    client_ = avahi_client_new(poll_->poll(), AvahiClientFlags(0), nullptr, nullptr, &error);
    if (!client_) throw std::runtime_error(std::string("avahi client: ") + avahi_strerror(error));
    browser_ = avahi_service_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.constData(), nullptr,
                                         AvahiLookupFlags(0), &AvahiBrowse::onBrowse, this);
    if (!browser_) {
      // The error code is read before `release()` frees the client it belongs to. The explicit
      // release is needed because a constructor that throws never reaches the destructor.
      const int code = avahi_client_errno(client_);
      release();
      throw std::runtime_error(std::string("avahi browser: ") + avahi_strerror(code));
    }
  }
  ~AvahiBrowse() override { release(); }

  std::vector<DnsSdService> services() const override {
    std::vector<DnsSdService> listed;
    for (const auto& [key, service] : found_) listed.push_back(service);
    return listed;
  }
  QCoro::Task<void> stop() override {
    release();
    co_return;
  }

 private:
  // Resolvers and browser go before the client, since freeing an Avahi client also frees whatever
  // still hangs on it. The cleared list and null pointers make a second call harmless, as when the
  // destructor follows `stop()`.
  void release() {
    for (AvahiServiceResolver* resolver : resolvers_) avahi_service_resolver_free(resolver);
    resolvers_.clear();
    if (browser_) avahi_service_browser_free(browser_);
    browser_ = nullptr;
    if (client_) avahi_client_free(client_);
    client_ = nullptr;
  }

  static void onBrowse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
                       const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* userdata) {
    auto* self = static_cast<AvahiBrowse*>(userdata);
    // Events such as "all for now" describe no service and arrive with null names.
    if (!self->client_ || !name || !type || !domain) return;
    // Interface and protocol are part of the key, so one service seen over both IPv4 and IPv6
    // gives two entries.
    const Key key{interface, protocol, QByteArray(name), QByteArray(type), QByteArray(domain)};
    if (event == AVAHI_BROWSER_NEW) {
      AvahiServiceResolver* resolver =
          avahi_service_resolver_new(self->client_, interface, protocol, name, type, domain, AVAHI_PROTO_UNSPEC,
                                     AvahiLookupFlags(0), &AvahiBrowse::onResolve, self);
      if (resolver) self->resolvers_.push_back(resolver);
    } else if (event == AVAHI_BROWSER_REMOVE) {
      std::erase_if(self->found_, [&](const auto& entry) { return entry.first == key; });
    }
  }

  static void onResolve(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiResolverEvent event, const char* name, const char* type, const char* domain,
                        const char* hostName, const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                        AvahiLookupResultFlags, void* userdata) {
    auto* self = static_cast<AvahiBrowse*>(userdata);
    // Taken off the list first, because this callback frees the resolver itself at the end,
    // whether it found something or failed; `release()` must not free it again.
    std::erase(self->resolvers_, resolver);
    if (event == AVAHI_RESOLVER_FOUND && name && type && domain) {
      DnsSdService service;
      service.hostName = QString::fromUtf8(hostName ? hostName : "");
      if (port > 0) service.port = int(port);
      if (address) {
        char text[AVAHI_ADDRESS_STR_MAX] = {};
        avahi_address_snprint(text, sizeof(text), address);
        const QHostAddress parsed(QString::fromLatin1(text));
        if (!parsed.isNull()) service.addresses.append(parsed);
      }
      std::map<QByteArray, QByteArray> record;
      for (AvahiStringList* item = txt; item; item = avahi_string_list_get_next(item)) {
        char* key = nullptr;
        char* value = nullptr;
        size_t size = 0;
        if (avahi_string_list_get_pair(item, &key, &value, &size) == 0 && key) {
          // `emplace` keeps the first of repeated keys, and a key without a value is stored with
          // an empty one. The explicit size preserves values that contain zero bytes.
          record.emplace(QByteArray(key), value ? QByteArray(value, qsizetype(size)) : QByteArray());
        }
        avahi_free(key);
        avahi_free(value);
      }
      service.txt = std::move(record);
      const Key key{interface, protocol, QByteArray(name), QByteArray(type), QByteArray(domain)};
      // A service resolved again replaces its old entry instead of being listed twice.
      std::erase_if(self->found_, [&](const auto& entry) { return entry.first == key; });
      self->found_.emplace_back(key, std::move(service));
    }
    avahi_service_resolver_free(resolver);
  }

  // Held here so that the poll outlives the client that runs on it, even if the browser object
  // goes first.
  std::shared_ptr<AvahiQtPoll> poll_;
  AvahiClient* client_ = nullptr;
  AvahiServiceBrowser* browser_ = nullptr;
  std::vector<AvahiServiceResolver*> resolvers_;
  std::vector<std::pair<Key, DnsSdService>> found_;
};

}  // namespace

AvahiDnsSdBrowser::AvahiDnsSdBrowser() : poll_(std::make_shared<AvahiQtPoll>()) {}

AvahiDnsSdBrowser::~AvahiDnsSdBrowser() = default;

QCoro::Task<std::shared_ptr<DnsSdBrowse>> AvahiDnsSdBrowser::start(QString serviceType) {
  try {
    co_return std::shared_ptr<DnsSdBrowse>(std::make_shared<AvahiBrowse>(poll_, serviceType.toUtf8()));
  } catch (const std::exception&) {
    if (!gNoDaemonLogged) {
      gNoDaemonLogged = true;
      ProjectLogger::info(lcTillLink(), QStringLiteral("MasterDiscovery: Avahi ile tarama başlatılamadı, ağda master aranmıyor"));
    }
    // Rethrown on every failure, logged or not, so the caller learns that no browse exists.
    throw;
  }
}

}  // namespace oklavo
