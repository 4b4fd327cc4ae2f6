// A refund from "İşlemler" in the running application, on an ExternalDevice
// till whose sales point's POS till (played by the simulated back-end) does
// not answer: home, the list, the sale's row, "İade Oluştur", "Evet", all
// with the mouse in the till's window, at a tablet's and a phone's size. The
// waiting dialog is left with "Beklemeyi Bırak", the cashier reads why, and
// the refund the POS till carries out later is booked once and shown.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QRegularExpression>

#include "core/router/app_router.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "tests/support/running_app.h"
#include "tests/support/shown_texts.h"
#include "tests/support/sales_sign_in.h"

namespace oklavo {
namespace refund_e2e {

using namespace std::chrono_literals;
using testing::appWindow;
using testing::clickItem;
using testing::findVisible;
using testing::waitUntil;

const QString kRunning = QStringLiteral("İade işlemi yapılıyor...");
const QString kLeave = QStringLiteral("Beklemeyi Bırak");
const QString kPending = QStringLiteral(
    "İade sonucu henüz gelmedi; iade POS cihazında sürüyor olabilir. Sonuç gelince bildirilecek; "
    "talep yeniden gönderilmez.");

QQuickItem* button(const QString& text) {
  QQuickWindow* window = appWindow();
  return window ? testing::visibleButton(window->contentItem(), text) : nullptr;
}
QStringList shown(const char* name) {
  QQuickWindow* window = appWindow();
  return window ? testing::drawnTexts(window->contentItem(), QString::fromLatin1(name)) : QStringList();
}

class RefundInTheRunningTill : public testing::RunningAppSuite {
 protected:
  static sim::BackendServer& server() { return backend_->server; }
  // From home, a click on "İşlemler"; `list` is the loaded list's view model.
  static void openTheList(QObject*& list) {
    // Home lays itself out for the window's width before its entry is clicked.
    testing::settle();
    QObject* entry = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (entry = findVisible("home_transactions")) != nullptr; }, 10s));
    ASSERT_TRUE(clickItem(entry));
    ASSERT_TRUE(waitUntil([&] {
      list = findVisible("transactionViewModel");
      return list && list->property("listState").toString() == QLatin1String("loaded");
    }, 20s));
  }
};

