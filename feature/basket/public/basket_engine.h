#pragma once
// What other features use of the basket engine: the one current basket
// (`BasketCubit` and its state), the basket REST client (`TransactionService`,
// with the parked-receipt records it reads), the basket hub's commands and
// parked-receipt handler slots (`BasketPersistentHubEvents`) and the link to
// the sale's selected customer (`SelectedCustomerLink`).

#include "feature/basket/cubit/basket_cubit.h"
#include "feature/basket/model/basket_requests.h"
#include "feature/basket/model/basket_response.h"
#include "feature/basket/model/basket_state.h"
#include "feature/basket/model/parking_baskets_response.h"
#include "feature/basket/service/basket_links.h"
#include "feature/basket/service/basket_persistent_hub_events.h"
#include "feature/basket/service/transaction_service.h"
