#pragma once
// What the payment-terminal waiting screen contributes to the application:
// the page of its route.

namespace oklavo {
class RoutePages;
}

namespace oklavo::pos_waiting_module {

void addPages(RoutePages& pages);

}  // namespace oklavo::pos_waiting_module