TEST_F(RefundInTheRunningTill, ARefundThePosTillDoesNotAnswerCanBeLeftAndItsLateOutcomeIsShown) {
  struct Size {
    QSize size;
    const char* sale;
    const char* shot;
  } const sizes[] = {{QSize(1280, 800), "1003", "refund_wait_1280x800"}, {QSize(400, 800), "1001", "refund_wait_400x800"}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.shot);
    const QString saleId = QString::fromLatin1(s.sale);
    AppNavigator::toasts().hideCurrentSnackBar();
    QString failure;
    ASSERT_TRUE(testing::startOnHome(*backend_, failure)) << failure.toStdString();
    ASSERT_NO_FATAL_FAILURE(testing::resizeWindow(s.size.width(), s.size.height()));
    // The POS device is reached over the collection hub.
    ASSERT_TRUE(waitUntil([] { return backend_->hubs->connectionCount(sim::SimHub::collection) >= 1; }, 20s));
    backend_->payments->cancelAnswer = sim::SimPaymentHubs::CancelAnswer::held;

    QObject* list = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTheList(list));
    int row = -1;
    const QVariantList rows = list->property("rows").toList();
    for (int i = 0; i < rows.size(); ++i) {
      if (rows[i].toMap().value(QStringLiteral("id")).toString() == saleId) row = i;
    }
    ASSERT_GE(row, 0) << "the sale is not listed";
    const QByteArray rowName =
        (s.size.width() <= 600 ? QByteArrayLiteral("transactionRow_") : QByteArrayLiteral("transactionTableRow_")) +
        QByteArray::number(row);
    QObject* rowItem = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (rowItem = findVisible(rowName.constData())) != nullptr; }, 10s)) << rowName.data();
    // The row's time, as drawn: the detail says it the same way.
    QString rowTime;
    for (const testing::ShownText& t : testing::shownTexts(qobject_cast<QQuickItem*>(rowItem))) {
      if (QRegularExpression(QStringLiteral("^\\d\\d\\D\\d\\d\\D\\d{4} \\d\\d:\\d\\d$")).match(t.text).hasMatch()) rowTime = t.text;
    }
    ASSERT_FALSE(rowTime.isEmpty()) << "the row shows no time";
    ASSERT_TRUE(clickItem(rowItem));
    // On a phone the row opens the detail's page, on a tablet its dialog.
    QObject* detail = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      detail = findVisible("transactionDetailViewModel");
      return detail && detail->property("state").toString() == QLatin1String("loaded");
    }, 20s)) << (detail ? detail->property("errorText").toString().toStdString() : std::string("no detail"));
    auto* detailView = qobject_cast<QQuickItem*>(detail->parent());
    ASSERT_TRUE(detailView);
    ASSERT_TRUE(waitUntil([&] { return testing::findShown(testing::shownTexts(detailView), rowTime) != nullptr; }, 10s))
        << "the list shows " << rowTime.toStdString() << ", the detail another time";
    // The tablet dialog offers "İade Oluştur" as a button of its panel; the
    // phone page keeps it in the actions menu of its tab bar.
    const auto refundControl = [&]() -> QObject* {
      if (QObject* action = findVisible("detailAction_refund")) return action;
      if (QObject* entry = findVisible("detailMenuEntry_refund")) return entry;
      return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] {
      return refundControl() != nullptr || findVisible("detailOverflowMenuButton") != nullptr;
    }, 20s));
    // The detail may still be sliding in: a tap that missed is tapped again.
    QQuickItem* yes = nullptr;
    for (int tap = 0; tap < 3 && !yes; ++tap) {
      testing::settle();
      if (!refundControl()) {
        ASSERT_TRUE(clickItem(findVisible("detailOverflowMenuButton")));
        waitUntil([&] { return refundControl() != nullptr; }, 5s);
      }
      QObject* refund = refundControl();
      ASSERT_TRUE(refund) << "no refund in the detail's actions";
      ASSERT_TRUE(clickItem(refund));
      waitUntil([&] { return (yes = button(QStringLiteral("Evet"))) != nullptr; }, 5s);
    }
    ASSERT_NE(yes, nullptr) << "no confirmation after a tap on the refund";
    ASSERT_TRUE(clickItem(yes));

    // The POS till holds the refund: the dialog waits, with its way out.
    QQuickItem* leave = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      return shown("alertMessage").contains(kRunning) && (leave = button(kLeave)) != nullptr &&
             backend_->payments->heldCancelCount() == 1;
    }, 20s)) << shown("alertMessage").join(QLatin1Char('|')).toStdString();
    testing::settle();
    testing::saveShot(appWindow(), QString::fromLatin1(s.shot));
    ASSERT_TRUE(clickItem(leave));
    ASSERT_TRUE(waitUntil([] { return shown("toastMessage").contains(kPending); }, 10s))
        << shown("toastMessage").join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(shown("alertMessage").contains(kRunning));
    EXPECT_EQ(findVisible("transactionDetailRefund"), nullptr) << "the refund is offered again while its outcome is open";
    testing::settle();
    testing::saveShot(appWindow(), QString::fromLatin1(s.shot) + QStringLiteral("_left"));
    EXPECT_EQ(backend_->ledger->cancelCount(saleId), 0);

    // The POS till's cancel comes later: booked once, and the cashier told.
    EXPECT_EQ(backend_->payments->releaseHeldCancels(true), 1);
    ASSERT_TRUE(waitUntil([] { return shown("alertMessage").contains(QStringLiteral("İade işlemi tamamlandı")); }, 20s))
        << shown("alertMessage").join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(backend_->ledger->cancelCount(saleId), 1);
    EXPECT_EQ(backend_->ledger->statusOf(saleId), std::optional<int>(3));
    testing::settle();
    testing::saveShot(appWindow(), QString::fromLatin1(s.shot) + QStringLiteral("_done"));
    AppNavigator::alerts().dismiss();
    testing::stopApp();
  }
}

// At a tablet's width the table gives each sale's whole invoice number: the
// numbers of one sales point differ only in their last digits.
TEST_F(RefundInTheRunningTill, TheTabletTableShowsWholeInvoiceNumbers) {
  QString failure;
  ASSERT_TRUE(testing::startOnHome(*backend_, failure)) << failure.toStdString();
  ASSERT_NO_FATAL_FAILURE(testing::resizeWindow(1024, 768));
  QObject* list = nullptr;
  ASSERT_NO_FATAL_FAILURE(openTheList(list));
  const QVariantList rows = list->property("rows").toList();
  ASSERT_GE(rows.size(), 3);
  for (int i = 0; i < rows.size(); ++i) {
    const QString number = rows[i].toMap().value(QStringLiteral("invoiceNumber")).toString();
    if (number.isEmpty()) continue;
    SCOPED_TRACE(number.toStdString());
    QObject* row = nullptr;
    const QByteArray name = QByteArrayLiteral("transactionTableRow_") + QByteArray::number(i);
    ASSERT_TRUE(waitUntil([&] { return (row = findVisible(name.constData())) != nullptr; }, 10s)) << name.data();
    testing::settle();
    const std::vector<testing::ShownText> shown = testing::shownTexts(qobject_cast<QQuickItem*>(row));
    const testing::ShownText* text = testing::findShown(shown, number);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->truncated) << "the number is cut";
  }
  testing::saveShot(appWindow(), QStringLiteral("history_table_1024x768"));
}

}  // namespace refund_e2e
}  // namespace oklavo
