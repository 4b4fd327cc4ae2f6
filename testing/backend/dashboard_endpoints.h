#pragma once
// The business dashboard of the simulated back-end:
//   POST /App/BusinessInsights/Dashboard  {queries, onlyCurrentSalesPoint, schemaVersion}
// with a user token whose user holds "BusinessInsights.Dashboard.ViewDashboard"
// (401 without a user, 403 without the permission; 400 for a body that is no
// dashboard request). Without queries it answers the whole dashboard; with
// queries only the widgets named, each for its period.
//
// The figures come from the sales this back-end was paid for, by the shop's
// calendar (the history's clock and offset when it has a history): the paid
// sales of its basket book and the earlier days' sales of its history, for
// the period asked (today, yesterday, this or last week or month, the last
// n days): the KPI card's revenue, transaction count and average basket,
// the payment types (donut, stacked channel bar, bar chart), today's hourly
// figures (bar-and-line: hours to come are "Future"), the running turnover
// (line), the last seven days (trend bars), the best sellers (ranking by
// metric, and a data table; whole quantities as integers), the cashiers
// (plain ranking), the daily targets (progress), and the failed sales,
// parked receipts and draft invoices (task list "summary-task-list"). Only
// widget kinds the till draws are served.
//
//   POST /BusinessInsights/WidgetDetail  {widgetId, itemKey, period, startDate,
//        endDate, page, pageSize}
// The records behind a KPI figure ("current-status-kpi-card") or a pending
// task ("summary-task-list"), newest first, one page at a time: the paid or
// failed sales (those of the history's earlier days too), the cash payments, the parked receipts and draft invoices of
// the basket book (stock, incoming e-invoices and refunds are empty lists).
// The same 401 and 403 as the dashboard; 400 for a body without every key,
// values of the wrong kind, both or neither of a period and a whole range, a
// range that ends before it starts, a page below 1, a page size outside
// 1..100, or a widget or item key it does not know.

#include <QString>
#include <memory>

namespace oklavo::sim {

class BackendServer;
class SimBasketBook;

void registerDashboardEndpoints(BackendServer& server, std::shared_ptr<SimBasketBook> book);

// Pays `count` sales of one to three catalogue products each for `owner`
// (an Authorization value), alternating cash and card: a day of figures for
// the dashboard's benchmark and screenshots.
void sellDemoDay(SimBasketBook& book, const QString& owner, int count);

}  // namespace oklavo::sim
