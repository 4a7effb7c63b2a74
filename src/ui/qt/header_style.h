// How the message list's header draws its sort mark: pointing up for ascending and down for
// descending, as Windows and the common Linux file managers show it (Qt's own styles point the
// other way), and in the narrow image-headed columns beside the header image, never over it.
#pragma once

#include <QProxyStyle>

#include <vector>

namespace kv::qt {

class THeaderStyle : public QProxyStyle {
 public:
  // `base` may be null: the application's style. Columns `imageColumns` show a header image.
  explicit THeaderStyle(QStyle* base, std::vector<int> imageColumns);

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

 private:
  bool IsImageColumn(int section) const;
  std::vector<int> FImageColumns;
};

}  // namespace kv::qt
