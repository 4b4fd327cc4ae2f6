// The collection and payment form and the transaction receipt as a cashier
// sees them, rendered offscreen to PNG at phone and tablet sizes.

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/composition/feature_modules.h"
#include "kit/widgets/qml_registration.h"
#include "feature/collection/view/collection_form_model.h"
#include "feature/collection/view/payment_receipt_model.h"
#include "feature/collection/service/collection_submission.h"
#include "kit/keyboard/onscreen_keyboard_host.h"
#include "tests/support/async.h"
#include "tests/support/qml_items.h"
#include "tests/support/qml_window.h"
#include "tests/support/screenshot.h"
#include "tests/support/shown_texts.h"

namespace oklavo {
namespace {

using namespace collection;

// Opens the collection dialogs from small QML snippets, over real models with stubbed ports, and
// checks what they show and what input does to them. The render tests go through render(), which
// binds a model to a dialog, takes a picture and reads the item tree; Rendered::expectShows then
// judges the result. The by-hand tests click and type in an exposed window and compare the field
// with the model behind it. The last of them carries the form through a real submission to a
// service that keeps what it is sent. Every test repeats its steps for the three window sizes
// below, with new models each time.
const QSize kSizes[] = {QSize(400, 800), QSize(1024, 768), QSize(1280, 800)};

// An external device with a connected card channel keeps the primary button enabled for a card
// collection too. `submit` is left unset, so a test that saves has to supply it.
CollectionFormPorts fakePorts() {
  CollectionFormPorts p;
  // The requested account type is ignored: both accounts come back whatever the form asks for.
  p.listAccounts = [](std::optional<int>) -> QCoro::Task<std::vector<FinancialAccountItem>> {
    co_return std::vector<FinancialAccountItem>{
        {QStringLiteral("a1"), QStringLiteral("Merkez Kasa"), QStringLiteral("TRY"), FinancialAccountType::cashRegister, 10, {}},
        {QStringLiteral("a2"), QStringLiteral("Ziraat Bankası Ticari Hesap"), QStringLiteral("TRY"), FinancialAccountType::bankAccount, 5, {}}};
  };
  p.isExternalDevice = [] { return true; };
  p.cardChannelConnected = [] { return true; };
  return p;
}

// A render and what it shows, read from the item tree.
struct Rendered {
  testing::Screenshot shot;
  std::vector<testing::ShownText> texts;
  QStringList missingPictures;
  QSize size;

