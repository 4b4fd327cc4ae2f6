// The weight picker over the real registry: the sales catalogue and the
// basket engine against the simulated back-end. A weighed product goes into
// the basket with the typed weight; a second entry replaces that line's
// quantity instead of adding to it.

#include <QJsonDocument>
#include <QJsonObject>
#include <nlohmann/json.hpp>

#include "feature/sales/view/weight_picker/product_weight_picker_model.h"
#include "tests/feature/sales/sales_fixture.h"

namespace oklavo::sales_test {
namespace {

QVariantMap asMap(const Product& product) {
  const std::string text = product.toJson().dump();
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object().toVariantMap();
}

const BasketItem* lineOf(const QString& productId) {
  for (const BasketItem& line : registered<BasketCubit>()->state().items)
    if (line.productId == productId) return &line;
  return nullptr;
}

TEST_F(SalesTest, TheWeightPickerAddsAWeighedProductAndThenReplacesItsQuantity) {
  auto sales = registered<SalesCubit>();
  awaitTask(sales->loadProductsByCategory());
  ASSERT_TRUE(sales->state().isLoaded());
  std::optional<Product> weighed;
  for (const Product& p : sales->state().value().products)
    if (WeightDialogPolicy::classify(p.unitName) == MeasuredUnit::kilogram) weighed = p;
  ASSERT_TRUE(weighed) << "the demo catalogue sells some products by the kilogram";
  const QString id = weighed->id.value_or(QString());

  auto enter = [&](const QStringList& keys) {
    ProductWeightPickerModel model;  // services from the registry
    model.setProductMap(asMap(*weighed));
    EXPECT_EQ(model.quantityTitle(), "Gramaj");
    EXPECT_FALSE(model.scaleSectionShown()) << "no scale is connected to this till";
    for (const QString& key : keys) model.keyTapped(key);
    bool closed = false;
    QObject::connect(&model, &ProductWeightPickerModel::closeRequested, [&] { closed = true; });
    model.submit();
    EXPECT_TRUE(closed);
  };

  enter({"1", ".", "5"});
  ASSERT_TRUE(waitUntil([&] { return lineOf(id) != nullptr; }, 5s));
  EXPECT_DOUBLE_EQ(lineOf(id)->quantity, 1.5);
  const int lines = int(registered<BasketCubit>()->state().items.values().size());

  enter({"2"});
  ASSERT_TRUE(waitUntil([&] { return lineOf(id) && lineOf(id)->quantity == 2.0; }, 5s))
      << "the line's quantity becomes the entered one";
  EXPECT_EQ(int(registered<BasketCubit>()->state().items.values().size()), lines);
}

}  // namespace
}  // namespace oklavo::sales_test
