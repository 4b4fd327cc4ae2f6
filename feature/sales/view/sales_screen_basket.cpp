#include "feature/sales/view/sales_screen_basket.h"

#include "moc_sales_screen_basket.cpp"