  // Every one of `wanted` (non-empty) is shown whole inside the window, and
  // no picture of the dialog failed to load.
  void expectShows(const QStringList& wanted) const {
    // A fatal failure leaves only this function: the text checks are skipped, but the calling test
    // goes on to its next render.
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    EXPECT_TRUE(missingPictures.isEmpty()) << missingPictures.join(QLatin1Char(' ')).toStdString();
    for (const QString& text : wanted) {
      // A model text that came back blank would prove nothing about the dialog, so it fails by
      // itself.
      EXPECT_FALSE(text.isEmpty());
      EXPECT_TRUE(testing::shownWholeInside(texts, text, QSizeF(size)))
          << text.toStdString() << " at " << size.width() << "x" << size.height() << " in " << shot.path.toStdString();
    }
  }
};

// `dialog` is the QML type to open and `property` the name of its property that takes the model.
// The model stays the caller's and has to live until the call returns.
Rendered render(QObject* model, const char* property, const char* dialog, const QString& name, QSize size) {
  Rendered rendered;
  rendered.size = size;
  testing::ScreenshotOptions options;
  options.size = size;
  options.background = QColor(QStringLiteral("#F7F7F9"));
  // The snippet imports Oklavo.Feature.Collection and binds to modelUnderTest, so the types and
  // the context property have to exist in the engine before it is loaded.
  options.prepareEngine = [model](QQmlEngine& engine) {
    registerKitQmlTypes(engine);
    registerFeatureQmlTypes(engine);
    engine.rootContext()->setContextProperty(QStringLiteral("modelUnderTest"), model);
  };
  // False means that the dialog is not in the tree yet. Once it is, the texts and pictures are
  // copied into `rendered` here, because this callback is the only place in render() where the
  // item tree is at hand.
  options.ready = [&rendered](QQuickItem* root) {
    QList<QObject*> found;
    testing::collectNamed(root, QStringLiteral("dialogUnderTest"), found);
    if (found.isEmpty()) return false;
    rendered.texts = testing::shownTexts(root);
    rendered.missingPictures = testing::missingPictures(root);
    return true;
  };
  // With "form" and "CollectionFormDialog" this gives a CollectionFormDialog that fills the item,
  // has `form: modelUnderTest` and calls show() on itself when completed, so nothing has to open
  // it from outside.
  const QByteArray qml = QByteArray("import QtQuick\nimport Oklavo.Feature.Collection\nItem {\n  ") + dialog +
                         " { id: d; objectName: \"dialogUnderTest\"; anchors.fill: parent; " + property +
                         ": modelUnderTest; Component.onCompleted: d.show() }\n}\n";
  rendered.shot = testing::renderQml(qml, name, options);
  return rendered;
}

TEST(CollectionFormRender, TheFormAtPhoneAndTabletSizes) {
  for (const QSize size : kSizes) {
    CollectionFormRequest args;
    args.customerId = QStringLiteral("p-1");
    args.collectionDescription = QStringLiteral("FTR-2026-000118 tahsilatı");
    CollectionFormModel form(args, fakePorts());
    // Method 2 is the choice that also shows the account section. The amount goes in as typed
    // text, with a dot for thousands and a comma for decimals.
    form.setMethod(2);
    form.setAmountText(QStringLiteral("1.250,50"));
    const QString name = QStringLiteral("collection_form_eft_%1x%2").arg(size.width()).arg(size.height());
    // The expected texts are read from the model, so this proves that the dialog shows what the
    // model says, whole and inside the window. The wording itself is not checked here.
    render(&form, "form", "CollectionFormDialog", name, size)
        .expectShows({form.title(), form.primaryLabelText(), form.amountText(), args.collectionDescription.value()});

    CollectionFormModel card(args, fakePorts());
    // An advance by card, on a model of its own so that the amount and method set above do not
    // carry over into this picture.
    card.setMethod(1);
    card.setCollectionType(2);
    render(&card, "form", "CollectionFormDialog", QStringLiteral("collection_form_card_%1x%2").arg(size.width()).arg(size.height()),
           size)
        .expectShows({card.title(), card.primaryLabelText()});

    // `args` is built anew for each size, so the switch to payment does not reach the forms of the
    // next round.
    args.mode = ReceiptTransactionType::payment;
    CollectionFormModel payment(args, fakePorts());
    render(&payment, "form", "CollectionFormDialog", QStringLiteral("payment_form_%1x%2").arg(size.width()).arg(size.height()),
           size)
        .expectShows({payment.title(), payment.primaryLabelText()});
  }
}

TEST(CollectionFormRender, TheReceiptAtPhoneAndTabletSizes) {
  CustomerTransaction row;
  row.transactionId = QStringLiteral("t-1");
  row.transactionDate = QStringLiteral("2024-03-05T10:00:00");
  // The type is optional and needs a value before its id can be set.
  row.type = TransactionTypeDto{};
  row.type->id = 2;
  row.amount = BalanceInfo{150.0, QStringLiteral("150,00")};
  // The two parts, 100.0 and 50.0, add up to the row's amount of 150.0.
  row.paymentBreakdowns = ReadOnlyList<CustomerPaymentBreakdown>({{0, 100.0, {}}, {1, 50.0, {}}});
  row.printable = true;
  row.deletable = true;
  for (const QSize size : kSizes) {
    PaymentReceiptModel receipt(QStringLiteral("Demir Gıda Ltd. Şti."), row, {});
    render(&receipt, "receipt", "PaymentReceiptDialog",
           QStringLiteral("payment_receipt_%1x%2").arg(size.width()).arg(size.height()), size)
        .expectShows({receipt.title(), QStringLiteral("Demir Gıda Ltd. Şti."), receipt.amountText()});
  }
}

// The amount field as a cashier uses it: clicked, then typed into, in a
// collection, an advance collection (its chip clicked) and a payment, in a
// phone, a tablet and a desktop window.
TEST(CollectionFormByHand, TheAmountTakesTypedKeysInEveryForm) {
  enum class Form { collection, advance, payment };
  for (const QSize size : kSizes) {
    for (const Form kind : {Form::collection, Form::advance, Form::payment}) {
      // Nine rounds share the assertions below, so a failure has to name its size and form. A
      // failed ASSERT ends the whole test, and the rounds after it do not run.
      SCOPED_TRACE(QStringLiteral("%1x%2 form %3").arg(size.width()).arg(size.height()).arg(int(kind)).toStdString());
      CollectionFormRequest args;
      args.customerId = QStringLiteral("p-1");
      if (kind == Form::payment) args.mode = ReceiptTransactionType::payment;
      // Declared before the window, so it is destroyed after it: the dialog holds a pointer to
      // this model until the window is gone.
      CollectionFormModel form(args, fakePorts());
      testing::QmlSnippetWindow view(
          "import QtQuick\nimport Oklavo.Kit\nimport Oklavo.Feature.Collection\n"
          "KeyboardHost { CollectionFormDialog { objectName: \"dialogUnderTest\" } }",
          size, QStringLiteral("qrc:/collection_by_hand.qml"), testing::QmlSnippetWindow::withFeatureTypes);
      ASSERT_TRUE(view.root()) << view.error().toStdString();
      ASSERT_TRUE(view.exposed());
      QQuickItem* dialog = view.find("dialogUnderTest");
      ASSERT_TRUE(dialog);
      // The snippet binds no model, so it is set from here, before show() opens the dialog.
      dialog->setProperty("form", QVariant::fromValue(&form));
      QMetaObject::invokeMethod(dialog, "show");
      ASSERT_TRUE(view.frame());
      if (kind == Form::advance) {
        QQuickItem* chip = view.find("collectionTypeChip2");
        ASSERT_TRUE(chip && chip->isVisible());
        view.click(chip);
        ASSERT_EQ(form.collectionType(), 2) << "the advance chip takes a click";
      }
      QQuickItem* amount = view.find("collectionFormAmount");
      ASSERT_TRUE(amount && amount->isVisible());
      view.click(amount);
      // Keys typed before the field has the focus would not reach it, so the test waits for it, up
      // to 2 seconds.
      ASSERT_TRUE(testing::waitUntil([&] { return amount->hasActiveFocus(); }, std::chrono::seconds(2)))
          << "a click puts the cursor into the amount";
      testing::typeText(&view.window(), QStringLiteral("500,00"));
      // Field and model are compared separately: a key could appear in the field without reaching
      // the model.
      EXPECT_EQ(amount->property("text").toString(), QStringLiteral("500,00"));
      EXPECT_EQ(form.amountText(), QStringLiteral("500,00"));
      if (kind != Form::collection) {
        const QString name = QStringLiteral("collection_typed_%1_%2x%3")
                                 .arg(kind == Form::advance ? QStringLiteral("advance") : QStringLiteral("payment"))
                                 .arg(size.width()).arg(size.height());
        // save() returns false for an empty grab or a folder that cannot be written, so a lost
        // picture counts as a failure.
        EXPECT_TRUE(view.window().grabWindow().save(testing::screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
      }
      // Letters stay out; the Arabic decimal sign the form reads is let in.
      testing::typeText(&view.window(), QStringLiteral("ab"));
      EXPECT_EQ(form.amountText(), QStringLiteral("500,00"));
      // Three presses take "500,00" back to "500". The comma has to go as well, so that the Arabic
      // sign typed next is the only separator.
      testing::pressKey(&view.window(), Qt::Key_Backspace);
      testing::pressKey(&view.window(), Qt::Key_Backspace);
      testing::pressKey(&view.window(), Qt::Key_Backspace);
      testing::typeText(&view.window(), QString(QChar(0x066B)) + QStringLiteral("5"));
      EXPECT_EQ(form.amountText(), QString(QStringLiteral("500")) + QChar(0x066B) + QStringLiteral("5"));
    }
  }
}

// Books every cash collection it is sent.
struct BookingService : CustomerDetailService {
  // The base is built on a null pointer and only the cash call is replaced, so tests with this
  // service have to keep to cash collections.
  BookingService() : CustomerDetailService(nullptr) {}
  std::vector<CashRecordCustomerPaymentRequest> sent;
  QCoro::Task<RecordCustomerPaymentResponse> cashRecordCustomerPayment(CashRecordCustomerPaymentRequest request) override {
    sent.push_back(std::move(request));
    RecordCustomerPaymentResponse reply;
    // An empty result is enough for the submission to count as booked; the test below then sees
    // the form close with true.
    reply.result = AddPaymentResult{};
    co_return reply;
  }
};

// A customer who owes nothing, as a cashier meets the form: it starts on an
// advance; an invoice collection is refused before anything is sent, since
// there is no debt to collect; the advance is booked. "Kaydet" is clicked
// while the on-screen keyboard is open, in a phone, a tablet and a desktop
// window: it lies above the keyboard, inside the window.
TEST(CollectionFormByHand, ACustomerWhoOwesNothingGivesAnAdvanceSavedOverTheKeyboard) {
  for (const QSize size : kSizes) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    CollectionFormRequest args;
    args.customerId = QStringLiteral("p-1");
    // A known balance of zero differs from an absent customerDetail, which would leave the debt
    // unknown and start the form on a collection.
    args.customerDetail = CustomerDetail{};
    args.customerDetail->balance = BalanceInfo{0.0, QStringLiteral("0,00")};
    args.openInvoices = ReadOnlyList<OpenInvoiceItem>(std::vector<OpenInvoiceItem>{});
    // Shared, so that the test can still read `sent` after the submission has taken its own
    // reference.
    auto service = std::make_shared<BookingService>();
    // All messages land in one list. The "saved: " and "warning: " prefixes keep the kinds apart,
    // so a text without a prefix came in as an error toast.
    QStringList toasts;
    CollectionSubmissionDeps deps;
    deps.details = service;
    // Every question is answered yes at once, so no dialog holds up the submission.
    deps.confirm = [](QString, QString) -> QCoro::Task<bool> { co_return true; };
    deps.errorToast = [&toasts](QString text) { toasts << text; };
    deps.successDialog = [&toasts](QString text) { toasts << QStringLiteral("saved: ") + text; };
    deps.warningDialog = [&toasts](QString text) { toasts << QStringLiteral("warning: ") + text; };
    auto submission = std::make_shared<CollectionSubmission>(std::move(deps));
    CollectionFormPorts ports = fakePorts();
    // The port holds its own reference to the submission, which therefore lives as long as any
    // copy of the port.
    ports.submit = [submission](CollectionFormSnapshot snapshot, std::function<void(bool)> setSubmitting) {
      return submission->submit(std::move(snapshot), std::move(setSubmitting));
    };
    CollectionFormModel form(args, ports);
    EXPECT_EQ(form.collectionType(), int(CollectionType::advance)) << "nothing owed: an advance";

    testing::QmlSnippetWindow view(
        "import QtQuick\nimport Oklavo.Kit\nimport Oklavo.Feature.Collection\n"
        "KeyboardHost { objectName: \"host\"; CollectionFormDialog { objectName: \"dialogUnderTest\" } }",
        size, QStringLiteral("qrc:/collection_owes_nothing.qml"), testing::QmlSnippetWindow::withFeatureTypes);
    ASSERT_TRUE(view.root()) << view.error().toStdString();
    ASSERT_TRUE(view.exposed());
    // The cast gives null both for an item that was not found and for one of another type; the
    // ASSERT below catches either.
    auto* host = qobject_cast<OnscreenKeyboardHost*>(view.find("host"));
    QQuickItem* dialog = view.find("dialogUnderTest");
    ASSERT_TRUE(host && dialog);
    // A close with false leaves this unchanged, so the wait at the end is met only by a close with
    // true.
    bool closedWith = false;
    QObject::connect(&form, &CollectionFormModel::closeRequested, [&closedWith](bool result) { closedWith = result; });
    dialog->setProperty("form", QVariant::fromValue(&form));
    QMetaObject::invokeMethod(dialog, "show");
    ASSERT_TRUE(view.frame());

    QQuickItem* amount = view.find("collectionFormAmount");
    ASSERT_TRUE(amount);
    // The form started on the advance, so the invoice collection has to be chosen by hand to see
    // it refused.
    view.click(view.find("collectionTypeChip1"));
    ASSERT_EQ(form.collectionType(), int(CollectionType::collection));
    view.click(amount);
    ASSERT_TRUE(testing::waitUntil([&] { return amount->hasActiveFocus(); }, std::chrono::seconds(2)));
    // The focus may have opened the keyboard already; it is opened here only if it has not.
    if (!host->isKeyboardOpen()) host->openKeyboard();
    testing::typeText(&view.window(), QStringLiteral("500,00"));
    ASSERT_EQ(form.amountText(), QStringLiteral("500,00"));

    // "Kaydet" while the keyboard is open: visible, whole, above the keys.
    const auto pressSave = [&] {
      ASSERT_TRUE(testing::waitUntil([&] { return host->isKeyboardOpen(); }, std::chrono::seconds(2)));
      ASSERT_TRUE(view.frame());
      // The button's position is read once below, so the layout gets 300 ms to settle after the
      // keyboard has opened.
      QTest::qWait(300);
      QQuickItem* save = view.find("collectionFormPrimary");
      ASSERT_TRUE(save && save->isVisible()) << "the buttons stay while typing";
      const QRectF at = save->mapRectToScene(QRectF(0, 0, save->width(), save->height()));
      // At the bottom the keys begin at the window height less their own: in an 800 high window a
      // keyboard of 300 leaves 500 for the form. With any other alignment only the window's lower
      // edge bounds the button.
      const qreal keysTop = host->alignment() == OnscreenKeyboardHost::BottomCenter
                                ? view.window().height() - host->keyboardHeight()
                                : view.window().height();
      EXPECT_GE(at.top(), 0);
      EXPECT_LE(at.bottom(), keysTop) << "the keyboard covers Kaydet";
      view.click(save);
      testing::drainEvents();
    };
    // An ASSERT inside the lambda leaves only the lambda; this wrapper makes it end the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(pressSave());
    ASSERT_TRUE(testing::waitUntil([&] { return !toasts.isEmpty(); }, std::chrono::seconds(2)));
    // The limit in the message is the balance of 0.0, which the typed 500,00 exceeds.
    EXPECT_EQ(toasts.back(), QStringLiteral("Tahsilat tutarı toplam borcu (₺0,00) aşamaz."));
    EXPECT_TRUE(service->sent.empty()) << "nothing owed: no invoice collection is sent";

    view.click(view.find("collectionTypeChip2"));
    ASSERT_EQ(form.collectionType(), int(CollectionType::advance));
    // Nothing is typed again: the refusal left the form open with its 500,00, and this click only
    // gives the field back its focus.
    view.click(amount);
    if (!host->isKeyboardOpen()) host->openKeyboard();
    ASSERT_NO_FATAL_FAILURE(pressSave());
    ASSERT_TRUE(testing::waitUntil([&] { return service->sent.size() == 1u; }, std::chrono::seconds(2)));
    EXPECT_EQ(service->sent.front().collectionType, CollectionType::advance);
    // The typed "500,00" arrives as the number 500.0, with the comma read as the decimal sign.
    EXPECT_EQ(service->sent.front().amount, 500.0);
    ASSERT_TRUE(testing::waitUntil([&] { return closedWith; }, std::chrono::seconds(2)));
  }
}

}  // namespace
}  // namespace oklavo
