#pragma once
// Scroll pagination: asks for more items once each time a list is scrolled
// past 80 % of its length, and again only after the position has been back
// below that mark (for example once more items made the list longer).

#include <QObject>

namespace oklavo {

class PaginationWrapper : public QObject {
  Q_OBJECT

 public:
  enum class ScrollEvent { Start, Update, End, Overscroll, UserDirection };
  Q_ENUM(ScrollEvent)

  static constexpr double kThreshold = 0.8;

  explicit PaginationWrapper(QObject* parent = nullptr);

  // One scroll notification of the wrapped view: the current position and
  // the maximum scroll extent, in pixels. Only updates and ends count.
  Q_INVOKABLE void handleScroll(oklavo::PaginationWrapper::ScrollEvent event, double position, double maxExtent);


  Q_SIGNAL void loadMoreRequested();

 private:
  bool armed_ = true;
};

}  // namespace oklavo
